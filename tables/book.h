// The referee's own tables: the table language. A file's rows (tablefile.h)
// compiled, every reference to another table resolved, ready to roll and to
// filter (draw.h). The seven built-in tables are part of every book, so a
// file's rows can roll on them. Builds on roller/ and catalogue/ and
// includes nothing above them; the readers of files in every format live
// in formats/ and come down here once, through compileBook.
#pragma once

#include "field.h"
#include "language.h"
#include "randomsource.h"
#include "roller.h"
#include "tablefile.h"
#include "weighted.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace tables {

inline constexpr int MaxDepth = 16; // tables in the longest chain of references
inline constexpr qsizetype MaxResultBytes = 1024 * 1024;

struct Row {
    Field item, scarcity, cost; // cost is "--" when the file leaves it empty
    std::uint32_t weight = 1;
    int line = 0;             // line in the file; 0 for built-in rows
    int standsFor = -1;       // index of the table this row draws a whole row of; -1 for an ordinary row
    bool rolls = false;       // some field of it rolls dice or another table
    bool severalRows = false; // the line is only a count of whole rows ("{1d4 Gems}")
    bool language = false;    // a count, choice, variable or condition is in it or where it leads
};

struct Table {
    QString name;     // as written in its [Name] line, the file's name, or a built-in caption
    int line = 0;     // line of its [Name] line; 0 for the file's first, unnamed table
    int category = 0; // 1 to 7 for a built-in table
    std::vector<Row> rows;
    qint64 longest = 0;       // the most bytes of item, scarcity and cost one result of it can take
    bool noRepeats = false;   // no row twice in one batch, until every row has come up
    bool severalRows = false; // a result of it can be other than one row
    bool language = false;    // some row of it is a language row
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
    // The counts, choices, variables and conditions of the file's fields.
    const std::vector<Node> &nodes() const { return m_nodes; }
    const Node &node(const Part &part) const { return m_nodes[std::size_t(part.table)]; }
    // The variables the file sets, by index ("m" for $m).
    const QList<QByteArray> &variableNames() const { return m_variables; }

private:
    friend struct BookBuilder;
    std::vector<Table> m_tables;
    std::vector<Node> m_nodes;
    QList<QByteArray> m_variables;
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
    // The file's tables that were not read, by line, when others were: a
    // table refused on its own, or one rolling on a refused table.
    std::vector<TableRefusal> refused;
    bool ok() const { return error.isEmpty(); }
    // "file:line: reason", or "file: reason" for the whole file.
    QString message(const QString &file) const;
    // "file:line: table 'Name' not read: reason", one line for each refused table.
    QStringList refusals(const QString &file) const;
};

// Compiles the rows a reader gave (formats/ holds the readers): every roll
// in them compiled, every name resolved. A table that cannot be compiled,
// or that rolls on a table that was not read, is refused alone; the file is
// refused when no table of it is read (the first table's reason). firstName
// names the rows before the first [Name] line (the file's name without its
// extension). The rows come by value, each table's freed once compiled:
// move them in.
Loaded compileBook(TextFile text, const QString &firstName);

// A book of the seven built-in tables alone.
std::shared_ptr<const Book> builtInBook();

// A row of table not yet in drawn, drawn by weight and marked there.
int drawUnique(const Table &table, roller::RandomSource &source, std::vector<char> &drawn);

// Rolling: the parts of a field or a body
// appended to out, the variables of the result in vars.
void appendParts(const Book &book, const std::vector<Part> &parts, roller::RandomSource &source,
                 QByteArray &out, Variables &vars);
void appendNode(const Book &book, const Node &node, roller::RandomSource &source, QByteArray &out,
                Variables &vars);
// Calls take(table) for every table the parts roll on, inside the
// constructs too.
void tablesRolledBy(const Book &book, const std::vector<Part> &parts, const std::function<void(int)> &take);

// The item of one row drawn from table (row, when not 0, is the row drawn).
void appendItem(const Book &book, int table, roller::RandomSource &source, QByteArray &out, Variables &vars,
                int row = 0);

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
    Variables variables; // of the result being made
};

// Rolls one result from table `table` of book into result (whose buffers
// are reused), one uniform value per row drawn, per die and per choice. A
// line that stands for a count of whole rows gives their items joined with
// ", " here: rollRows() (rows.h) gives them as rows.
void rollResult(const Book &book, int table, roller::RandomSource &source, Result &result);
// Rolls one result from row `row` (from 1) of table, as rollResult does once
// the row is drawn: a row standing for another table's rows draws on.
void rollFromRow(const Book &book, int table, int row, roller::RandomSource &source, Result &result);
// Rolls the fields of ordinary row `row` (from 1) of table into result.
void rollRow(const Book &book, int table, int row, roller::RandomSource &source, Result &result);

// A field as it would be written in a file: "{2d6} gp", "A pouch of {Gems}".
QByteArray sourceText(const Field &field);

// The built-in tables' short names ("common-materials") and lookup.
QString shortName(int category);
int categoryNamed(const QString &text); // 1 to 7, or 0
// The key names are matched by: lower case, spaces as hyphens, no '&'.
QString nameKey(const QString &name);

} // namespace tables
