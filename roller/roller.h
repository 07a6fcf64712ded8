// roller/: the batch size, the roller that fills the result panes, weighted
// draws and the random source and clock it is given. Includes catalogue/ only.
// Entry points: Roller::RollItems and BatchSize here, WeightedRows
// (weighted.h) and RandomSource (randomsource.h).
//
// Rolls a batch of rows from one item table into the three result panes.
#pragma once

#include "catalogue.h"
#include "randomsource.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace roller {

// One row drawn for the panes: its three fields, valid until the next draw,
// and the table one draw of which gives this row alone, when it is not the
// table drawn from.
struct DrawnRow {
    std::string_view item, cost, scarcity;
    std::string_view table;
};

// The three result texts. The roller only ever appends to them.
class ResultPanes {
public:
    enum class Pane { Item, Cost, Scarcity };
    virtual ~ResultPanes() = default;
    virtual void append(Pane pane, std::string_view text) = 0;
    // Before the fields of each draw's rows: the rows that draw gave.
    virtual void drawGave(const std::vector<DrawnRow> &rows) { (void)rows; }
};

// ResultPanes held as plain strings, for use away from the main window.
struct StringPanes final : ResultPanes {
    std::string item, cost, scarcity;
    std::vector<std::string> tables; // per row, the table that rerolls it alone (DrawnRow::table)
    std::vector<int> draws;          // per draw, the rows it gave
    void append(Pane pane, std::string_view text) override;
    void drawGave(const std::vector<DrawnRow> &rows) override;
};

// Where a request draws its rows from: a built-in table or one of the
// referee's own. Each draw takes its uniform values from source.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual DrawnRow draw(RandomSource &source) = 0;
    // The rows of one draw, valid until the next: one row, or, for a table
    // whose lines can stand for several rows, any number.
    virtual void drawRows(RandomSource &source, std::vector<DrawnRow> &rows) { rows.assign(1, draw(source)); }
};

// The batch size chosen by the three option buttons; 0 when none is selected.
int BatchSize(bool option1, bool option2, bool option3);

// The row number a uniform value r in [0, 1) selects in a table of rowCount
// rows: floor(r * rowCount) + 1, never 0 or rowCount + 1. Inline: it
// runs once per die, four times for each {4d6}.
inline int rollFor(double r, int rowCount)
{
    // The product stays in double: as a float, a value just below 1 would
    // round up to 1.0f and select row rowCount + 1.
    // Truncating is flooring for the product of a value in [0, 1), and far
    // cheaper once per die; a product below 0 is clamped either way.
    const float n = float(rowCount);
    const int roll = int(r * double(n)) + 1;
    return std::clamp(roll, 1, rowCount);
}

class Roller {
public:
    Roller(RandomSource &source, const Clock &clock) : m_source(source), m_clock(clock) {}

    // One request: reseed from the time of day, then draw count rows and
    // append each row's name, cost and scarcity, each followed by ". " CR LF.
    void RollItems(const catalogue::ItemTable &table, int count, ResultPanes &panes);
    // The same request on the rows of one of the referee's own tables, whose
    // words end as written: an empty field stays empty, and a field that
    // ends in ".", "!" or "?" gets no ". ".
    void RollItems(RowSource &rows, int count, ResultPanes &panes);

private:
    void rollRows(RowSource &rows, int count, ResultPanes &panes, bool ownWords);

    RandomSource &m_source;
    const Clock &m_clock;
};

} // namespace roller
