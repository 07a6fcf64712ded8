#include "tablerows.h"

#include <string_view>

namespace tables {
namespace {

std::string_view view(QByteArrayView b)
{
    return std::string_view(b.data(), std::size_t(b.size()));
}

} // namespace

bool TableRows::take(int row)
{
    // Once every row has come up, they all may come up again.
    const std::size_t rows = m_book->tables()[std::size_t(m_table)].rows.size();
    if (m_drawnCount == rows || m_drawn.empty()) {
        m_drawn.assign(rows, false);
        m_drawnCount = 0;
    }
    if (m_drawn[std::size_t(row - 1)])
        return false;
    m_drawn[std::size_t(row - 1)] = true;
    ++m_drawnCount;
    return true;
}

roller::DrawnRow TableRows::draw(roller::RandomSource &source)
{
    // A no-repeats table is drawn again until a row not yet drawn comes up.
    do
        rollResult(*m_book, m_table, source, m_result);
    while (m_book->tables()[std::size_t(m_table)].noRepeats && !take(m_result.row));
    return {view(m_result.item), view(m_result.cost), view(m_result.scarcity), {}};
}

void TableRows::drawRows(roller::RandomSource &source, std::vector<roller::DrawnRow> &rows)
{
    const Table &table = m_book->tables()[std::size_t(m_table)];
    if (!table.severalRows) {
        rows.assign(1, draw(source));
        return;
    }
    m_rows.clear();
    int top = 0;
    if (table.noRepeats)
        do
            top = table.weights.rowFor(source.next());
        while (!take(top));
    appendRows(*m_book, m_table, top, source, m_rows, m_result);
    rows.clear();
    for (const RowResult &r : m_rows) {
        // A built-in table by its short name, which Book::find() knows.
        QByteArray &name = m_names[r.table];
        const Table &from = m_book->tables()[std::size_t(r.table)];
        if (r.table != m_table && name.isNull())
            name = (from.category > 0 ? shortName(from.category) : from.name).toUtf8();
        rows.push_back({view(r.item), view(r.cost), view(r.scarcity), view(name)});
    }
}

} // namespace tables
