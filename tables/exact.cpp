/*
 * Exact fractions over 128-bit integers: gcd reduces them, decimal() prints them, and each
 * operator checks every product and sum for overflow first. A result that would not fit comes back
 * as broken() instead of rounded, and a broken input makes every result broken. Results stay
 * reduced, since of() and the cross-cancelling in operator* divide out common factors.
 */
#include "exact.h"

#include <algorithm>

namespace tables {

// Euclid's algorithm; with a = b = 0 it gives 0.
Wide gcd(Wide a, Wide b)
{
    while (b) {
        const Wide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

namespace {

constexpr Wide Most = ~Wide(0);

// a * b, false when it does not fit.
bool times(Wide a, Wide b, Wide &out)
{
    // a * b fits only when b <= Most / a; a zero a always fits.
    if (a != 0 && b > Most / a)
        return false;
    out = a * b;
    return true;
}

} // namespace

QByteArray decimal(Wide n)
{
    // 2^128 - 1 has 39 digits, so 40 is enough.
    char digits[40];
    char *at = digits + sizeof digits;
    do {
        *--at = char('0' + int(n % 10));
        n /= 10;
    } while (n);
    return QByteArray(at, digits + sizeof digits - at);
}

Exact Exact::of(Wide numerator, Wide denominator)
{
    if (denominator == 0)
        return broken();
    // For example of(0, 5): gcd is 5, giving 0/1.
    const Wide g = std::max(gcd(numerator, denominator), Wide(1));
    return {numerator / g, denominator / g, true};
}

long double Exact::value() const
{
    return ok ? static_cast<long double>(numerator) / static_cast<long double>(denominator) : 0;
}

QByteArray Exact::text() const
{
    if (!ok)
        return QByteArray();
    return denominator == 1 ? decimal(numerator) : decimal(numerator) + '/' + decimal(denominator);
}

Exact operator*(const Exact &a, const Exact &b)
{
    if (!a.ok || !b.ok)
        return Exact::broken();
    if (a.numerator == 0 || b.numerator == 0)
        return {0, 1, true};
    // Cancelling across before multiplying keeps the products small: 2/3 * 3/4 gives g1 = 2, g2 =
    // 3, so 1/2 with no overflow.
    const Wide g1 = gcd(a.numerator, b.denominator), g2 = gcd(b.numerator, a.denominator);
    Wide n, d;
    if (!times(a.numerator / g1, b.numerator / g2, n) || !times(a.denominator / g2, b.denominator / g1, d))
        return Exact::broken();
    return {n, d, true};
}

Exact operator/(const Exact &a, const Exact &b)
{
    if (!b.ok || b.numerator == 0)
        return Exact::broken();
    return a * Exact{b.denominator, b.numerator, true};
}

Exact operator+(const Exact &a, const Exact &b)
{
    if (!a.ok || !b.ok)
        return Exact::broken();
    if (a.numerator == 0)
        return b;
    if (b.numerator == 0)
        return a;
    // Denominator is the least common multiple: 1/4 + 1/6 has g = 2, d = 12, na = 3, nb = 2,
    // giving 5/12.
    const Wide g = gcd(a.denominator, b.denominator);
    Wide d, na, nb;
    if (!times(a.denominator, b.denominator / g, d) || !times(a.numerator, b.denominator / g, na)
        || !times(b.numerator, a.denominator / g, nb) || na > Most - nb)
        return Exact::broken();
    return Exact::of(na + nb, d);
}

Exact operator-(const Exact &a, const Exact &b)
{
    if (!a.ok || !b.ok)
        return Exact::broken();
    const Wide g = gcd(a.denominator, b.denominator);
    Wide d, na, nb;
    if (!times(a.denominator, b.denominator / g, d) || !times(a.numerator, b.denominator / g, na)
        || !times(b.numerator, a.denominator / g, nb) || na < nb)
        return Exact::broken();
    return Exact::of(na - nb, d);
}

} // namespace tables
