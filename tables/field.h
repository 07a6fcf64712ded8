// A field of a row as compiled: its literal text, or the pieces it rolls.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace tables {

// One piece of a field: literal text, a dice roll, a roll on a table, or
// one of the constructs of language.h (a count, a choice, a variable, a
// condition, a roll beyond NdM+K). Its members are ordered to pack it into
// 48 bytes: a file may hold millions of parts.
struct Part {
    enum class Kind : char { Text, Dice, Table, Node } kind = Kind::Text;
    char op = 0;              // Kind::Dice: 0, '+', '-' or '*'
    int table = -1;           // Kind::Table: index into Book::tables(); Kind::Node: into Book::nodes()
    QByteArray text;          // Kind::Text; for Kind::Table and Kind::Node, the brace's text as written
    int count = 0, sides = 0; // Kind::Dice: countDsides, then op with operand
    std::int64_t operand = 0;
};

// A field as written, compiled. A field that rolls nothing keeps its text
// whole and has no parts, so plain rows cost nothing to load or roll.
struct Field {
    QByteArray text;         // the field, when it rolls nothing
    std::vector<Part> parts; // the pieces of a field that rolls something
    bool isPlain() const { return parts.empty(); }
    QByteArray plainText() const { return text; }
};

} // namespace tables
