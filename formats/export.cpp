#include "export.h"

#include "draw.h"
#include "exact.h"
#include "readers.h"
#include "shape.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include <map>
#include <numeric>
#include <set>

namespace tables {
namespace {

struct OutRow {
    int table, row; // row from 1
    std::uint64_t weight;
    std::shared_ptr<const Row> chosen = {}; // the row with one option of each of its choices put in
};

inline constexpr std::uint64_t MaxChoiceRows = 10'000; // flat rows one row's choices may become
inline constexpr Wide MaxTerm = Wide(1) << 63;         // fractions past it are too fine for whole weights

// A choice between options of plain text: a flat table holds it as one row
// per option, with exact chances.
bool flatChoice(const Node &node)
{
    return node.kind == Node::Kind::Choice
        && std::all_of(node.bodies.begin(), node.bodies.end(), [](const std::vector<Part> &body) {
               return std::all_of(body.begin(), body.end(),
                                  [](const Part &p) { return p.kind == Part::Kind::Text; });
           });
}

// field with option pick[k] put in for its k'th choice (k counted from
// next), its texts joined: plain when nothing else is left in it.
Field chosenField(const Book &book, const Field &field, const std::vector<std::size_t> &pick,
                  std::size_t &next)
{
    if (field.isPlain())
        return field;
    Field out;
    QByteArray text;
    for (const Part &part : field.parts) {
        if (part.kind == Part::Kind::Node && book.node(part).kind == Node::Kind::Choice) {
            for (const Part &p : book.node(part).bodies[pick[next]])
                text += p.text;
            ++next;
        } else if (part.kind == Part::Kind::Text) {
            text += part.text;
        } else {
            if (!text.isEmpty())
                out.parts.push_back({.kind = Part::Kind::Text, .text = text});
            text.clear();
            out.parts.push_back(part);
        }
    }
    if (out.parts.empty())
        out.text = text;
    else if (!text.isEmpty())
        out.parts.push_back({.kind = Part::Kind::Text, .text = text});
    return out;
}

// Each row whose fields hold choices of plain options becomes one row per
// option, or per combination of options where it holds several; the
// weights of the table are scaled so that each row's chance is the row's
// chance times its options' chances, exactly.
bool expandChoices(const Book &book, std::vector<OutRow> &rows, QString &error)
{
    struct Flat {
        OutRow row;
        Wide numerator, denominator;
    };
    if (std::none_of(rows.begin(), rows.end(), [&](const OutRow &r) {
            return book.tables()[std::size_t(r.table)].rows[std::size_t(r.row - 1)].language;
        }))
        return true; // weights as they are
    std::vector<Flat> flat;
    Wide common = 1;
    for (const OutRow &r : rows) {
        const Row &row = book.tables()[std::size_t(r.table)].rows[std::size_t(r.row - 1)];
        std::vector<const Node *> choices;
        for (const Field *f : {&row.item, &row.scarcity, &row.cost})
            for (const Part &part : f->parts)
                if (part.kind == Part::Kind::Node && book.node(part).kind == Node::Kind::Choice)
                    choices.push_back(&book.node(part));
        if (choices.empty()) {
            flat.push_back({r, r.weight, 1});
            continue;
        }
        std::uint64_t combinations = 1;
        for (const Node *choice : choices)
            combinations = std::min<std::uint64_t>(combinations * choice->bodies.size(), MaxChoiceRows + 1);
        if (combinations > MaxChoiceRows) {
            std::uint64_t all = 1;
            for (const Node *choice : choices)
                all = all > ~0ULL / choice->bodies.size() ? ~0ULL : all * choice->bodies.size();
            error = QStringLiteral("line %1: '%2' makes %3 rows in a flat table, more than %4; export as tsv")
                        .arg(row.line)
                        .arg(QString::fromUtf8(sourceText(row.item)),
                             all == ~0ULL ? QStringLiteral("too many") : QString::number(all))
                        .arg(MaxChoiceRows);
            return false;
        }
        std::vector<std::size_t> pick(choices.size(), 0);
        for (std::uint64_t c = 0; c < combinations; ++c) {
            Wide numerator = r.weight, denominator = 1;
            for (std::size_t k = 0; k < choices.size(); ++k) {
                numerator *= choices[k]->weights[pick[k]];
                denominator *= choices[k]->totalWeight;
                const Wide g = gcd(numerator, denominator);
                numerator /= g;
                denominator /= g;
            }
            common = common / gcd(common, denominator) * denominator;
            if (numerator > MaxTerm || common > MaxTerm) {
                error = QStringLiteral("line %1: the exact chances of the options of '%2' cannot be "
                                       "written as whole weights; export as tsv")
                            .arg(row.line)
                            .arg(QString::fromUtf8(sourceText(row.item)));
                return false;
            }
            auto chosen = std::make_shared<Row>(row);
            std::size_t next = 0;
            chosen->item = chosenField(book, row.item, pick, next);
            chosen->scarcity = chosenField(book, row.scarcity, pick, next);
            chosen->cost = chosenField(book, row.cost, pick, next);
            flat.push_back({{r.table, r.row, 0, std::move(chosen)}, numerator, denominator});
            // The next combination, the last choice turning fastest.
            for (std::size_t k = choices.size(); k-- > 0;) {
                if (++pick[k] < choices[k]->bodies.size())
                    break;
                pick[k] = 0;
            }
        }
    }
    // Whole weights in the smallest terms.
    Wide divisor = 0;
    for (const Flat &f : flat)
        divisor = gcd(divisor, f.numerator * (common / f.denominator));
    rows.clear();
    for (Flat &f : flat) {
        const Wide weight = f.numerator * (common / f.denominator) / divisor;
        if (weight > MaxWeight) {
            const Row &row = book.tables()[std::size_t(f.row.table)].rows[std::size_t(f.row.row - 1)];
            error =
                QStringLiteral("line %1: the exact chance of '%2' in a flat table needs a weight above %3; "
                               "export as tsv")
                    .arg(row.line)
                    .arg(QString::fromUtf8(sourceText(row.item)))
                    .arg(MaxWeight);
            return false;
        }
        f.row.weight = std::uint64_t(weight);
        rows.push_back(std::move(f.row));
    }
    return true;
}

// The rows a table is written with: its own, or, when some stand for rows
// of other tables, every final row with its exact chance as its weight.
bool rowsOf(const std::shared_ptr<const Book> &book, int t, std::vector<OutRow> &out, QString &error)
{
    const Table &table = book->tables()[std::size_t(t)];
    out.clear();
    if (std::none_of(table.rows.begin(), table.rows.end(), [](const Row &r) { return r.standsFor >= 0; })) {
        for (std::size_t r = 0; r < table.rows.size(); ++r)
            out.push_back({t, int(r) + 1, table.rows[r].weight});
        return true;
    }
    const Draw draw(book, t);
    const std::vector<FinalRow> &finals = draw.finalsOf(t);
    unsigned long long common = 1;
    for (const FinalRow &f : finals) {
        const unsigned long long d = f.chance.denominator;
        if (d == 0 || common / std::gcd(common, d) > ~0ULL / d) {
            error = QStringLiteral("the chances of '%1' cannot be written as whole weights").arg(table.name);
            return false;
        }
        common = std::lcm(common, d);
    }
    for (const FinalRow &f : finals) {
        const unsigned long long weight = f.chance.numerator * (common / f.chance.denominator);
        if (weight > MaxWeight) {
            const Row &row = book->tables()[std::size_t(f.table)].rows[std::size_t(f.row - 1)];
            error =
                QStringLiteral("the exact chance %1 of '%2' (row on line %3) needs a weight above 1000000")
                    .arg(QString::fromLatin1(f.chance.text()), QString::fromUtf8(sourceText(row.item)))
                    .arg(row.line);
            return false;
        }
        out.push_back({f.table, f.row, weight});
    }
    return true;
}

// A name the reader takes back as it is: no leading roll; for a [Name]
// line what isNameCharacter() takes; for a Markdown heading and a roll
// table's name no brace, backslash or '=' (a template's or a highlight's);
// a CSV title cell holds anything. Characters left out become spaces.
QString writableName(const QString &name, Format format)
{
    QString out;
    for (const QChar c : name) {
        const bool kept = format == Format::Tsv || format == Format::Sniff ? isNameCharacter(c)
            : format == Format::Csv                                        ? true
                                    : !QStringView(u"{}\\=").contains(c);
        out += kept ? c : QLatin1Char(' ');
    }
    out = tableNameFrom(out.simplified());
    return out.isEmpty() ? QStringLiteral("Table") : out;
}

// A name in a Markdown heading: every character Markdown could read as
// formatting escaped with a backslash.
QByteArray headingText(const QString &name)
{
    QByteArray out;
    for (const char c : name.toUtf8()) {
        if (c && std::strchr("`*_[]<>#~|!&", c))
            out += '\\';
        out += c;
    }
    return out;
}

class Writer {
public:
    Writer(const std::shared_ptr<const Book> &book, Format format) : m_book(book), m_format(format) {}

    QByteArray write(int top, QString &error)
    {
        std::vector<OutRow> rows;
        if (!rowsOf(m_book, top, rows, error))
            return QByteArray();
        // The tables of the file that the written rows roll on, and theirs.
        std::vector<int> order{top};
        std::set<int> seen{top};
        std::vector<std::vector<OutRow>> tableRows{rows};
        for (std::size_t k = 0; k < order.size(); ++k)
            for (const OutRow &r : tableRows[k]) {
                const Row &row = rowAt(r);
                for (const Field *f : {&row.item, &row.scarcity, &row.cost})
                    for (const Part &part : f->parts) {
                        if (part.kind == Part::Kind::Node) {
                            if (flat() && !flatChoice(m_book->node(part))) {
                                error = QStringLiteral("line %1: '{%2}' is a count, a variable, a condition, "
                                                       "a roll, or a choice whose options roll, which a "
                                                       "flat table cannot hold; export as tsv")
                                            .arg(row.line)
                                            .arg(QString::fromUtf8(part.text));
                                return QByteArray();
                            }
                            // The tables it rolls on go with it.
                            tablesRolledBy(*m_book, {part}, [&](int table) {
                                if (table < m_book->fileTableCount() && seen.insert(table).second) {
                                    order.push_back(table);
                                    std::vector<OutRow> more;
                                    const Table &t = m_book->tables()[std::size_t(table)];
                                    for (std::size_t i = 0; i < t.rows.size(); ++i)
                                        more.push_back({table, int(i) + 1, t.rows[i].weight});
                                    tableRows.push_back(std::move(more));
                                }
                            });
                        }
                        if (part.kind != Part::Kind::Table)
                            continue;
                        const bool own = part.table < m_book->fileTableCount();
                        if (m_format == Format::Json || (m_format == Format::Csv && own)) {
                            error = QStringLiteral(
                                        "line %1: '%2' rolls on the table '%3', which a %4 file cannot "
                                        "hold; export as tsv or md")
                                        .arg(row.line)
                                        .arg(QString::fromUtf8(sourceText(row.item)),
                                             QString::fromUtf8(part.text),
                                             m_format == Format::Json ? QStringLiteral("JSON")
                                                                      : QStringLiteral("CSV"));
                            return QByteArray();
                        }
                        if (own && seen.insert(part.table).second) {
                            order.push_back(part.table);
                            std::vector<OutRow> more;
                            const Table &t = m_book->tables()[std::size_t(part.table)];
                            for (std::size_t i = 0; i < t.rows.size(); ++i)
                                more.push_back({part.table, int(i) + 1, t.rows[i].weight});
                            tableRows.push_back(std::move(more));
                        }
                    }
                if (row.standsFor >= 0 && row.standsFor < m_book->fileTableCount()
                    && seen.insert(row.standsFor).second) {
                    order.push_back(row.standsFor);
                    std::vector<OutRow> more;
                    const Table &t = m_book->tables()[std::size_t(row.standsFor)];
                    for (std::size_t i = 0; i < t.rows.size(); ++i)
                        more.push_back({row.standsFor, int(i) + 1, t.rows[i].weight});
                    tableRows.push_back(std::move(more));
                }
            }
        // Choices of plain options become rows of their own. A table drawn
        // without repeats would repeat an option's row no more, unlike the
        // row it came from: it keeps its choices, and a flat file refuses it.
        if (flat())
            for (std::size_t k = 0; k < order.size(); ++k) {
                const Table &table = m_book->tables()[std::size_t(order[k])];
                if (table.noRepeats && m_format == Format::Json && table.language) {
                    error = QStringLiteral("'%1' is drawn without repeats and has choices, which a flat "
                                           "table cannot hold; export as tsv")
                                .arg(table.name);
                    return QByteArray();
                }
                if (!expandChoices(*m_book, tableRows[k], error))
                    return QByteArray();
            }
        // Names every reader takes back, none twice. A built-in table keeps
        // its short name unless one of the file's tables has it (in any
        // case), and then goes by its number, which no table of the file
        // may then have: read back, a name is the file's table first.
        QStringList used;
        std::set<int> builtIns;
        for (const std::vector<OutRow> &written : tableRows)
            for (const OutRow &r : written) {
                const Row &row = rowAt(r);
                for (const Field *f : {&row.item, &row.scarcity, &row.cost})
                    for (const Part &part : f->parts)
                        if (part.kind == Part::Kind::Table && part.table >= m_book->fileTableCount())
                            builtIns.insert(m_book->tables()[std::size_t(part.table)].category);
            }
        for (const int category : builtIns)
            used << QString::number(category);
        for (const int t : order) {
            QString name = writableName(m_book->tables()[std::size_t(t)].name, m_format);
            for (int n = 2; used.contains(nameKey(name)); ++n)
                name = writableName(m_book->tables()[std::size_t(t)].name, m_format)
                    + QStringLiteral(" %1").arg(n);
            used << nameKey(name);
            m_names[t] = name;
        }
        for (const int category : builtIns)
            m_builtIns[category] =
                used.contains(nameKey(shortName(category))) ? QString::number(category) : shortName(category);
        QByteArray out;
        for (std::size_t k = 0; k < order.size(); ++k)
            writeTable(out, order[k], tableRows[k], k == 0);
        if (!m_error.isEmpty()) {
            error = m_error;
            return QByteArray();
        }
        return out;
    }

private:
    bool flat() const { return m_format != Format::Tsv && m_format != Format::Sniff; }

    const Row &rowAt(const OutRow &r) const
    {
        if (r.chosen)
            return *r.chosen;
        return m_book->tables()[std::size_t(r.table)].rows[std::size_t(r.row - 1)];
    }

    // A field in the table language, its table names as written out.
    QByteArray fieldText(const Field &field) const
    {
        if (std::none_of(field.parts.begin(), field.parts.end(),
                         [](const Part &p) { return p.kind == Part::Kind::Table; }))
            return sourceText(field);
        Field renamed = field;
        for (Part &part : renamed.parts)
            if (part.kind == Part::Kind::Table)
                part.text = (part.table < m_book->fileTableCount()
                                 ? m_names.at(part.table)
                                 : m_builtIns.at(m_book->tables()[std::size_t(part.table)].category))
                                .toUtf8();
        return sourceText(renamed);
    }

    // Characters that Markdown cells and roll-table texts would read as
    // formatting, written as entities so they come back as they are.
    // Rolls and names in braces are kept as they are.
    static QByteArray literal(QByteArrayView text, bool json)
    {
        if (std::none_of(text.begin(), text.end(), [](char c) { return std::strchr("&<*`[@|_~\\", c) && c; })
            && !(json && text.contains("  ")))
            return QByteArray::fromRawData(text.data(), text.size()); // most texts: as they are
        QByteArray out;
        bool inBraces = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // The table language's escapes stay pairs. A backslash before
            // other punctuation is itself, which Markdown writes as a pair
            // (the table language reads that pair as one backslash too);
            // before anything else it stays as it is.
            if (!json && c == '\\' && i + 1 < text.size()) {
                const char next = text[i + 1];
                if (next && std::strchr("{}\\", next)) {
                    out += text.sliced(i++, 2);
                    continue;
                }
                if (std::ispunct(static_cast<unsigned char>(next))) {
                    out += "\\\\";
                    continue;
                }
            }
            if (!json && (c == '{' || inBraces)) {
                inBraces = c != '}';
                if (c == '|')
                    out += '\\'; // a bar in a table's name, which would end the cell
                out += c;
                continue;
            }
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '*': out += "&#42;"; break;
            case '`': out += "&#96;"; break;
            case '[': out += "&#91;"; break;
            case '@': out += json ? "&#64;" : "@"; break;
            case '|': out += json ? "|" : "\\|"; break;
            // Emphasis and struck text in Markdown; '_' joining two words
            // (snake_case) is none.
            case '_':
                out += json
                        || (i > 0 && i + 1 < text.size()
                            && std::isalnum(static_cast<unsigned char>(text[i - 1]))
                            && std::isalnum(static_cast<unsigned char>(text[i + 1])))
                    ? "_"
                    : "&#95;";
                break;
            case '~': out += json ? "~" : "&#126;"; break;
            // HTML shows a run of spaces as one.
            case ' ': out += json && i > 0 && text[i - 1] == ' ' ? "&#32;" : " "; break;
            default: out += c;
            }
        }
        return out;
    }

    // A field for a JSON text: braces literal, dice as inline rolls.
    static QByteArray jsonText(const Field &field)
    {
        QByteArray out;
        if (field.isPlain())
            return literal(field.text, true);
        for (const Part &part : field.parts) {
            if (part.kind == Part::Kind::Text)
                out += literal(part.text, true);
            else if (part.kind == Part::Kind::Dice) {
                Field dice;
                dice.parts.push_back(part);
                const QByteArray braced = sourceText(dice);
                out += "[[" + braced.sliced(1, braced.size() - 2) + "]]";
            }
        }
        return out;
    }

    static void appendNumber(QByteArray &out, std::uint64_t n)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        out.append(digits, end - digits);
    }

    // A .tsv field in quotes loses them, as a spreadsheet's does: one that
    // begins and ends with a quote is quoted so that they stay.
    static QByteArray tsvField(const QByteArray &text)
    {
        if (text.size() < 2 || !text.startsWith('"') || !text.endsWith('"'))
            return text;
        return '"' + QByteArray(text).replace("\"", "\"\"") + '"';
    }

    // A cell a spreadsheet would run as a formula gets a quote before it,
    // which it shows as text and the reader takes off again.
    static QByteArray csvCell(const QByteArray &text)
    {
        const QByteArray cell = formulaBehindQuotes(text) ? '\'' + text : text;
        if (!cell.contains(',') && !cell.contains('"') && !cell.contains(';') && !cell.contains('\n'))
            return cell;
        return '"' + QByteArray(cell).replace("\"", "\"\"") + '"';
    }

    // The roll a Markdown table is headed by, for a total weight a die has.
    static int dieFor(std::uint64_t total)
    {
        for (const int sides : {4, 6, 8, 10, 12, 20, 100})
            if (total == std::uint64_t(sides))
                return sides;
        return 0;
    }

    static QByteArray number(std::uint64_t n, int sides)
    {
        if (sides == 100)
            return n == 100 ? QByteArray("00") : QByteArray::number(n).rightJustified(2, '0');
        return QByteArray::number(n);
    }

    void writeTable(QByteArray &out, int t, const std::vector<OutRow> &rows, bool first)
    {
        const QByteArray name = m_names.at(t).toUtf8();
        std::uint64_t total = 0;
        for (const OutRow &r : rows)
            total += r.weight;
        const auto cells = [&](const OutRow &r, QByteArray &item, QByteArray &scarcity, QByteArray &cost) {
            const Row &row = rowAt(r);
            item = fieldText(row.item);
            // A row standing for another table's rows has neither, and an
            // empty cost reads back as "--".
            scarcity = row.standsFor >= 0 ? QByteArray() : fieldText(row.scarcity);
            // "--" written out is "--" read back; left empty it is too,
            // unless the row would then stand for a whole row of a table.
            const bool lone = row.item.parts.size() == 1 && row.item.parts[0].kind == Part::Kind::Table;
            const bool noCost = row.cost.isPlain() && row.cost.text == "--" && !(lone && scarcity.isEmpty());
            cost = row.standsFor >= 0 || noCost ? QByteArray() : fieldText(row.cost);
        };
        QByteArray item, scarcity, cost;
        switch (m_format) {
        case Format::Sniff:
        case Format::Tsv:
            out += '[' + name + "]\n";
            for (const OutRow &r : rows) {
                cells(r, item, scarcity, cost);
                if (item.startsWith('#') && m_error.isEmpty())
                    m_error =
                        QStringLiteral("line %1: the item '%2' starts with '#', which a .tsv reads as a "
                                       "comment; export as md, csv or json")
                            .arg(rowAt(r).line)
                            .arg(QString::fromUtf8(item));
                out += tsvField(item) + '\t' + tsvField(scarcity) + '\t' + tsvField(cost) + '\t'
                    + QByteArray::number(r.weight) + '\n';
            }
            out += '\n';
            break;
        case Format::Markdown: {
            const int sides = dieFor(total);
            out += (first ? "## " : "\n## ") + headingText(m_names.at(t)) + "\n\n";
            out += sides
                ? "| d" + QByteArray::number(sides) + " | Item | Scarcity | Cost |\n|---|---|---|---|\n"
                : QByteArray("| Item | Scarcity | Cost | Weight |\n|---|---|---|---|\n");
            std::uint64_t from = 1;
            for (const OutRow &r : rows) {
                cells(r, item, scarcity, cost);
                const QByteArray row =
                    literal(item, false) + " | " + literal(scarcity, false) + " | " + literal(cost, false);
                if (sides) {
                    const std::uint64_t to = from + r.weight - 1;
                    out += "| " + number(from, sides)
                        + (to > from ? "\xE2\x80\x93" + number(to, sides) : QByteArray()) + " | " + row
                        + " |\n";
                    from = to + 1;
                } else {
                    out += "| " + row + " | " + QByteArray::number(r.weight) + " |\n";
                }
            }
            break;
        }
        case Format::Csv:
            // A byte-order mark, so that a spreadsheet reads the text as
            // UTF-8; the name as a title of one cell above the header.
            out += "\xEF\xBB\xBF" + csvCell(name) + "\nItem,Scarcity,Cost,Weight\n";
            for (const OutRow &r : rows) {
                cells(r, item, scarcity, cost);
                out += csvCell(item) + ',' + csvCell(scarcity) + ',' + csvCell(cost) + ','
                    + QByteArray::number(r.weight) + '\n';
            }
            break;
        case Format::Json: {
            const Table &table = m_book->tables()[std::size_t(t)];
            // A die has two sides at least: a table of one row goes by its weight.
            const QByteArray formula = total > 1 ? "1d" + QByteArray::number(total) : QByteArray();
            out += "{\n  \"name\": ";
            appendJsonString(out, literal(name, true));
            out += ",\n  \"formula\": \"" + formula + "\",\n  \"replacement\": ";
            out += table.noRepeats ? "false" : "true";
            out += ",\n  \"results\": [\n";
            std::uint64_t from = 1;
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const Row &row = rowAt(rows[k]);
                const std::uint64_t to = from + rows[k].weight - 1;
                out += "    {\"type\": \"text\", \"text\": ";
                appendJsonString(out, jsonText(row.item));
                out += ", \"weight\": ";
                appendNumber(out, rows[k].weight);
                if (!formula.isEmpty()) {
                    out += ", \"range\": [";
                    appendNumber(out, from);
                    out += ", ";
                    appendNumber(out, to);
                    out += ']';
                }
                const bool noCost = row.cost.isPlain() && row.cost.text == "--";
                if (!row.scarcity.isPlain() || !row.scarcity.text.isEmpty() || !noCost) {
                    out += ", \"flags\": {\"oddmentor\": {\"scarcity\": ";
                    appendJsonString(out, jsonText(row.scarcity));
                    out += ", \"cost\": ";
                    appendJsonString(out, noCost ? QByteArray() : jsonText(row.cost));
                    out += "}}";
                }
                out += k + 1 < rows.size() ? "},\n" : "}\n";
                from = to + 1;
            }
            out += "  ]\n}\n";
            break;
        }
        }
    }

    std::shared_ptr<const Book> m_book;
    Format m_format;
    std::map<int, QString> m_names;    // the file's tables by index
    std::map<int, QString> m_builtIns; // the built-in tables by category
    QString m_error;                   // the first row the format cannot hold
};

} // namespace

void appendJsonString(QByteArray &out, QByteArrayView text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

QByteArray exportTable(const std::shared_ptr<const Book> &book, int table, Format format, QString &error)
{
    return Writer(book, format).write(table, error);
}

} // namespace tables
