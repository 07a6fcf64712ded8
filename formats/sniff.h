// Which format a table file is in: by the name given on the command line,
// by the file's suffix, or by what its bytes look like.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tables {

// Sniff reads the content to decide.
enum class Format { Sniff, Tsv, Markdown, Csv, Json };

// "tsv", "md", "csv" or "json"; nullopt for anything else.
std::optional<Format> formatNamed(QStringView name);
// The format a file's suffix names (.tsv .oddt .md .markdown .csv .json);
// Sniff for any other.
Format formatOfPath(const QString &path);
// The format the bytes look like: a JSON object or array, a Markdown pipe
// table, comma- or semicolon-separated lines without tabs (most of them with
// as many separators), else tab-separated.
Format sniffFormat(QByteArrayView bytes);
// Whether the bytes are a plain list, one result a line: no tab, and
// neither JSON, Markdown nor CSV.
bool isPlainList(QByteArrayView bytes);
// The suffixes of table files, without the dot: every place that looks for
// table files by name (the tables folder, the file dialog) uses these.
const QStringList &tableFileSuffixes();
// "*.tsv", "*.oddt", ... for QDir and the file dialog.
QStringList tableFilePatterns();

} // namespace tables
