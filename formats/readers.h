// One reader per format besides the table language's own .tsv text: each
// gives the same TextFile as a .tsv does, so loading, rolling, filtering,
// checking and reloading stay one path.
#pragma once

#include "tablefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace tables {

// The table language's own tab-separated text, a spreadsheet's header row
// skipped.
TextFile parseTsv(const QByteArray &bytes);
// Markdown notes: every pipe table is a table, named after the heading above it.
TextFile parseMarkdown(const QByteArray &bytes, const QString &fileName);
// A plain list: one result a line, numbered lines as a roll column.
TextFile parsePlainList(const QByteArray &bytes, const QString &fileName);
// CSV from a spreadsheet: one table.
TextFile parseCsv(const QByteArray &bytes, const QString &fileName);
// Virtual-tabletop roll tables in JSON: one table object or an array of them.
TextFile parseRollTables(const QByteArray &bytes, const QString &fileName);

// A CSV file's bytes as UTF-8: UTF-8 (a byte-order mark dropped), UTF-16
// with a byte-order mark, or else Windows-1252; sets error, naming the line
// and column of the first byte that is none of them.
QByteArray csvAsUtf8(const QByteArray &bytes, QString &error);

// Whether a spreadsheet would run a CSV cell as a formula once its leading
// quotes are gone: it begins with '=', '+', '-', '@', a tab or a carriage
// return. A CSV export puts one "'" before such a cell ("'=1+2", "''=x" for
// a cell "'=x"), and the reader takes one off again.
bool formulaBehindQuotes(QByteArrayView cell);

// CSV records as cells, RFC 4180: quoted fields, doubled quotes, separators
// and line breaks inside quotes. line is where each record starts.
struct CsvRecord {
    std::vector<QByteArray> cells;
    int line = 0;
};
// Splits bytes (without a byte-order mark) into records; sets error and
// errorLine for a quoted field that is never closed.
std::vector<CsvRecord> readCsvRecords(QByteArrayView bytes, char separator, QString &error, int &errorLine);

} // namespace tables
