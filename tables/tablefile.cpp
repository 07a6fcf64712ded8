#include "tablefile.h"

#include "hugepages.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace tables {
namespace {

QByteArrayView trimIndent(QByteArrayView line)
{
    while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t'))
        line = line.sliced(1);
    return line;
}

// Where in a line byte `at` falls, for a message: "in the cost".
QString placeOf(QByteArrayView line, qsizetype at, bool comment)
{
    if (comment)
        return QStringLiteral("in a comment");
    static const char *const names[] = {"the item", "the scarcity", "the cost", "the weight"};
    const qsizetype field = line.first(at).count('\t');
    return field < 4 ? QStringLiteral("in %1").arg(QLatin1String(names[field]))
                     : QStringLiteral("in field %1").arg(field + 1);
}

// Why a line (valid UTF-8, its line end removed) cannot be printed as it
// is; empty when it can. A control character would reach a terminal or a
// report as it is, and a stray CR shows a file with old Mac line ends.
QString unprintable(QByteArrayView line, bool comment)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\r')
            return QStringLiteral("a carriage return inside the line (old Mac line ends?)");
        // C1 controls, U+0080 to U+009F, are C2 80 to C2 9F in UTF-8.
        const bool c1 = c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\t') || c == 0x7F || c1) {
            const uint code = c1 ? static_cast<unsigned char>(line[i + 1]) : c;
            return QStringLiteral("control character U+%1 %2")
                .arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')),
                     placeOf(line, i, comment));
        }
        if (c == 0xEF && line.sliced(i).startsWith("\xEF\xBB\xBF"))
            return QStringLiteral("a byte-order mark (U+FEFF) %1; it belongs only at the start of the file")
                .arg(placeOf(line, i, comment));
    }
    return QString();
}

} // namespace

QString tableNameOfLine(QByteArrayView content, QString &error)
{
    // Tabs after it are the empty cells a spreadsheet writes on that line.
    QByteArrayView line = trimSpaces(content);
    while (line.endsWith('\t') || line.endsWith(' '))
        line.chop(1);
    if (!line.startsWith('[') || !line.endsWith(']') || line.contains('\t'))
        return QString();
    const QString name = QString::fromUtf8(line.sliced(1, line.size() - 2)).trimmed();
    for (const QChar c : name)
        if (!isNameCharacter(c)) {
            error = QStringLiteral("'%1' is not a table name: a name holds letters, digits, spaces and "
                                   "- _ : & | ( ) ' , . ! ?")
                        .arg(QString::fromUtf8(line));
            return QString();
        }
    if (name.isEmpty())
        error = QStringLiteral("'[]' names no table");
    return name.isEmpty() ? QString() : name;
}

namespace {

// Whether a field is one reference to a table, "{Gems}", or a count of
// draws from one, "{1d4 Gems}": one pair of braces around a name that is
// not a dice roll alone ("{2d6}", "{d20}").
bool isWholeRowReference(QByteArrayView field)
{
    if (field.size() < 3 || !field.startsWith('{') || !field.endsWith('}'))
        return false;
    const QByteArrayView inside = trimSpaces(field.sliced(1, field.size() - 2));
    if (inside.isEmpty() || inside.contains('{') || inside.contains('}') || inside.contains('\\'))
        return false;
    qsizetype i = 0;
    while (i < inside.size() && inside[i] >= '0' && inside[i] <= '9')
        ++i;
    const bool dice = i + 1 < inside.size() && (inside[i] == 'd' || inside[i] == 'D') && inside[i + 1] >= '0'
        && inside[i + 1] <= '9';
    // A count names its table after the roll and a space.
    const qsizetype space = inside.indexOf(' ');
    const bool named = space > 0 && std::any_of(inside.begin() + space, inside.end(), [](char c) {
                           return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
                       });
    return !dice || named;
}

// Whether every field from the n'th tab on is empty.
bool emptyFrom(QByteArrayView line, int n)
{
    qsizetype at = 0;
    for (int k = 0; k < n; ++k)
        at = line.indexOf('\t', at) + 1;
    return std::all_of(line.begin() + at, line.end(), [](char c) { return c == '\t' || c == ' '; });
}

TextFile failure(int line, const QString &reason)
{
    TextFile result;
    result.line = line;
    result.error = reason;
    return result;
}

} // namespace

// Punctuation that table names take: what names of published tables hold
// ("Loot: Gems & Jewels (Hoard)"), none of it what a brace reads as a roll
// or a variable.
bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || QStringView(u" -_:&|()',.!?").contains(c);
}

bool unquote(QByteArrayView field, QByteArray &out)
{
    if (field.size() < 2 || !field.startsWith('"') || !field.endsWith('"'))
        return false;
    out = field.sliced(1, field.size() - 2).toByteArray().replace("\"\"", "\"");
    return true;
}

QString withoutControls(QString text)
{
    const auto control = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != '\t' && u != '\n') || (u >= 0x7F && u <= 0x9F);
    };
    if (std::any_of(text.cbegin(), text.cend(), control))
        std::replace_if(text.begin(), text.end(), control, QChar(QChar::ReplacementCharacter));
    return text;
}

std::uint32_t parseWeight(QByteArrayView text)
{
    if (text.isEmpty())
        return 0;
    // Leading zeros add nothing: 0000012 and 00000012 are both 12.
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + std::uint64_t(c - '0');
        if (value > MaxWeight)
            return 0;
    }
    return std::uint32_t(value);
}

QByteArray keptBytes(QByteArray bytes)
{
    if (!bytes.data_ptr().isMutable()) // QByteArray::fromRawData's bytes
        return QByteArray(bytes.constData(), bytes.size());
    return bytes;
}

QByteArrayView trimSpaces(QByteArrayView field)
{
    while (!field.isEmpty() && field.front() == ' ')
        field = field.sliced(1);
    while (!field.isEmpty() && field.back() == ' ')
        field.chop(1);
    return field;
}

TextFile parseText(const QByteArray &bytes, HeaderRule isHeader)
{
    if (bytes.size() > MaxTableBytes)
        return failure(0, QStringLiteral("file is larger than 64 MiB"));

    TextFile result;
    // Fields point into the bytes, kept with the rows.
    result.kept = keptBytes(bytes);
    QByteArrayView rest(result.kept);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);

    result.tables.emplace_back(); // the rows before the first [Name] line
    int rowCount = 0;
    int lineNumber = 0;
    // The first table's rows are reserved at its first row for every line
    // left, and the room it did not use is given back when the next table
    // starts: the rows of a million-line table are never copied to grow.
    // Later tables grow as usual, so a file of many tables reserves once.
    qsizetype lineCount = 1;
    for (const char *at = rest.data(), *end = at + rest.size();
         (at = static_cast<const char *>(std::memchr(at, '\n', std::size_t(end - at)))); ++at)
        ++lineCount;
    const auto fitRows = [&] {
        if (result.tables.empty())
            return;
        std::vector<TextRow> &rows = result.tables.back().rows;
        if (rows.capacity() > rows.size() + rows.size() / 4 + 16)
            rows.shrink_to_fit();
    };
    // A row that cannot be read refuses its table alone: the rest of the
    // table's lines are skipped, up to the next [Name] line.
    bool skipping = false;
    const auto refuseTable = [&](int line, const QString &reason) {
        result.refused.push_back({result.tables.back().name, line, reason});
        result.tables.pop_back();
        skipping = true;
    };
    // A named table must have rows by the time the next one starts.
    const auto refuseIfEmpty = [&] {
        if (!skipping && !result.tables.empty() && result.tables.back().rows.empty()
            && !result.tables.back().name.isEmpty())
            refuseTable(result.tables.back().line,
                        QStringLiteral("table '%1' has no rows").arg(result.tables.back().name));
    };
    while (!rest.isEmpty()) {
        ++lineNumber;
        // memchr: QByteArrayView::indexOf takes a slower general path.
        const auto *newline =
            static_cast<const char *>(std::memchr(rest.data(), '\n', std::size_t(rest.size())));
        const qsizetype end = newline ? newline - rest.data() : -1;
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);

        if (!line.isValidUtf8())
            return failure(lineNumber, QStringLiteral("not UTF-8 text"));
        // Blank lines and comments may be indented with spaces and tabs.
        const QByteArrayView content = trimIndent(line);
        const bool comment = content.startsWith('#');
        if (const QString why = unprintable(line, comment); !why.isEmpty())
            return failure(lineNumber, why);
        if (content.isEmpty() || comment)
            continue;

        QString nameError;
        if (const QString name = tableNameOfLine(content, nameError);
            !name.isEmpty() || !nameError.isEmpty()) {
            if (!nameError.isEmpty())
                return failure(lineNumber, nameError);
            refuseIfEmpty();
            fitRows();
            if (result.tables.size() == 1 && result.tables.front().rows.empty()
                && result.tables.front().name.isEmpty())
                result.tables.clear();
            result.tables.push_back({name, lineNumber, {}, false, {}});
            skipping = false;
            continue;
        }
        if (skipping)
            continue;

        QByteArrayView fields[4];
        int fieldCount = 0;
        for (qsizetype from = 0;; ++fieldCount) {
            const auto *at = static_cast<const char *>(
                std::memchr(line.data() + from, '\t', std::size_t(line.size() - from)));
            const qsizetype tab = at ? at - line.data() : -1;
            if (fieldCount < 4)
                fields[fieldCount] = trimSpaces(line.sliced(from, (tab < 0 ? line.size() : tab) - from));
            if (tab < 0) {
                ++fieldCount;
                break;
            }
            from = tab + 1;
        }
        // Spreadsheets write empty fields up to their widest row.
        while (fieldCount > 4 && emptyFrom(line, 4))
            fieldCount = 4;
        // A line that is only {Name} stands for a whole row of that table,
        // as it does with the empty scarcity and cost written out.
        if (fieldCount == 1 && isWholeRowReference(fields[0]))
            fieldCount = 3;
        if (fieldCount < 3 || fieldCount > 4) {
            refuseTable(lineNumber,
                        QStringLiteral("%1 tab-separated %2 where a row needs 3 or 4: "
                                       "item, scarcity, cost and an optional weight")
                            .arg(fieldCount)
                            .arg(fieldCount == 1 ? QStringLiteral("field") : QStringLiteral("fields")));
            continue;
        }
        // A spreadsheet's header row names the columns; it is no item. Only
        // the first row of a table can be one (a sheet pasted under [Name]).
        if (result.tables.back().rows.empty() && isHeader(fields, std::min(fieldCount, 4)))
            continue;
        QByteArray unquoted[4];
        bool quoted[4] = {};
        for (int f = 0; f < std::min(fieldCount, 4); ++f)
            if ((quoted[f] = unquote(fields[f], unquoted[f])))
                fields[f] = unquoted[f];
        if (fields[0].isEmpty()) {
            refuseTable(lineNumber, QStringLiteral("the item is empty"));
            continue;
        }

        // A trailing tab with nothing after it, as spreadsheets write for an
        // empty last column, leaves the weight at 1.
        std::uint32_t weight = 1;
        if (fieldCount == 4 && !fields[3].isEmpty()) {
            weight = parseWeight(fields[3]);
            if (weight == 0) {
                refuseTable(lineNumber,
                            QStringLiteral("weight '%1' is not a whole number from 1 to 1000000")
                                .arg(QString::fromUtf8(fields[3])));
                continue;
            }
        }
        if (rowCount == MaxTableRows)
            return failure(lineNumber, QStringLiteral("more than 1000000 rows"));
        ++rowCount;

        // A field as it stands points into the kept bytes; an unquoted one
        // is its own copy.
        const auto field = [&](int f) {
            return quoted[f] ? unquoted[f] : QByteArray::fromRawData(fields[f].data(), fields[f].size());
        };
        std::vector<TextRow> &rows = result.tables.back().rows;
        if (rowCount == 1) { // the file's first row: its table takes most files whole
            rows.reserve(
                std::size_t(std::min<qsizetype>(lineCount - lineNumber + 1, MaxTableRows - rowCount + 1)));
            preferHugePages(rows);
        }
        rows.push_back({field(0), field(1), field(2), weight, lineNumber});
    }
    refuseIfEmpty();
    fitRows();
    if (result.tables.size() == 1 && result.tables.front().rows.empty()
        && result.tables.front().name.isEmpty() && !result.refused.empty())
        result.tables.clear(); // the rows before the first [Name] line: there were none
    if (rowCount == 0 && result.refused.empty())
        return failure(0, QStringLiteral("no rows: every line is blank or a '#' comment"));
    return result;
}

} // namespace tables
