// Markdown notes: every pipe table of the file is a table, named after the
// nearest heading above it. md4c reads the file as CommonMark with GitHub's
// tables, so code, HTML blocks, quotes, lists and headings are what Markdown
// makes of them; the cells come out with their inline formatting reduced.
#include "layout.h"
#include "readers.h"
#include "shape.h"
#include "tablenames.h"

#include <QRegularExpression>

#include <md4c.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tables {
namespace {

// A die as prose names it: "2d6", "d20", "d%", "1d100".
const QRegularExpression &dieInProse()
{
    static thread_local const QRegularExpression die(
        QStringLiteral("(?<![\\w%])(\\d*[dD](?:\\d+|%))(?![\\w%])"));
    return die;
}

// The last die named in text, or an empty string.
QString lastDieIn(const QString &text)
{
    QString found;
    for (auto it = dieInProse().globalMatch(text); it.hasNext();)
        if (const QString die = it.next().captured(1); parseDie(die))
            found = die.toLower();
    return found;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// "==marked==" as its text: a highlight as note-taking tools write it.
// A mark is a run of exactly two '='; it opens before a character that is
// no space and closes after one ("a == b" is no highlight). Marks pair as
// brackets do, each closing the nearest open one, so the text left holds
// no pair: read again, it stays as it is.
void dropHighlights(QByteArray &text)
{
    if (!text.contains("=="))
        return;
    const auto spaceAt = [&](qsizetype i) { return i < 0 || i >= text.size() || isSpace(text[i]); };
    std::vector<qsizetype> marks; // where each mark is
    std::vector<bool> kept;
    std::vector<std::size_t> open; // the marks that may still open a pair
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '=' || text[i + 1] != '=' || (i > 0 && text[i - 1] == '='))
            continue;
        if (i + 2 < text.size() && text[i + 2] == '=') {
            while (i + 1 < text.size() && text[i + 1] == '=')
                ++i; // a longer run is no mark
            continue;
        }
        const bool closes = !spaceAt(i - 1), opens = !spaceAt(i + 2);
        marks.push_back(i);
        kept.push_back(true);
        if (closes && !open.empty()) {
            kept[open.back()] = false;
            kept.back() = false;
            open.pop_back();
        } else if (opens) {
            open.push_back(marks.size() - 1);
        } else {
            open.clear(); // a mark left between: nothing before it pairs past it
        }
        ++i;
    }
    QByteArray out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (std::size_t m = 0; m < marks.size(); ++m)
        if (!kept[m]) {
            out += QByteArrayView(text).sliced(from, marks[m] - from);
            from = marks[m] + 2;
        }
    if (from == 0)
        return;
    out += QByteArrayView(text).sliced(from);
    text = std::move(out);
}

// Runs of white space as one space, as a browser shows them.
void collapseSpaces(QByteArray &text)
{
    // Read through a const view: writing access would copy a cell that
    // shares the file's bytes.
    const QByteArrayView t(text);
    for (qsizetype i = 0; i < t.size(); ++i)
        if (isSpace(t[i]) && (i == 0 || i + 1 == t.size() || t[i] != ' ' || isSpace(t[i + 1]))) {
            text = text.simplified();
            return;
        }
}

// A code span of the dice roller plugin of a note-taking tool from its
// start in text: "dice: 2d6+1" is the roll {2d6+1}; "dice: [[Note#^block]]"
// (a roll on a table elsewhere) the name of the note.
void diceRollerSpan(QByteArray &text, qsizetype start)
{
    const QByteArray span = text.mid(start).trimmed();
    if (!span.startsWith("dice:"))
        return;
    QByteArray roll = span.sliced(5).trimmed();
    static thread_local const QRegularExpression arithmetic(
        QStringLiteral("^[0-9dD+\\-*/() ]*[dD][0-9]+[0-9dD+\\-*/() ]*$"));
    text.truncate(start);
    if (arithmetic.match(QString::fromLatin1(roll)).hasMatch()) {
        text += '{' + roll.replace(' ', "") + '}';
        return;
    }
    if (roll.startsWith("[[") && roll.endsWith("]]"))
        roll = roll.sliced(2, roll.size() - 4);
    if (const qsizetype hash = roll.indexOf('#'); hash >= 0)
        roll.truncate(hash);
    text += roll.trimmed();
}

class Reader {
public:
    Reader(const QByteArray &fileBytes, const QString &name)
        : bytes(keptBytes(fileBytes)), source(bytes), fileName(name)
    {
        // Cells as written point into the bytes the rows keep, as a .tsv's fields do.
        file.kept = bytes;
    }
    TextFile read();

private:
    enum class Into { Nothing, Heading, Paragraph, Cell };

    int lineOf(const char *at);
    bool inFile(const char *at) const
    {
        return at >= source.constData() && at < source.constData() + source.size();
    }
    void normalise(qsizetype from);
    void add(QByteArrayView text);
    void onText(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size);
    void onSpan(MD_SPANTYPE type, bool enter);
    void onEnter(MD_BLOCKTYPE type);
    void onLeave(MD_BLOCKTYPE type);
    void endCell();
    void endTable();

    const QByteArray bytes;          // the file, shared with the rows read from it
    QByteArray source;               // what md4c reads: the file, or its tables rewritten (normalise)
    std::vector<qsizetype> inserted; // where normalise added a line to source
    const QString &fileName;
    TextFile file;
    TableNames names; // of file's tables
    // The line of a place in the file, counted on from the last one asked.
    const char *counted = nullptr;
    int countedLine = 1;

    Into into = Into::Nothing;
    QByteArray text;               // the block's text so far
    int textLine = 0;              // the line of its first text, 0 before it
    const char *lastEnd = nullptr; // where the last text ended in the file
    int imageDepth = 0, strongDepth = 0;
    qsizetype wikiStart = 0; // where the text of a wiki link began
    qsizetype codeStart = 0; // and of a code span
    bool allStrong = true;   // every text of the cell in bold
    QString cellFault;       // the first cell of the table that cannot be read, why
    int cellFaultLine = 0;

    QString heading;    // the nearest heading above, as a name
    QString headingDie; // a die the heading names
    int headingLine = 0;
    bool headingTemplate = false;
    QByteArray prose; // the last paragraph, its lines split by '\n'
    int proseLastLine = 0;

    bool inTable = false, inHead = false;
    Grid grid;
    int tableLine = 0; // of the header row, 0 before a text shows it
    int rowIndex = 0;  // 0 the header, 1 the first row below the delimiter
    std::vector<QByteArray> cells;
    std::vector<bool> strongCells;
    bool firstRowStrong = false;
};

int Reader::lineOf(const char *at)
{
    if (!counted || at < counted) {
        counted = source.constData();
        countedLine = 1;
    }
    for (const char *p = counted; (p = static_cast<const char *>(std::memchr(p, '\n', std::size_t(at - p))));
         ++p)
        ++countedLine;
    counted = at;
    const auto added = std::upper_bound(inserted.begin(), inserted.end(), at - source.constData());
    return countedLine - int(added - inserted.begin());
}

void Reader::add(QByteArrayView piece)
{
    if (imageDepth > 0 || into == Into::Nothing)
        return;
    if (into == Into::Cell && strongDepth == 0 && !piece.trimmed().isEmpty())
        allStrong = false;
    // A cell of one plain text shares the file's bytes.
    if (text.isNull() && inFile(piece.data()) && source.constData() == bytes.constData())
        text = QByteArray::fromRawData(piece.data(), piece.size());
    else
        text += piece;
}

void Reader::onText(MD_TEXTTYPE type, const MD_CHAR *at, MD_SIZE size)
{
    const QByteArrayView piece(at, qsizetype(size));
    if (inFile(at)) {
        if (textLine == 0)
            textLine = lineOf(at);
        lastEnd = at + size;
    }
    switch (type) {
    case MD_TEXT_NORMAL:
    case MD_TEXT_CODE:
        // A backslash escape comes as the character alone; the table
        // language's own escapes stay written as they were.
        if (type == MD_TEXT_NORMAL && size == 1 && inFile(at) && at > source.constData() && at[-1] == '\\'
            && std::strchr("{}\\", *at))
            add(QByteArrayView(at - 1, 2));
        else
            add(piece);
        break;
    case MD_TEXT_ENTITY: {
        QByteArray decoded;
        add(decodeEntity(piece, decoded) == piece.size() ? QByteArrayView(decoded) : piece);
        break;
    }
    case MD_TEXT_HTML: {
        // Tags that end a line or a block leave a space between words.
        const QByteArray tag = piece.toByteArray().toLower();
        if (tag.startsWith("<br") || tag.startsWith("<p") || tag.startsWith("</p") || tag.startsWith("</li")
            || tag.startsWith("</div") || tag.startsWith("</h"))
            add(" ");
        break;
    }
    case MD_TEXT_NULLCHAR:
        add(QByteArrayView("\0", 1)); // refused by cleanCell, as a control character
        break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR: add(into == Into::Paragraph ? "\n" : " "); break;
    default: add(piece);
    }
}

void Reader::onSpan(MD_SPANTYPE type, bool enter)
{
    switch (type) {
    case MD_SPAN_IMG: imageDepth += enter ? 1 : -1; break;
    case MD_SPAN_STRONG:
    case MD_SPAN_EM:
        if (type == MD_SPAN_STRONG)
            strongDepth += enter ? 1 : -1;
        // Inside a brace ("{1d6*10} or {2d6*5}") the stars are arithmetic.
        if (text.lastIndexOf('{') > text.lastIndexOf('}') && lastEnd && inFile(lastEnd)) {
            const char mark = *lastEnd == '_' ? '_' : '*';
            add(type == MD_SPAN_STRONG ? QByteArrayView(mark == '_' ? "__" : "**")
                                       : QByteArrayView(mark == '_' ? "_" : "*"));
        }
        break;
    case MD_SPAN_WIKILINK:
        // "[[Note\\|Label]]", as a note escapes the bar inside a table: md4c
        // reads it all as the note's name; the label is what shows.
        if (enter) {
            wikiStart = text.size();
        } else if (const qsizetype bar = text.lastIndexOf('|'); bar >= wikiStart) {
            text.remove(wikiStart, bar + 1 - wikiStart);
        }
        break;
    case MD_SPAN_CODE:
        if (enter)
            codeStart = text.size();
        else
            diceRollerSpan(text, codeStart);
        break;
    default: break; // links and struck text keep their text
    }
}

void Reader::onEnter(MD_BLOCKTYPE type)
{
    switch (type) {
    case MD_BLOCK_H: into = Into::Heading; break;
    case MD_BLOCK_P: into = Into::Paragraph; break;
    case MD_BLOCK_TABLE:
        inTable = true;
        grid = Grid();
        grid.hasHeader = true;
        cellFault.clear();
        tableLine = 0;
        rowIndex = 0;
        firstRowStrong = false;
        break;
    case MD_BLOCK_THEAD: inHead = true; break;
    case MD_BLOCK_TR:
        cells.clear();
        strongCells.clear();
        break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        into = Into::Cell;
        allStrong = true;
        break;
    default: return;
    }
    text = QByteArray();
    textLine = 0;
    strongDepth = imageDepth = 0;
}

void Reader::endCell()
{
    if (textLine > 0 && tableLine == 0)
        tableLine = textLine - (rowIndex == 0 ? 0 : rowIndex + 1);
    const bool strong = allStrong && !QByteArrayView(text).trimmed().isEmpty();
    dropHighlights(text);
    QString why = cleanCell(text);
    if (why.isEmpty())
        collapseSpaces(text);
    else if (rowIndex > 0 && cellFault.isEmpty()) {
        cellFault = why;
        cellFaultLine = textLine;
    }
    cells.push_back(std::move(text));
    strongCells.push_back(strong);
    into = Into::Nothing;
}

void Reader::onLeave(MD_BLOCKTYPE type)
{
    switch (type) {
    case MD_BLOCK_H: {
        QByteArray name = text;
        dropHighlights(name);
        collapseSpaces(name);
        const QString written = QString::fromUtf8(name);
        // A heading a template fills in ("`=this.file.name`", "{{title}}")
        // names no table: the file's name does.
        headingTemplate =
            name.startsWith('=') || (name.contains("{{") && name.contains("}}")) || name.contains("<%");
        heading = headingTemplate ? QString() : tableNameFrom(written);
        headingDie = lastDieIn(written);
        headingLine = textLine;
        prose.clear();
        proseLastLine = 0;
        break;
    }
    case MD_BLOCK_P:
        prose = text;
        proseLastLine = textLine + int(text.count('\n'));
        break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD: endCell(); return;
    case MD_BLOCK_TR:
        if (inHead) {
            grid.header = std::move(cells);
        } else {
            if (rowIndex == 1)
                firstRowStrong =
                    std::none_of(strongCells.begin(), strongCells.end(), [](bool s) { return !s; });
            Grid::Line row;
            row.cells = std::move(cells);
            row.line = rowIndex; // the table's first line added at its end
            grid.rows.push_back(std::move(row));
        }
        ++rowIndex;
        cells = {};
        return;
    case MD_BLOCK_THEAD: inHead = false; return;
    case MD_BLOCK_TABLE:
        inTable = false;
        endTable();
        return;
    default: return;
    }
    into = Into::Nothing;
}

void Reader::endTable()
{
    if (tableLine == 0) // not one cell holds text: the next line with a pipe
        tableLine = lastEnd ? lineOf(lastEnd) + 1 : 1;
    grid.line = tableLine;
    for (Grid::Line &row : grid.rows)
        row.line = tableLine + row.line + 1;
    // A caption right above the table ("Table: Food, Drink", as documents
    // converted for print write it) names the table rather than the heading.
    QString caption;
    if (proseLastLine > 0 && proseLastLine >= tableLine - 2) {
        const qsizetype from = prose.lastIndexOf('\n') + 1;
        const QByteArrayView last = QByteArrayView(prose).sliced(from);
        if (last.startsWith("Table:") || last.startsWith("table:"))
            caption = tableNameFrom(QString::fromUtf8(last.sliced(6)));
    }
    grid.name = names.unique(file, caption.isEmpty() ? heading : caption, fileName);
    if (!cellFault.isEmpty()) {
        // A cell that cannot be read costs its table alone.
        file.refused.push_back({grid.name, cellFaultLine, cellFault});
        prose.clear();
        proseLastLine = 0;
        return;
    }
    // An empty header row over a first row of bold labels, as notes
    // converted from a word processor lay a table out: the labels are the
    // header.
    if (std::all_of(grid.header.begin(), grid.header.end(), [](const QByteArray &h) { return h.isEmpty(); })
        && firstRowStrong && !grid.rows.empty()) {
        grid.header = std::move(grid.rows.front().cells);
        grid.line = grid.rows.front().line;
        grid.rows.erase(grid.rows.begin());
    }
    // A column headed "Roll" or "Die" that names no die takes the one the
    // author named nearest above the table: in the two lines above, or in
    // the heading.
    // The text just above the table: the last paragraph, when it ends
    // within two lines of the table.
    QString above;
    QString die;
    if (proseLastLine > 0 && proseLastLine >= tableLine - 2) {
        above = QString::fromUtf8(prose);
        const QList<QByteArray> lines = prose.split('\n');
        for (qsizetype l = lines.size() - 1; l >= 0 && die.isEmpty(); --l)
            if (proseLastLine - int(lines.size() - 1 - l) >= tableLine - 2)
                die = lastDieIn(QString::fromUtf8(lines[l]));
    }
    if (die.isEmpty())
        die = headingDie;
    if (!die.isEmpty() && std::none_of(grid.header.begin(), grid.header.end(), [](const QByteArray &h) {
            return parseDie(QString::fromUtf8(h)).has_value();
        }))
        for (QByteArray &h : grid.header) {
            const QByteArray label = h.trimmed().toLower();
            if (label == "roll" || label == "rolls" || label == "die" || label == "dice" || label == "#")
                h = die.toUtf8();
        }
    if (!unfoldD66Grid(grid))
        joinHalves(grid);
    if (rollsEachColumn(above, int(grid.header.size()) - 1)) {
        const std::vector<Grid> grids = splitColumns(grid, file, fileName);
        for (const Grid &g : grids)
            if (file.ok())
                addGrid(g, file);
        if (!grids.empty()) {
            prose.clear();
            proseLastLine = 0;
            return;
        }
    }
    addGrid(grid, file);
    prose.clear();
    proseLastLine = 0;
}

// A line without the quote markers before it ("> > | a |").
QByteArrayView unquoted(QByteArrayView line)
{
    line = line.trimmed();
    while (line.startsWith('>'))
        line = line.sliced(1).trimmed();
    return line;
}

// The cells of a table line: outer pipes optional, "\\|" inside a cell.
qsizetype cellCount(QByteArrayView line)
{
    if (line.startsWith('|'))
        line = line.sliced(1);
    if (line.endsWith('|') && !line.endsWith("\\|"))
        line.chop(1);
    qsizetype count = 1;
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] == '|' && (i == 0 || line[i - 1] != '\\'))
            ++count;
    return count;
}

// "|---|:--:|", "- | -": dashes with optional colons between pipes.
bool isDelimiterRow(QByteArrayView line)
{
    if (line.isEmpty() || !(line.contains('|') || line.startsWith('-')))
        return false;
    bool dash = false;
    for (const char c : line) {
        if (c != '|' && c != '-' && c != ':' && c != ' ' && c != '\t')
            return false;
        dash = dash || c == '-';
    }
    if (!dash)
        return false;
    for (const QByteArray &cell : line.toByteArray().split('|')) {
        const QByteArray t = cell.trimmed();
        if (t.isEmpty())
            continue;
        if (t.count('-') + (t.startsWith(':') ? 1 : 0) + (t.endsWith(':') && t.size() > 1 ? 1 : 0)
            != t.size())
            return false;
    }
    return true;
}

void Reader::normalise(qsizetype from)
{
    // md4c reads a table only where each cell of its delimiter row has three
    // dashes and where it does not follow a line of text; notes often have
    // neither ("|-|", "Roll 2d6:" right above the header). Such a table is
    // rewritten so, with its lines in place: a line put before it is left
    // out of the count (inserted).
    QByteArray out;
    qsizetype copied = 0;
    QByteArrayView before, previous; // the two lines above
    qsizetype previousStart = 0;
    bool inBody = false; // the line above is a table's delimiter row or a row below it
    for (qsizetype start = from; start < source.size();) {
        qsizetype end = source.indexOf('\n', start);
        end = end < 0 ? source.size() : end;
        const QByteArrayView line(source.constData() + start, end - start);
        const QByteArrayView body = unquoted(line);
        const QByteArrayView header = unquoted(previous);
        // A table's delimiter row or a row below it is no header of the
        // line below it: that line is a row of the same table.
        const bool found = !inBody && !header.isEmpty() && isDelimiterRow(body)
            && cellCount(header) == cellCount(body) && header.contains('|');
        inBody = found || (inBody && body.contains('|'));
        if (found) {
            const QByteArrayView prefix = line.first(body.data() - line.data());
            const QByteArrayView above = unquoted(before);
            // Text goes on over a table that follows it; a heading or an HTML
            // block's tag does not.
            const bool glued = !above.isEmpty() && !above.startsWith('#') && !above.startsWith('<');
            bool shortCells = false;
            QByteArray row = prefix.toByteArray();
            for (const QByteArray &cell : body.toByteArray().split('|')) {
                const QByteArray t = cell.trimmed();
                if (t.isEmpty())
                    continue;
                shortCells = shortCells || t.count('-') < 3;
                row += QByteArray("|") + (t.startsWith(':') ? ":" : "") + "---"
                    + (t.size() > 1 && t.endsWith(':') ? ":" : "");
            }
            if (glued) {
                out += QByteArrayView(source).sliced(copied, previousStart - copied);
                inserted.push_back(out.size());
                out += prefix;
                out += '\n';
                copied = previousStart;
            }
            if (shortCells) {
                row += '|';
                out += QByteArrayView(source).sliced(copied, start - copied);
                out += row;
                copied = end;
            }
        }
        before = previous;
        previous = line;
        previousStart = start;
        start = end + 1;
    }
    if (copied == 0)
        return;
    out += QByteArrayView(source).sliced(copied);
    source = out;
}

TextFile Reader::read()
{
    normalise(0);
    QByteArrayView rest(source);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    // Front matter: a first line "---" up to the next "---" or "...", which
    // Markdown alone would read as a rule and a heading.
    const auto lineAt = [&](qsizetype from) {
        const qsizetype end = rest.indexOf('\n', from);
        QByteArrayView line = rest.sliced(from, (end < 0 ? rest.size() : end) - from);
        return line.trimmed();
    };
    if (lineAt(0) == "---") {
        for (qsizetype at = rest.indexOf('\n'); at >= 0; at = rest.indexOf('\n', at + 1))
            if (lineAt(at + 1) == "---" || lineAt(at + 1) == "...") {
                const qsizetype end = rest.indexOf('\n', at + 1);
                rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
                break;
            }
    }
    if (!rest.isValidUtf8()) {
        // The first line that is not, for the message.
        for (qsizetype from = 0; from < rest.size();) {
            qsizetype end = rest.indexOf('\n', from);
            end = end < 0 ? rest.size() : end;
            if (!rest.sliced(from, end - from).isValidUtf8())
                return refusal(lineOf(rest.data() + from), QStringLiteral("not UTF-8 text"));
            from = end + 1;
        }
    }

    MD_PARSER parser{};
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_WIKILINKS;
    parser.enter_block = [](MD_BLOCKTYPE type, void *, void *self) {
        static_cast<Reader *>(self)->onEnter(type);
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void *, void *self) {
        auto *reader = static_cast<Reader *>(self);
        reader->onLeave(type);
        return reader->file.ok() ? 0 : 1;
    };
    parser.enter_span = [](MD_SPANTYPE type, void *, void *self) {
        static_cast<Reader *>(self)->onSpan(type, true);
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE type, void *, void *self) {
        static_cast<Reader *>(self)->onSpan(type, false);
        return 0;
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR *at, MD_SIZE size, void *self) {
        static_cast<Reader *>(self)->onText(type, at, size);
        return 0;
    };
    md_parse(rest.data(), MD_SIZE(rest.size()), &parser, this);
    if (!file.ok())
        return refusal(file.line, file.error);
    if (file.tables.empty() && file.refused.empty())
        return refusal(0,
                       QStringLiteral("no table in the file: a Markdown table is a header row, a row such "
                                      "as |---|---| and rows below it"));
    return std::move(file);
}

} // namespace

TextFile parseMarkdown(const QByteArray &bytes, const QString &fileName)
{
    return Reader(bytes, fileName).read();
}

} // namespace tables
