/*
 * Converts rows between their clipboard forms. Tab-separated text and a Markdown table are built
 * through cell(), and the program's own byte form is a heading line followed by one tab-separated,
 * backslash-escaped line per row. rowsMimeData puts the text form and the own form together.
 * rowsOf reads them back, trying the own form first and falling back to tab-separated text when
 * that form is absent or does not parse. Every reader returns nothing rather than a partial result
 * when any line is malformed.
 */
#include "clipboardformats.h"

#include <QMimeData>

namespace ui {
namespace {

// A pane's line as a cell of a copied row: without the ". " a roll ends
// its fields with (each joined piece's too), and without tabs, which would
// start another cell.
QString cell(QString line)
{
    // Each joined piece ends with ". " too, so "A. / B. " becomes "A / B. " here and "A / B" after
    // the trim and chop below.
    line.replace(QLatin1String(". / "), QLatin1String(" / "));
    // Tested before the trim removes the space that marks a rolled line; a line that merely ends
    // in a period, as "Rope.", keeps it.
    const bool rolled = line.endsWith(QLatin1String(". "));
    line = line.trimmed();
    if (rolled)
        line.chop(1);
    return line.replace(QLatin1Char('\t'), QLatin1Char(' '));
}

// A field as one line of a pane: every kind of line break becomes a space.
QString oneLine(QString field)
{
    for (QChar &c : field)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return field;
}

constexpr char Heading[] = "Oddmentor rows 1";

// A field of the program's own form: backslash, tab and line feed escaped,
// so that tabs part the fields and line feeds the rows.
QByteArray escaped(const QString &field)
{
    // Works on UTF-8 bytes, where every byte of a multi-byte character is 0x80 or above, so only
    // real backslashes, tabs and line feeds are escaped; "a\tb" becomes a, backslash, t, b.
    QByteArray out;
    for (const char c : field.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::optional<QString> unescaped(QByteArrayView field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // A backslash as the last byte, or one followed by anything but a backslash, t or n, makes
        // the whole field unreadable.
        if (++i == field.size())
            return std::nullopt;
        if (field[i] == '\\')
            out += '\\';
        else if (field[i] == 't')
            out += '\t';
        else if (field[i] == 'n')
            out += '\n';
        else
            return std::nullopt;
    }
    return QString::fromUtf8(out);
}

} // namespace

QString rowsAsText(const std::vector<RowFields> &rows)
{
    QString text;
    for (const RowFields &row : rows) {
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (j > 0)
                text += QLatin1Char('\t');
            text += cell(row[j]);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString rowsAsMarkdown(const std::vector<RowFields> &rows)
{
    QString text = QStringLiteral("| Item | Scarcity | Cost |\n| --- | --- | --- |\n");
    for (const RowFields &row : rows) {
        text += QLatin1Char('|');
        for (const QString &field : row)
            text += QLatin1Char(' ') + cell(field).replace(QLatin1Char('|'), QLatin1String("\\|"))
                + QLatin1String(" |");
        text += QLatin1Char('\n');
    }
    return text;
}

QByteArray rowsAsData(const CopiedRows &rows)
{
    // A line a row: category, file, table, item, scarcity, cost.
    QByteArray data = QByteArray(Heading) + '\n';
    // origins must hold at least as many entries as fields. Each row writes category, file and
    // table before its three fields, and every line, the last included, ends in a line feed, which
    // rowsFromData checks.
    for (std::size_t k = 0; k < rows.fields.size(); ++k) {
        const RowOrigin &origin = rows.origins[k];
        data +=
            QByteArray::number(origin.category) + '\t' + escaped(origin.file) + '\t' + escaped(origin.table);
        for (const QString &field : rows.fields[k])
            data += '\t' + escaped(field);
        data += '\n';
    }
    return data;
}

std::optional<CopiedRows> rowsFromData(const QByteArray &data)
{
    const QList<QByteArray> lines = data.split('\n');
    // Bytes that end in a line feed split into an empty last piece; any other ending, or a foreign
    // heading, is refused.
    if (lines.size() < 2 || lines.first() != Heading || !lines.last().isEmpty())
        return std::nullopt;
    CopiedRows rows;
    // Runs from the line after the heading to the one before the empty last piece.
    for (qsizetype k = 1; k + 1 < lines.size(); ++k) {
        std::vector<QString> parts;
        for (const QByteArray &part : lines[k].split('\t')) {
            const std::optional<QString> field = unescaped(part);
            if (!field)
                return std::nullopt;
            parts.push_back(*field);
        }
        bool number = false;
        // split always yields at least one piece, so parts[0] exists before the count of six is
        // checked.
        const int category = parts[0].toInt(&number);
        // The round trip through QString::number refuses forms that toInt accepts but rowsAsData
        // never writes, such as "03" or "+3".
        if (parts.size() != 6 || !number || category < 0 || category > 7
            || parts[0] != QString::number(category))
            return std::nullopt;
        // A typed row, or one from a built-in category, names no file.
        const bool own = category == 0 && !parts[1].isEmpty();
        rows.origins.push_back({category, own ? parts[1] : QString(), own ? parts[2] : QString()});
        // Escaping lets a field carry line feeds and the other breaks, but the panes show each
        // field on one line.
        rows.fields.push_back({oneLine(parts[3]), oneLine(parts[4]), oneLine(parts[5])});
    }
    // A heading with no rows under it is refused too.
    if (rows.fields.empty())
        return std::nullopt;
    return rows;
}

std::optional<std::vector<RowFields>> rowsFromTabText(const QString &text)
{
    // Windows, old Mac and Unicode line ends all become a line feed, so a spreadsheet's CRLF rows
    // split the same way as a pane's.
    QString lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar &c : lines)
        if (c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('\n');
    // Only one trailing line end is dropped; a blank line anywhere else has no tabs and refuses
    // the whole text.
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    if (lines.isEmpty())
        return std::nullopt;
    std::vector<RowFields> rows;
    for (const QStringView line : QStringTokenizer(lines, QLatin1Char('\n'))) {
        if (line.count(QLatin1Char('\t')) != 2)
            return std::nullopt;
        const qsizetype first = line.indexOf(QLatin1Char('\t'));
        const qsizetype second = line.indexOf(QLatin1Char('\t'), first + 1);
        // "a\tb\tc" gives first 1 and second 3, so the fields are "a", "b" and "c"; empty fields,
        // as in "\t\t", are kept.
        rows.push_back({line.first(first).toString(), line.sliced(first + 1, second - first - 1).toString(),
                        line.sliced(second + 1).toString()});
    }
    return rows;
}

QMimeData *rowsMimeData(const CopiedRows &rows)
{
    // Returned without a parent, so the caller or the clipboard it is handed to owns it.
    auto *data = new QMimeData;
    data->setText(rowsAsText(rows.fields));
    data->setData(QLatin1String(RowsMimeType), rowsAsData(rows));
    return data;
}

std::optional<CopiedRows> rowsOf(const QMimeData *source)
{
    if (!source)
        return std::nullopt;
    // Own-form bytes that fail to parse fall through to the text form rather than ending the
    // paste.
    if (source->hasFormat(QLatin1String(RowsMimeType)))
        if (std::optional<CopiedRows> rows = rowsFromData(source->data(QLatin1String(RowsMimeType))))
            return rows;
    if (!source->hasText())
        return std::nullopt;
    std::optional<std::vector<RowFields>> fields = rowsFromTabText(source->text());
    if (!fields)
        return std::nullopt;
    CopiedRows rows;
    // Sized before the move, which leaves *fields empty; the default origins mark every row as
    // typed.
    rows.origins.resize(fields->size());
    rows.fields = std::move(*fields);
    return rows;
}

} // namespace ui
