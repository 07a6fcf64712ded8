// The referee's own tables: the table language. A file's rows (tablefile.h)
// compiled, every reference to another table resolved, ready to roll and to
// filter (draw.h). The seven built-in tables are part of every book, so a
// file's rows can roll on them. Builds on roller/ and catalogue/ and
// includes nothing above them; the readers of files in every format live
// in formats/ and come down here once, through compileBook.
#pragma once

#include "randomsource.h"
#include "roller.h"
#include "tablefile.h"
#include "weighted.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tables {

inline constexpr int MaxDepth = 16; // tables in the longest chain of references
inline constexpr qsizetype MaxResultBytes = 1024 * 1024;

// One piece of a field: literal text, a dice roll or a roll on a table.
// Its members are ordered to pack it into 48 bytes: a file may hold
// millions of parts.
struct Part {
    enum class Kind : char { Text, Dice, Table } kind = Kind::Text;
    char op = 0;              // Kind::Dice: 0, '+', '-' or '*'
    int table = -1;           // Kind::Table: index into Book::tables()
    QByteArray text;          // Kind::Text; for Kind::Table, the name as written
    int count = 0, sides = 0; // Kind::Dice: countDsides, then op with operand
    std::int64_t operand = 0;
};

// A field as written, compiled. A field that rolls nothing keeps its text
// whole and has no parts, so plain rows cost nothing to load or roll.
struct Field {
    QByteArray text;         // the field, when it rolls nothing
    std::vector<Part> parts; // the pieces of a field that rolls something
    bool isPlain() const { return parts.empty(); }
    QByteArray plainText() const { return text; }
};

struct Row {
    Field item, scarcity, cost; // cost is "--" when the file leaves it empty
    std::uint32_t weight = 1;
    int line = 0;       // line in the file; 0 for built-in rows
    int standsFor = -1; // index of the table this row draws a whole row of; -1 for an ordinary row
    bool rolls = false; // some field of it rolls dice or another table
};

struct Table {
    QString name;     // as written in its [Name] line, the file's name, or a built-in caption
    int line = 0;     // line of its [Name] line; 0 for the file's first, unnamed table
    int category = 0; // 1 to 7 for a built-in table
    std::vector<Row> rows;
    qint64 longest = 0;     // the most bytes of item, scarcity and cost one result of it can take
    bool noRepeats = false; // no row twice in one batch, until every row has come up
    roller::WeightedRows weights;
    std::vector<TableNote> notes; // readings the reader inferred from the table's shape
};

// The tables of one file followed by the seven built-in tables.
class Book {
public:
    const std::vector<Table> &tables() const { return m_tables; }
    int fileTableCount() const { return m_fileTables; } // the file's own, first in tables()
    // The index of the table text names (a table of the file first, then a
    // built-in one by number, caption or short name); -1 when none.
    int find(const QString &text) const;

private:
    friend struct BookBuilder;
    std::vector<Table> m_tables;
    int m_fileTables = 0;
    QHash<QString, int> m_named; // the file's [Name] tables by nameKey()
    int m_unnamed = -1;          // the rows before the first [Name] line, if any
    QByteArray m_kept;           // the file's bytes its fields point into (TextFile::kept)
};

// A book, or why the file was refused: the reason and the line it is on
// (0 when it concerns the whole file).
struct Loaded {
    std::shared_ptr<const Book> book;
    QString error;
    int line = 0;
    bool ok() const { return error.isEmpty(); }
    // "file:line: reason", or "file: reason" for the whole file.
    QString message(const QString &file) const;
};

// Compiles the rows a reader gave (formats/ holds the readers): every roll
// in them compiled, every name resolved. The file's refusal, if it was
// refused, comes back as the book's. firstName names the rows before the
// first [Name] line (the file's name without its extension). The rows
// come by value, each table's freed once compiled: move them in.
Loaded compileBook(TextFile text, const QString &firstName);

// A book of the seven built-in tables alone.
std::shared_ptr<const Book> builtInBook();

// One rolled result: the three fields of the row it finally became, with
// every roll inside them done. A field that rolled nothing is the row's own
// text, copied nowhere; a rolled one is written into the result's buffers,
// kept from roll to roll. Either way the views hold until the next roll
// into the same result (and while the book lives).
struct Result {
    Result() = default;
    Result(const Result &) = delete; // the views may point into its own buffers
    Result &operator=(const Result &) = delete;

    QByteArrayView item, scarcity, cost;
    int row = 0;                       // the row of the rolled table it came from, 1 to rowCount
    int finalTable = -1, finalRow = 0; // where it ended after rows standing for rows of other tables
    bool rolled = false; // a field of it was rolled; false when it is the final row's text as written
    QByteArray buffers[3];
};

// Rolls one result from table `table` of book into result (whose buffers
// are reused), one uniform value per row drawn and per die.
void rollResult(const Book &book, int table, roller::RandomSource &source, Result &result);
// Rolls one result from row `row` (from 1) of table, as rollResult does once
// the row is drawn: a row standing for another table's rows draws on.
void rollFromRow(const Book &book, int table, int row, roller::RandomSource &source, Result &result);
// Rolls the fields of ordinary row `row` (from 1) of table into result.
void rollRow(const Book &book, int table, int row, roller::RandomSource &source, Result &result);

// A field as it would be written in a file: "{2d6} gp", "A pouch of {Gems}".
QByteArray sourceText(const Field &field);

// One table of a book as the roller's source of rows, as the windows roll it.
class TableRows final : public roller::RowSource {
public:
    TableRows(std::shared_ptr<const Book> book, int table) : m_book(std::move(book)), m_table(table) {}
    roller::DrawnRow draw(roller::RandomSource &source) override;

private:
    std::shared_ptr<const Book> m_book;
    int m_table;
    Result m_result;
    std::vector<bool> m_drawn; // rows of a no-repeats table drawn so far
    std::size_t m_drawnCount = 0;
};

// The built-in tables' short names ("common-materials") and lookup.
QString shortName(int category);
int categoryNamed(const QString &text); // 1 to 7, or 0
// The key names are matched by: lower case, spaces as hyphens, no '&'.
QString nameKey(const QString &name);

} // namespace tables
