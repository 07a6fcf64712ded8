// CSV as spreadsheets save it: RFC 4180, a comma or a semicolon between
// fields, UTF-8 with or without a byte-order mark. One table per file.
#include "readers.h"
#include "shape.h"
#include "tablenames.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tables {

std::vector<CsvRecord> readCsvRecords(QByteArrayView bytes, char separator, QString &error, int &errorLine)
{
    // Fields are cut out of the bytes whole; only a quoted field with a
    // doubled quote inside is put together piece by piece.
    std::vector<CsvRecord> records;
    CsvRecord record;
    int line = 1;
    record.line = 1;
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    // CR LF, LF, or CR alone as a Mac spreadsheet saves "CSV (Macintosh)".
    const auto lineEnd = [&](qsizetype at) { return at < size && (bytes[at] == '\n' || bytes[at] == '\r'); };
    const auto lineBreaks = [](QByteArrayView text) {
        return int(text.count('\n') + text.count('\r') - text.count("\r\n"));
    };
    while (i < size) {
        QByteArray cell;
        if (bytes[i] == '"') {
            const int opened = line;
            qsizetype from = ++i;
            bool pieced = false;
            for (;;) {
                const auto *quote = static_cast<const char *>(
                    std::memchr(bytes.data() + from, '"', std::size_t(size - from)));
                if (!quote) {
                    error = QStringLiteral("a quoted field is never closed");
                    errorLine = opened;
                    return {};
                }
                const qsizetype at = quote - bytes.data();
                line += lineBreaks(bytes.sliced(from, at - from));
                if (at + 1 < size && bytes[at + 1] == '"') { // a doubled quote is one
                    cell += bytes.sliced(from, at + 1 - from);
                    pieced = true;
                    from = at + 2;
                    continue;
                }
                if (pieced)
                    cell += bytes.sliced(from, at - from);
                else
                    cell = QByteArray::fromRawData(bytes.data() + from, at - from);
                i = at + 1;
                break;
            }
            // Anything between the closing quote and the separator is kept,
            // as spreadsheets read it.
            const qsizetype rest = i;
            while (i < size && bytes[i] != separator && !lineEnd(i))
                ++i;
            if (i > rest)
                cell += bytes.sliced(rest, i - rest);
        } else {
            const qsizetype from = i;
            while (i < size && bytes[i] != separator && !lineEnd(i))
                ++i;
            cell = QByteArray::fromRawData(bytes.data() + from, i - from);
        }
        record.cells.push_back(cell);
        if (i < size && bytes[i] == separator) {
            ++i;
            if (i == size) // a separator at the very end leaves an empty last field
                record.cells.emplace_back();
            continue;
        }
        // The end of a record, or of the bytes.
        if (i < size)
            i += bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n' ? 2 : 1;
        const std::size_t width = record.cells.size();
        records.push_back(std::move(record));
        record = CsvRecord();
        record.cells.reserve(width); // records are mostly as wide as the one before
        record.line = ++line;
        // A line end that is the last byte ends the last record, adding none.
    }
    if (!record.cells.empty())
        records.push_back(std::move(record));
    return records;
}

namespace {

// The characters Windows-1252 has at 0x80 to 0x9F, where Latin-1 has
// control characters; 0 where it has none.
constexpr char16_t windows1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

QByteArray csvAsUtf8(const QByteArray &bytes, QString &error)
{
    // UTF-16 with a byte-order mark: a spreadsheet's "Unicode Text".
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        QStringDecoder decode(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString text = decode(QByteArrayView(bytes).sliced(2));
        if (decode.hasError() || bytes.size() % 2 != 0) {
            error = QStringLiteral("not UTF-16 text, although it begins as such");
            return QByteArray();
        }
        return text.toUtf8();
    }
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    if (text.isValidUtf8()) // as it is, shared, unless a byte-order mark goes
        return text.size() == bytes.size() ? bytes : text.toByteArray();
    // Otherwise Windows-1252, a spreadsheet's default, unless a byte is
    // one it has no character for.
    QString decoded;
    decoded.reserve(text.size());
    int line = 1, column = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char16_t unit = c >= 0x80 && c < 0xA0 ? windows1252[c - 0x80] : char16_t(c);
        if (unit == 0 && c != 0) {
            error = QStringLiteral("line %1, column %2: byte 0x%3 is neither UTF-8 nor Windows-1252 text")
                        .arg(line)
                        .arg(column)
                        .arg(QString::number(c, 16).toUpper());
            return QByteArray();
        }
        decoded += QChar(unit);
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return decoded.toUtf8();
}

bool formulaBehindQuotes(QByteArrayView cell)
{
    qsizetype i = 0;
    while (i < cell.size() && cell[i] == '\'')
        ++i;
    return i < cell.size() && std::strchr("=+-@\t\r", cell[i]);
}

TextFile parseCsv(const QByteArray &bytes, const QString &fileName)
{
    QString charset;
    // The rows' fields point into these bytes where a cell is as written.
    QByteArray utf8 = keptBytes(csvAsUtf8(bytes, charset));
    if (!charset.isEmpty())
        return refusal(0, charset);
    // A U+FEFF past the start is an invisible no-break space that files
    // joined together leave behind; a .tsv written out would refuse it.
    if (utf8.contains("\xEF\xBB\xBF"))
        utf8.replace("\xEF\xBB\xBF", "");
    QByteArrayView text(utf8);
    // A first line "sep=;", as spreadsheets write for one another, names
    // the separator and is no row.
    char separator = 0;
    int skipped = 0;
    if (text.startsWith("sep=") && text.size() >= 5 && std::strchr(",;\t", text[4]) && text[4]
        && (text.size() == 5 || text[5] == '\n' || text[5] == '\r')) {
        separator = text[4];
        skipped = 1;
        text = text.sliced(
            text.size() > 6 && text[5] == '\r' && text[6] == '\n' ? 7 : std::min<qsizetype>(6, text.size()));
    }
    // Otherwise it is the one the first record uses more of, outside quotes.
    if (!separator) {
        qsizetype commas = 0, semicolons = 0;
        bool quoted = false;
        for (const char c : text) {
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == '\n' || c == '\r'))
                break;
            else if (!quoted)
                commas += c == ',', semicolons += c == ';';
        }
        separator = semicolons > commas ? ';' : ',';
    }
    QString error;
    int errorLine = 0;
    std::vector<CsvRecord> records = readCsvRecords(text, separator, error, errorLine);
    if (!error.isEmpty())
        return refusal(errorLine + skipped, error);
    for (CsvRecord &record : records)
        record.line += skipped;

    // The records as rows, the blank ones before the first left out.
    std::vector<Grid::Line> lines;
    lines.reserve(records.size());
    for (CsvRecord &record : records) {
        Grid::Line row{std::move(record.cells), record.line};
        int line = record.line; // a quoted cell may run over several
        for (QByteArray &cell : row.cells) {
            if (cell.startsWith('\'') && formulaBehindQuotes(cell))
                cell.remove(0, 1); // the quote a spreadsheet, or an export, put before a formula
            int breaks = 0;
            if (const QString why = cleanCell(cell, &breaks); !why.isEmpty())
                return refusal(line + breaks, why);
            line += breaks;
        }
        if (!lines.empty() || std::any_of(row.cells.begin(), row.cells.end(), [](const QByteArray &c) {
                return !c.isEmpty();
            }))
            lines.push_back(std::move(row));
    }
    std::vector<CsvRecord>().swap(records);
    if (lines.empty())
        return refusal(0, QStringLiteral("no table in the file: every line is blank"));
    const auto filled = [](const Grid::Line &row) {
        return std::count_if(row.cells.begin(), row.cells.end(),
                             [](const QByteArray &c) { return !c.isEmpty(); });
    };
    Grid grid;
    QString title;
    int titleLine = 0;
    std::size_t start = 0;
    bool byKinds = false;
    // A title a sheet shows above its header ("Treasure;;;", "Encounter
    // Chance,10,,") is no row: one or two cells over a header of more. Its
    // text names the table. A record of a single cell over a header, as an
    // export writes the table's name, is a title whatever it says ("Cost").
    const bool lone = lines[0].cells.size() == 1;
    if (filled(lines[0]) <= 2 && (lone || !isHeaderRow(lines[0].cells, lines, 1, byKinds))) {
        const auto header =
            std::find_if(lines.begin() + 1, lines.end(), [&](const Grid::Line &r) { return filled(r) > 0; });
        const std::size_t h = std::size_t(header - lines.begin());
        if (header != lines.end() && filled(*header) > filled(lines[0])
            && isHeaderRow(header->cells, lines, h + 1, byKinds)) {
            const QByteArray &words = *std::find_if(lines[0].cells.begin(), lines[0].cells.end(),
                                                    [](const QByteArray &c) { return !c.isEmpty(); });
            if (lone || std::any_of(words.begin(), words.end(), [](char c) {
                    return std::isalpha(static_cast<unsigned char>(c));
                }))
                title = tableNameFrom(QString::fromUtf8(words));
            titleLine = lines[0].line;
            start = h;
        }
    }
    grid.line = lines[start].line;
    if (isHeaderRow(lines[start].cells, lines, start + 1, byKinds)) {
        grid.hasHeader = true;
        grid.labelled = byKinds;
        grid.header = std::move(lines[start].cells);
        ++start;
    }
    lines.erase(lines.begin(), lines.begin() + qsizetype(start));
    grid.rows = std::move(lines);
    TextFile file;
    file.kept = utf8;
    grid.name = TableNames().unique(file, title, fileName);
    addGrid(grid, file);
    if (titleLine > 0 && !file.tables.empty())
        file.tables.back().notes.insert(file.tables.back().notes.begin(),
                                        {titleLine, QStringLiteral("read as the title above the header")});
    return file;
}

} // namespace tables
