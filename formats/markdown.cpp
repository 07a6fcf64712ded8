// Markdown notes: every pipe table of the file is a table, named after the
// nearest heading above it; prose, lists, code blocks and front matter are
// skipped.
#include "readers.h"
#include "shape.h"

#include <cstring>
#include <optional>

namespace tables {
namespace {

QByteArrayView trimBlank(QByteArrayView line)
{
    while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t'))
        line = line.sliced(1);
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t'))
        line.chop(1);
    return line;
}

// The cells of a table line, as views into it: outer pipes optional, and
// "\\|" a pipe inside a cell (plainText makes it one).
void cellsOf(QByteArrayView line, std::vector<QByteArrayView> &cells)
{
    cells.clear();
    line = trimBlank(line);
    if (line.startsWith('|'))
        line = line.sliced(1);
    if (line.endsWith('|') && !line.endsWith("\\|"))
        line.chop(1);
    qsizetype from = 0;
    for (;;) {
        const auto *bar =
            static_cast<const char *>(std::memchr(line.data() + from, '|', std::size_t(line.size() - from)));
        qsizetype at = bar ? bar - line.data() : line.size();
        // An escaped pipe belongs to the cell.
        while (bar && at > 0 && line[at - 1] == '\\') {
            bar = static_cast<const char *>(
                std::memchr(line.data() + at + 1, '|', std::size_t(line.size() - at - 1)));
            at = bar ? bar - line.data() : line.size();
        }
        cells.push_back(line.sliced(from, at - from));
        if (!bar)
            return;
        from = at + 1;
    }
}

// The same in a vector of their own, for the few lines that are not rows.
std::vector<QByteArrayView> cellsOf(QByteArrayView line)
{
    std::vector<QByteArrayView> cells;
    cellsOf(line, cells);
    return cells;
}

bool hasPipe(QByteArrayView line)
{
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] == '|' && (i == 0 || line[i - 1] != '\\'))
            return true;
    return false;
}

// "|---|:--:|": every cell dashes with optional colons at either end.
bool isDelimiterRow(QByteArrayView line)
{
    if (!hasPipe(line) && !trimBlank(line).startsWith('-'))
        return false;
    for (const QByteArrayView raw : cellsOf(line)) {
        QByteArrayView cell = trimBlank(raw);
        if (cell.startsWith(':'))
            cell = cell.sliced(1);
        if (cell.endsWith(':'))
            cell.chop(1);
        if (cell.isEmpty() || cell.count('-') != cell.size())
            return false;
    }
    return true;
}

// The text of an ATX heading ("## Treasure ##"); nullopt for a line that
// is none.
std::optional<QByteArray> headingOf(QByteArrayView line)
{
    line = trimBlank(line);
    qsizetype level = 0;
    while (level < line.size() && line[level] == '#')
        ++level;
    if (level == 0 || level > 6 || (level < line.size() && line[level] != ' ' && line[level] != '\t'))
        return std::nullopt;
    QByteArrayView text = trimBlank(line.sliced(level));
    while (text.endsWith('#'))
        text.chop(1);
    return trimBlank(text).toByteArray();
}

} // namespace

TextFile parseMarkdown(const QByteArray &bytes, const QString &fileName)
{
    TextFile file;
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    std::vector<QByteArrayView> lines;
    while (!rest.isEmpty()) {
        const auto *newline =
            static_cast<const char *>(std::memchr(rest.data(), '\n', std::size_t(rest.size())));
        const qsizetype end = newline ? newline - rest.data() : rest.size();
        QByteArrayView line = rest.first(end);
        if (line.endsWith('\r'))
            line.chop(1);
        // A table in a quote or a callout ("> | d6 | Item |") is a table too.
        while (trimBlank(line).startsWith('>'))
            line = trimBlank(line).sliced(1);
        lines.push_back(line);
        rest = newline ? rest.sliced(end + 1) : QByteArrayView();
    }

    QString heading;         // the nearest heading above, as a name
    int underHeading = 0;    // tables found under it so far
    QByteArrayView previous; // the line above, for a heading underlined with = or -
    QByteArray fence;        // the ``` or ~~~ that opened a code block
    std::size_t i = 0;
    // Front matter: a first line "---" up to the next "---" or "...".
    if (!lines.empty() && trimBlank(lines[0]) == "---")
        for (i = 1; i < lines.size(); ++i)
            if (trimBlank(lines[i]) == "---" || trimBlank(lines[i]) == "...") {
                ++i;
                break;
            }
    const auto setHeading = [&](QByteArrayView text) {
        heading = tableNameFrom(QString::fromUtf8(plainText(text)));
        underHeading = 0;
    };
    for (; i < lines.size(); ++i) {
        const int lineNumber = int(i) + 1;
        const QByteArrayView line = lines[i];
        if (!line.isValidUtf8())
            return refusal(lineNumber, QStringLiteral("not UTF-8 text"));
        const QByteArrayView blank = trimBlank(line);
        if (!fence.isEmpty()) {
            if (blank.startsWith(fence))
                fence.clear();
            continue;
        }
        if (blank.startsWith("```") || blank.startsWith("~~~")) {
            fence = blank.first(3).toByteArray();
            continue;
        }
        if (const auto h = headingOf(line)) {
            setHeading(*h);
            previous = QByteArrayView();
            continue;
        }
        // A line of = or - under a line of text makes that text a heading.
        if (!trimBlank(previous).isEmpty() && !blank.isEmpty()
            && (blank.count('=') == blank.size() || blank.count('-') == blank.size()) && !hasPipe(previous)) {
            setHeading(trimBlank(previous));
            previous = QByteArrayView();
            continue;
        }
        if (!(hasPipe(line) && i + 1 < lines.size() && isDelimiterRow(lines[i + 1])
              && cellsOf(lines[i + 1]).size() == cellsOf(line).size())) {
            previous = line;
            continue;
        }
        Grid grid;
        grid.hasHeader = true;
        grid.line = lineNumber;
        ++underHeading;
        grid.name = uniqueName(file, heading, fileName);
        for (const QByteArrayView cell : cellsOf(line)) {
            grid.header.push_back(plainText(trimBlank(cell)));
            cleanCell(grid.header.back());
        }
        std::vector<QByteArrayView> cells;
        for (i += 2; i < lines.size() && hasPipe(lines[i]) && !headingOf(lines[i]); ++i) {
            if (!lines[i].isValidUtf8())
                return refusal(int(i) + 1, QStringLiteral("not UTF-8 text"));
            Grid::Line row;
            row.line = int(i) + 1;
            cellsOf(lines[i], cells); // one vector for every row
            row.cells.reserve(cells.size());
            for (const QByteArrayView raw : cells) {
                row.cells.push_back(plainText(trimBlank(raw)));
                if (const QString why = cleanCell(row.cells.back()); !why.isEmpty())
                    return refusal(row.line, why);
            }
            grid.rows.push_back(std::move(row));
        }
        --i;
        previous = QByteArrayView();
        addGrid(grid, file);
        if (!file.ok())
            return file;
    }
    if (file.tables.empty())
        return refusal(0,
                       QStringLiteral("no table in the file: a Markdown table is a header row, a row such "
                                      "as |---|---| and rows below it"));
    return file;
}

} // namespace tables
