// The rules of a table's shape that several formats share: which row is a
// header, which column is a roll and what die it names, how ranges and open
// ends become weights, and how a cell's text is made ready for a row.
#pragma once

#include "tablefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tables {

// A file refused on line (0 for the whole file) for reason.
TextFile refusal(int line, const QString &reason);

// Runs of numbers as a message gives them: "12", "12 and 13",
// "12, 13 and 20", a run of three or more as "12 to 19".
QString numberList(const std::vector<std::pair<qint64, qint64>> &runs);

// A die as a roll header or a roll-table formula names it: NdM, NdM+K,
// NdM-K, d% and d66 (two d6 read as tens and units).
struct Die {
    QString text;                    // as written, for messages: "2d6"
    qint64 lowest = 0, highest = 0;  // the numbers it can show
    std::vector<std::uint64_t> ways; // ways[n - lowest]: how many ways n comes up; empty for one die
    bool hundred = false;            // d100 or d%: "00" is 100
    std::uint64_t outcomes() const;  // the sum of ways
    std::uint64_t waysOf(qint64 n) const;
};
// Reads a die; nullopt when text is no roll. A roll table's formula reads
// d66 as a die of 66 sides (tensAndUnits false).
std::optional<Die> parseDie(QStringView text, bool tensAndUnits = true);

// A table read as cells, its header first when it has one.
struct Grid {
    QString name;
    int line = 0; // of the header, or of the first row
    std::vector<QByteArray> header;
    bool hasHeader = false;
    bool formula = false;  // the roll column is a roll table's formula
    bool labelled = false; // the header was told from the kinds of the cells below it
    struct Line {
        std::vector<QByteArray> cells;
        int line = 0;
    };
    std::vector<Line> rows;
};
// Whether a cell names a column a row has: item, scarcity, cost or weight,
// by any of their names (Name, Rarity, Price, ...).
bool isColumnName(QByteArrayView cell);
// Whether a row of cells names any column: item, scarcity, cost, weight or
// a roll; a first row that does is a header.
bool namesColumns(const std::vector<QByteArray> &cells);
// Whether a row of cells names a roll column ("Roll", "#", "d20") in its
// first cell.
bool namesRollFirst(const std::vector<QByteArray> &cells);
// Whether a row of cells names the table language's own columns in their
// order: item, scarcity, cost, weight (Name, Rarity, Price, ...), the first
// one filled.
bool namesLanguageColumns(const std::vector<QByteArray> &cells);
// Whether a cell is a label: text that is no number, range or price.
bool isLabel(QByteArrayView cell);
// Whether a cell is a roll column's: a number, a range or an open end.
bool isRollCell(QByteArrayView cell);
// Whether first is a header over the rows from rest[from] on: it names a
// column (Item, Price, d20, ...), or its cells are labels over a column
// whose other cells are of another kind (numbers or ranges under "Roll",
// prices under "Value"). byKinds is set when only the kinds tell.
bool isHeaderRow(const std::vector<QByteArray> &first, const std::vector<Grid::Line> &rest, std::size_t from,
                 bool &byKinds);
// Whether first is a row of labels, the first filled, with a column whose
// other cells (from rest[from] on) are of another kind.
bool labelsOverOtherKinds(const std::vector<QByteArray> &first, const std::vector<Grid::Line> &rest,
                          std::size_t from);
// Turns the cells into rows by their columns, ranges into exact weights.
// A grid that cannot be a table is refused alone, in file.refused.
void addGrid(const Grid &grid, TextFile &file);

// Inline formatting reduced to its text: **b**, *i*, `c`, [text](url),
// [[Note]], [[Note|Label]], <br> as a space, other tags dropped, HTML
// entities decoded. Rolls in braces are kept as written.
QByteArray plainText(QByteArrayView text);

// The HTML tag at s[i], '<' and a letter or '/' up to its '>': its length,
// 0 when there is none there. breaks is set for a tag that ends a line or a
// block (<br>, <p>, </li>, </div>, </h2>): a space between the words.
qsizetype htmlTag(QByteArrayView s, qsizetype i, bool &breaks);

// The character reference at the start of text ("&eacute;", "&#233;",
// every name of HTML5) appended to out as UTF-8, braces and backslashes
// escaped for the table language; returns its length, 0 when text starts
// with none (out untouched).
qsizetype decodeEntity(QByteArrayView text, QByteArray &out);

// A cell's text made ready for a row: line breaks and tabs as spaces, other
// control characters refused (the reason is returned; empty when fine).
// lineBreaks, where given, counts the cell's line breaks (CRLF as one),
// or those before the refused character, so a cell over several lines of
// a file is placed on the right one.
QString cleanCell(QByteArray &cell, int *lineBreaks = nullptr);

// A table name from a heading or a roll table's name: a leading roll such
// as "d100" is dropped, since a name that reads as dice cannot be one.
QString tableNameFrom(QString text);

} // namespace tables
