/*
 * Rewrites grids laid out in more than one column pair into plain grids of one die column and
 * results. unfoldD66Grid and joinHalves change the grid in place, and return false with the grid
 * untouched when its shape does not match. rollsEachColumn judges only the prose above a table.
 * splitColumns leaves its input alone and returns new grids, the table itself first, or none.
 */
#include "layout.h"

#include "tablenames.h"

#include <QRegularExpression>

#include <algorithm>

namespace tables {
namespace {

// A header cell counts as a die only when its trimmed text is not empty and parseDie accepts it.
bool isDie(const QByteArray &cell)
{
    return !cell.trimmed().isEmpty() && parseDie(QString::fromUtf8(cell.trimmed())).has_value();
}

// The column of a grid's header that names its die, or -1.
int dieColumn(const Grid &grid)
{
    for (std::size_t c = 0; c < grid.header.size(); ++c)
        if (isDie(grid.header[c]))
            return int(c);
    return -1;
}

} // namespace

bool unfoldD66Grid(Grid &grid)
{
    // The shape is a corner cell plus the units 1 to 6 in the header, over exactly six rows.
    if (grid.header.size() != 7 || grid.rows.size() != 6)
        return false;
    for (int c = 1; c <= 6; ++c)
        if (grid.header[std::size_t(c)].trimmed() != QByteArray::number(c))
            return false;
    // Each row must start with its tens, 1 to 6 in order. An empty row is refused before cells[0]
    // is read.
    for (int r = 0; r < 6; ++r)
        if (grid.rows[std::size_t(r)].cells.empty()
            || grid.rows[std::size_t(r)].cells[0].trimmed() != QByteArray::number(r + 1))
            return false;
    std::vector<Grid::Line> rows;
    for (int tens = 1; tens <= 6; ++tens) {
        const Grid::Line &row = grid.rows[std::size_t(tens - 1)];
        // For tens 3 and units 4 the key is "34" and the result is cells[4] of the third row. A
        // short row gives an empty result. Every cell keeps its grid row's line.
        for (int units = 1; units <= 6; ++units)
            rows.push_back(
                {{QByteArray::number(tens * 10 + units),
                  std::size_t(units) < row.cells.size() ? row.cells[std::size_t(units)] : QByteArray()},
                 row.line});
    }
    // The corner cell is dropped, and the header becomes a die and a result.
    grid.header = {"d66", "Result"};
    grid.rows = std::move(rows);
    return true;
}

bool joinHalves(Grid &grid)
{
    const std::size_t halves = grid.header.size() / 2;
    // There must be at least four columns and an even count. Four columns give two halves.
    if (halves < 2 || grid.header.size() % 2 != 0)
        return false;
    // Each pair must repeat the first pair's labels, ignoring case, and its first label must be a
    // die.
    for (std::size_t h = 0; h < halves; ++h)
        if (!isDie(grid.header[2 * h])
            || grid.header[2 * h].trimmed().toLower() != grid.header[0].trimmed().toLower()
            || grid.header[2 * h + 1].trimmed().toLower() != grid.header[1].trimmed().toLower())
            return false;
    std::vector<Grid::Line> rows;
    // All rows of one half come before the next half. Two halves of three rows give rows 1–3 from
    // columns 0–1, then rows 1–3 from columns 2–3.
    for (std::size_t h = 0; h < halves; ++h)
        for (const Grid::Line &row : grid.rows) {
            Grid::Line half{{}, row.line};
            for (std::size_t c = 2 * h; c < 2 * h + 2; ++c)
                half.cells.push_back(c < row.cells.size() ? row.cells[c] : QByteArray());
            // A half-row with both cells blank, as where a right half is shorter, is dropped.
            if (!half.cells[0].trimmed().isEmpty() || !half.cells[1].trimmed().isEmpty())
                rows.push_back(std::move(half));
        }
    grid.header.resize(2);
    grid.rows = std::move(rows);
    return true;
}

bool rollsEachColumn(const QString &prose, int textColumns)
{
    static thread_local const QRegularExpression each(QStringLiteral("\\b(each|every)\\s+(column|part)s?\\b"),
                                                      QRegularExpression::CaseInsensitiveOption);
    static thread_local const QRegularExpression several(QStringLiteral("\\broll\\s+(\\d+)d\\d+"),
                                                         QRegularExpression::CaseInsensitiveOption);
    // A table with fewer than two result columns is never split.
    if (textColumns < 2)
        return false;
    if (each.match(prose).hasMatch())
        return true;
    // "roll 2d100" counts only when the number of dice equals textColumns. With three text columns
    // it gives false.
    const QRegularExpressionMatch m = several.match(prose);
    return m.hasMatch() && m.captured(1).toInt() == textColumns;
}

std::vector<Grid> splitColumns(const Grid &grid, const TextFile &file, const QString &fileName)
{
    const int die = dieColumn(grid);
    // The grid needs a die column and at least two other columns.
    if (die < 0 || grid.header.size() < 3)
        return {};
    // Names become references: a label that is no plain name (braces,
    // bars, backslashes, control characters) keeps the table whole.
    for (std::size_t c = 0; c < grid.header.size(); ++c) {
        QByteArray label = grid.header[c];
        if (int(c) != die
            && (label.trimmed().isEmpty() || !cleanCell(label).isEmpty()
                || std::any_of(label.begin(), label.end(),
                               [](char ch) { return ch == '{' || ch == '}' || ch == '|' || ch == '\\'; })))
            return {};
    }
    // names holds the file's tables, this grid's name and each new column's name, so every name
    // unique() gives avoids all of them.
    TextFile names; // the names taken, to make each new one unique
    TableNames taken;
    for (const TextTable &t : file.tables)
        names.tables.push_back({t.name, t.line, {}, false, {}});
    names.tables.push_back({grid.name, grid.line, {}, false, {}});
    // Slot 0 is kept for the table itself, which is filled in after the columns.
    std::vector<Grid> grids(1);
    QByteArray joined;
    for (std::size_t c = 0; c < grid.header.size(); ++c) {
        if (int(c) == die)
            continue;
        Grid column;
        column.name = taken.unique(names, QString::fromUtf8(grid.header[c].trimmed()), fileName);
        names.tables.push_back({column.name, grid.line, {}, false, {}});
        column.line = grid.line;
        column.hasHeader = true;
        column.header = {grid.header[std::size_t(die)], grid.header[c]};
        for (const Grid::Line &row : grid.rows)
            column.rows.push_back(
                {{std::size_t(die) < row.cells.size() ? row.cells[std::size_t(die)] : QByteArray(),
                  c < row.cells.size() ? row.cells[c] : QByteArray()},
                 row.line});
        // Columns named Adjective and Noun give "{Adjective} {Noun}".
        joined += (joined.isEmpty() ? "{" : " {") + column.name.toUtf8() + '}';
        grids.push_back(std::move(column));
    }
    Grid &table = grids.front();
    table.name = grid.name;
    table.line = grid.line;
    table.hasHeader = true;
    table.header = {"Item"};
    table.rows.push_back({{joined}, grid.line});
    return grids;
}

} // namespace tables
