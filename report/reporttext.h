// report/: the saved report, its text (here) and the all-or-nothing writer
// (reportfile.h). Includes product/ only; Qt Core for the writer.
//
// The text of the saved report, built from the three panes' whole texts.
#pragma once

#include <string>
#include <string_view>

namespace report {

// Items, Scarcity and Cost sections in the order of the panes on screen,
// then the footer. Pane texts go in unchanged (their lines end in CR LF);
// the footer lines are joined by LF alone and no line end follows the last.
std::string ReportText(std::string_view items, std::string_view scarcity, std::string_view cost);

} // namespace report
