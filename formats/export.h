// A table written out in any of the formats the readers take, exact to the
// chance: rows standing for rows of other tables are written flat, each
// final row weighted by its exact chance.
#pragma once

#include "book.h"
#include "sniff.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace tables {

// The table'th table of book in format (not Sniff), with the tables of the
// file its rows roll on by name (Markdown and tab-separated text; CSV and
// JSON hold one table and refuse a row that needs another). Markdown, CSV
// and JSON write a choice of plain options as a row for each option, and
// refuse the other constructs of language.h. Sets error, and gives nothing,
// when the table cannot be written so.
QByteArray exportTable(const std::shared_ptr<const Book> &book, int table, Format format, QString &error);

// Appends text (UTF-8) to out as a JSON string, escaped as QJsonDocument
// escapes it: quotes, backslashes and control characters.
void appendJsonString(QByteArray &out, QByteArrayView text);

} // namespace tables
