#include "filter.h"

#include "tablefile.h"

#include <QString>

#include <algorithm>
#include <iterator>

namespace tables {

std::strong_ordering operator<=>(const Copper &a, const Copper &b)
{
    // Without leading zeros the longer whole part is the larger; without
    // trailing zeros the fractions compare digit by digit.
    if (a.whole.size() != b.whole.size())
        return a.whole.size() <=> b.whole.size();
    if (const int c = a.whole.compare(b.whole); c != 0)
        return c <=> 0;
    return a.fraction.compare(b.fraction) <=> 0;
}

std::optional<Copper> copperValue(QByteArrayView text)
{
    text = trimSpaces(text);
    if (text.size() < 3)
        return std::nullopt;
    // Each coin in copper: a multiplier of 1 or 5 and a power of ten.
    static constexpr struct {
        char name[3];
        int times, shift;
    } coins[] = {{"cp", 1, 0}, {"sp", 1, 1}, {"ep", 5, 1}, {"gp", 1, 2}, {"pp", 1, 3}};
    const QByteArray unit = text.last(2).toByteArray().toLower();
    const auto coin =
        std::find_if(std::begin(coins), std::end(coins), [&](const auto &c) { return unit == c.name; });
    if (coin == std::end(coins))
        return std::nullopt;
    const QByteArrayView amount = trimSpaces(text.first(text.size() - 2));
    // Digits with at most one decimal point and commas between thousands
    // ("1,000 gp"); no sign, no exponent.
    QByteArray digits = amount.toByteArray();
    if (digits.contains(',')) {
        // Commas only before the point: "1.000,5" is no amount here.
        const qsizetype point = digits.indexOf('.');
        if (point >= 0 && digits.indexOf(',', point) >= 0)
            return std::nullopt;
        const QList<QByteArray> groups = digits.first(point < 0 ? digits.size() : point).split(',');
        for (qsizetype g = 0; g < groups.size(); ++g)
            if (groups[g].isEmpty() || groups[g].size() > 3 || (g > 0 && groups[g].size() != 3))
                return std::nullopt;
        digits.replace(",", "");
    }
    if (digits.isEmpty() || digits.count('.') > 1 || digits == ".")
        return std::nullopt;
    for (const char c : digits)
        if ((c < '0' || c > '9') && c != '.')
            return std::nullopt;
    qsizetype point = digits.indexOf('.');
    if (point < 0)
        point = digits.size();
    else
        digits.remove(point, 1);
    if (coin->times == 5) { // digits times 5, carried from the right
        int carry = 0;
        for (qsizetype i = digits.size(); i-- > 0;) {
            const int d = (digits[i] - '0') * 5 + carry;
            digits[i] = char('0' + d % 10);
            carry = d / 10;
        }
        if (carry) {
            digits.prepend(char('0' + carry));
            ++point;
        }
    }
    point += coin->shift;
    if (digits.size() < point)
        digits.append(QByteArray(point - digits.size(), '0'));
    Copper copper{digits.first(point), digits.sliced(point)};
    qsizetype zeros = 0;
    while (zeros < copper.whole.size() && copper.whole[zeros] == '0')
        ++zeros;
    copper.whole.remove(0, zeros);
    while (copper.fraction.endsWith('0'))
        copper.fraction.chop(1);
    return copper;
}

QByteArray foldedScarcity(QByteArrayView text)
{
    const QByteArrayView trimmed = trimSpaces(text);
    for (const char c : trimmed)
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Full case folding, as Unicode's caseless matching has it:
            // upper case first turns "ß" into "SS" and "ﬁ" into "FI", and
            // lower case "İ" into "i̇", which Qt's one-to-one fold leaves as
            // they are. Canonical forms make "É" written as E and a combining
            // accent match "É" written as one character.
            return QString::fromUtf8(trimmed)
                .normalized(QString::NormalizationForm_D)
                .toUpper()
                .toLower()
                .toCaseFolded()
                .normalized(QString::NormalizationForm_C)
                .toUtf8();
        }
    return trimmed.toByteArray().toLower(); // ASCII: the same fold, cheaper
}

bool Filter::acceptsScarcity(QByteArrayView scarcity) const
{
    return scarcities.isEmpty() || scarcities.contains(foldedScarcity(scarcity));
}

bool Filter::acceptsCost(QByteArrayView cost) const
{
    if (!minCost && !maxCost)
        return true;
    const std::optional<Copper> value = copperValue(cost);
    return value && (!minCost || *value >= *minCost) && (!maxCost || *value <= *maxCost);
}

bool Filter::accepts(QByteArrayView scarcity, QByteArrayView cost) const
{
    return acceptsScarcity(scarcity) && acceptsCost(cost);
}

} // namespace tables
