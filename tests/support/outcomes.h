// Every result one draw from a table can give, with its exact chance: each
// final row (draw.h) once for each combination of the options of its
// choices of plain text ({3:Gold|Silver}), the chance multiplied out option
// by option. What a flat export of the table must read back to, worked out
// apart from the export's own weighing.
#pragma once

#include "book.h"
#include "draw.h"

#include <QStringList>

#include <array>
#include <functional>
#include <numeric>

namespace testsupport {

// field as a reader gives it back once it rolls nothing else: its texts
// joined, plain when nothing but text is left.
inline tables::Field joinedTexts(const tables::Field &field)
{
    tables::Field out;
    QByteArray text = field.text;
    for (const tables::Part &part : field.parts) {
        if (part.kind == tables::Part::Kind::Text) {
            text += part.text;
            continue;
        }
        if (!text.isEmpty())
            out.parts.push_back({.kind = tables::Part::Kind::Text, .text = text});
        text.clear();
        out.parts.push_back(part);
    }
    if (out.parts.empty())
        out.text = text;
    else if (!text.isEmpty())
        out.parts.push_back({.kind = tables::Part::Kind::Text, .text = text});
    return out;
}

// "item|scarcity|cost|chance" for every result, sorted; shape writes a field.
inline QStringList outcomes(const std::shared_ptr<const tables::Book> &book, int table,
                            const std::function<QByteArray(const tables::Field &)> &shape)
{
    using tables::Part;
    using Fields = std::array<tables::Field, 3>;
    QStringList out;
    const tables::Draw draw(book, table);
    for (const tables::FinalRow &f : draw.finalsOf(table)) {
        const tables::Row &row = book->tables()[std::size_t(f.table)].rows[std::size_t(f.row - 1)];
        // Field by field, part by part: a choice of plain options branches.
        std::function<void(int, std::size_t, tables::Field, const Fields &, const tables::Chance &)> walk;
        walk = [&](int field, std::size_t p, tables::Field done, const Fields &fields,
                   const tables::Chance &chance) {
            const tables::Field *source[3] = {&row.item, &row.scarcity, &row.cost};
            if (field == 3) {
                out << QString::fromUtf8(shape(fields[0]) + '|' + shape(fields[1]) + '|' + shape(fields[2])
                                         + '|' + chance.text());
                return;
            }
            const tables::Field &from = *source[field];
            if (from.isPlain() || p == from.parts.size()) {
                Fields next = fields;
                next[field] = from.isPlain() ? from : joinedTexts(done);
                walk(field + 1, 0, {}, next, chance);
                return;
            }
            const Part &part = from.parts[p];
            const bool choice =
                part.kind == Part::Kind::Node && book->node(part).kind == tables::Node::Kind::Choice;
            if (!choice) {
                done.parts.push_back(part);
                walk(field, p + 1, done, fields, chance);
                return;
            }
            const tables::Node &node = book->node(part);
            for (std::size_t o = 0; o < node.bodies.size(); ++o) {
                tables::Field with = done;
                for (const Part &b : node.bodies[o])
                    with.parts.push_back(b);
                const unsigned long long g = std::gcd<unsigned long long>(node.weights[o], node.totalWeight);
                const tables::Chance option{node.weights[o] / g, node.totalWeight / g,
                                            static_cast<long double>(node.weights[o]) / node.totalWeight};
                walk(field, p + 1, with, fields, tables::times(chance, option));
            }
        };
        walk(0, 0, {}, Fields{}, f.chance);
    }
    out.sort();
    return out;
}

} // namespace testsupport
