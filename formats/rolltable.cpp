// Virtual-tabletop roll tables in JSON: one table object or an array of
// them, each with a formula and results that cover ranges of it. Read by a
// small parser of its own so every result keeps the line it is on.
#include "draw.h"
#include "exact.h"
#include "language.h"
#include "readers.h"
#include "shape.h"
#include "tablenames.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

namespace tables {
namespace {

struct Value;

// A result as the file writes it, its strings still as written: kept for
// each result as the file is read, the rest of the result left behind.
struct RawResult {
    QByteArray text, name, description, scarcity, cost; // null when absent or no string
    int line = 0, scarcityLine = 0, costLine = 0;
    qsizetype offset = 0;
    double low = 0, high = 0, weight = 1;
    bool range = false;  // a range of two whole numbers
    bool object = false; // false for an item of "results" that is no object
};

// What the parser keeps of a value: only what a roll table is read from,
// so the memory a file takes does not grow with what the tables ignore.
enum class Keep : char {
    Nothing, // checked as JSON, kept nowhere
    Plain,   // scalars; an object's members that a table or result reads, each once
    Root,    // the document: a table object, or an array of them
    Results, // an array of results, each kept as a RawResult
    Range,   // an array of two numbers
};

struct Value {
    enum class Type : char { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    int line = 0;
    qsizetype offset = 0; // of its first byte in the file
    double number = 0;
    QByteArray string;
    std::vector<QByteArray> keys; // Object: the members read, by name
    std::vector<Value> values;
    std::vector<Value> items;       // Array: the table objects of the document, a range's numbers
    std::vector<RawResult> results; // Array of "results"
    std::size_t count = 0;          // Array: its items, kept or not
    int otherLine = 0;              // Array: the line of its first item that is no object
    const Value *field(QByteArrayView name) const
    {
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keys[k] == name)
                return &values[k];
        return nullptr;
    }
};

// What is kept of a member of an object the reader reads.
Keep memberKeep(QByteArrayView key)
{
    if (key == "results")
        return Keep::Results;
    if (key == "range")
        return Keep::Range;
    for (const char *used : {"name", "formula", "replacement", "weight", "text", "description", "flags",
                             "oddmentor", "scarcity", "cost"})
        if (key == used)
            return Keep::Plain;
    return Keep::Nothing;
}

class Parser {
public:
    explicit Parser(QByteArrayView text) : m_text(text) {}
    QString error;
    int line = 1;
    qsizetype at() const { return m_at; }

    bool parseDocument(Value &out)
    {
        if (!parseValue(out, 0, Keep::Root))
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
    // Items or members one after another, separated by ',' up to close.
    template<typename Each> bool sequence(char close, const char *expected, Each each)
    {
        ++m_at;
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == close) {
            ++m_at;
            return true;
        }
        for (;;) {
            if (!each())
                return false;
            skipSpace();
            if (m_at < m_text.size() && m_text[m_at] == ',') {
                ++m_at;
                continue;
            }
            if (m_at < m_text.size() && m_text[m_at] == close) {
                ++m_at;
                return true;
            }
            return fail(QString::fromLatin1(expected));
        }
    }
    bool parseValue(Value &out, int depth, Keep keep)
    {
        // Nesting is bounded, so a file of brackets cannot exhaust the stack.
        if (depth > 64)
            return fail(QStringLiteral("not a roll table: nested more than 64 deep"));
        skipSpace();
        out.line = line;
        out.offset = m_at;
        if (m_at == m_text.size())
            return fail(QStringLiteral("not JSON: the text ends inside a value"));
        switch (m_text[m_at]) {
        case '{':
            out.type = Value::Type::Object;
            return sequence('}', "not JSON: ',' or '}' expected", [&] {
                skipSpace();
                QByteArray key;
                if (m_at == m_text.size() || m_text[m_at] != '"')
                    return fail(QStringLiteral("not JSON: a name in quotes expected"));
                if (!parseString(key))
                    return false;
                skipSpace();
                if (m_at == m_text.size() || m_text[m_at] != ':')
                    return fail(QStringLiteral("not JSON: ':' expected"));
                ++m_at;
                const Keep member = keep == Keep::Nothing ? Keep::Nothing : memberKeep(key);
                if (member == Keep::Nothing || out.field(key)) {
                    Value skipped;
                    return parseValue(skipped, depth + 1, Keep::Nothing);
                }
                out.keys.push_back(std::move(key));
                out.values.emplace_back();
                return parseValue(out.values.back(), depth + 1, member);
            });
        case '[':
            out.type = Value::Type::Array;
            return sequence(']', "not JSON: ',' or ']' expected", [&] {
                ++out.count;
                skipSpace();
                const bool object = m_at < m_text.size() && m_text[m_at] == '{';
                if (!object && out.otherLine == 0)
                    out.otherLine = line;
                // Results past the most rows a file holds, or after one that
                // is no object, refuse their table: they are not kept.
                if (keep == Keep::Results && m_results <= std::size_t(MaxTableRows)
                    && (out.results.empty() || out.results.back().object)) {
                    Value item;
                    if (!parseValue(item, depth + 1, object ? Keep::Plain : Keep::Nothing))
                        return false;
                    out.results.push_back(rawResult(item, object));
                    ++m_results;
                    return true;
                }
                const bool kept =
                    (keep == Keep::Root && object && out.items.size() <= std::size_t(MaxTableRows))
                    || (keep == Keep::Range && out.items.size() < 2);
                if (!kept) {
                    Value skipped;
                    return parseValue(skipped, depth + 1, Keep::Nothing);
                }
                out.items.emplace_back();
                return parseValue(out.items.back(), depth + 1, Keep::Plain);
            });
        case '"': {
            out.type = Value::Type::String;
            QByteArray string;
            if (!parseString(string))
                return false;
            if (keep != Keep::Nothing)
                out.string = std::move(string);
            return true;
        }
        case 't':
            out.type = Value::Type::Bool;
            out.boolean = true;
            return literal("true");
        case 'f': out.type = Value::Type::Bool; return literal("false");
        case 'n': return literal("null");
        default: return parseNumber(out);
        }
    }
    // What a result's reading needs of it: its strings as written, the
    // lines of its flags, its range and weight.
    static RawResult rawResult(const Value &item, bool object)
    {
        RawResult r;
        r.line = item.line;
        r.offset = item.offset;
        r.object = object;
        const auto string = [&](const Value *v) {
            return v && v->type == Value::Type::String ? v->string : QByteArray();
        };
        r.text = string(item.field("text"));
        r.name = string(item.field("name"));
        r.description = string(item.field("description"));
        if (const Value *flags = item.field("flags"))
            if (const Value *own = flags->field("oddmentor"))
                for (auto [key, to, at] : {std::tuple{"scarcity", &r.scarcity, &r.scarcityLine},
                                           std::tuple{"cost", &r.cost, &r.costLine}})
                    if (const Value *v = own->field(key); v && v->type == Value::Type::String) {
                        *to = v->string;
                        *at = v->line;
                    }
        if (const Value *range = item.field("range"); range && range->type == Value::Type::Array
            && range->count == 2 && std::all_of(range->items.begin(), range->items.end(), [](const Value &v) {
                                                          return v.type == Value::Type::Number
                                                              && v.number == std::floor(v.number)
                                                              && std::abs(v.number) < 1e9;
                                                      })) {
            r.range = true;
            r.low = range->items[0].number;
            r.high = range->items[1].number;
        }
        if (const Value *weight = item.field("weight"); weight && weight->type == Value::Type::Number)
            r.weight = weight->number;
        return r;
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
    std::size_t m_results = 0; // kept, in the whole file
};

// The offset of the first byte that is no part of UTF-8 text: the start of
// the sequence it spoils; text.size() when there is none.
qsizetype firstBadUtf8(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const qsizetype n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size() || !text.sliced(i, n).isValidUtf8())
            return i;
        i += n;
    }
    return text.size();
}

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

// HTML appended to out as the browser shows it: tags gone (one that ends
// a line or a block a space), character references decoded, comments gone,
// runs of white space one space; and braces and backslashes literal for
// the table language. Nothing else is markup: "*", "_" and "[a](b)" are
// text. space carries whether out ends in a space that the next white
// space joins, from one piece of a text to the next.
void appendHtml(QByteArrayView s, QByteArray &out, bool &space)
{
    const auto blank = [&] {
        if (!space && !out.isEmpty())
            out += ' ';
        space = true;
    };
    for (qsizetype i = 0; i < s.size();) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            blank();
            ++i;
            continue;
        }
        if (c == '<' && s.sliced(i).startsWith("<!--")) {
            const qsizetype end = s.indexOf("-->", i + 4);
            i = end < 0 ? s.size() : end + 3;
            continue;
        }
        bool breaks = false;
        const qsizetype tag = c == '<' ? htmlTag(s, i, breaks) : 0;
        if (tag > 0) {
            if (breaks)
                blank();
            i += tag;
            continue;
        }
        space = false;
        const qsizetype entity = c == '&' ? decodeEntity(s.sliced(i), out) : 0;
        if (entity > 0) {
            i += entity;
            continue;
        }
        if (c == '{' || c == '}' || c == '\\')
            out += '\\';
        out += c;
        ++i;
    }
}

// A result's text as the table language reads it: HTML as the browser
// shows it, @UUID[...]{Label} as Label, and inline rolls [[1d6]] and
// [[/r 2d4+1]] rolled as {1d6} and {2d4+1}. Links and rolls are found in
// the text as written, so "&#91;&#91;1d6]]" stays text. An inline roll out
// of range ([[1d2000000]]) sets why, quoting it as written.
QByteArray resultText(QByteArrayView html, QString &why)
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
    QByteArray out;
    out.reserve(text.size());
    bool space = false;
    qsizetype from = 0;
    for (qsizetype open = text.indexOf("[[", from); open >= 0; open = text.indexOf("[[", from)) {
        const qsizetype close = text.indexOf("]]", open + 2);
        if (close < 0)
            break;
        const QByteArrayView written = QByteArrayView(text).sliced(open, close + 2 - open);
        const QByteArray dice = inlineRoll(written.sliced(2, written.size() - 4));
        DiceExpr expr;
        QString diceWhy;
        if (!dice.isEmpty())
            parseDiceExpr(dice, expr, diceWhy, [](QByteArrayView) { return -1; });
        if (!diceWhy.isEmpty() && why.isEmpty())
            why = QStringLiteral("the inline roll '%1': %2").arg(QString::fromUtf8(written), diceWhy);
        if (dice.isEmpty()) {
            appendHtml(QByteArrayView(text).sliced(from, close + 2 - from), out, space);
        } else {
            appendHtml(QByteArrayView(text).sliced(from, open - from), out, space);
            out += '{' + dice + '}';
            space = false;
        }
        from = close + 2;
    }
    appendHtml(QByteArrayView(text).sliced(from), out, space);
    if (space)
        out.chop(1);
    return out;
}

// How messages name a result: its place in "results" and the start of its
// text, and in a file of one line the byte it starts at, since every
// result there is on line 1.
QString resultLabel(std::size_t index, QByteArrayView text, qsizetype offset, bool oneLine)
{
    QString label = QStringLiteral("results[%1]").arg(index);
    // The text as the file writes it: a roll as [[1d6]], a brace without its backslash.
    QByteArray written;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            written += text[++i];
        else if (text[i] == '{' || text[i] == '}')
            written += text[i] == '{' ? "[[" : "]]";
        else
            written += text[i];
    }
    QString shown = QString::fromUtf8(written).simplified();
    if (shown.size() > 40) {
        const qsizetype cut = shown.at(38).isHighSurrogate() ? 38 : 39;
        shown = shown.first(cut) + QChar(0x2026);
    }
    if (!shown.isEmpty())
        label += QStringLiteral(" \"%1\"").arg(shown);
    if (oneLine)
        label += QStringLiteral(" at byte %1").arg(offset);
    return label;
}

// A result read, before it becomes rows.
struct ReadResult {
    TextRow row;
    qint64 low = 0, high = 0; // its range, for a table read by its formula
    std::size_t index = 0;    // in "results"
    qsizetype offset = 0;     // of its first byte in the file
};

QString labelOf(const ReadResult &r, bool oneLine)
{
    return resultLabel(r.index, r.row.item, r.offset, oneLine);
}

// A chance as --check writes it: "7/20 (35.00%)".
QString chanceText(std::uint64_t ways, std::uint64_t outOf)
{
    const Exact exact = Exact::of(ways, outOf);
    Chance chance;
    chance.numerator = static_cast<unsigned long long>(exact.numerator);
    chance.denominator = static_cast<unsigned long long>(exact.denominator);
    chance.value = static_cast<long double>(ways) / static_cast<long double>(outOf);
    return QString::fromUtf8(exact.text() + " (" + chance.percent() + ')');
}

// A table drawn by its formula, as the tabletop draws it: the formula is
// rolled and every result whose range holds the number is drawn; a number
// that no result holds is rolled again. So a result weighs by the ways its
// own numbers come up, the numbers that several results hold draw them
// together (one row that is a count of every row of a table of their own,
// so a draw gives them all as rows), and the numbers of no result weigh
// nothing. file.tables[main] is the table, its rows still to come; the
// tables of results drawn together follow it. Notes say what the file
// leaves to the tabletop.
bool readByFormula(const Die &die, const std::vector<ReadResult> &results, TextFile &file, std::size_t main,
                   TableNames &names, const QString &fileName, std::size_t rowsSoFar, bool oneLine,
                   int &faultLine, QString &fault)
{
    const QString dieName = die.text;
    std::vector<std::uint64_t> below; // the die's ways summed up to each number
    if (!die.ways.empty()) {
        below.assign(die.ways.size() + 1, 0);
        std::partial_sum(die.ways.begin(), die.ways.end(), below.begin() + 1);
    }
    const auto waysIn = [&](qint64 low, qint64 high) {
        return below.empty()
            ? std::uint64_t(high - low + 1)
            : below[std::size_t(high - die.lowest + 1)] - below[std::size_t(low - die.lowest)];
    };
    std::vector<TableNote> notes;
    // Where each result starts and ends on the die, past its ends cut off.
    std::vector<std::pair<qint64, std::size_t>> starts, ends;
    std::vector<qint64> points{die.lowest, die.highest + 1};
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ReadResult &r = results[i];
        const qint64 low = std::max(r.low, die.lowest), high = std::min(r.high, die.highest);
        if (low > high) {
            notes.push_back({r.row.line,
                             QStringLiteral("%1 covers %2, which %3 never shows: never drawn")
                                 .arg(labelOf(r, oneLine), numberList({{r.low, r.high}}), dieName)});
            continue;
        }
        if (low != r.low || high != r.high)
            notes.push_back({r.row.line,
                             QStringLiteral("%1 covers %2, past %3's %4 to %5: drawn on %6")
                                 .arg(labelOf(r, oneLine), numberList({{r.low, r.high}}), dieName)
                                 .arg(die.lowest)
                                 .arg(die.highest)
                                 .arg(numberList({{low, high}}))});
        starts.emplace_back(low, i);
        ends.emplace_back(high + 1, i);
        points.push_back(low);
        points.push_back(high + 1);
    }
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());

    // Each stretch of numbers between two points is held by the same results.
    std::vector<std::uint64_t> own(results.size(), 0); // the ways only this result is drawn
    struct Together {
        std::vector<std::size_t> members;
        std::uint64_t ways = 0;
        std::vector<std::pair<qint64, qint64>> runs;
    };
    std::vector<Together> together;
    std::map<std::vector<std::size_t>, std::size_t> togetherIndex;
    std::vector<std::pair<qint64, qint64>> missing;
    std::uint64_t missingWays = 0, missingNumbers = 0, covered = 0;
    std::size_t rowsTogether = 0;
    std::set<std::size_t> holding;
    std::size_t s = 0, e = 0;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const qint64 low = points[k], high = points[k + 1] - 1;
        if (low > die.highest)
            break;
        while (e < ends.size() && ends[e].first <= low)
            holding.erase(ends[e++].second);
        while (s < starts.size() && starts[s].first <= low)
            holding.insert(starts[s++].second);
        const std::uint64_t ways = waysIn(low, high);
        const auto addRun = [&](std::vector<std::pair<qint64, qint64>> &runs) {
            if (!runs.empty() && runs.back().second == low - 1)
                runs.back().second = high;
            else
                runs.emplace_back(low, high);
        };
        if (holding.empty()) {
            addRun(missing);
            missingWays += ways;
            missingNumbers += std::uint64_t(high - low + 1);
            continue;
        }
        covered += ways;
        if (holding.size() == 1) {
            own[*holding.begin()] += ways;
            continue;
        }
        std::vector<std::size_t> members(holding.begin(), holding.end());
        if (members.size() > std::size_t(MaxCount)) {
            faultLine = results[members[MaxCount]].row.line;
            fault = QStringLiteral("number %1 of %2 is in %3 results; at most %4 are drawn together")
                        .arg(low)
                        .arg(dieName)
                        .arg(members.size())
                        .arg(MaxCount);
            return false;
        }
        auto [at, added] = togetherIndex.try_emplace(std::move(members), together.size());
        if (added) {
            together.push_back({at->first, 0, {}});
            rowsTogether += at->first.size();
            if (rowsSoFar + results.size() + together.size() + rowsTogether > std::size_t(MaxTableRows)) {
                faultLine = results[at->first.front()].row.line;
                fault = QStringLiteral("more than 1000000 rows, with the results drawn together");
                return false;
            }
        }
        Together &t = together[at->second];
        t.ways += ways;
        addRun(t.runs);
    }
    if (covered == 0) {
        faultLine = file.tables[main].line;
        fault = QStringLiteral("no result holds a number %1 can show (%2 to %3)")
                    .arg(dieName)
                    .arg(die.lowest)
                    .arg(die.highest);
        return false;
    }
    if (!missing.empty())
        notes.push_back(
            {file.tables[main].line,
             QStringLiteral("%1 %2 of %3 (%4) %5 in no result: rolled again, as the tabletop does "
                            "(%6 of its %7 ways)")
                 .arg(missingNumbers)
                 .arg(missingNumbers == 1 ? QStringLiteral("number") : QStringLiteral("numbers"), dieName,
                      numberList(missing), missingNumbers == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                 .arg(missingWays)
                 .arg(die.outcomes())});

    // The rows' ways: each result on its own numbers, in the file's order,
    // then the results drawn together, by their first number. As exact
    // weights, in lowest terms only when a row would pass the largest weight.
    std::vector<std::uint64_t> ways;
    std::vector<int> lines;
    for (std::size_t i = 0; i < results.size(); ++i)
        if (own[i] > 0) {
            ways.push_back(own[i]);
            lines.push_back(results[i].row.line);
        }
    for (const Together &t : together) {
        ways.push_back(t.ways);
        lines.push_back(results[t.members.front()].row.line);
    }
    std::uint64_t common = 0;
    for (const std::uint64_t w : ways)
        common = std::gcd(common, w);
    const bool reduce = std::any_of(ways.begin(), ways.end(), [](std::uint64_t w) { return w > MaxWeight; });
    for (std::size_t r = 0; r < ways.size(); ++r)
        if ((reduce ? ways[r] / common : ways[r]) > MaxWeight) {
            faultLine = lines[r];
            fault =
                QStringLiteral("a row comes up in %1 of the %2 ways %3 can fall; a weight stops at 1000000")
                    .arg(ways[r])
                    .arg(die.outcomes())
                    .arg(dieName);
            return false;
        }

    // Read: the names of the results drawn together follow the table's.
    std::size_t next = 0;
    const auto addRow = [&](TextRow row) {
        row.weight = std::uint32_t(reduce ? ways[next] / common : ways[next]);
        ++next;
        file.tables[main].rows.push_back(std::move(row));
    };
    for (std::size_t i = 0; i < results.size(); ++i)
        if (own[i] > 0)
            addRow(results[i].row);
    QString base = file.tables[main].name.isEmpty() ? fileName : file.tables[main].name;
    base.remove(QRegularExpression(QStringLiteral("[{}|\\\\]")));
    for (const Together &t : together) {
        QStringList indexes, labels;
        for (const std::size_t i : t.members) {
            indexes << QString::number(i);
            labels << labelOf(results[i], oneLine);
        }
        TextTable helper;
        helper.name = names.unique(
            file, QStringLiteral("%1 (results %2)").arg(base, indexes.join(QStringLiteral(" + "))), fileName);
        helper.line = results[t.members.front()].row.line;
        for (const std::size_t i : t.members) {
            helper.rows.push_back(results[i].row);
            helper.rows.back().weight = 1;
        }
        helper.notes.push_back({helper.line,
                                QStringLiteral("%1, drawn together on %2 of %3")
                                    .arg(labels.join(QStringLiteral(" and ")), numberList(t.runs), dieName)});
        TextRow row;
        row.line = helper.line;
        row.item = QStringLiteral("{%1 unique %2}").arg(t.members.size()).arg(helper.name).toUtf8();
        addRow(std::move(row));
        notes.push_back(
            {helper.line,
             QStringLiteral("%1 drawn together on %2 of %3, as the rows of [%4]")
                 .arg(labels.join(QStringLiteral(" and ")), numberList(t.runs), dieName, helper.name)});
        file.tables.push_back(std::move(helper));
    }
    // With results drawn together, each result's own chance of being drawn.
    if (!together.empty()) {
        std::vector<std::uint64_t> drawn = own;
        for (const Together &t : together)
            for (const std::size_t i : t.members)
                drawn[i] += t.ways;
        for (std::size_t i = 0; i < results.size(); ++i)
            if (drawn[i] > 0)
                notes.push_back({results[i].row.line,
                                 QStringLiteral("%1 is drawn with chance %2")
                                     .arg(labelOf(results[i], oneLine), chanceText(drawn[i], covered))});
    }
    TextTable &table = file.tables[main];
    table.notes.insert(table.notes.end(), notes.begin(), notes.end());
    return true;
}

} // namespace

TextFile parseRollTables(const QByteArray &bytes, const QString &fileName)
{
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    // In a file of one line, messages name results and bytes rather than lines.
    const bool oneLine = !text.chopped(text.endsWith('\n') ? 1 : 0).contains('\n');
    if (!text.isValidUtf8()) {
        const qsizetype bad = firstBadUtf8(text);
        const qsizetype start = text.first(bad).lastIndexOf('\n') + 1;
        return refusal(int(text.first(bad).count('\n')) + 1,
                       QStringLiteral("not UTF-8 text: byte 0x%1 at column %2")
                           .arg(QString::number(static_cast<unsigned char>(text[bad]), 16).toUpper())
                           .arg(bad - start + 1));
    }
    Parser parser(text);
    Value root;
    if (!parser.parseDocument(root)) {
        // A fault at the end of the text is on its last line, not after its line end.
        const int lines = int(text.count('\n')) + (text.endsWith('\n') ? 0 : 1);
        const QString where =
            oneLine ? QStringLiteral(" (byte %1)").arg(std::min(parser.at(), text.size() - 1)) : QString();
        return refusal(std::clamp(parser.line, 1, std::max(lines, 1)), parser.error + where);
    }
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
    TableNames names;          // of file's tables
    std::size_t rowsSoFar = 0; // in the tables read so far
    // Reads one roll table into file; false when it cannot be a table, with
    // the line and the reason, and the file's other tables are read all the same.
    QString tableName;
    const auto readTable = [&](const Value *object, int &faultLine, QString &fault) {
        QString nameWhy; // a roll in a table's name is text all the same
        const auto refuse = [&](int at, const QString &reason) {
            faultLine = at;
            fault = reason;
            return false;
        };
        const Value *results = object->field("results");
        const Value *nameValue = object->field("name");
        tableName = names.unique(
            file,
            nameValue && nameValue->type == Value::Type::String ? tableNameFrom(
                QString::fromUtf8(resultText(nameValue->string, nameWhy)).remove(QLatin1Char('\\')))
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
        if (results->results.size() < results->count
            && (results->results.empty() || results->results.back().object))
            return refuse(object->line, QStringLiteral("more than 1000000 rows"));

        bool ranges = true;
        qint64 lowest = std::numeric_limits<qint64>::max(), highest = 0;
        std::vector<ReadResult> read;
        read.reserve(results->results.size());
        for (std::size_t index = 0; index < results->results.size(); ++index) {
            const RawResult &raw = results->results[index];
            const QString bare = resultLabel(index, {}, raw.offset, oneLine);
            if (!raw.object)
                return refuse(raw.line, QStringLiteral("%1 is not an object").arg(bare));
            QString rollWhy;
            QByteArray item = resultText(raw.text, rollWhy);
            if (item.trimmed().isEmpty()) {
                const QByteArray name = resultText(raw.name, rollWhy).trimmed(),
                                 description = resultText(raw.description, rollWhy).trimmed();
                item = name.isEmpty() || description.isEmpty() ? name + description
                                                               : name + " \xE2\x80\x94 " + description;
            }
            if (!rollWhy.isEmpty())
                return refuse(raw.line, QStringLiteral("%1: %2").arg(bare, rollWhy));
            if (const QString why = cleanCell(item); !why.isEmpty())
                return refuse(raw.line, QStringLiteral("%1: %2").arg(bare, why));
            if (item.isEmpty())
                return refuse(raw.line, QStringLiteral("%1 has no text, name or description").arg(bare));
            ReadResult &r = read.emplace_back();
            r.index = index;
            r.offset = raw.offset;
            r.row.item = std::move(item);
            r.row.line = raw.line;
            // Scarcity and cost, as this program writes them, ride in the
            // result's flags, where a virtual tabletop keeps a module's data.
            for (auto [from, at, to] : {std::tuple{&raw.scarcity, raw.scarcityLine, &r.row.scarcity},
                                        std::tuple{&raw.cost, raw.costLine, &r.row.cost}}) {
                *to = resultText(*from, rollWhy);
                if (!rollWhy.isEmpty())
                    return refuse(at, QStringLiteral("%1: %2").arg(labelOf(r, oneLine), rollWhy));
                if (const QString why = cleanCell(*to); !why.isEmpty())
                    return refuse(at, QStringLiteral("%1: %2").arg(labelOf(r, oneLine), why));
            }
            ranges = ranges && raw.range;
            if (raw.range) {
                r.low = qint64(raw.low);
                r.high = qint64(raw.high);
                if (r.low > r.high)
                    return refuse(raw.line,
                                  QStringLiteral("%1: the range %2 to %3 runs backwards")
                                      .arg(labelOf(r, oneLine))
                                      .arg(r.low)
                                      .arg(r.high));
                lowest = std::min(lowest, r.low);
                highest = std::max(highest, r.high);
            }
            const double w = raw.weight;
            r.row.weight = w == std::floor(w) && w >= 1 && w <= MaxWeight ? std::uint32_t(w) : 0;
        }
        if (read.empty())
            return refuse(object->line,
                          tableName.isEmpty() ? QStringLiteral("the table has no results")
                                              : QStringLiteral("table '%1' has no results").arg(tableName));
        TextTable table;
        table.name = tableName;
        table.line = object->line;
        table.noRepeats = replacement && replacement->type == Value::Type::Bool && !replacement->boolean;
        // Without a formula, ranges from 1 are read as on a die of the highest.
        if (formula.isEmpty() && ranges && lowest == 1) {
            formula = "1d" + QByteArray::number(highest);
            table.notes.push_back({object->line,
                                   QStringLiteral("no formula: read as %1 from the ranges %2")
                                       .arg(QString::fromUtf8(formula), numberList({{1, highest}}))});
        }
        if (!formula.isEmpty() && ranges) {
            const std::optional<Die> die = parseDie(QString::fromUtf8(formula), false);
            if (!die)
                return refuse(formulaValue ? formulaValue->line : object->line,
                              QStringLiteral("formula '%1' has more outcomes than can be weighed exactly")
                                  .arg(QString::fromUtf8(formula)));
            const std::size_t main = file.tables.size();
            file.tables.push_back(std::move(table));
            if (!readByFormula(*die, read, file, main, names, fileName, rowsSoFar, oneLine, faultLine,
                               fault)) {
                file.tables.resize(main);
                return false;
            }
            for (std::size_t t = main; t < file.tables.size(); ++t)
                rowsSoFar += file.tables[t].rows.size();
            return true;
        }
        if (rowsSoFar + read.size() > std::size_t(MaxTableRows))
            return refuse(object->line, QStringLiteral("more than 1000000 rows"));
        for (ReadResult &r : read) {
            if (r.row.weight == 0)
                return refuse(r.row.line,
                              QStringLiteral("%1: weight %2 is not a whole number from 1 to 1000000")
                                  .arg(labelOf(r, oneLine))
                                  .arg(results->results[r.index].weight));
            table.rows.push_back(std::move(r.row));
        }
        rowsSoFar += table.rows.size();
        file.tables.push_back(std::move(table));
        return true;
    };
    for (const Value *object : objects) {
        int line = 0;
        QString why;
        if (!readTable(object, line, why))
            file.refused.push_back({tableName, line, why});
    }
    // Items of the document's array that are no objects are no tables either.
    if (root.type == Value::Type::Array && root.otherLine > 0)
        file.refused.push_back(
            {QString(), root.otherLine,
             QStringLiteral("not a roll table: %1 of the array's items %2 no object")
                 .arg(root.count - root.items.size())
                 .arg(root.count - root.items.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))});
    else if (root.count > root.items.size())
        file.refused.push_back({QString(), root.line, QStringLiteral("more than 1000000 tables")});
    return file;
}

} // namespace tables
