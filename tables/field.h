// A field of a row as compiled: its literal text, or the pieces it rolls.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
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

// The parts of a field behind one pointer, none allocated while it has
// none: most fields roll nothing, and a file may hold three million fields.
// Reads as the vector it holds.
class Parts {
public:
    Parts() = default;
    Parts(const Parts &other)
        : m_parts(other.m_parts ? std::make_unique<std::vector<Part>>(*other.m_parts) : nullptr)
    {}
    Parts(Parts &&) noexcept = default;
    Parts &operator=(const Parts &other)
    {
        Parts copy(other);
        m_parts.swap(copy.m_parts);
        return *this;
    }
    Parts &operator=(Parts &&) noexcept = default;

    operator const std::vector<Part> &() const { return m_parts ? *m_parts : none(); }
    bool empty() const { return !m_parts || m_parts->empty(); }
    std::size_t size() const { return m_parts ? m_parts->size() : 0; }
    Part &operator[](std::size_t i) { return (*m_parts)[i]; }
    const Part &operator[](std::size_t i) const { return (*m_parts)[i]; }
    Part *begin() { return m_parts ? m_parts->data() : nullptr; }
    Part *end() { return m_parts ? m_parts->data() + m_parts->size() : nullptr; }
    const Part *begin() const { return m_parts ? m_parts->data() : nullptr; }
    const Part *end() const { return m_parts ? m_parts->data() + m_parts->size() : nullptr; }
    void push_back(Part part)
    {
        if (!m_parts)
            m_parts = std::make_unique<std::vector<Part>>();
        m_parts->push_back(std::move(part));
    }
    void clear() { m_parts.reset(); }

private:
    static const std::vector<Part> &none()
    {
        static const std::vector<Part> empty;
        return empty;
    }
    std::unique_ptr<std::vector<Part>> m_parts;
};

// A field as written, compiled. A field that rolls nothing keeps its text
// whole and has no parts, so plain rows cost nothing to load or roll.
struct Field {
    QByteArray text; // the field, when it rolls nothing
    Parts parts;     // the pieces of a field that rolls something
    bool isPlain() const { return parts.empty(); }
    QByteArray plainText() const { return text; }
};

} // namespace tables
