// One table of a book as the roller's source of rows, as the window rolls
// it: one row a draw, or, for a line that is a count of whole rows, each
// row of the count with the table it came from.
#pragma once

#include "book.h"
#include "rows.h"

#include <QByteArray>

#include <map>
#include <memory>
#include <vector>

namespace tables {

class TableRows final : public roller::RowSource {
public:
    TableRows(std::shared_ptr<const Book> book, int table) : m_book(std::move(book)), m_table(table) {}
    roller::DrawnRow draw(roller::RandomSource &source) override;
    void drawRows(roller::RandomSource &source, std::vector<roller::DrawnRow> &rows) override;

private:
    // Marks row drawn in a no-repeats table; false when it already was,
    // since every row last came up.
    bool take(int row);

    std::shared_ptr<const Book> m_book;
    int m_table;
    Result m_result;
    std::vector<RowResult> m_rows;
    std::map<int, QByteArray> m_names; // of the tables rows came from, as UTF-8
    std::vector<bool> m_drawn;         // rows of a no-repeats table drawn so far
    std::size_t m_drawnCount = 0;
};

} // namespace tables
