// CSV as spreadsheets save it: RFC 4180, a comma or a semicolon between
// fields, UTF-8 with or without a byte-order mark. One table per file.
#include "formats.h"

namespace tables {

// Splits bytes into records of cells. A quote opens a quoted field only at the start of a cell;
// inside it a doubled quote is one quote and newlines stay in the cell, still counted so that each
// record's line is the one it began on. a,"b""c" then a newline gives the cells a and b"c.
std::vector<CsvRecord> readCsvRecords(QByteArrayView bytes, char separator, QString &error, int &errorLine)
{
    std::vector<CsvRecord> records;
    CsvRecord record;
    QByteArray cell;
    int line = 1;
    record.line = 1;
    bool quoted = false; // inside a quoted field
    int quotedFrom = 0;  // the line its quote opened on
    const auto endCell = [&] {
        record.cells.push_back(cell);
        cell.clear();
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++line;
                cell += c;
            }
            continue;
        }
        if (c == '"' && cell.isEmpty()) {
            quoted = true;
            quotedFrom = line;
        } else if (c == separator) {
            endCell();
        } else if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
            if (c == '\r')
                ++i;
            endCell();
            records.push_back(std::move(record));
            record = CsvRecord();
            record.line = ++line;
        } else {
            cell += c; // a quote inside an unquoted field is kept as it is: 5" rope
        }
    }
    // An unclosed quote refuses the whole file, at the line where it opened.
    if (quoted) {
        error = QStringLiteral("a quoted field is never closed");
        errorLine = quotedFrom;
        return {};
    }
    // Text after the last newline still makes a record. A file ending in a newline leaves an empty
    // fresh record, so nothing is added.
    if (!cell.isEmpty() || !record.cells.empty())
        endCell();
    if (!record.cells.empty())
        records.push_back(std::move(record));
    return records;
}

TextFile parseCsv(const QByteArray &bytes, const QString &fileName)
{
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    // The line given is the first newline-separated piece that is not valid UTF-8, counting from
    // 1.
    if (!text.isValidUtf8()) {
        int line = 1;
        for (QByteArrayView piece : QByteArray(text.data(), text.size()).split('\n')) {
            if (!piece.isValidUtf8())
                break;
            ++line;
        }
        return refusal(line, QStringLiteral("not UTF-8 text"));
    }
    // The separator is the one the first record uses more of, outside quotes.
    qsizetype commas = 0, semicolons = 0;
    bool quoted = false;
    // Separators inside quotes are not counted, and the first newline outside quotes ends the
    // count. A tie, none of either included, picks the comma: "Item;Cost,Note" reads with commas.
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\n')
            break;
        else if (!quoted)
            commas += c == ',', semicolons += c == ';';
    }
    QString error;
    int errorLine = 0;
    const std::vector<CsvRecord> records =
        readCsvRecords(text, semicolons > commas ? ';' : ',', error, errorLine);
    if (!error.isEmpty())
        return refusal(errorLine, error);

    Grid grid;
    grid.name = QString();
    for (const CsvRecord &record : records) {
        Grid::Line row{record.cells, record.line};
        for (QByteArray &cell : row.cells)
            if (const QString why = cleanCell(cell); !why.isEmpty())
                return refusal(record.line, why);
        // Blank lines before the first row; blank rows later are skipped too.
        if (grid.rows.empty() && !grid.hasHeader
            && std::all_of(row.cells.begin(), row.cells.end(),
                           [](const QByteArray &c) { return c.isEmpty(); }))
            continue;
        // grid.line is set by the first record that is not blank, so only that record can become
        // the header, and only when namesColumns accepts it.
        if (grid.rows.empty() && !grid.hasHeader && grid.line == 0) {
            grid.line = record.line;
            if (namesColumns(row.cells)) {
                grid.hasHeader = true;
                grid.header = std::move(row.cells);
                continue;
            }
        }
        grid.rows.push_back(std::move(row));
    }
    if (grid.line == 0)
        return refusal(0, QStringLiteral("no table in the file: every line is blank"));
    TextFile file;
    // The file's single table takes its name from the file name through uniqueName.
    grid.name = uniqueName(file, QString(), fileName);
    addGrid(grid, file);
    return file;
}

} // namespace tables
