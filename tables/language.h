// The constructs a brace can hold beyond a dice roll and a table name:
// a count of draws ({1d4 Gems}), choices ({3:Garnet|Opal}), variables
// ({$m=Metals}, {set $n=2d6}, {$m}) and conditions ({if $n >= 10: a|b}).
// Each is compiled once into a Node of its book; a Part of kind Node
// points to it.
#pragma once

#include "dice.h"
#include "field.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tables {

struct Node {
    enum class Kind : char { Number, Count, Choice, Set, Get, If } kind = Kind::Number;
    enum class Compare : char { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
    int line = 0;
    QByteArray text;      // between the braces, as written
    DiceExpr number;      // Number: the roll; Count: how many; If: the left side when it is not a variable
    int table = -1;       // Count: the table drawn from
    bool unique = false;  // Count: no row twice within the count
    int variable = -1;    // Set, Get; If: the left side when it is a variable
    bool silent = false;  // Set: sets without printing
    bool numeric = false; // Set: the value is a number
    // Choice: its options; If: then and else; Set: the value, one body.
    std::vector<std::vector<Part>> bodies;
    std::vector<std::uint32_t> weights; // Choice: one per option
    std::uint64_t totalWeight = 0;
    Compare compare = Compare::Equal; // If
    QByteArray than;                  // If: the right side as written
    std::int64_t thanNumber = 0;      // If: the right side when it is a number
    bool thanText = false;
};

// The variables of one result: set by a row and read by it and by every
// table it draws from while it is made.
struct Variables {
    std::vector<QByteArray> text;
    std::vector<std::int64_t> number;
    std::vector<char> set;
    void reset(int count)
    {
        set.assign(std::size_t(count), 0);
        text.resize(std::size_t(count));
        number.resize(std::size_t(count), 0);
    }
};

// A number read from a variable's text: its whole number, or 0.
std::int64_t numberOf(QByteArrayView text, bool *isNumber = nullptr);

// Whether a condition holds for a left side (number, or text when
// leftText is not null) against the node's right side.
bool holds(const Node &node, std::int64_t left, const QByteArray *leftText);

// The text of a compare as written: "≥".
QByteArray compareText(Node::Compare compare);

// Compiles the text inside braces into parts, once every table of the book
// is known: a name of a table first (so every file that named a table
// keeps rolling on it), then the constructs above.
class BraceCompiler {
public:
    BraceCompiler(std::vector<Node> &nodes, std::function<int(const QString &)> findTable,
                  std::function<QString(const QString &)> unknownTable);
    // Compiles inner, the text between a '{' and its '}', into part; sets
    // why when it cannot be compiled. oldWhy is what a plain dice roll's
    // reading said of it, kept when nothing else reads it either.
    bool brace(QByteArrayView inner, int line, Part &part, QString &why, const QString &oldWhy = {});
    // Once every brace is compiled: refuses a variable read that nothing
    // sets, text compared with '<', a variable set in a circle, a count that
    // can be negative or above MaxCount; works out the range of each roll.
    // Only the nodes live() takes count; at is the node refused.
    bool finish(const std::function<int(int table)> &rowCount, const std::function<bool(int node)> &live,
                int &line, QString &why, int &at);
    int variableCount() const { return int(m_names.size()); }
    const QList<QByteArray> &variableNames() const { return m_names; }

private:
    bool body(QByteArrayView text, int line, int depth, std::vector<Part> &parts, QString &why);
    bool inside(QByteArrayView inner, int line, int depth, Part &part, QString &why, const QString &oldWhy);
    int variable(QByteArrayView name);
    int add(Node node);
    std::vector<Node> &m_nodes;
    std::function<int(const QString &)> m_find;
    std::function<QString(const QString &)> m_unknown;
    QList<QByteArray> m_names;
    QHash<QByteArray, int> m_index;
};

// Whether a brace in a Markdown, CSV or JSON cell (inner: its text without
// the braces) is the language's: a table's name, a roll, a count of a
// table, a variable, a condition, or a choice with a weight or a brace in
// it. A choice of plain words ("{5e|Polymorph}") is what other tools write
// in such files, and is theirs: text.
bool foreignBraceIsLanguage(QByteArrayView inner, const std::function<int(const QString &)> &findTable);

// The '}' that closes the '{' at open, braces inside counted and escaped
// ones skipped; -1 when none does.
qsizetype closingBrace(QByteArrayView text, qsizetype open);

inline constexpr int MaxCount = 1000; // draws of one count
inline constexpr int MaxNesting = 16; // braces inside braces

} // namespace tables
