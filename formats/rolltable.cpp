// Virtual-tabletop roll tables in JSON: one table object or an array of
// them, each with a formula and results that cover ranges of it. Read by a
// small parser of its own so every result keeps the line it is on.
#include "readers.h"
#include "shape.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tables {
namespace {

struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    QByteArray string;
    std::vector<Value> items;     // Array
    std::vector<QByteArray> keys; // Object: names and values in order
    std::vector<Value> values;
    int line = 0;
    const Value *field(const char *name) const
    {
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keys[k] == name)
                return &values[k];
        return nullptr;
    }
};

class Parser {
public:
    explicit Parser(QByteArrayView text) : m_text(text) {}
    QString error;
    int line = 1;

    bool parseDocument(Value &out)
    {
        if (!parseValue(out, 0))
            return false;
        skipSpace();
        return m_at == m_text.size() || fail(QStringLiteral("text after the end of the JSON value"));
    }

private:
    bool fail(const QString &why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }
    void skipSpace()
    {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '\n')
                ++line;
            else if (c != ' ' && c != '\t' && c != '\r')
                break;
            ++m_at;
        }
    }
    bool literal(const char *word)
    {
        if (!m_text.sliced(m_at).startsWith(word))
            return fail(QStringLiteral("not JSON: an unexpected character"));
        m_at += qsizetype(std::strlen(word));
        return true;
    }
    bool parseValue(Value &out, int depth)
    {
        // Nesting is bounded, so a file of brackets cannot exhaust the stack.
        if (depth > 64)
            return fail(QStringLiteral("not a roll table: nested more than 64 deep"));
        skipSpace();
        out.line = line;
        if (m_at == m_text.size())
            return fail(QStringLiteral("not JSON: the text ends inside a value"));
        switch (m_text[m_at]) {
        case '{': {
            out.type = Value::Type::Object;
            ++m_at;
            skipSpace();
            if (m_at < m_text.size() && m_text[m_at] == '}') {
                ++m_at;
                return true;
            }
            for (;;) {
                skipSpace();
                Value key;
                if (m_at == m_text.size() || m_text[m_at] != '"')
                    return fail(QStringLiteral("not JSON: a name in quotes expected"));
                if (!parseString(key.string))
                    return false;
                skipSpace();
                if (m_at == m_text.size() || m_text[m_at] != ':')
                    return fail(QStringLiteral("not JSON: ':' expected"));
                ++m_at;
                out.keys.push_back(std::move(key.string));
                out.values.emplace_back();
                if (!parseValue(out.values.back(), depth + 1))
                    return false;
                skipSpace();
                if (m_at < m_text.size() && m_text[m_at] == ',') {
                    ++m_at;
                    continue;
                }
                if (m_at < m_text.size() && m_text[m_at] == '}') {
                    ++m_at;
                    return true;
                }
                return fail(QStringLiteral("not JSON: ',' or '}' expected"));
            }
        }
        case '[': {
            out.type = Value::Type::Array;
            ++m_at;
            skipSpace();
            if (m_at < m_text.size() && m_text[m_at] == ']') {
                ++m_at;
                return true;
            }
            for (;;) {
                out.items.emplace_back();
                if (!parseValue(out.items.back(), depth + 1))
                    return false;
                skipSpace();
                if (m_at < m_text.size() && m_text[m_at] == ',') {
                    ++m_at;
                    continue;
                }
                if (m_at < m_text.size() && m_text[m_at] == ']') {
                    ++m_at;
                    return true;
                }
                return fail(QStringLiteral("not JSON: ',' or ']' expected"));
            }
        }
        case '"': out.type = Value::Type::String; return parseString(out.string);
        case 't':
            out.type = Value::Type::Bool;
            out.boolean = true;
            return literal("true");
        case 'f': out.type = Value::Type::Bool; return literal("false");
        case 'n': return literal("null");
        default: return parseNumber(out);
        }
    }
    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool parseNumber(Value &out)
    {
        out.type = Value::Type::Number;
        const qsizetype from = m_at;
        const auto digit = [&] { return m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9'; };
        const auto digits = [&] {
            const qsizetype start = m_at;
            while (digit())
                ++m_at;
            return m_at > start;
        };
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == '0')
            ++m_at;
        else if (!digits())
            return fail(QStringLiteral("not JSON: an unexpected character"));
        if (m_at < m_text.size() && m_text[m_at] == '.') {
            ++m_at;
            if (!digits())
                return fail(QStringLiteral("not JSON: a number without digits after its point"));
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-'))
                ++m_at;
            if (!digits())
                return fail(QStringLiteral("not JSON: a number without digits in its exponent"));
        }
        std::from_chars(m_text.data() + from, m_text.data() + m_at, out.number);
        return true;
    }
    bool parseString(QByteArray &out)
    {
        ++m_at; // the opening quote
        qsizetype from = m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"') {
                // A string without escapes shares the file's bytes.
                if (out.isNull())
                    out = QByteArray::fromRawData(m_text.data() + from, m_at - from);
                else
                    out += m_text.sliced(from, m_at - from);
                ++m_at;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return fail(QStringLiteral("not JSON: a control character inside a string"));
            if (c != '\\') {
                ++m_at;
                continue;
            }
            out += m_text.sliced(from, m_at - from);
            if (m_at + 1 >= m_text.size())
                break;
            const char e = m_text[m_at + 1];
            m_at += 2;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const auto hex = [&](char32_t &code) {
                    if (m_at + 4 > m_text.size())
                        return false;
                    bool ok = false;
                    code = QByteArray(m_text.sliced(m_at, 4).toByteArray()).toUInt(&ok, 16);
                    for (const char h : m_text.sliced(m_at, 4))
                        ok = ok && std::isxdigit(static_cast<unsigned char>(h));
                    m_at += 4;
                    return ok;
                };
                char32_t code = 0;
                if (!hex(code))
                    return fail(QStringLiteral("not JSON: a bad \\u escape"));
                if (code >= 0xD800 && code <= 0xDBFF) {
                    char32_t low = 0;
                    if (!m_text.sliced(m_at).startsWith("\\u") || (m_at += 2, !hex(low)) || low < 0xDC00
                        || low > 0xDFFF)
                        return fail(QStringLiteral("not JSON: half of a surrogate pair"));
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    return fail(QStringLiteral("not JSON: half of a surrogate pair"));
                }
                out += QString::fromUcs4(&code, 1).toUtf8();
                break;
            }
            default: return fail(QStringLiteral("not JSON: a bad escape in a string"));
            }
            from = m_at;
        }
        return fail(QStringLiteral("not JSON: a string is never closed"));
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
};

// "1d20", "2d6+1", "1d6 - 2", "d%": the formulas a table can be read by.
bool isFormula(const QByteArray &formula)
{
    static thread_local const QRegularExpression form(
        QStringLiteral("^\\s*(\\d*d\\d+(\\s*[+-]\\s*\\d+)?|\\d*d%)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return form.match(QString::fromUtf8(formula)).hasMatch();
}

// The dice of an inline roll, "2d4+1" from the inside of "[[/r 2d4+1 # fire]]";
// empty when it is no roll the table language has.
QByteArray inlineRoll(QByteArrayView inside)
{
    inside = inside.trimmed();
    if (inside.startsWith('/')) {
        qsizetype end = 1;
        while (end < inside.size() && std::isalpha(static_cast<unsigned char>(inside[end])))
            ++end;
        const QByteArray command = inside.sliced(1, end - 1).toByteArray().toLower();
        if (command != "r" && command != "roll" && command != "gmr" && command != "br" && command != "sr"
            && command != "publicroll")
            return QByteArray();
        inside = inside.sliced(end);
    }
    if (const qsizetype flavour = inside.indexOf('#'); flavour >= 0)
        inside = inside.first(flavour);
    QByteArray dice;
    for (const char c : inside)
        if (c != ' ')
            dice += c;
    // NdM, then + - or * and a number.
    qsizetype i = 0;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < dice.size() && dice[i] >= '0' && dice[i] <= '9')
            ++i;
        return i - from;
    };
    digits();
    if (i == dice.size() || (dice[i] != 'd' && dice[i] != 'D'))
        return QByteArray();
    ++i;
    if (digits() == 0)
        return QByteArray();
    if (i < dice.size() && (dice[i] == '+' || dice[i] == '-' || dice[i] == '*')) {
        ++i;
        if (digits() == 0)
            return QByteArray();
    }
    return i == dice.size() ? dice : QByteArray();
}

// A result's text as the table language reads it: HTML reduced to its
// text, @UUID[...]{Label} to Label, braces and backslashes literal, and
// inline rolls [[1d6]] and [[/r 2d4+1]] as {1d6} and {2d4+1}.
QByteArray resultText(QByteArrayView html)
{
    QByteArray text = html.toByteArray();
    if (text.contains('@')) {
        static thread_local const QRegularExpression link(
            QStringLiteral("@\\w+\\[([^\\]]*)\\](\\{([^}]*)\\})?"));
        QString linked = QString::fromUtf8(text);
        for (auto m = link.match(linked); m.hasMatch(); m = link.match(linked, m.capturedStart())) {
            // Without a label, the last piece of the reference names the document.
            const QString label =
                m.hasCaptured(2) ? m.captured(3) : m.captured(1).section(QLatin1Char('.'), -1);
            linked.replace(m.capturedStart(), m.capturedLength(), label);
        }
        text = linked.toUtf8();
    }
    // U+0001 and U+0002 mark the rolls below; in a text they are control
    // characters, refused as such.
    text.replace('\x01', '\x7F').replace('\x02', '\x7F');
    // Braces the text holds are literal; plainText keeps "\{" as written.
    if (std::any_of(text.begin(), text.end(), [](char c) { return c == '{' || c == '}' || c == '\\'; })) {
        QByteArray escaped;
        for (const char c : std::as_const(text)) {
            if (c == '{' || c == '}' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        text = escaped;
    }
    // Found before the tags go, since plainText reads "[[...]]" as a note's link.
    if (text.contains("[[")) {
        QByteArray rolled;
        qsizetype from = 0;
        for (qsizetype open = text.indexOf("[[", from); open >= 0; open = text.indexOf("[[", from)) {
            const qsizetype close = text.indexOf("]]", open + 2);
            if (close < 0)
                break;
            const QByteArray dice = inlineRoll(QByteArrayView(text).sliced(open + 2, close - open - 2));
            if (dice.isEmpty()) {
                rolled += QByteArrayView(text).sliced(from, close + 2 - from);
            } else {
                rolled += QByteArrayView(text).sliced(from, open - from);
                rolled += '\x01' + dice + '\x02';
            }
            from = close + 2;
        }
        rolled += QByteArrayView(text).sliced(from);
        text = rolled;
    }
    QByteArray result = plainText(text);
    if (result.constData() == text.constData())
        result = text; // plainText shared the bytes of text: keep text itself
    return result.replace('\x01', '{').replace('\x02', '}');
}

} // namespace

TextFile parseRollTables(const QByteArray &bytes, const QString &fileName)
{
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    if (!text.isValidUtf8())
        return refusal(0, QStringLiteral("not UTF-8 text"));
    Parser parser(text);
    Value root;
    if (!parser.parseDocument(root))
        return refusal(parser.line, parser.error);
    std::vector<const Value *> objects;
    if (root.type == Value::Type::Object)
        objects.push_back(&root);
    else if (root.type == Value::Type::Array)
        for (const Value &item : root.items)
            objects.push_back(&item);
    if (objects.empty())
        return refusal(root.line,
                       QStringLiteral("no table in the file: a roll table is an object with "
                                      "\"results\", or an array of them"));
    TextFile file;
    // Reads one roll table into file; false when it cannot be a table, with
    // the line and the reason, and the file's other tables are read all the same.
    QString tableName;
    const auto readTable = [&](const Value *object, int &faultLine, QString &fault) {
        tableName.clear();
        const auto refuse = [&](int at, const QString &reason) {
            faultLine = at;
            fault = reason;
            return false;
        };
        const Value *results = object->type == Value::Type::Object ? object->field("results") : nullptr;
        const Value *nameValue = object->type == Value::Type::Object ? object->field("name") : nullptr;
        tableName = uniqueName(file,
                               nameValue && nameValue->type == Value::Type::String ? tableNameFrom(
                                   QString::fromUtf8(resultText(nameValue->string)).remove(QLatin1Char('\\')))
                                                                                   : QString(),
                               fileName);
        if (!results || results->type != Value::Type::Array)
            return refuse(object->line, QStringLiteral("not a roll table: no \"results\" list"));
        const Value *formulaValue = object->field("formula");
        const Value *replacement = object->field("replacement");
        QByteArray formula = formulaValue && formulaValue->type == Value::Type::String
            ? formulaValue->string.trimmed()
            : QByteArray();
        if (!formula.isEmpty() && !isFormula(formula))
            return refuse(formulaValue->line,
                          QStringLiteral("formula '%1' is not one of NdM, NdM+K, NdM-K or d%")
                              .arg(QString::fromUtf8(formula)));

        Grid grid;
        grid.line = object->line;
        grid.hasHeader = true;
        grid.formula = true;
        grid.name = tableName;
        bool ranges = true;
        qint64 lowest = std::numeric_limits<qint64>::max(), highest = 0;
        for (const Value &result : results->items) {
            if (result.type != Value::Type::Object)
                return refuse(result.line, QStringLiteral("a result that is not an object"));
            const Value *range = result.field("range");
            const bool whole = range && range->type == Value::Type::Array && range->items.size() == 2
                && std::all_of(range->items.begin(), range->items.end(), [](const Value &v) {
                                   return v.type == Value::Type::Number && v.number == std::floor(v.number)
                                       && std::abs(v.number) < 1e9;
                               });
            ranges = ranges && whole;
            if (whole) {
                lowest = std::min(lowest, qint64(range->items[0].number));
                highest = std::max(highest, qint64(range->items[1].number));
            }
        }
        // Without a formula, ranges from 1 are read as on a die of the highest.
        if (formula.isEmpty() && ranges && lowest == 1)
            formula = "1d" + QByteArray::number(highest);
        const bool byRange = !formula.isEmpty() && ranges;
        grid.header = byRange ? std::vector<QByteArray>{formula, "Item", "Scarcity", "Cost"}
                              : std::vector<QByteArray>{"Item", "Scarcity", "Cost", "Weight"};
        for (const Value &result : results->items) {
            const auto string = [&](const char *name) {
                const Value *v = result.field(name);
                return v && v->type == Value::Type::String ? resultText(v->string) : QByteArray();
            };
            QByteArray item = string("text");
            if (item.trimmed().isEmpty()) {
                const QByteArray name = string("name").trimmed(),
                                 description = string("description").trimmed();
                item = name.isEmpty() || description.isEmpty() ? name + description
                                                               : name + " \xE2\x80\x94 " + description;
            }
            if (const QString why = cleanCell(item); !why.isEmpty())
                return refuse(result.line, why);
            if (item.isEmpty())
                return refuse(result.line, QStringLiteral("the result has no text, name or description"));
            // Scarcity and cost, as this program writes them, ride in the
            // result's flags, where a virtual tabletop keeps a module's data.
            QByteArray scarcity, cost;
            if (const Value *flags = result.field("flags"); flags && flags->type == Value::Type::Object)
                if (const Value *own = flags->field("oddmentor"); own && own->type == Value::Type::Object)
                    for (auto [key, to] : {std::pair{"scarcity", &scarcity}, std::pair{"cost", &cost}})
                        if (const Value *v = own->field(key); v && v->type == Value::Type::String) {
                            *to = resultText(v->string);
                            if (const QString why = cleanCell(*to); !why.isEmpty())
                                return refuse(v->line, why);
                        }
            Grid::Line row;
            row.line = result.line;
            if (byRange) {
                const Value *range = result.field("range");
                row.cells = {QByteArray::number(qint64(range->items[0].number)) + '-'
                                 + QByteArray::number(qint64(range->items[1].number)),
                             item, scarcity, cost};
            } else {
                const Value *weight = result.field("weight");
                double w = weight && weight->type == Value::Type::Number ? weight->number : 1;
                if (w != std::floor(w) || w < 1 || w > MaxWeight)
                    return refuse(result.line,
                                  QStringLiteral("weight %1 is not a whole number from 1 to 1000000").arg(w));
                row.cells = {item, scarcity, cost, QByteArray::number(qint64(w))};
            }
            grid.rows.push_back(std::move(row));
        }
        const std::size_t before = file.tables.size();
        addGrid(grid, file);
        if (file.tables.size() > before)
            file.tables.back().noRepeats =
                replacement && replacement->type == Value::Type::Bool && !replacement->boolean;
        return true;
    };
    for (const Value *object : objects) {
        int line = 0;
        QString why;
        if (!readTable(object, line, why))
            file.refused.push_back({tableName, line, why});
    }
    return file;
}

} // namespace tables
