// The text of a table file: UTF-8, one row per line with the fields item,
// scarcity, cost and an optional weight separated by tabs, and [Name] lines
// that start further tables. Rolls inside the fields are compiled later.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace tables {

inline constexpr int MaxTableRows = 1'000'000; // in one file, all its tables together
inline constexpr std::uint32_t MaxWeight = 1'000'000;
inline constexpr qint64 MaxTableBytes = 64 * 1024 * 1024;

// One row as written, its fields trimmed. A field may point into the
// bytes its TextFile keeps rather than hold a copy of its own.
struct TextRow {
    QByteArray item, scarcity, cost; // cost empty when the file leaves it empty
    std::uint32_t weight = 1;
    int line = 0;
};

// A reading a reader inferred from the table's shape rather than read as
// written ("5 rows, read as 2d6 from the ranges 2-12"), for --check to state.
struct TableNote {
    int line = 0;
    QString text;
};

struct TextTable {
    QString name; // empty for the rows before the first [Name] line
    int line = 0; // of the [Name] line
    std::vector<TextRow> rows;
    bool noRepeats = false; // no row twice in one batch (a roll table drawn without replacement)
    std::vector<TableNote> notes;
};

// A table of a file that was not read, and why; the file's other tables
// are read all the same.
struct TableRefusal {
    QString name; // empty for the file's first, unnamed table
    int line = 0;
    QString reason;
};

// The tables of a file in order, or why it was refused.
struct TextFile {
    std::vector<TextTable> tables;
    std::vector<TableRefusal> refused; // tables the reader could not read
    QString error;                     // empty when the file was read
    int line = 0;                      // line the error is on; 0 when it concerns the whole file
    // The bytes fields point into, kept while any field is: a field read as
    // it stands is no allocation of its own (a million rows, three million).
    QByteArray kept;
    bool ok() const { return error.isEmpty(); }
};

// bytes as a TextFile keeps them for its fields to point into: shared when
// they own their memory, copied once when they only borrow it
// (QByteArray::fromRawData).
QByteArray keptBytes(QByteArray bytes);

// text with each control character but tab and line feed (C0, DEL and C1)
// replaced by U+FFFD: a name or a message taken from a file never carries
// an escape sequence to a terminal.
QString withoutControls(QString text);

// A field without the spaces around it: editing noise, not part of the text.
QByteArrayView trimSpaces(QByteArrayView field);

// Whether a [Name] line's name may hold c: a letter, a digit, a space or
// one of - _ : & | ( ) ' , . ! ?
bool isNameCharacter(QChar c);

// A weight: a whole number from 1 to MaxWeight in plain decimal digits,
// leading zeros allowed; 0 otherwise.
std::uint32_t parseWeight(QByteArrayView text);

// The name in a line (its indentation removed) that holds only "[Name]",
// trimmed; a null string when the line is not such a line. Sets error for
// a name it cannot hold.
QString tableNameOfLine(QByteArrayView content, QString &error);

// A field in double quotes, as spreadsheets write one with a tab: the
// quotes go and doubled quotes inside become one. False when it is none.
bool unquote(QByteArrayView field, QByteArray &out);

// Reads the tables from the bytes of a table file. A byte-order mark at the
// start and CR LF line ends are accepted; blank lines and lines whose first
// non-blank character is '#' are skipped. Control characters, a CR inside a
// line and a byte-order mark anywhere else are refused, as are a [Name] line
// with characters a name cannot hold. A row that cannot be read, or a table
// with no rows, costs only its own table (TextFile::refused). The first row
// of a table that isHeader takes for a row of column names is skipped:
// the file format's rule (formats/tsv.cpp), not the language's.
using HeaderRule = bool (*)(const QByteArrayView *fields, int count);
TextFile parseText(const QByteArray &bytes, HeaderRule isHeader);

} // namespace tables
