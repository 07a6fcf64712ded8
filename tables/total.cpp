/*
 * Keeps an exact running sum of prices as decimal digit strings, so no total overflows or rounds.
 * add() parses each cost once through priceOf's cache, brings the sum and the price to the finer
 * of their scales, multiplies by the count and adds digit by digit; copper() restores the point
 * and coinsText() splits the amount into coins.
 */
#include "total.h"

#include <algorithm>

namespace tables {
namespace {

// digits (most significant first) times a small whole number.
void multiply(std::string &digits, qint64 times)
{
    // Works from the least significant digit: each product keeps its units digit and carries the
    // rest, and any carry left over becomes new leading digits. "25" times 3 gives 15 (keep 5,
    // carry 1), then 2·3+1 = 7, so "75".
    qint64 carry = 0;
    for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
        const qint64 v = qint64(*d - '0') * times + carry;
        *d = char('0' + v % 10);
        carry = v / 10;
    }
    for (; carry > 0; carry /= 10)
        digits.insert(digits.begin(), char('0' + carry % 10));
}

// sum += digits, both whole numbers written most significant first. A
// leading zero on sum first leaves room for the last carry.
void addTo(std::string &sum, const std::string &digits)
{
    // Sum "99" plus "1" first becomes "099". The loop runs on while a carry remains, so it reaches
    // that leading zero and gives "100".
    if (sum.size() < digits.size() + 1)
        sum.insert(0, digits.size() + 1 - sum.size(), '0');
    if (sum.front() != '0')
        sum.insert(sum.begin(), '0');
    int carry = 0;
    auto d = digits.rbegin();
    for (auto s = sum.rbegin(); d != digits.rend() || carry; ++s) {
        const int v = (*s - '0') + (d != digits.rend() ? *d++ - '0' : 0) + carry;
        *s = char('0' + v % 10);
        carry = v / 10;
    }
}

QByteArray withCommas(QByteArrayView digits)
{
    QByteArray out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: "1234"
        // becomes "1,234".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

QByteArray counted(qint64 n, const char *one, const char *many)
{
    return QByteArray::number(n) + ' ' + (n == 1 ? one : many);
}

} // namespace

QByteArray coinsText(const Copper &amount)
{
    // The last digit of the whole coppers is copper, the one before it silver, and the rest gold.
    // For 123455 that is gold "1234", silver '5', copper '5'.
    const QByteArray whole = amount.whole.isEmpty() ? QByteArray("0") : amount.whole;
    const QByteArray gold = whole.size() > 2 ? whole.first(whole.size() - 2) : QByteArray();
    const char silver = whole.size() > 1 ? whole[whole.size() - 2] : '0';
    const char copper = whole.back();
    QByteArrayList coins;
    if (!gold.isEmpty())
        coins << withCommas(gold) + " gp";
    if (silver != '0')
        coins << QByteArray(1, silver) + " sp";
    if (copper != '0' || !amount.fraction.isEmpty())
        coins << QByteArray(1, copper) + (amount.fraction.isEmpty() ? "" : "." + amount.fraction) + " cp";
    return coins.isEmpty() ? QByteArray("0 gp") : coins.join(' ');
}

const std::optional<Total::Price> &Total::priceOf(QByteArrayView cost)
{
    const std::string_view text(cost.data(), std::size_t(cost.size()));
    if (const auto known = m_prices.find(text); known != m_prices.end())
        return known->second;
    // Rolled costs can all differ: past a bound the oldest are forgotten.
    if (m_prices.size() >= 4096)
        m_prices.clear();
    std::optional<Price> price;
    if (const std::optional<Copper> copper = copperValue(cost))
        price = Price{(copper->whole + copper->fraction).toStdString(), int(copper->fraction.size())};
    return m_prices.emplace(std::string(text), std::move(price)).first->second;
}

void Total::add(QByteArrayView cost, qint64 times)
{
    m_results += times;
    const std::optional<Price> &price = priceOf(cost);
    if (!price) {
        m_withoutPrice += times;
        return;
    }
    // Both in the finer of the two scales, so the sum stays whole.
    const int scale = std::max(m_scale, price->scale);
    // Example: the sum "150" at scale 0 plus 2 times "25" at scale 1. The sum becomes "1500", the
    // price "50", and the new sum "01550", which is 155.0 cp.
    m_digits.append(std::size_t(scale - m_scale), '0');
    m_scale = scale;
    if (times == 1 && price->scale == scale) {
        addTo(m_digits, price->digits);
        return;
    }
    std::string digits = price->digits;
    digits.append(std::size_t(scale - price->scale), '0');
    multiply(digits, times);
    addTo(m_digits, digits);
}

Copper Total::copper() const
{
    // Written out with its point, read back as any price is.
    std::string digits = m_digits;
    // Padding keeps a digit before the point: "5" at scale 2 becomes "005", then "0.05".
    if (digits.size() < std::size_t(m_scale) + 1)
        digits.insert(0, std::size_t(m_scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - std::size_t(m_scale), 1, '.');
    return *copperValue(QByteArray::fromStdString(digits + " cp"));
}

QByteArray Total::line() const
{
    QByteArray out = "Total: " + text() + ", " + counted(m_results, "result", "results");
    if (m_withoutPrice > 0)
        out += ", " + QByteArray::number(m_withoutPrice) + " without a price";
    return out;
}

} // namespace tables
