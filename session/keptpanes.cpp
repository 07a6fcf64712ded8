/*
 * Counts and squares up the panes, which are read as one table whose row r is the r-th line of
 * each text, with origins giving one entry per row.
 */
#include "keptpanes.h"

#include <algorithm>

namespace session {

int Panes::rowsWithText() const
{
    // at[j] is where pane j's next row starts, or -1 once that pane has no more rows; a row counts
    // when any pane has non-blank text in it, so "a\n", "" and "\nb" give 2.
    std::array<qsizetype, 3> at{};
    int rows = 0;
    for (bool more = true; more;) {
        more = false;
        bool text = false;
        for (std::size_t j = 0; j < texts.size(); ++j) {
            if (at[j] < 0)
                continue;
            const qsizetype end = texts[j].indexOf(QLatin1Char('\n'), at[j]);
            const QStringView row =
                QStringView(texts[j]).sliced(at[j], (end < 0 ? texts[j].size() : end) - at[j]);
            text = text || !row.trimmed().isEmpty();
            at[j] = end < 0 ? -1 : end + 1;
            more = more || end >= 0;
        }
        rows += text;
    }
    return rows;
}

bool Panes::isLevel() const
{
    for (const QString &text : texts)
        if (std::size_t(text.count(QLatin1Char('\n'))) + 1 != origins.size())
            return false;
    // An origin of o names sources[o - 1], so o may be at most sources.size().
    return std::all_of(origins.begin(), origins.end(), [this](quint16 o) { return o <= sources.size(); });
}

void Panes::level()
{
    std::size_t rows = origins.size();
    for (const QString &text : texts)
        rows = std::max(rows, std::size_t(text.count(QLatin1Char('\n'))) + 1);
    for (QString &text : texts)
        text += QString(qsizetype(rows - 1) - text.count(QLatin1Char('\n')), QLatin1Char('\n'));
    origins.resize(rows, 0);
    for (quint16 &o : origins)
        if (o > sources.size())
            o = 0;
}

} // namespace session
