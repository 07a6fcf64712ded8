// Rolling results from a book: filtered by scarcity and price, with or
// without repeats, and the exact chance of every row.
#pragma once

#include "book.h"
#include "filter.h"
#include "rows.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tables {

// A chance as a fraction, when it can be written as one, and as a number.
// The number carries its own long exponent range, so a chance of 10^-300
// is not zero; what is left of one is kept apart when it is that small.
struct Chance {
    unsigned long long numerator = 0, denominator = 0; // 0/0 when no fraction fits
    long double value = 0;
    long double rest = -1; // 1 - value, worked out apart; -1 when 1 - value serves
    long double left() const { return rest >= 0 ? rest : 1 - value; }
    QByteArray text() const;    // "3/500", or empty
    QByteArray percent() const; // "0.60%", "1.0e-285%", "100% - 2.5e-12%"
};

// a * b, as a fraction while one fits.
Chance times(const Chance &a, const Chance &b);

// Where a row of a table finally leads, with its chance among the table's
// results: the row itself, or the rows of other tables it stands for.
struct FinalRow {
    int table = -1, row = 0; // row numbers from 1
    Chance chance;
};

// Draws results from one table of a book. With a filter, a result is kept
// only when it matches, and the kept results keep their unfiltered chances
// relative to one another: rows are drawn in proportion to weight times the
// chance that they pass, and a row whose rolls decide is rolled again
// until it passes.
class Draw {
public:
    Draw(std::shared_ptr<const Book> book, int table, Filter filter = {});

    // Why nothing can be drawn (no row can pass the filter, or a field is
    // too varied to weigh); empty when results can be drawn.
    QString error() const { return m_error; }
    // The error is that no row can pass the filter.
    bool nothingPasses() const { return m_nothingPasses; }
    const Table &table() const { return m_book->tables()[std::size_t(m_table)]; }

    // The rows of the table a result can come from.
    int rowsThatCanPass() const;

    // Draws with repeats: any row may come up again. With a filter, only
    // for a table whose results are one row each (Table::severalRows false).
    void next(roller::RandomSource &source, Result &result);
    // Draws one result as rows (rows.h): the rows of a count that do not
    // pass the filter are left out; a result of one row is drawn as next()
    // draws it.
    void nextRows(roller::RandomSource &source, std::vector<RowResult> &rows);

    // Draws count results with no row of the table twice; count must not be
    // more than rowsThatCanPass(). A line that is a count of whole rows
    // gives take() each of its rows that pass, as nextRows() does.
    void unique(roller::RandomSource &source, int count, const std::function<void(const Result &)> &take);

    // Every row of the table with its chance.
    struct RowChance {
        int row;
        Chance chance;
        int standsFor; // the table whose rows it stands for; -1 for an ordinary row
    };
    std::vector<RowChance> chances() const;
    // The final rows a table of the book leads to, with their chances within
    // it, summed over every way of reaching each. Worked out once per table.
    const std::vector<FinalRow> &finalsOf(int table) const;

private:
    struct Weighing; // pass chances by table and row, shared by the draws of one filter
    Draw(std::shared_ptr<Weighing> weighing, int table);
    long double passChance(int table, int row) const;
    void rollFrom(int table, roller::RandomSource &source, Result &result, int *topRow);
    // The row a filtered draw from table lands on, through rows standing for others.
    std::pair<int, int> pick(int table, roller::RandomSource &source, int *topRow);
    void rollRow(int table, int row, roller::RandomSource &source, Result &result);
    // The rows a count line (row of table) gives that pass the filter.
    void appendPassingRows(int table, int row, roller::RandomSource &source, std::vector<RowResult> &rows);
    Chance rowChance(int table, std::size_t index) const;

    std::shared_ptr<const Book> m_book;
    int m_table;
    Filter m_filter;
    QString m_error;
    std::shared_ptr<Weighing> m_weighing;
    mutable std::map<int, std::vector<FinalRow>> m_finals;
    bool m_nothingPasses = false;

public:
    // A draw from another table of the same book with the same filter,
    // sharing the weighing already done: --check weighs every table.
    Draw other(int table) const { return Draw(m_weighing, table); }
    // The chances of every row of any table of the book, as chances() gives them.
    std::vector<RowChance> chancesOf(int table) const;
    // The same one row at a time, none of them kept: --check of a million
    // rows writes each as it comes.
    void forEachChance(int table, const std::function<void(const RowChance &)> &take) const;
};

} // namespace tables
