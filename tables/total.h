// The sum of the prices of many results, exact, and an amount written in
// the coins a referee counts in.
#pragma once

#include "filter.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tables {

// An amount in gold, silver and copper pieces, each coin as large as it can
// be: 123455 cp is "1,234 gp 5 sp 5 cp", with commas between the thousands
// of gold as prices are written. Platinum and electrum are left out: tables
// price in gold, and 10 gp reads plainer than 1 pp. A fraction of a copper
// stays on the copper ("2.5 cp"); nothing at all is "0 gp".
QByteArray coinsText(const Copper &amount);

// Adds up the costs of results, each read as the filters read it
// (copperValue()), exactly however many digits they have.
class Total {
public:
    // A result, or times results alike, whose cost is cost; a cost that is
    // no price ("--", a note) is counted apart.
    void add(QByteArrayView cost, qint64 times = 1);

    qint64 results() const { return m_results; }
    qint64 withoutPrice() const { return m_withoutPrice; }
    Copper copper() const;
    QByteArray text() const { return coinsText(copper()); }
    // "Total: 1,234 gp 5 sp, 12 results, 2 without a price", the last part
    // only when some result has no price.
    QByteArray line() const;

private:
    // A price as digits in units of 10^-scale cp.
    struct Price {
        std::string digits;
        int scale = 0;
    };
    const std::optional<Price> &priceOf(QByteArrayView cost);
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    // Costs read so far: a run repeats the same few costs many times.
    std::unordered_map<std::string, std::optional<Price>, Hash, std::equal_to<>> m_prices;
    std::string m_digits; // the sum in units of 10^-m_scale cp, most significant digit first
    int m_scale = 0;
    qint64 m_results = 0, m_withoutPrice = 0;
};

} // namespace tables
