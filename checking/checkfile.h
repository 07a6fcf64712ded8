// What --check prints for a table file: every table read, each row with its
// exact chance and the readings inferred from the table's shape, and the
// tables that were not read. The command line and the window's How It Was
// Read... both print it from here.
#pragma once

#include "blockwriter.h"
#include "book.h"
#include "draw.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace checking {

// "3 rows", "1 row".
QString counted(qsizetype n, const char *one, const char *many);

// The draws of a run or a check: of table alone, or (all) of every table of
// the file's, sharing one weighing. The error of the first draw that cannot
// be made, empty for none; a table nothing passes is no error among all but
// the first, since --check shows it.
QString weighTables(const std::shared_ptr<const tables::Book> &book, int table, bool all,
                    const tables::Filter &filter, std::vector<tables::Draw> &draws);

// Where the readings inferred from the tables' shapes go: before each
// table, or all of them before the first.
enum class Notes { BeforeEachTable, First };

// Every row of the tables drawn with its chance, and the exact figures of
// each; then the tables of the file the first never rolls on.
void writeCheck(BlockWriter &out, const std::vector<tables::Draw> &draws, const tables::Book &book,
                const tables::Filter &filter, Notes notes = Notes::BeforeEachTable);

// --check of a loaded file, unfiltered, with file naming it: what is wrong
// with the file, or the tables not read, then the readings inferred, then
// what --check prints of every table.
QByteArray howItWasRead(const tables::Loaded &loaded, const QString &file);

} // namespace checking
