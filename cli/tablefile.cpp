#include "tablefile.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>

namespace cli {
namespace {

// Spaces around a field are editing noise, not part of the text.
QByteArrayView trimSpaces(QByteArrayView field)
{
    // Only spaces are trimmed, since a tab always ends a field and never reaches here.
    while (!field.isEmpty() && field.front() == ' ')
        field = field.sliced(1);
    while (!field.isEmpty() && field.back() == ' ')
        field.chop(1);
    return field;
}

bool isBlank(QByteArrayView line)
{
    for (const char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

// A whole number from 1 to MaxWeight in plain decimal digits; 0 otherwise.
std::uint32_t parseWeight(QByteArrayView text)
{
    // Seven digits already reach MaxWeight, so a longer text can only be too big. Capping the
    // length also keeps value from overflowing; leading zeros still pass, as in "0000005" giving
    // 5.
    if (text.isEmpty() || text.size() > 7)
        return 0;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + std::uint32_t(c - '0');
    }
    // "0" gives 0 here too, which callers read as refused.
    return value <= MaxWeight ? value : 0;
}

TableResult failure(int line, const QString &reason)
{
    TableResult result;
    result.line = line;
    result.error = reason;
    return result;
}

} // namespace

TableResult parseTable(const QByteArray &bytes)
{
    if (bytes.size() > MaxTableBytes)
        return failure(0, QStringLiteral("file is larger than 64 MiB"));

    QByteArrayView rest(bytes);
    // The byte-order mark is dropped only at the very start; line numbering is unaffected.
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);

    TableResult result;
    int lineNumber = 0;
    while (!rest.isEmpty()) {
        ++lineNumber;
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        // A last line without '\n' is taken whole. A '\n' as the final byte leaves rest empty, so
        // no extra empty line is counted.
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);

        if (!line.isValidUtf8())
            return failure(lineNumber, QStringLiteral("not UTF-8 text"));
        if (isBlank(line) || line.startsWith('#'))
            continue;

        QByteArrayView fields[4];
        int fieldCount = 0;
        // Every tab-separated field is counted, but only the first four are stored. So
        // "a\tb\tc\td\te" counts 5 and is refused without writing past fields.
        for (qsizetype from = 0;; ++fieldCount) {
            const qsizetype tab = line.indexOf('\t', from);
            if (fieldCount < 4)
                fields[fieldCount] = trimSpaces(line.sliced(from, (tab < 0 ? line.size() : tab) - from));
            if (tab < 0) {
                // The text after the last tab is a field too, so "a\tb\tc" counts 3.
                ++fieldCount;
                break;
            }
            from = tab + 1;
        }
        if (fieldCount < 3 || fieldCount > 4)
            return failure(lineNumber,
                           QStringLiteral("%1 tab-separated fields where a row needs 3 or 4: "
                                          "item, scarcity, cost and an optional weight")
                               .arg(fieldCount));
        if (fields[0].isEmpty())
            return failure(lineNumber, QStringLiteral("the item is empty"));

        // A trailing tab with nothing after it, as spreadsheets write for an
        // empty last column, leaves the weight at 1.
        std::uint32_t weight = 1;
        if (fieldCount == 4 && !fields[3].isEmpty()) {
            weight = parseWeight(fields[3]);
            if (weight == 0)
                return failure(lineNumber,
                               QStringLiteral("weight '%1' is not a whole number from 1 to 1000000")
                                   .arg(QString::fromUtf8(fields[3])));
        }
        // The limit is checked before the push, so the row past the millionth is refused at its
        // own line.
        if (result.rows.size() == std::size_t(MaxTableRows))
            return failure(lineNumber, QStringLiteral("more than 1000000 rows"));

        result.rows.push_back({fields[0].toByteArray(), fields[1].toByteArray(),
                               fields[2].isEmpty() ? QByteArray("--") : fields[2].toByteArray(), weight});
    }
    if (result.rows.empty())
        return failure(0, QStringLiteral("no rows: every line is blank or a '#' comment"));
    return result;
}

TableResult readTableFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return failure(0, QStringLiteral("no such file"));
    if (info.isDir())
        return failure(0, QStringLiteral("is a folder, not a table file"));
    // Only a regular file's size is trusted here; other devices rely on the capped read and
    // parseTable's own size check.
    if (info.isFile() && info.size() > MaxTableBytes)
        return failure(0, QStringLiteral("file is larger than 64 MiB"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(0, QStringLiteral("cannot be read: %1").arg(file.errorString()));
    // Read one byte past the limit so a pipe or a growing file is caught too.
    const QByteArray bytes = file.read(MaxTableBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return failure(0, QStringLiteral("cannot be read: %1").arg(file.errorString()));
    return parseTable(bytes);
}

} // namespace cli
