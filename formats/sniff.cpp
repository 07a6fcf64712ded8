#include "sniff.h"

#include "tablefile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <map>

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

Format sniffFormat(QByteArrayView bytes)
{
    // UTF-16 with a byte-order mark: a spreadsheet's "Unicode Text".
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return Format::Csv;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
        ++i;
    if (i < bytes.size() && bytes[i] == '{')
        return Format::Json;
    if (i < bytes.size() && bytes[i] == '[') {
        // A JSON array of roll tables; "[Name]" starts a table of a .tsv.
        qsizetype j = i + 1;
        while (j < bytes.size()
               && (bytes[j] == ' ' || bytes[j] == '\n' || bytes[j] == '\r' || bytes[j] == '\t'))
            ++j;
        if (j == bytes.size() || bytes[j] == '{' || bytes[j] == ']')
            return Format::Json;
    }
    // A Markdown table has a delimiter row: "|---|:--:|" or "--- | ---",
    // in a quote or not.
    static thread_local const QRegularExpression delimiter(
        QStringLiteral("^[ \\t>]*\\|?[ \\t]*:?-+:?[ \\t]*(\\|[ \\t]*:?-+:?[ \\t]*)+\\|?[ \\t]*$|"
                       "^[ \\t>]*\\|[ \\t]*:?-+:?[ \\t]*\\|[ \\t]*$"),
        QRegularExpression::MultilineOption);
    const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 64 * 1024));
    if (delimiter.match(QString::fromUtf8(head)).hasMatch())
        return Format::Markdown;
    // The first line that is neither blank nor a comment: tabs make it a
    // .tsv, a comma or semicolon without tabs a CSV, when most lines hold as
    // many of them (a title row may hold more) or one quotes a field: the
    // sentences of a list hold commas anywhere.
    char separator = 0;
    std::map<qsizetype, int> counts; // separators in a line: how many lines
    int lines = 0;
    for (QByteArrayView line : QByteArray(head.data(), head.size()).split('\n')) {
        line = trimSpaces(line);
        if (line.isEmpty() || line == "\r" || (separator == 0 && line.startsWith('#')))
            continue;
        if (separator == 0) {
            if (line.contains('\t') || !(line.contains(',') || line.contains(';')))
                return Format::Tsv;
            separator = line.count(',') >= line.count(';') ? ',' : ';';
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
