// A plain list: one result a line, as a text file or a note copied from a
// book holds it. Lines that begin with a number or a range ("1.", "2)",
// "12;", "01-05") give those as a roll column does; a first line without one
// above numbered lines is the list's title.
#include "readers.h"
#include "shape.h"
#include "tablenames.h"

#include <QRegularExpression>

namespace tables {
namespace {

// The number or range a line begins with and the text after it; false
// when it begins with none. A lone number needs a mark after it ("3 torches"
// is a count, "3. Torches" the third row); a range needs only a space.
bool numbered(QByteArrayView line, QByteArray &number, QByteArray &text)
{
    static thread_local const QRegularExpression form(
        QStringLiteral("^(\\d{1,9}(?:\\s*[-\u2013\u2014]\\s*\\d{1,9})?)\\s*([.):;])?\\s+(\\S.*)$"));
    if (line.isEmpty() || line.front() < '0' || line.front() > '9')
        return false;
    const QRegularExpressionMatch m = form.match(QString::fromUtf8(line));
    if (!m.hasMatch() || (m.captured(2).isEmpty() && !m.captured(1).contains(QRegularExpression(u"\\D"_qs))))
        return false;
    number = m.captured(1).toUtf8();
    text = m.captured(3).toUtf8();
    return true;
}

// A bullet a list may begin its lines with: "- ", "* ", "• ".
QByteArrayView unbulleted(QByteArrayView line)
{
    for (const char *bullet : {"- ", "* ", "\xE2\x80\xA2 "})
        if (line.startsWith(bullet))
            return trimSpaces(line.sliced(qsizetype(qstrlen(bullet))));
    return line;
}

} // namespace

TextFile parsePlainList(const QByteArray &bytes, const QString &fileName)
{
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    struct Line {
        QByteArray number, text, whole; // whole: the line as a result of a list without numbers
        int line = 0;
    };
    std::vector<Line> lines;
    int at = 0;
    for (qsizetype from = 0; from < rest.size();) {
        qsizetype end = rest.indexOf('\n', from);
        end = end < 0 ? rest.size() : end;
        QByteArrayView raw = rest.sliced(from, end - from);
        from = end + 1;
        ++at;
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (!raw.isValidUtf8())
            return refusal(at, QStringLiteral("not UTF-8 text"));
        const QByteArrayView trimmed = trimSpaces(raw);
        if (trimmed.isEmpty())
            continue;
        Line line;
        line.line = at;
        line.whole = unbulleted(trimmed).toByteArray();
        if (const QString why = cleanCell(line.whole); !why.isEmpty())
            return refusal(at, why);
        if (line.whole.contains("\xEF\xBB\xBF"))
            return refusal(at,
                           QStringLiteral("a byte-order mark (U+FEFF) in the line; it belongs only at the "
                                          "start of the file"));
        numbered(line.whole, line.number, line.text);
        lines.push_back(std::move(line));
    }
    if (lines.empty())
        return refusal(0, QStringLiteral("no table in the file: a list has one result a line"));

    // Numbered lines under a title of their own: the title names the table
    // and may name the die.
    Grid grid;
    const bool titled = lines.size() >= 2 && lines[0].number.isEmpty()
        && std::all_of(lines.begin() + 1, lines.end(), [](const Line &l) { return !l.number.isEmpty(); });
    const std::size_t first = titled ? 1 : 0;
    TextFile file;
    if (titled) {
        const QString title = QString::fromUtf8(lines[0].whole);
        grid.name = TableNames().unique(file, tableNameFrom(title), fileName);
        static thread_local const QRegularExpression die(
            QStringLiteral("(?<![\\w%])(\\d*[dD](?:\\d+|%))(?![\\w%])"));
        const QRegularExpressionMatch m = die.match(title);
        grid.hasHeader = true;
        grid.header = {m.hasMatch() && parseDie(m.captured(1)) ? m.captured(1).toUtf8() : QByteArray("Roll"),
                       "Item"};
        grid.line = lines[0].line;
    } else {
        grid.line = lines[0].line;
    }
    // The first line of the list decides: numbered, every line must be; a
    // list without numbers keeps a number a later line begins with.
    const bool withNumbers = !lines[first].number.isEmpty();
    for (std::size_t l = first; l < lines.size(); ++l) {
        if (withNumbers && lines[l].number.isEmpty())
            return refusal(lines[l].line,
                           QStringLiteral("this line has no number, though the lines above "
                                          "have: number every line of the list or none"));
        grid.rows.push_back(withNumbers ? Grid::Line{{lines[l].number, lines[l].text}, lines[l].line}
                                        : Grid::Line{{lines[l].whole}, lines[l].line});
    }
    addGrid(grid, file);
    if (!file.tables.empty() && !withNumbers)
        file.tables.back().notes.push_back({grid.line, QStringLiteral("read as a list: one result a line")});
    return file;
}

} // namespace tables
