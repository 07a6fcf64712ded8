// Tab-separated text, the table language's own form (tables/tablefile.cpp
// reads its lines), with the rules of the files spreadsheets and generators
// save: a first row that names the columns is no item, and a table laid out
// as a sheet (a header of labels over cells of another kind, a roll column
// of numbers and ranges, items beside their weights) is read by the rules
// of its shape that CSV follows too (shape.h).
#include "readers.h"
#include "shape.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace tables {
namespace {

// A row of column names: Item, Scarcity, Cost, Weight and the like, the
// first one not empty.
bool isHeaderRow(const QByteArrayView *fields, int count)
{
    for (int f = 0; f < count; ++f)
        if (!fields[f].isEmpty() && !isColumnName(fields[f]))
            return false;
    return !fields[0].isEmpty();
}

// The rows of a table as a sheet lays them out, and where the table is in
// the file.
struct Section {
    QString name;               // empty for the rows before the first [Name] line
    int nameLine = 0;           // of its [Name] line; 0 for the rows before the first
    qsizetype from = 0, to = 0; // its bytes, the [Name] line included
    int firstLine = 0;          // the line its bytes start on
    int rowCount = 0;
    bool grid = false; // read by the shape of its cells
};

// Every line from bytes[from] to bytes[to] that holds a row, its tab
// fields as cells (quotes taken off as the language does); at most limit.
std::vector<Grid::Line> rowsOf(QByteArrayView bytes, qsizetype from, qsizetype to, int firstLine,
                               std::size_t limit)
{
    std::vector<Grid::Line> rows;
    int line = firstLine;
    for (qsizetype at = from; at < to && rows.size() < limit; ++line) {
        const auto *newline =
            static_cast<const char *>(std::memchr(bytes.data() + at, '\n', std::size_t(to - at)));
        const qsizetype end = newline ? newline - bytes.data() : to;
        QByteArrayView text = bytes.sliced(at, end - at);
        at = end + 1;
        if (text.endsWith('\r'))
            text.chop(1);
        QByteArrayView content = text;
        while (!content.isEmpty() && (content.front() == ' ' || content.front() == '\t'))
            content = content.sliced(1);
        QString error;
        if (content.isEmpty() || content.startsWith('#') || !tableNameOfLine(content, error).isNull()
            || !error.isEmpty())
            continue;
        Grid::Line row;
        row.line = line;
        for (QByteArrayView field : QByteArray::fromRawData(text.data(), text.size()).split('\t')) {
            field = trimSpaces(field);
            QByteArray unquoted;
            row.cells.push_back(unquote(field, unquoted) ? unquoted : field.toByteArray());
            // A U+FEFF inside a cell is what files joined together leave
            // behind, invisible; dropped as a CSV's are.
            if (row.cells.back().contains("\xEF\xBB\xBF"))
                row.cells.back().replace("\xEF\xBB\xBF", "");
        }
        // Spreadsheets write empty fields up to their widest row.
        while (row.cells.size() > 4 && row.cells.back().isEmpty())
            row.cells.pop_back();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Whether every row from rows[from] on holds a number, a range or an open
// end in its first cell.
bool rollsFirst(const std::vector<Grid::Line> &rows, std::size_t from)
{
    return from < rows.size()
        && std::all_of(rows.begin() + qsizetype(from), rows.end(),
                       [](const Grid::Line &r) { return isRollCell(r.cells.front()); });
}

// Whether the language reads a row as it stands: item, scarcity, cost and
// an optional whole weight.
bool languageRow(const Grid::Line &row)
{
    const std::size_t n = row.cells.size();
    return (n == 3 || n == 4) && !row.cells[0].isEmpty()
        && (n == 3 || row.cells[3].isEmpty() || parseWeight(row.cells[3]) > 0);
}

// How the rows of a section read: as a sheet, as the language's rows, or as
// the language's rows so far though their shape is a header-less sheet's
// (the rows further down decide).
enum class Reading { Language, Sheet, LanguageSoFar };

// Whether the rows are a sheet rather than the language's item, scarcity,
// cost and weight. A first row the language reads as it stands stays a row
// unless the cells beneath tell otherwise, and a header-less table whose
// every row the language reads stays the language's, so a file that loaded
// before (an export among them) reads as it did. header is set when the
// first row is the sheet's header.
Reading readingOf(const std::vector<Grid::Line> &rows, bool &header, bool &byKinds)
{
    const std::vector<QByteArray> &first = rows.front().cells;
    const std::size_t width = first.size();
    const bool fits =
        (width == 3 || width == 4) && (width == 3 || first[3].isEmpty() || parseWeight(first[3]) > 0);
    const auto named =
        std::count_if(first.begin(), first.end(), [](const QByteArray &c) { return isColumnName(c); });
    const bool labels = std::all_of(first.begin(), first.end(),
                                    [](const QByteArray &c) { return c.isEmpty() || isLabel(c); });
    const bool kinds = labels && labelsOverOtherKinds(first, rows, 1);
    const auto sheetIf = [](bool sheet) { return sheet ? Reading::Sheet : Reading::Language; };
    byKinds = kinds && !namesColumns(first); // only the kinds tell
    header = labels && (namesColumns(first) || kinds) && !namesLanguageColumns(first);
    if (header) {
        if (!fits)
            return Reading::Sheet;
        // Labels over the language's own three or four fields: a header
        // where it names a roll column above numbers, or two columns, or
        // one over cells of another kind, or stands over die numbers.
        if (namesRollFirst(first) || (kinds && named == 0))
            return sheetIf(rollsFirst(rows, 1));
        return sheetIf(named >= 2 || (named == 1 && kinds));
    }
    // No header: a first column of die numbers, or items beside whole
    // weights; only where the language cannot read the rows ("01-" is an
    // item there, though it could be an open end).
    byKinds = false;
    const bool shaped =
        (width >= 2 && rollsFirst(rows, 0)) || std::all_of(rows.begin(), rows.end(), [](const Grid::Line &r) {
            const auto filled = std::find_if(r.cells.rbegin(), r.cells.rend(),
                                             [](const QByteArray &c) { return !c.isEmpty(); });
            return r.cells.rend() - filled == 2 && parseWeight(r.cells[1]) > 0;
        });
    if (!shaped)
        return Reading::Language;
    return std::all_of(rows.begin(), rows.end(), languageRow) ? Reading::LanguageSoFar : Reading::Sheet;
}

// The sections of the file, each told a sheet or the language's rows; the
// first rows of each are enough to tell, all of them only where it is a
// sheet. Empty when a [Name] line is one the language refuses.
std::vector<Section> sectionsOf(QByteArrayView bytes)
{
    constexpr std::size_t Glance = 64;
    std::vector<Section> sections(1);
    sections.back().firstLine = 1;
    int line = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        ++line;
        const auto *newline =
            static_cast<const char *>(std::memchr(bytes.data() + at, '\n', std::size_t(bytes.size() - at)));
        const qsizetype end = newline ? newline - bytes.data() : bytes.size();
        QByteArrayView content = bytes.sliced(at, end - at);
        while (!content.isEmpty() && (content.front() == ' ' || content.front() == '\t'))
            content = content.sliced(1);
        if (content.startsWith('[')) {
            if (content.endsWith('\r'))
                content.chop(1);
            QString error;
            const QString name = tableNameOfLine(content, error);
            if (!error.isEmpty())
                return {};
            if (!name.isNull()) {
                sections.back().to = at;
                sections.push_back({name, line, at, 0, line, 0, false});
            } else {
                ++sections.back().rowCount;
            }
        } else if (!content.isEmpty() && content.front() != '#' && content.front() != '\r') {
            ++sections.back().rowCount;
        }
        at = end + 1;
    }
    sections.back().to = bytes.size();
    for (Section &s : sections) {
        if (s.rowCount == 0)
            continue;
        bool header = false, byKinds = false;
        Reading reading = readingOf(rowsOf(bytes, s.from, s.to, s.firstLine, Glance), header, byKinds);
        if (reading != Reading::Language && std::size_t(s.rowCount) > Glance)
            reading =
                readingOf(rowsOf(bytes, s.from, s.to, s.firstLine, std::size_t(s.rowCount)), header, byKinds);
        s.grid = reading == Reading::Sheet;
    }
    return sections;
}

// The section read as a sheet into file, or refused there.
void addSheet(QByteArrayView bytes, const Section &s, TextFile &file)
{
    Grid grid;
    grid.name = s.name;
    grid.rows = rowsOf(bytes, s.from, s.to, s.firstLine, std::size_t(s.rowCount));
    grid.line = grid.rows.front().line;
    for (Grid::Line &row : grid.rows)
        for (QByteArray &cell : row.cells)
            if (const QString why = cleanCell(cell); !why.isEmpty()) {
                file.refused.push_back({s.name, row.line, why});
                return;
            }
    bool header = false;
    readingOf(grid.rows, header, grid.labelled);
    if (header) {
        grid.hasHeader = true;
        grid.header = std::move(grid.rows.front().cells);
        grid.rows.erase(grid.rows.begin());
    }
    const std::size_t before = file.tables.size();
    addGrid(grid, file);
    // A [Name] table is on its [Name] line, as the language's are.
    if (file.tables.size() > before && s.nameLine > 0)
        file.tables.back().line = s.nameLine;
}

} // namespace

TextFile parseTsv(const QByteArray &bytes)
{
    QByteArrayView text(bytes);
    const int bom = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    text = text.sliced(bom);
    const std::vector<Section> sections = sectionsOf(text);
    if (std::none_of(sections.begin(), sections.end(), [](const Section &s) { return s.grid; }))
        return parseText(bytes, isHeaderRow);

    // The language reads its own sections, the sheets left blank; each
    // sheet then goes in where it stands in the file.
    if (!text.isValidUtf8())
        return parseText(bytes, isHeaderRow); // refused there, at the line of the first bad byte
    QByteArray blanked = bytes;
    for (const Section &s : sections)
        if (s.grid)
            for (qsizetype i = bom + s.from; i < bom + s.to; ++i)
                if (blanked[i] != '\n')
                    blanked[i] = ' ';
    TextFile language = parseText(blanked, isHeaderRow);
    const bool onlySheets = std::all_of(sections.begin(), sections.end(),
                                        [](const Section &s) { return s.grid || s.rowCount == 0; });
    if (!language.ok() && !onlySheets)
        return language;
    TextFile file;
    file.kept = language.kept;
    file.refused = std::move(language.refused);
    auto next = language.tables.begin();
    for (const Section &s : sections) {
        if (s.grid) {
            addSheet(text, s, file);
        } else if (next != language.tables.end() && next->line == s.nameLine) {
            file.tables.push_back(std::move(*next));
            ++next;
        }
    }
    std::stable_sort(file.refused.begin(), file.refused.end(),
                     [](const TableRefusal &a, const TableRefusal &b) { return a.line < b.line; });
    if (file.tables.empty() && file.refused.empty())
        return refusal(0, QStringLiteral("no rows: every line is blank or a '#' comment"));
    return file;
}

} // namespace tables
