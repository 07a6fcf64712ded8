/*
 * Writes the exact figures --check adds for one table written in the table language. It asks
 * weighResults once for the odds of one unfiltered roll and turns them into lines: what each
 * construct on the table's own lines gives, then the expected number per roll of each row a roll
 * ends at, then the expected value in coin. A table without the language flag writes nothing. An
 * odds result that is not ok writes a single line saying where the weighing stopped. The
 * per-construct lines appear only when the filter is empty.
 */
#include "checkodds.h"

#include "odds.h"

#include <QSet>

namespace checking {
namespace {

// "1/4 (25.00%)", or "0".
QByteArray chanceText(const tables::Exact &e)
{
    // A zero chance prints as a bare "0", with no percentage after it.
    if (e.isZero())
        return "0";
    // Only the value is filled in, because percent() is all that is asked of the Chance; the
    // fraction text comes from the Exact itself.
    tables::Chance c;
    c.value = e.value();
    return e.text() + " (" + c.percent() + ')';
}

QByteArray lineOf(const tables::Book &book, int table, int line)
{
    const tables::Table &t = book.tables()[std::size_t(table)];
    return line > 0 ? "line " + QByteArray::number(line) : '[' + t.name.toUtf8() + ']';
}

} // namespace

void writeOdds(BlockWriter &out, const tables::Book &book, int table, const tables::Filter &filter)
{
    const tables::Table &tab = book.tables()[std::size_t(table)];
    if (!tab.language)
        return; // a table of plain rows and rolls: its rows' chances say it all
    const tables::Odds odds = tables::weighResults(book, table, filter);
    if (!odds.ok()) {
        out.write("  exact figures not worked out: at line " + QByteArray::number(odds.line) + " of '"
                  + odds.table.toUtf8() + "', " + odds.error.toUtf8() + " (rolling works as ever)\n");
        return;
    }
    // Figures are per roll of the table, unfiltered: a filter draws again,
    // and what a construct gave in a draw it threw away is not shown. Each
    // table shows those of its own lines, so a construct is shown once.
    QSet<int> lines;
    for (const tables::Row &row : tab.rows)
        lines.insert(row.line);
    if (filter.isEmpty())
        for (const auto &[index, f] : odds.figures) {
            const tables::Node &node = book.nodes()[std::size_t(index)];
            // A node on a line that is no row of this table belongs to another table, which shows
            // it under its own rows.
            if (!lines.contains(node.line))
                continue;
            // "in every roll" appears only when the chance of being reached is exactly 1; anything
            // less prints as a fraction per roll.
            QByteArray line = "  line " + QByteArray::number(node.line) + " {" + node.text + "}: reached "
                + (f.reached == tables::Exact::of(1, 1) ? QByteArray("in every roll")
                                                        : chanceText(f.reached) + " per roll");
            // A construct that is never reached gets only its reach, since every figure below is
            // divided by f.reached.
            if (f.reached.isZero()) {
                out.write(line + '\n');
                continue;
            }
            switch (node.kind) {
            case tables::Node::Kind::Count:
            case tables::Node::Kind::Number: {
                line += node.kind == tables::Node::Kind::Count ? "; count " : "; roll ";
                tables::Exact mean;
                QByteArrayList values;
                for (const auto &[value, p] : f.values) {
                    // The chance of the value given that the construct is reached: with reached
                    // 1/2 and p 1/8, the chance is 1/4.
                    const tables::Exact chance = p / f.reached;
                    values << QByteArray::number(qlonglong(value)) + ": " + chanceText(chance);
                    // The absolute value is summed, but the mean is printed only when no value is
                    // negative, so what is printed is the true mean.
                    mean += chance * tables::Exact::of(tables::Wide(value < 0 ? -value : value), 1);
                }
                // f.values is ordered by value, so its first entry is the smallest, and it alone
                // shows whether any value is below zero.
                const bool negative = !f.values.empty() && f.values.begin()->first < 0;
                // Up to 12 values are listed one by one, so 2d6 shows all 11 sums. Beyond that
                // only the count and the range are given: d20 gives "20 values from 1 to 20".
                line += values.size() <= 12 ? values.join(", ")
                                            : QByteArray::number(values.size()) + " values from "
                        + QByteArray::number(qlonglong(f.values.begin()->first)) + " to "
                        + QByteArray::number(qlonglong(f.values.rbegin()->first));
                // The mean is left out when the exact arithmetic could not keep it (ok false).
                if (!negative && mean.ok)
                    line += "; mean " + mean.text();
                break;
            }
            case tables::Node::Kind::If:
                // Then and else are each divided by the reach, so the two are chances given that
                // the condition is reached, and they add up to 1.
                line += "; then " + chanceText(f.then / f.reached) + ", else "
                    + chanceText(f.otherwise / f.reached);
                break;
            case tables::Node::Kind::Get:
                // The share of reaching rolls in which no earlier construct had set the variable;
                // the line says nothing about it when that share is zero.
                if (!f.unset.isZero())
                    line +=
                        "; nothing set it in " + chanceText(f.unset / f.reached) + " of them: prints nothing";
                break;
            default: break;
            }
            out.write(line + '\n');
        }
    if (tab.language && !odds.finals.empty()) {
        out.write(filter.isEmpty() ? "  expected number per roll of each row:\n"
                                   : "  expected number per roll of each row that passes the filter:\n");
        for (const auto &[at, expected] : odds.finals) {
            // at is a table index and a 1-based row number, hence the - 1.
            const tables::Row &row = book.tables()[std::size_t(at.first)].rows[std::size_t(at.second - 1)];
            out.write("    " + lineOf(book, at.first, row.line)
                      + (row.line > 0 ? QByteArray() : " row " + QByteArray::number(at.second)) + ": "
                      + (expected.value() <= 1 ? chanceText(expected) : expected.text()) + "  "
                      + tables::sourceText(row.item) + " | " + tables::sourceText(row.scarcity) + " | "
                      + tables::sourceText(row.cost) + '\n');
        }
    }
    // The expected value appears only when some share of a roll has a price; the unpriced share is
    // stated so the value is not read as covering every roll.
    if (!odds.priced.isZero()) {
        QByteArray line = "  expected value: " + tables::coinText(odds.value);
        if (!odds.unpriced.isZero())
            line += " (rows without a price, " + odds.unpriced.text() + " per roll, count nothing)";
        out.write(line + '\n');
    }
}

} // namespace checking
