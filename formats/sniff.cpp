#include "sniff.h"

#include "tablefile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <utility>

namespace tables {

std::optional<Format> formatNamed(QStringView name)
{
    if (name == u"tsv")
        return Format::Tsv;
    if (name == u"md")
        return Format::Markdown;
    if (name == u"csv")
        return Format::Csv;
    if (name == u"json")
        return Format::Json;
    return std::nullopt;
}

const QStringList &tableFileSuffixes()
{
    static const QStringList suffixes{QStringLiteral("tsv"), QStringLiteral("oddt"),
                                      QStringLiteral("md"),  QStringLiteral("markdown"),
                                      QStringLiteral("csv"), QStringLiteral("json")};
    return suffixes;
}

QStringList tableFilePatterns()
{
    QStringList patterns;
    for (const QString &suffix : tableFileSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    return patterns;
}

Format formatOfPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"tsv" || suffix == u"oddt")
        return Format::Tsv;
    if (suffix == u"md" || suffix == u"markdown")
        return Format::Markdown;
    if (suffix == u"csv")
        return Format::Csv;
    if (suffix == u"json")
        return Format::Json;
    return Format::Sniff;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipBlanks(QByteArrayView bytes, qsizetype i)
{
    while (i < bytes.size() && isBlank(bytes[i]))
        ++i;
    return i;
}

// Whether an object starts at i: "{" then a quoted name or "}". A .tsv or
// CSV whose first field is a reference ("{Gems} ring") starts with a brace too.
bool objectAt(QByteArrayView bytes, qsizetype i)
{
    if (i >= bytes.size() || bytes[i] != '{')
        return false;
    i = skipBlanks(bytes, i + 1);
    return i == bytes.size() || bytes[i] == '"' || bytes[i] == '}';
}

// The cells of a Markdown table row: its pipes, less an opening and a
// closing one.
qsizetype pipeCells(QStringView line)
{
    line = line.trimmed();
    if (line.startsWith(u'>'))
        line = line.sliced(1).trimmed();
    qsizetype pipes = line.count(u'|');
    if (line.startsWith(u'|'))
        --pipes;
    if (line.endsWith(u'|') && line.size() > 1)
        --pipes;
    return pipes + 1;
}

// A Markdown table: a delimiter row ("|---|:--:|", "--- | ---", in a quote
// or not) right below a header row of as many cells holding a pipe. A .tsv
// line of dashes and pipes between tabs has no such header above it.
bool hasPipeTable(QByteArrayView head)
{
    static thread_local const QRegularExpression delimiter(
        QStringLiteral("^[ \\t>]*\\|?[ \\t]*:?-+:?[ \\t]*(\\|[ \\t]*:?-+:?[ \\t]*)+\\|?[ \\s]*$|"
                       "^[ \\t>]*\\|[ \\t]*:?-+:?[ \\t]*\\|[ \\s]*$"));
    const QString text = QString::fromUtf8(head);
    QStringView above;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (above.contains(u'|') && delimiter.match(line).hasMatch() && pipeCells(above) == pipeCells(line))
            return true;
        above = line;
    }
    return false;
}

} // namespace

Format sniffFormat(QByteArrayView bytes)
{
    // UTF-16 with a byte-order mark: a spreadsheet's "Unicode Text".
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return Format::Csv;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const qsizetype i = skipBlanks(bytes, 0);
    if (objectAt(bytes, i))
        return Format::Json;
    if (i < bytes.size() && bytes[i] == '[') {
        // A JSON array of roll tables; "[Name]" starts a table of a .tsv.
        const qsizetype j = skipBlanks(bytes, i + 1);
        if (j == bytes.size() || bytes[j] == ']' || objectAt(bytes, j))
            return Format::Json;
    }
    const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 64 * 1024));
    if (hasPipeTable(head))
        return Format::Markdown;
    // The first line that is neither blank nor a comment (nor a title of
    // one cell above a header of three or more): tabs make it a .tsv, a
    // comma or semicolon without tabs a CSV, when most lines hold as many of
    // them (a title row may hold more) or one quotes a field: the sentences
    // of a list hold commas anywhere. A first field in quotes may hold line
    // breaks: its record runs on until the quotes close.
    char separator = 0;
    bool title = false;              // a first line of one cell, as a CSV export's title
    std::map<qsizetype, int> counts; // separators in a line: how many lines
    int lines = 0;
    QByteArray open; // a first record whose quotes are still open
    QByteArray record;
    for (QByteArrayView line : QByteArray(head.data(), head.size()).split('\n')) {
        if (!open.isEmpty()) {
            open += '\n';
            open += line;
            if (line.count('"') % 2 == 0)
                continue;
            record = std::exchange(open, {});
            line = record;
        } else if (separator == 0 && trimSpaces(line).startsWith('"') && line.count('"') % 2 == 1) {
            open = line.toByteArray();
            continue;
        }
        line = trimSpaces(line);
        if (line.isEmpty() || line == "\r" || (separator == 0 && line.startsWith('#')))
            continue;
        if (separator == 0) {
            if (line.contains('\t') || (title && !(line.contains(',') || line.contains(';'))))
                return Format::Tsv;
            if (!(line.contains(',') || line.contains(';'))) {
                title = true; // the next line decides
                continue;
            }
            separator = line.count(',') >= line.count(';') ? ',' : ';';
            // Below a title, a header of three columns or more.
            if (title && line.count(separator) < 2)
                return Format::Tsv;
        }
        if (line.contains('"'))
            return Format::Csv;
        ++counts[line.count(separator)];
        if (++lines == 20)
            break;
    }
    return std::any_of(counts.begin(), counts.end(),
                       [&](const auto &c) { return c.first > 0 && 2 * c.second > lines; })
        ? Format::Csv
        : Format::Tsv;
}

bool isPlainList(QByteArrayView bytes)
{
    // Nothing but blank lines is no list: the .tsv reader says there are no rows.
    const bool text = std::any_of(bytes.begin(), bytes.end(),
                                  [](char c) { return c != ' ' && c != '\n' && c != '\r' && c != '\t'; });
    return text && !bytes.contains('\t') && sniffFormat(bytes) == Format::Tsv;
}

} // namespace tables
