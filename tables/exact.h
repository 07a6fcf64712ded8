// Fractions that stay exact: the chances and expected numbers --check
// prints for counts, choices, variables and conditions. 128 bits hold the
// numerator and the denominator; a fraction that would need more says so
// instead of rounding.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace tables {

__extension__ typedef unsigned __int128 Wide;

// The decimal digits of n.
QByteArray decimal(Wide n);
// The greatest common divisor of a and b; a when b is 0.
Wide gcd(Wide a, Wide b);

struct Exact {
    Wide numerator = 0, denominator = 1;
    bool ok = true; // false once a result no longer fits

    static Exact of(Wide numerator, Wide denominator);
    static Exact broken() { return {0, 1, false}; }
    bool isZero() const { return ok && numerator == 0; }
    long double value() const;
    // "3/500", "7/3", "1", "0"; empty when not exact.
    QByteArray text() const;

    friend Exact operator+(const Exact &a, const Exact &b);
    friend Exact operator-(const Exact &a, const Exact &b); // a >= b
    friend Exact operator*(const Exact &a, const Exact &b);
    friend Exact operator/(const Exact &a, const Exact &b); // b not zero
    friend bool operator==(const Exact &a, const Exact &b)
    {
        return a.ok && b.ok && a.numerator == b.numerator && a.denominator == b.denominator;
    }
    Exact &operator+=(const Exact &b) { return *this = *this + b; }
};

} // namespace tables
