// Table files as they come: the bytes of a file, a device or a path in any
// format the program reads (.tsv, Markdown, CSV, roll-table JSON), and the
// writers that give a table back in them. This folder builds on tables/ and
// may include it, roller/ and catalogue/; nothing below it includes this.
// Entry points: parseBook, readBook and readBookFile here, which pick the
// reader (sniff.h) and hand its rows to tables::compileBook once, and
// exportTable (export.h).
#pragma once

#include "book.h"
#include "paths.h"
#include "sniff.h"
#include "tablefile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace tables {

// Reads bytes in the given format (Sniff decides first). fileName (without
// its suffix) names tables that have no name of their own.
TextFile parseFile(const QByteArray &bytes, Format format, const QString &fileName);

// Reads a book from the bytes of a table file in format (Sniff reads the
// content to decide). firstName names the rows before the first [Name]
// line (the file's name without its extension).
Loaded parseBook(const QByteArray &bytes, const QString &firstName, Format format = Format::Tsv);
// Reads a device (standard input, say) to its end and parses it.
Loaded readBook(QIODevice &device, const QString &firstName, Format format = Format::Tsv);
// Reads the file at path, refusing missing, unreadable and oversized files
// and folders. The first table is named after the file. Sniff takes the
// format from the file's suffix, or from its content for any other.
Loaded readBookFile(const QString &path, Format format = Format::Sniff);

// Reads device to its end, up to one byte past MaxTableBytes; sets error
// when it cannot be read.
QByteArray readDevice(QIODevice &device, QString &error);

} // namespace tables
