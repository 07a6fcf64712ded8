// What a roll's results must match to be kept: scarcities and a price
// range, prices read exactly as copper pieces.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <compare>
#include <optional>

namespace tables {

// An amount of copper pieces, exactly: the decimal digits before and after
// the point, so that 110 cp and 1.1 gp are the same amount however long
// the digits run.
struct Copper {
    QByteArray whole;    // digits, no leading zero ("" for none)
    QByteArray fraction; // digits after the point, no trailing zero
    friend bool operator==(const Copper &, const Copper &) = default;
    friend std::strong_ordering operator<=>(const Copper &a, const Copper &b);
};

// A price in copper pieces: "50 gp", "5sp", "12 cp", "1.5 gp" (1 pp = 10 gp
// = 20 ep = 100 sp = 1000 cp). None for "--" and anything else.
std::optional<Copper> copperValue(QByteArrayView text);

// A scarcity as the filter compares it: spaces around it trimmed and every
// letter folded to one case the Unicode way, so "É" and "é" match.
QByteArray foldedScarcity(QByteArrayView text);

// What a result must match to be kept.
struct Filter {
    QList<QByteArray> scarcities;           // as foldedScarcity() gives them; empty keeps every scarcity
    std::optional<Copper> minCost, maxCost; // both ends kept
    bool isEmpty() const { return scarcities.isEmpty() && !minCost && !maxCost; }
    bool accepts(QByteArrayView scarcity, QByteArrayView cost) const;
    bool acceptsScarcity(QByteArrayView scarcity) const;
    bool acceptsCost(QByteArrayView cost) const;
};

// The most work a filter may take, in bytes of outcomes weighed, each
// outcome counted 64 bytes more for making and keeping it (about a million
// outcomes), and a quarter byte for each sum that gives a dice roll's
// chances: past it the filter is refused with the reason. It bounds the
// time of any filter at well under a second.
inline constexpr qint64 MaxFilterWork = 64 * 1024 * 1024;

} // namespace tables
