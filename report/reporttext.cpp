/*
 * Builds the saved report's text: each pane's text under its heading, with heading and body each
 * followed by a blank line (CR LF CR LF), then a footer of title, maker notice and site address.
 */
#include "reporttext.h"

#include "appinfo.h"
#include "producttexts.h"

namespace report {

std::string ReportText(std::string_view items, std::string_view scarcity, std::string_view cost)
{
    constexpr std::string_view Gap = "\r\n\r\n";
    std::string text;
    // The extra 256 bytes leave room for the headings, gaps and footer beside the three bodies.
    text.reserve(items.size() + scarcity.size() + cost.size() + 256);

    const auto section = [&](std::string_view heading, std::string_view body) {
        text.append(heading).append(Gap).append(body).append(Gap);
    };
    section("Items: ", items);
    section("Scarcity: ", scarcity);
    section("Cost: ", cost);

    text.append("----------------------\n");
    text.append(product::AppInfo::Title).append("\n");
    text.append(product::MakerNotice).append("\n");
    text.append("Visit Quillhollow at ").append(product::SiteAddress);
    return text;
}

} // namespace report
