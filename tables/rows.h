// A result of several rows: a line that is only a count of whole rows
// ("{1d4 Gems}") stands for that many rows of its table, each with its own
// scarcity and cost. Tables without such a line give one row a result, as
// rollResult() gives it.
#pragma once

#include "book.h"

#include <QByteArray>

#include <functional>
#include <vector>

namespace tables {

// One row of a result: its three fields, owned, and where it came from.
struct RowResult {
    QByteArray item, scarcity, cost;
    int table = -1; // the table one draw of which gave this row: rolled again, it rerolls this row alone
    int row = 0;    // that table's row drawn, 1 to rowCount
    int finalTable = -1, finalRow = 0; // the row it finally became, after rows standing for rows
    bool rolled = false;               // a field of it was rolled, as Result::rolled
};

// row as a Result that views its fields (valid while row lives), for what
// takes results one at a time.
void viewRow(const RowResult &row, Result &view);

// Whether one result of table can be other than exactly one row.
bool severalRows(const Book &book, int table);

// Rolls one result of table into rows (cleared first): one row for an
// ordinary result, none or more for a count line. The same random values
// as rollResult() where severalRows() is false.
void rollRows(const Book &book, int table, roller::RandomSource &source, std::vector<RowResult> &rows);

// The rows of one result appended to rows: the result drawn at row `top`
// of table (0 to draw it), or, keep() saying no, left out.
void appendRows(const Book &book, int table, int top, roller::RandomSource &source,
                std::vector<RowResult> &rows, Result &scratch,
                const std::function<bool(const Result &)> &keep = {});

} // namespace tables
