// The text forms rows take on the clipboard: tab-separated lines, which
// spreadsheets and the panes themselves paste, and a Markdown table.
#pragma once

#include <QString>

#include <array>
#include <vector>

namespace ui {

// One row as the panes show it: its Item, Scarcity and Cost lines.
using RowFields = std::array<QString, 3>;

// Rows as tab-separated lines, one a row.
QString rowsAsText(const std::vector<RowFields> &rows);
// Rows as a Markdown table under the headings Item, Scarcity and Cost.
QString rowsAsMarkdown(const std::vector<RowFields> &rows);

} // namespace ui
