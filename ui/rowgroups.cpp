// The row edits that total and group rows (rowtotals.h has the rules).
#include "rowedits.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace ui {
namespace {

bool isEmpty(const RowLines &row)
{
    return std::all_of(row.begin(), row.end(), [](const QString &line) { return line.isEmpty(); });
}

} // namespace

void RowEdits::insertFilledRow(int row, const RowLines &lines)
{
    Step step;
    // At the end, an empty row stays below it for the next roll.
    insertRows(step, -1, row, row >= rowCount() ? 2 : 1);
    for (int j = 0; j < 3; ++j)
        apply(step, {j, doc(j)->findBlockByNumber(row).position(), 0, lines[std::size_t(j)]});
    push(std::move(step));
}

void RowEdits::groupRows(int first, int last)
{
    // The empty last row stays where the next roll starts.
    if (last > first && last == rowCount() - 1 && isEmpty(row(last)))
        --last;
    std::vector<RowLines> rows;
    for (int r = first; r <= last; ++r)
        rows.push_back(row(r));
    const std::vector<RowGroup> groups = ui::groupRows(rows);
    if (groups.size() == rows.size())
        return; // nothing alike: no step
    Step step;
    replaceByGroups(step, first, int(rows.size()), groups,
                    {m_origins.begin() + first, m_origins.begin() + last + 1});
    push(std::move(step));
}

void RowEdits::replaceByGroups(Step &step, int row, int count, const std::vector<RowGroup> &groups,
                               const std::vector<quint16> &origins)
{
    for (int j = 0; j < 3; ++j) {
        QStringList lines;
        for (const RowGroup &group : groups)
            lines << group.lines[std::size_t(j)];
        const int from = doc(j)->findBlockByNumber(row).position();
        const QTextBlock end = doc(j)->findBlockByNumber(row + count - 1);
        apply(step, {j, from, end.position() + end.length() - 1 - from, lines.join(QLatin1Char('\n'))});
    }
    // A group rerolls when all of its rows came from one table.
    std::vector<quint16> merged;
    for (const RowGroup &group : groups) {
        const quint16 first = origins[std::size_t(group.members.front())];
        bool one = first != 0;
        for (const int m : group.members) {
            const quint16 o = origins[std::size_t(m)];
            one = one && o != 0 && m_sources[o - 1u].category == m_sources[first - 1u].category
                && m_sources[o - 1u].file == m_sources[first - 1u].file
                && m_sources[o - 1u].table == m_sources[first - 1u].table;
        }
        RowOrigin source = one ? m_sources[first - 1u] : RowOrigin();
        source.draws = group.count;
        merged.push_back(one ? originId(source) : quint16(0));
    }
    setOrigins(step, row, count, std::move(merged));
}

} // namespace ui
