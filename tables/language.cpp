/*
 * Compiles the text inside braces into Node records appended to a shared vector, and checks the
 * whole set once all are compiled. brace() enters inside(), which tries these readings in order: a
 * table's name, a condition, a variable read or set, a weighted choice, a roll, then a count of
 * draws. Branches and options go through body(), which splits literal text from inner braces and
 * calls inside() again one level deeper. Variable names map to indices through variable(), shared
 * by every brace of one compiler, so finish() can pair each read with its setters, refuse circles
 * and bound each roll. numberOf, holds and compareText serve conditions, and
 * foreignBraceIsLanguage tells whether a brace in another format's cell is this language's.
 */
#include "language.h"

#include "roller.h"
#include "tablefile.h"

#include <algorithm>
#include <cstring>

namespace tables {
namespace {

// Only spaces are stripped, not tabs or line ends; an all-space view comes back empty because the
// two indices meet.
QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == ' ')
        ++from;
    while (to > from && text[to - 1] == ' ')
        --to;
    return text.sliced(from, to - from);
}

// c | 0x20 folds ASCII capitals onto lower case ('G', 0x47, becomes 'g', 0x67), so one range test
// takes both; bytes of 0x80 and above never pass, so a non-ASCII byte ends a variable name.
bool isNameCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

} // namespace

// text[open] is taken to be the '{', raising depth to 1 on the first step; a backslash skips the
// byte after it, so \} never closes. In "{a{b}c}" from 0, depth runs 1, 2, 1, 0 and 6 is returned.
qsizetype closingBrace(QByteArrayView text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
        } else if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

namespace {

// Where c first stands outside any inner brace and unescaped; -1 when nowhere.
qsizetype outside(QByteArrayView text, QByteArrayView what, qsizetype from = 0)
{
    // Each backslash skips the byte after it, so \| and \: never match; a match counts only at
    // depth zero, so a '|' of an inner {Opal|Ruby} is left to that inner brace.
    int depth = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        else if (text[i] == '{')
            ++depth;
        else if (text[i] == '}')
            --depth;
        else if (depth == 0 && text.sliced(i).startsWith(what))
            return i;
    }
    return -1;
}

// The pieces of text between the '|' outside inner braces.
QList<QByteArrayView> options(QByteArrayView text)
{
    // Text with no bar gives one piece, itself; empty pieces are kept, so "a||b" gives "a", "" and
    // "b", and a trailing bar gives an empty last option.
    QList<QByteArrayView> out;
    qsizetype from = 0;
    for (qsizetype bar = outside(text, "|"); bar >= 0; bar = outside(text, "|", from)) {
        out << text.sliced(from, bar - from);
        from = bar + 1;
    }
    out << text.sliced(from);
    return out;
}

// Pairs a written sign with its compare; the signs whose first byte has its high bit set are the
// UTF-8 ones that compareText prefers.
struct Comparison {
    const char *text;
    Node::Compare compare;
};
// Two-character forms first, so "<=" is not read as "<".
constexpr Comparison Comparisons[] = {
    {"!=", Node::Compare::NotEqual},       {"\u2260", Node::Compare::NotEqual},
    {"<=", Node::Compare::LessOrEqual},    {"\u2264", Node::Compare::LessOrEqual},
    {">=", Node::Compare::GreaterOrEqual}, {"\u2265", Node::Compare::GreaterOrEqual},
    {"=", Node::Compare::Equal},           {"<", Node::Compare::Less},
    {">", Node::Compare::Greater},
};

} // namespace

// After trimming, takes an optional '-' and then 1 to 15 digits, so the value stays below 10^15
// and the loop cannot overflow; " -042 " gives -42, while "+3", "1.5", "-" and "" give 0 with
// *isNumber false.
std::int64_t numberOf(QByteArrayView text, bool *isNumber)
{
    text = trimmed(text);
    qsizetype i = text.startsWith('-') ? 1 : 0;
    const bool digits = text.size() > i && text.size() - i <= 15
        && std::all_of(text.begin() + i, text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (isNumber)
        *isNumber = digits;
    if (!digits)
        return 0;
    std::int64_t n = 0;
    for (; i < text.size(); ++i)
        n = n * 10 + (text[i] - '0');
    return text.startsWith('-') ? -n : n;
}

// The left side is a number unless leftText is given, and then only when numberOf reads it whole.
// Ordering compares never hold between texts, since the text path answers only Equal and NotEqual.
// Left text "7" against an unquoted 07 compares 7 with 7 as numbers and holds; left text "Gold"
// against Gold holds as text.
bool holds(const Node &node, std::int64_t left, const QByteArray *leftText)
{
    // Text against text where either side is text; numbers otherwise.
    bool leftNumber = !leftText;
    if (leftText)
        left = numberOf(*leftText, &leftNumber);
    if (node.thanText || !leftNumber) {
        // A numeric left against a quoted right is written in decimal first, so 5 equals a right
        // side of "5" but not "05".
        const bool equal = leftText ? trimmed(*leftText) == QByteArrayView(node.than)
                                    : QByteArray::number(qlonglong(left)) == node.than;
        return node.compare == Node::Compare::Equal ? equal
                                                    : node.compare == Node::Compare::NotEqual && !equal;
    }
    const std::int64_t r = node.thanNumber;
    switch (node.compare) {
    case Node::Compare::Equal: return left == r;
    case Node::Compare::NotEqual: return left != r;
    case Node::Compare::Less: return left < r;
    case Node::Compare::LessOrEqual: return left <= r;
    case Node::Compare::Greater: return left > r;
    case Node::Compare::GreaterOrEqual: return left >= r;
    }
    return false;
}

// Returns the UTF-8 sign for NotEqual, LessOrEqual and GreaterOrEqual, found by the high bit of
// its first byte; Equal, Less and Greater have none and fall to their ASCII forms.
QByteArray compareText(Node::Compare compare)
{
    for (const Comparison &c : Comparisons)
        if (c.compare == compare && c.text[0] & 0x80)
            return c.text;
    return compare == Node::Compare::Equal ? "=" : compare == Node::Compare::Less ? "<" : ">";
}

// Cheap written forms are tried before the table lookup and the dice parser. A choice counts only
// when some option starts with digits and a colon, so "{5e|Polymorph}" returns false here without
// reaching the dice test.
bool foreignBraceIsLanguage(QByteArrayView inner, const std::function<int(const QString &)> &findTable)
{
    const QByteArrayView t = trimmed(inner);
    if (t.isEmpty())
        return false;
    if (t.contains('{') || t.startsWith("if ") || t.startsWith("if$") || t.startsWith("set $")
        || (t.size() > 1 && t[0] == '$' && isNameCharacter(t[1])))
        return true;
    if (findTable(QString::fromUtf8(t)) >= 0)
        return true;
    const QList<QByteArrayView> choices = options(t);
    if (choices.size() > 1)
        return std::any_of(choices.begin(), choices.end(), [](QByteArrayView option) {
            const qsizetype colon = option.indexOf(':');
            // Without a colon, first(0) gives an empty weight, and the option is not weighted.
            const QByteArrayView weight = trimmed(option.first(std::max<qsizetype>(colon, 0)));
            return colon > 0 && !weight.isEmpty()
                && std::all_of(weight.begin(), weight.end(), [](char c) { return c >= '0' && c <= '9'; });
        });
    DiceExpr expr;
    QString why;
    // Every variable reads as index 0: the roll is parsed only to learn how far it reaches, and
    // the parsed expression is dropped.
    const qsizetype taken = parseDiceExpr(t, expr, why, [](QByteArrayView) { return 0; });
    if (taken == t.size())
        return true;
    // A roll followed by a space and a table name is a count: in "1d4 Gems" the roll takes 3
    // bytes, byte 3 is the space, and "Gems" must name a table.
    if (taken == 0 || t[taken] != ' ')
        return false;
    QByteArrayView name = trimmed(t.sliced(taken));
    if (name.startsWith("unique "))
        name = trimmed(name.sliced(7));
    return findTable(QString::fromUtf8(name)) >= 0;
}

// Nodes are appended to the caller's vector, which must outlive the compiler; parts refer to them
// by index.
BraceCompiler::BraceCompiler(std::vector<Node> &nodes, std::function<int(const QString &)> findTable,
                             std::function<QString(const QString &)> unknownTable)
    : m_nodes(nodes), m_find(std::move(findTable)), m_unknown(std::move(unknownTable))
{}

// Indices follow first appearance, and a name met again gets its old index, so every brace naming
// $m shares one slot; m_names and m_index grow together.
int BraceCompiler::variable(QByteArrayView name)
{
    const QByteArray key = name.toByteArray();
    if (const auto known = m_index.constFind(key); known != m_index.constEnd())
        return *known;
    m_names << key;
    m_index.insert(key, int(m_names.size() - 1));
    return int(m_names.size() - 1);
}

// An index rather than a pointer is returned because later push_backs may move the vector's
// storage.
int BraceCompiler::add(Node node)
{
    m_nodes.push_back(std::move(node));
    return int(m_nodes.size() - 1);
}

// The outermost brace is depth 1, so MaxNesting counts the braces themselves.
bool BraceCompiler::brace(QByteArrayView inner, int line, Part &part, QString &why, const QString &oldWhy)
{
    return inside(inner, line, 1, part, why, oldWhy);
}

// Splits a branch or option into Text parts and compiled inner braces in written order; literal
// bytes collect until a brace or the end flushes them, so no empty Text part is made.
bool BraceCompiler::body(QByteArrayView text, int line, int depth, std::vector<Part> &parts, QString &why)
{
    QByteArray literal;
    const auto flush = [&] {
        if (!literal.isEmpty())
            parts.push_back({.kind = Part::Kind::Text, .text = literal});
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && QByteArrayView("{}\\|").contains(text[i + 1])) {
            literal += text[++i];
        } else if (c == '}') {
            why = QStringLiteral("a '}' without its '{' (write \\} for the character itself)");
            return false;
        } else if (c == '{') {
            const qsizetype close = closingBrace(text, i);
            if (close < 0) {
                why = QStringLiteral("a '{' without its '}' (write \\{ for the character itself)");
                return false;
            }
            flush();
            Part part;
            if (!inside(text.sliced(i + 1, close - i - 1), line, depth + 1, part, why, {}))
                return false;
            parts.push_back(std::move(part));
            // i jumps to the closing '}' and the loop's increment moves past it.
            i = close;
        } else {
            literal += c;
        }
    }
    flush();
    return true;
}

bool BraceCompiler::inside(QByteArrayView inner, int line, int depth, Part &part, QString &why,
                           const QString &oldWhy)
{
    // A seventeenth level is refused before any parsing, which bounds the recursion through body.
    if (depth > MaxNesting) {
        why = QStringLiteral("braces nest deeper than %1").arg(MaxNesting);
        return false;
    }
    // inner may view the very text of part this replaces: copied first.
    part.text = trimmed(inner).toByteArray();
    const QByteArrayView t = part.text;
    const QString shown = QStringLiteral("{%1}").arg(QString::fromUtf8(t));
    if (t.isEmpty()) {
        why = QStringLiteral("'{}' rolls nothing: put a dice roll or a table name inside");
        return false;
    }
    // A table's name first: whatever named a table before still does.
    if (!t.contains('{')) {
        if (const int table = m_find(QString::fromUtf8(t)); table >= 0) {
            part.kind = Part::Kind::Table;
            part.table = table;
            return true;
        }
    }
    Node node;
    node.line = line;
    node.text = part.text;
    // Moves node into the shared vector and points part at it by index; node must not be used
    // after.
    const auto done = [&](Node::Kind kind) {
        node.kind = kind;
        part.kind = Part::Kind::Node;
        part.table = add(std::move(node));
        return true;
    };
    // from[0] is taken to be the '$'; end returns the index just past the name, so "$gold+1" gives
    // "gold" and end 5.
    const auto variableName = [&](QByteArrayView from, qsizetype &end) {
        end = 1;
        while (end < from.size() && isNameCharacter(from[end]))
            ++end;
        return from.sliced(1, end - 1);
    };
    // Rolls that read $name get its index from the same table as reads and sets, so a roll and a
    // set of $n agree on the slot.
    const std::function<int(QByteArrayView)> lookUp = [this](QByteArrayView name) { return variable(name); };

    // {if LEFT OP RIGHT: then | else}
    if (t.startsWith("if ") || t.startsWith("if$")) {
        const qsizetype colon = outside(t, ":");
        if (colon < 0) {
            why = QStringLiteral("'%1' has no ':' after its condition: write {if $n >= 10: then|else}")
                      .arg(shown);
            return false;
        }
        // Both "if " and "if$" begin with the two bytes of "if", which are dropped before the
        // condition.
        const QByteArrayView condition = trimmed(t.sliced(2, colon - 2));
        qsizetype at = -1;
        const Comparison *found = nullptr;
        // Takes the earliest sign past the first byte, and at one position the longer: in
        // "$n<=10", "<=" and "<" both start at 2 and "<=" wins, while "=" at 3 comes later. A sign
        // at the very start is ignored, so a left side is needed.
        for (const Comparison &c : Comparisons) {
            const qsizetype i = condition.indexOf(QByteArrayView(c.text));
            if (i > 0 && (at < 0 || i < at || (i == at && std::strlen(c.text) > std::strlen(found->text)))) {
                at = i;
                found = &c;
            }
        }
        if (!found) {
            why = QStringLiteral(
                      "'%1' compares nothing: write =, \u2260, <, \u2264, > or \u2265 between two sides")
                      .arg(shown);
            return false;
        }
        node.compare = found->compare;
        const QByteArrayView left = trimmed(condition.first(at));
        QByteArrayView right = trimmed(condition.sliced(at + qsizetype(std::strlen(found->text))));
        qsizetype end = 0;
        // A lone $name reads the variable; anything else, "$n+2" included, must parse whole as a
        // roll, and a whole parse that left a message in why is refused too.
        if (left.startsWith('$') && variableName(left, end).size() > 0 && end == left.size()) {
            node.variable = variable(left.sliced(1));
        } else if (parseDiceExpr(left, node.number, why, lookUp) != left.size() || !why.isEmpty()) {
            if (why.isEmpty())
                why = QStringLiteral("'%1': the left side of a condition is a variable or a roll").arg(shown);
            return false;
        }
        // Quotes force text, so a quoted "7" compares as text; unquoted, numberOf decides, 10
        // being a number and Gold text.
        if (right.size() >= 2 && right.startsWith('"') && right.endsWith('"')) {
            right = right.sliced(1, right.size() - 2);
            node.thanText = true;
        } else {
            bool number = false;
            node.thanNumber = numberOf(right, &number);
            node.thanText = !number;
        }
        node.than = right.toByteArray();
        const bool ordering = node.compare != Node::Compare::Equal && node.compare != Node::Compare::NotEqual;
        // Caught here for a written text; a variable holding text is caught only in finish, once
        // its setters are known.
        if (ordering && node.thanText) {
            why =
                QStringLiteral("'%1' compares the text '%2' with '%3': text compares only with = and \u2260")
                    .arg(shown, QString::fromUtf8(right), QString::fromUtf8(found->text));
            return false;
        }
        const QList<QByteArrayView> branches = options(t.sliced(colon + 1));
        if (branches.size() > 2) {
            why = QStringLiteral("'%1' has more than one '|': a condition has a then and an else, "
                                 "{if $n >= 10: then|else} (write \\| for the character itself)")
                      .arg(shown);
            return false;
        }
        for (const QByteArrayView branch : branches) {
            node.bodies.emplace_back();
            if (!body(trimmed(branch), line, depth, node.bodies.back(), why))
                return false;
        }
        // With no '|' the resize adds an empty else, so {if $n > 3: big} prints nothing otherwise.
        node.bodies.resize(2);
        return done(Node::Kind::If);
    }

    // {$m}, {$m=Metals}, {set $m=Metals}
    const bool silent = t.startsWith("set $");
    // sliced(4) drops "set", leaving "$m=..." after trimming.
    const QByteArrayView named = silent ? trimmed(t.sliced(4)) : t;
    if (named.startsWith('$')) {
        qsizetype end = 0;
        const QByteArrayView name = variableName(named, end);
        const QByteArrayView rest = trimmed(named.sliced(end));
        // {set $m} is not a read: silent sends it to the error below.
        if (!name.isEmpty() && rest.isEmpty() && !silent) {
            node.variable = variable(name);
            return done(Node::Kind::Get);
        }
        // '==' is not a set; such a brace is left to the readings further down.
        if (!name.isEmpty() && rest.startsWith('=') && !rest.startsWith("==")) {
            node.variable = variable(name);
            node.silent = silent;
            Part value;
            // A number alone is the number here, not the built-in table it
            // would name as a brace of its own.
            const QByteArrayView written = trimmed(rest.sliced(1));
            if (!written.isEmpty()
                && std::all_of(written.begin(), written.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                // The constant is kept as a Number node, so the numeric test below marks the set
                // numeric.
                Node constant;
                constant.line = line;
                constant.text = written.toByteArray();
                if (parseDiceExpr(written, constant.number, why, lookUp) != written.size() || !why.isEmpty())
                    return false;
                value.kind = Part::Kind::Node;
                value.text = constant.text;
                value.table = add(std::move(constant));
            } else if (!inside(written, line, depth, value, why, {})) {
                return false;
            }
            // Only a plain roll or a Number node is numeric: {$n=3} is, {$m=Metals} or {$m={a|b}}
            // is not, and finish then treats $m as text.
            node.numeric = value.kind == Part::Kind::Dice
                || (value.kind == Part::Kind::Node
                    && m_nodes[std::size_t(value.table)].kind == Node::Kind::Number);
            // The value is the single part of bodies[0]; the range pass in finish reads it as
            // bodies[0][0].
            node.bodies.push_back({std::move(value)});
            return done(Node::Kind::Set);
        }
        // A '$' with no name, as in {$ 5}, or a set with no '=' is refused; {$n*10} passes on and
        // is read as a roll below.
        if (silent || name.isEmpty()) {
            why = QStringLiteral("'%1' is no variable: write {$name}, {$name=...} or {set $name=...}")
                      .arg(shown);
            return false;
        }
    }

    // {Garnet|Opal|Ruby}, {3:Garnet|Opal}
    const QList<QByteArrayView> choices = options(t);
    if (choices.size() > 1) {
        for (QByteArrayView option : choices) {
            std::uint32_t weight = 1;
            const qsizetype colon = option.indexOf(':');
            // Only digits before the first colon make a weight; otherwise the colon stays as text,
            // so in {Note: x|y} the first option is "Note: x".
            if (colon > 0) {
                const QByteArrayView number = trimmed(option.first(colon));
                if (!number.isEmpty() && std::all_of(number.begin(), number.end(), [](char c) {
                        return c >= '0' && c <= '9';
                    })) {
                    // A zero back from parseWeight is refused with the range 1 to MaxWeight.
                    weight = parseWeight(number);
                    if (weight == 0) {
                        why = QStringLiteral("'%1' weighs an option %2; a weight is 1 to %3")
                                  .arg(shown, QString::fromUtf8(number))
                                  .arg(MaxWeight);
                        return false;
                    }
                    option = option.sliced(colon + 1);
                }
            }
            node.weights.push_back(weight);
            // {3:Garnet|Opal} gives weights 3 and 1, total 4, so Garnet comes 3 times in 4.
            node.totalWeight += weight;
            node.bodies.emplace_back();
            if (!body(trimmed(option), line, depth, node.bodies.back(), why))
                return false;
        }
        return done(Node::Kind::Choice);
    }

    // A roll: 4d6kh3, 2d6+1d4+1, (1d4+1)*10, $n*10.
    QString diceWhy;
    // The roll's own message is kept aside and used only once the brace reads neither as a whole
    // roll nor as a count.
    const qsizetype taken = parseDiceExpr(t, node.number, diceWhy, lookUp);
    if (taken == t.size()) {
        if (!diceWhy.isEmpty()) {
            why = QStringLiteral("'%1': %2").arg(shown, diceWhy);
            return false;
        }
        return done(Node::Kind::Number);
    }
    // A count: {1d4 Gems}, {3 Gems}, {2d6-2 unique Gems}.
    if (taken > 0 && t[taken] == ' ' && t.first(taken).back() != ' ') {
        QByteArrayView name = trimmed(t.sliced(taken));
        if (name.startsWith("unique ")) {
            node.unique = true;
            name = trimmed(name.sliced(7));
        }
        const int table = m_find(QString::fromUtf8(name));
        if (table >= 0) {
            if (!diceWhy.isEmpty()) {
                why = QStringLiteral("'%1': %2").arg(shown, diceWhy);
                return false;
            }
            node.table = table;
            return done(Node::Kind::Count);
        }
        // "{2d6 +}" is a roll gone wrong, "{2d6 dragons}" a count of no table.
        const bool aName = !name.isEmpty() && (isNameCharacter(name[0]) || uchar(name[0]) >= 0x80);
        why = aName || oldWhy.isEmpty() ? m_unknown(QString::fromUtf8(name)) : oldWhy;
        return false;
    }
    // Last resort, in order: the caller's reading of the brace as a roll, this parse's message,
    // then the unknown-table message for the whole text.
    why = !oldWhy.isEmpty()  ? oldWhy
        : !diceWhy.isEmpty() ? QStringLiteral("'%1': %2").arg(shown, diceWhy)
                             : m_unknown(QString::fromUtf8(t));
    return false;
}

// The checks wait until every brace is compiled because a variable may be set in a brace after the
// one reading it; only live nodes take part.
bool BraceCompiler::finish(const std::function<int(int table)> &rowCount,
                           const std::function<bool(int node)> &live, int &line, QString &why, int &at)
{
    const int n = variableCount();
    // A variable is text as soon as one live setter of it is not numeric.
    std::vector<std::vector<int>> setters(static_cast<std::size_t>(n));
    std::vector<char> text(std::size_t(n), 0);
    for (int i = 0; i < int(m_nodes.size()); ++i) {
        const Node &node = m_nodes[std::size_t(i)];
        if (node.kind == Node::Kind::Set && live(i)) {
            setters[std::size_t(node.variable)].push_back(i);
            text[std::size_t(node.variable)] |= !node.numeric;
        }
    }
    const auto name = [&](int v) { return QStringLiteral("$") + QString::fromUtf8(m_names[v]); };
    // The variables a body reads, nodes inside it included.
    const std::function<void(const std::vector<Part> &, std::vector<int> &)> reads =
        [&](const std::vector<Part> &parts, std::vector<int> &out) {
            for (const Part &p : parts) {
                if (p.kind != Part::Kind::Node)
                    continue;
                const Node &node = m_nodes[std::size_t(p.table)];
                if (node.kind == Node::Kind::Get || (node.kind == Node::Kind::If && node.variable >= 0))
                    out.push_back(node.variable);
                for (const DiceExpr::Step &s : node.number.steps)
                    if (s.op == DiceExpr::Op::Variable)
                        out.push_back(int(s.value));
                for (const auto &b : node.bodies)
                    reads(b, out);
            }
        };
    // Each node is checked on its own fields only: nested nodes have entries of their own in
    // m_nodes and come up in this loop. On failure at and line name the refused node.
    for (at = 0; at < int(m_nodes.size()); ++at) {
        const Node &node = m_nodes[std::size_t(at)];
        if (!live(at))
            continue;
        line = node.line;
        std::vector<int> read;
        if (node.kind == Node::Kind::Get || (node.kind == Node::Kind::If && node.variable >= 0))
            read.push_back(node.variable);
        for (const DiceExpr::Step &s : node.number.steps)
            if (s.op == DiceExpr::Op::Variable) {
                read.push_back(int(s.value));
                if (text[std::size_t(s.value)]) {
                    why = QStringLiteral("%1 holds text (a draw or a choice), and a roll adds only numbers")
                              .arg(name(int(s.value)));
                    return false;
                }
            }
        // A read passes if any live setter exists, wherever that setter stands relative to the
        // read.
        for (const int v : read)
            if (setters[std::size_t(v)].empty()) {
                why = QStringLiteral("%1 is read here, but nothing sets it: set it with {%1=...} or "
                                     "{set %1=...}")
                          .arg(name(v));
                return false;
            }
        if (node.kind == Node::Kind::If && node.variable >= 0 && text[std::size_t(node.variable)]
            && node.compare != Node::Compare::Equal && node.compare != Node::Compare::NotEqual) {
            why = QStringLiteral("%1 holds text, compared with '%2': text compares only with = and \u2260")
                      .arg(name(node.variable), QString::fromUtf8(compareText(node.compare)));
            return false;
        }
    }
    // Variables set from one another in a circle.
    std::vector<std::vector<int>> dependsOn(static_cast<std::size_t>(n));
    // $v depends on every variable read by the value of any of its setters: {$a={$b}} and
    // {$b={$a}} make $a depend on $b and $b on $a.
    for (int v = 0; v < n; ++v)
        for (const int s : setters[std::size_t(v)])
            reads(m_nodes[std::size_t(s)].bodies[0], dependsOn[std::size_t(v)]);
    std::vector<char> state(std::size_t(n), 0);
    std::vector<int> path;
    // A depth-first walk: state 1 marks variables on the current path and 2 finished ones. Meeting
    // a 1 again closes a circle, printed from its place on the path back to itself and reported at
    // v's first setter; {$a={$a}} gives "$a → $a".
    const std::function<bool(int)> visit = [&](int v) -> bool {
        state[std::size_t(v)] = 1;
        path.push_back(v);
        for (const int u : dependsOn[std::size_t(v)]) {
            if (state[std::size_t(u)] == 1) {
                QStringList circle;
                for (auto p = std::find(path.begin(), path.end(), u); p != path.end(); ++p)
                    circle << name(*p);
                circle << name(u);
                at = setters[std::size_t(v)].front();
                line = m_nodes[std::size_t(at)].line;
                why = QStringLiteral("variables set in a circle: %1")
                          .arg(circle.join(QStringLiteral(" \u2192 ")));
                return false;
            }
            if (state[std::size_t(u)] == 0 && !visit(u))
                return false;
        }
        path.pop_back();
        state[std::size_t(v)] = 2;
        return true;
    };
    for (int v = 0; v < n; ++v)
        if (state[std::size_t(v)] == 0 && !visit(v))
            return false;
    // The range of each number variable, from its setters (0 while unset),
    // variables read by them first.
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges(std::size_t(n), {0, 0});
    std::vector<char> known(std::size_t(n), 0);
    QString boundWhy;
    const std::function<std::pair<std::int64_t, std::int64_t>(int)> range = [&](int v) {
        // known is set before the setters are read; with circles refused above, the recursion
        // through range ends and each variable is worked out once.
        if (!known[std::size_t(v)]) {
            known[std::size_t(v)] = 1;
            auto r = std::pair<std::int64_t, std::int64_t>{0, 0};
            for (const int s : setters[std::size_t(v)]) {
                const Part &value = m_nodes[std::size_t(s)].bodies[0][0];
                if (value.kind == Part::Kind::Node) {
                    DiceExpr &e = m_nodes[std::size_t(value.table)].number;
                    if (boundDiceExpr(e, range, boundWhy)) {
                        r.first = std::min(r.first, e.low);
                        r.second = std::max(r.second, e.high);
                    }
                } else if (value.kind == Part::Kind::Dice) {
                    r.second = std::max(r.second, MaxNumber);
                }
            }
            ranges[std::size_t(v)] = r;
        }
        return ranges[std::size_t(v)];
    };
    // Every live node with a roll is bounded, reading variables through range; only counts are
    // then checked against their limits.
    for (at = 0; at < int(m_nodes.size()); ++at) {
        Node &node = m_nodes[std::size_t(at)];
        line = node.line;
        if (node.number.steps.empty() || !live(at))
            continue;
        if (!boundDiceExpr(node.number, range, why)) {
            why = QStringLiteral("the roll in this line cannot be worked out: %1").arg(why);
            return false;
        }
        if (node.kind != Node::Kind::Count)
            continue;
        // {1d6-2 Gems} can come to -1 and is refused; {2d6 unique Gems} on a table of 10 rows can
        // ask for 12 and is refused too.
        if (node.number.low < 0) {
            why = QStringLiteral("a count can come to %1: a count is never below 0").arg(node.number.low);
            return false;
        }
        if (node.number.high > MaxCount) {
            why = QStringLiteral("a count can come to %1: draw at most %2 at once")
                      .arg(node.number.high)
                      .arg(MaxCount);
            return false;
        }
        if (node.unique && node.number.high > rowCount(node.table)) {
            why = QStringLiteral("a unique count can come to %1, more than the %2 rows it draws from")
                      .arg(node.number.high)
                      .arg(rowCount(node.table));
            return false;
        }
    }
    return true;
}

} // namespace tables
