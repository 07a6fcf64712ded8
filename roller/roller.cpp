#include "roller.h"

#include <algorithm>
#include <cmath>

namespace roller {

void StringPanes::append(Pane pane, std::string_view text)
{
    switch (pane) {
    case Pane::Item: item += text; break;
    case Pane::Cost: cost += text; break;
    case Pane::Scarcity: scarcity += text; break;
    }
}

void StringPanes::drawGave(const std::vector<DrawnRow> &rows)
{
    draws.push_back(int(rows.size()));
    for (const DrawnRow &row : rows)
        tables.emplace_back(row.table);
}

int BatchSize(bool option1, bool option2, bool option3)
{
    // Tested in order, so a later option would win over an earlier one.
    int count = 0;
    if (option1)
        count = 1;
    if (option2)
        count = 5;
    if (option3)
        count = 10;
    return count;
}

namespace {

// A built-in table as a source of rows: one uniform value per row.
class CatalogueRows final : public RowSource {
public:
    explicit CatalogueRows(const catalogue::ItemTable &table) : m_table(table) {}
    DrawnRow draw(RandomSource &source) override
    {
        const catalogue::ItemRow &row = m_table.row(rollFor(source.next(), m_table.rowCount()));
        return {row.name, row.cost, row.scarcity, {}};
    }

private:
    const catalogue::ItemTable &m_table;
};

} // namespace

void Roller::RollItems(const catalogue::ItemTable &table, int count, ResultPanes &panes)
{
    CatalogueRows rows(table);
    rollRows(rows, count, panes, false);
}

void Roller::RollItems(RowSource &rows, int count, ResultPanes &panes)
{
    rollRows(rows, count, panes, true);
}

void Roller::rollRows(RowSource &rows, int count, ResultPanes &panes, bool ownWords)
{
    m_source.reseed(float(m_clock.secondsSinceMidnight()));

    std::string line;
    const auto appendField = [&](ResultPanes::Pane pane, std::string_view field) {
        line.assign(field);
        // The referee's own words end as they wrote them: an empty field
        // stays empty, and one that ends a sentence gets no second stop.
        const bool ended =
            !field.empty() && (field.back() == '.' || field.back() == '!' || field.back() == '?');
        if (!ownWords || !(field.empty() || ended))
            line += ". ";
        line += "\r\n";
        panes.append(pane, line);
    };

    std::vector<DrawnRow> drawn;
    for (int i = 1; i <= count; ++i) {
        rows.drawRows(m_source, drawn);
        panes.drawGave(drawn);
        for (const DrawnRow &row : drawn) {
            appendField(ResultPanes::Pane::Item, row.item);
            appendField(ResultPanes::Pane::Cost, row.cost);
            appendField(ResultPanes::Pane::Scarcity, row.scarcity);
        }
    }
}

} // namespace roller
