// The exact odds of results made with counts, choices, variables and
// conditions: every way a result can come out, weighed as fractions, with
// the variables it sets carried along, so a condition on $n sees the $n
// its row rolled. What --check prints for such tables, and the chance a
// filter lets a result of such a row pass.
#pragma once

#include "book.h"
#include "exact.h"
#include "filter.h"

#include <QString>

#include <map>
#include <utility>

namespace tables {

// Copper pieces as an exact fraction ("1.5 gp" is 150), or not ok when
// text is no price.
Exact exactCopper(QByteArrayView text);
// An amount of copper as coins: "118 gp 3 sp 1/3 cp", "1,204 gp", "0 cp".
QByteArray coinText(const Exact &copper);

struct Odds {
    QString error; // why the odds could not be worked out exactly; empty when they were
    int line = 0;  // the line where the work ran out
    QString table; // the table that line is in
    // The expected number per roll of each final row (table, row) that
    // passes the filter.
    std::map<std::pair<int, int>, Exact> finals;
    Exact value;    // expected copper per roll, from the rows that have a price
    Exact priced;   // expected number per roll of rows with a price
    Exact unpriced; // and of rows without one
    // Figures of each construct (by node index), per roll: how often it is
    // reached, and then what it gives.
    struct Figures {
        Exact reached;
        std::map<std::int64_t, Exact> values; // a count or a roll: each value
        Exact then, otherwise;                // a condition
        Exact unset;                          // a variable read while nothing had set it
    };
    std::map<int, Figures> figures;
    bool ok() const { return error.isEmpty(); }
};

// Weighs one result of table through filter (each row of a count kept only
// if it passes; a row of any other kind drawn again until it passes). Row
// chances of the rolled table are as Draw gives them.
Odds weighResults(const Book &book, int table, const Filter &filter);

// The chance a result drawn at row (from 1) of table passes filter, rolled
// as written: 1 for a count of whole rows. Sets error when it takes more
// work than a filter may.
Exact passChance(const Book &book, int table, int row, const Filter &filter, QString &error, int &line);

} // namespace tables
