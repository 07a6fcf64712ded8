/*
 * Rolls one result of a table into rows that own their fields. appendRows draws a row, follows
 * rows that stand for rows of other tables, then either rolls the final row into a shared scratch
 * Result and copies its fields into a new RowResult, or, for a count line, rolls the count and
 * recurses once per row. rollRows clears the list and lends a per-thread scratch; viewRow turns a
 * stored row back into a Result.
 */
#include "rows.h"

#include <cstring>
#include <tuple>

namespace tables {
namespace {

void copyInto(QByteArray &to, QByteArrayView from)
{
    to.resize(from.size());
    // memcpy is skipped for an empty view, whose data pointer may be null.
    if (!from.isEmpty())
        std::memcpy(to.data(), from.data(), std::size_t(from.size()));
}

} // namespace

bool severalRows(const Book &book, int table)
{
    return book.tables()[std::size_t(table)].severalRows;
}

void appendRows(const Book &book, int table, int top, roller::RandomSource &source,
                std::vector<RowResult> &rows, Result &scratch,
                const std::function<bool(const Result &)> &keep)
{
    const Table *t = &book.tables()[std::size_t(table)];
    if (top == 0)
        top = t->weights.rowFor(source.next());
    int at = table, number = top;
    const Row *row = &t->rows[std::size_t(top - 1)];
    // Each row that stands for another table's row costs one more draw; table and top stay as
    // first drawn for out.table and out.row.
    while (row->standsFor >= 0) {
        at = row->standsFor;
        t = &book.tables()[std::size_t(at)];
        number = t->weights.rowFor(source.next());
        row = &t->rows[std::size_t(number - 1)];
    }
    if (!row->severalRows) {
        rollRow(book, at, number, source, scratch);
        if (keep && !keep(scratch))
            return;
        // A field as written is shared with the row, not copied.
        RowResult &out = rows.emplace_back();
        for (auto [field, view, to] : {std::tuple{&row->item, scratch.item, &out.item},
                                       std::tuple{&row->scarcity, scratch.scarcity, &out.scarcity},
                                       std::tuple{&row->cost, scratch.cost, &out.cost}}) {
            // A rolled field is copied, since scratch is overwritten by the next roll.
            if (field->isPlain())
                *to = field->text;
            else
                copyInto(*to, view);
        }
        out.table = table;
        out.row = top;
        out.finalTable = at;
        out.finalRow = number;
        out.rolled = scratch.rolled;
        return;
    }
    // Each row of the count is a result of its own, with its own variables.
    const Node &count = book.node(row->item.parts[0]);
    // The count's dice read every variable as 0.
    const std::int64_t n = rollDiceExpr(count.number, source, [](int) { return std::int64_t(0); });
    const Table &target = book.tables()[std::size_t(count.table)];
    std::vector<char> drawn;
    for (std::int64_t i = 0; i < n; ++i) {
        // Without unique, pick 0 lets each recursive call draw its own row.
        const int pick = count.unique ? drawUnique(target, source, drawn) : 0;
        appendRows(book, count.table, pick, source, rows, scratch, keep);
    }
}

void viewRow(const RowResult &row, Result &view)
{
    view.item = row.item;
    view.scarcity = row.scarcity;
    view.cost = row.cost;
    view.row = row.row;
    view.finalTable = row.finalTable;
    view.finalRow = row.finalRow;
    view.rolled = row.rolled;
}

void rollRows(const Book &book, int table, roller::RandomSource &source, std::vector<RowResult> &rows)
{
    static thread_local Result scratch;
    rows.clear();
    appendRows(book, table, 0, source, rows, scratch);
}

} // namespace tables
