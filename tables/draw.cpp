#include "draw.h"

#include "odds.h"
#include "tablefile.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>

namespace tables {
namespace {

// A rolled field that passes the filter less often than this is drawn
// straight from its passing outcomes; a likelier one is rolled again until
// it passes, a few times at most.
constexpr long double RarelyPasses = 0.25;
// The most outcomes a field is weighed through, one by one.
constexpr qsizetype MaxOutcomes = 100'000;

// Distinct texts and their chances.
using Outcomes = std::vector<std::pair<QByteArray, long double>>;

// The chance of each total of count dice of sides sides. Each new total is
// the mean of a window of `sides` earlier totals. A window is summed from
// running totals taken from its own end of the range, so a far tail of 10^-300
// comes out as exactly as the middle: a window slid across the middle would
// keep only rounding error by the time it reached the far tail. Doubles
// hold the least of them, 1000^-100, and cost a third of long doubles.
const std::vector<double> &diceTotals(int count, int sides)
{
    static std::map<std::pair<int, int>, std::vector<double>> cache;
    auto &totals = cache[{count, sides}];
    if (!totals.empty())
        return totals;
    totals.assign(std::size_t(sides) + 1, 1.0 / sides); // index = total
    totals[0] = 0;
    std::vector<double> below, above, next; // sums of the totals below an index, and from it up
    for (int d = 2; d <= count; ++d) {
        const std::size_t m = totals.size();
        below.assign(m + 1, 0.0);
        above.assign(m + 1, 0.0);
        for (std::size_t i = 0; i < m; ++i)
            below[i + 1] = below[i] + totals[i];
        for (std::size_t i = m; i-- > 0;)
            above[i] = above[i + 1] + totals[i];
        next.assign(std::size_t(d * sides) + 1, 0.0);
        const std::size_t middle = std::size_t(d) * std::size_t(sides + 1) / 2;
        for (std::size_t s = 1; s < next.size(); ++s) {
            // The earlier totals s - sides to s - 1.
            const std::size_t from = s > std::size_t(sides) ? s - std::size_t(sides) : 0, to = std::min(s, m);
            const double window = from >= to ? 0
                : s <= middle                ? below[to] - below[from]
                                             : above[from] - above[to];
            next[s] = window / sides;
        }
        totals.swap(next); // the old totals' memory becomes the next round's
    }
    return totals;
}

// Whether a character can stand in the amount of a price: "1,000.5".
bool amountCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == ',' || c == '.' || c == ' ';
}

// Whether text has a character that cannot be in an amount with two more
// that are not spaces after it: whatever follows, that character stays in
// the amount, and no text that starts so is a price.
bool neverAPrice(QByteArrayView text)
{
    int after = 0; // characters that are not spaces, counted from the end
    for (qsizetype i = text.size(); i-- > 0;) {
        if (after >= 2 && !amountCharacter(text[i]))
            return true;
        if (text[i] != ' ')
            ++after;
    }
    return false;
}

// A cost that rolls one dice part and is a price of its total in one coin:
// "{2d6*10} gp", "{1d4}0 sp", " {3d6} cp". Such a price never falls as the
// total grows, so a filter's bounds are totals too: the least and greatest
// totals decide most rows without weighing a single outcome.
struct DicePrice {
    const Part *dice = nullptr;
    QByteArray prefix, suffix; // the texts around the total
    std::int64_t least = 0, most = 0;

    std::int64_t value(int total) const
    {
        const std::int64_t v = total;
        return dice->op == '+' ? v + dice->operand
            : dice->op == '-'  ? v - dice->operand
            : dice->op == '*'  ? v * dice->operand
                               : v;
    }
    QByteArray text(std::int64_t v) const { return prefix + QByteArray::number(qlonglong(v)) + suffix; }
    std::optional<Copper> price(std::int64_t v) const { return copperValue(text(v)); }
};

std::optional<DicePrice> dicePrice(const Field &f)
{
    DicePrice d;
    d.prefix = f.text;
    for (const Part &part : f.parts) {
        if (part.kind == Part::Kind::Table || part.kind == Part::Kind::Node
            || (part.kind == Part::Kind::Dice && d.dice))
            return std::nullopt;
        if (part.kind == Part::Kind::Dice)
            d.dice = &part;
        else
            (d.dice ? d.suffix : d.prefix) += part.text;
    }
    // Spaces before the total; after it digits, perhaps a point and more
    // digits, then the coin: the total's digits lead the amount.
    if (!d.dice || d.dice->count < 1 || d.dice->sides < 1 || (d.dice->op == '*' && d.dice->operand < 1)
        || std::any_of(d.prefix.begin(), d.prefix.end(), [](char c) { return c != ' '; }))
        return std::nullopt;
    const std::int64_t limit = std::int64_t(1) << 53; // far from overflow, whatever op does
    if (std::int64_t(d.dice->count) * d.dice->sides >= limit || d.dice->operand >= limit
        || d.dice->operand <= -limit)
        return std::nullopt;
    qsizetype i = 0;
    const QByteArray &s = d.suffix;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    if (i < s.size() && s[i] == '.') {
        const qsizetype from = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == from)
            return std::nullopt;
    }
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (s.size() - i < 2 || !copperValue(QByteArray("0") + s.sliced(i)))
        return std::nullopt;
    for (i += 2; i < s.size(); ++i)
        if (s[i] != ' ')
            return std::nullopt;
    d.least = d.value(d.dice->count);
    d.most = d.value(d.dice->count * d.dice->sides);
    if (d.least < 0 || d.most >= limit)
        return std::nullopt;
    return d;
}

// Weighs the outcomes of fields: every text a field can roll, with its
// chance. A cost is weighed as a price, by what decides its number: the
// texts that can no longer become a price are one outcome, and a whole
// number longer than any bound is one such number, so a literal around the
// dice adds nothing and a long run of digits stays one outcome.
struct Weigher {
    static inline const QByteArray NoPrice = QByteArrayLiteral("\x01"); // control characters are never read
    const Book &book;
    qsizetype longest = -1;     // whole digits of copper in the most a price may cost; -1 for no most
    QHash<int, Outcomes> items; // by table: its rolled items
    qint64 work = 0;
    bool tooMany = false, tooMuchWork = false;

    bool failed() const { return tooMany || tooMuchWork; }

    // The outcome a price's text so far stands for: itself, or NoPrice when
    // no text that starts with it can pass.
    QByteArray priceKey(const QByteArray &text) const
    {
        if (text == NoPrice || neverAPrice(text))
            return NoPrice;
        if (longest < 0)
            return text;
        // Digits, and perhaps a point and digits: more whole digits than the
        // most a price may cost stay more, whatever follows.
        qsizetype i = 0;
        while (i < text.size() && text[i] == ' ')
            ++i;
        while (i < text.size() && text[i] == '0')
            ++i;
        const qsizetype from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        const qsizetype whole = i - from;
        if (whole <= longest)
            return text;
        if (i < text.size() && text[i] == '.')
            ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i == text.size() ? NoPrice : text;
    }

    // Counts the work of one outcome made: its bytes, and as much again
    // for what making and keeping it costs besides.
    void spend(qsizetype bytes)
    {
        work += bytes + 64;
        if (work > MaxFilterWork)
            tooMuchWork = true;
    }

    // Every outcome of a followed by every outcome of b.
    Outcomes join(const Outcomes &a, const Outcomes &b, bool price)
    {
        if (qsizetype(a.size()) * qsizetype(b.size()) > MaxOutcomes) {
            tooMany = true;
            return {};
        }
        // Distinct texts joined to one text stay distinct: no merging then,
        // but for the texts that can no longer pass, gathered in one.
        const bool merge = a.size() > 1 && b.size() > 1;
        Outcomes out;
        out.reserve(a.size() * b.size());
        QHash<QByteArray, std::size_t> at;
        long double never = 0;
        bool anyNever = false;
        for (const auto &[bText, bChance] : b) {
            const bool ends = price && neverAPrice(bText);
            for (const auto &[aText, aChance] : a) {
                const long double chance = aChance * bChance;
                QByteArray text = ends || aText == NoPrice ? NoPrice
                    : price                                ? priceKey(aText + bText)
                                                           : aText + bText;
                spend(text.size());
                if (tooMuchWork)
                    return {};
                if (price && text == NoPrice) {
                    never += chance;
                    anyNever = true;
                    continue;
                }
                if (!merge) {
                    out.emplace_back(std::move(text), chance);
                    continue;
                }
                const auto known = at.constFind(text);
                if (known != at.constEnd()) {
                    out[*known].second += chance;
                } else {
                    at.insert(text, out.size());
                    out.emplace_back(std::move(text), chance);
                }
            }
        }
        if (anyNever)
            out.emplace_back(NoPrice, never);
        return out;
    }

    Outcomes field(const Field &f, bool price)
    {
        Outcomes out{{price ? priceKey(f.text) : f.text, 1.0L}};
        for (const Part &part : f.parts) {
            Outcomes piece;
            switch (part.kind) {
            case Part::Kind::Text: piece.emplace_back(part.text, 1.0L); break;
            case Part::Kind::Dice: {
                // Working out the totals takes count windows over each of
                // up to count * sides totals: that is work too.
                work += qint64(part.count) * part.count * part.sides / 4;
                if (work > MaxFilterWork) {
                    tooMuchWork = true; // before the totals of a die too big to weigh are worked out
                    return {};
                }
                const std::vector<double> &totals = diceTotals(part.count, part.sides);
                piece.reserve(totals.size());
                for (std::size_t s = std::size_t(part.count); s < totals.size(); ++s) {
                    std::int64_t v = std::int64_t(s);
                    v = part.op == '+'   ? v + part.operand
                        : part.op == '-' ? v - part.operand
                        : part.op == '*' ? v * part.operand
                                         : v;
                    // Each total is one outcome: "*0" makes them all one.
                    QByteArray text = QByteArray::number(qlonglong(v));
                    if (!piece.empty() && piece.back().first == text)
                        piece.back().second += totals[s];
                    else
                        piece.emplace_back(std::move(text), totals[s]);
                }
                spend(qsizetype(piece.size()) * 8);
                break;
            }
            case Part::Kind::Table: piece = item(part.table); break;
            case Part::Kind::Node: tooMany = true; break; // weighed by odds.h instead
            }
            if (failed())
                return {};
            out = join(out, piece, price);
            if (failed())
                return {};
        }
        return out;
    }

    const Outcomes &item(int table)
    {
        if (auto at = items.find(table); at != items.end())
            return *at;
        const Table &t = book.tables()[std::size_t(table)];
        QHash<QByteArray, long double> sum;
        const long double total = t.weights.totalWeight();
        for (const Row &row : t.rows) {
            const Outcomes of = row.standsFor >= 0 ? item(row.standsFor) : field(row.item, false);
            if (failed() || sum.size() > MaxOutcomes) {
                tooMany = tooMany || !tooMuchWork;
                return items[table];
            }
            for (const auto &[text, chance] : of)
                sum[text] += chance * row.weight / total;
        }
        Outcomes out;
        out.reserve(std::size_t(sum.size()));
        for (auto i = sum.cbegin(); i != sum.cend(); ++i)
            out.emplace_back(i.key(), i.value());
        return items[table] = std::move(out);
    }
};

// What a rolled field gives a filter: the chance that it passes, whether
// it always does, and, when it rarely passes, the passing outcomes with
// running totals of their chances, to be drawn from directly.
struct FieldWeight {
    long double pass = 0;
    bool certain = false;
    std::vector<std::pair<QByteArray, long double>> passing;
};

} // namespace

Chance times(const Chance &a, const Chance &b)
{
    Chance c;
    c.value = a.value * b.value;
    if (a.rest >= 0 || b.rest >= 0) // 1 - ab = (1 - a) + a (1 - b), kept where it is small
        c.rest = a.left() + a.value * b.left();
    if (a.denominator == 0 || b.denominator == 0)
        return c;
    const unsigned long long g1 = std::max(std::gcd(a.numerator, b.denominator), 1ULL);
    const unsigned long long g2 = std::max(std::gcd(b.numerator, a.denominator), 1ULL);
    const unsigned long long n1 = a.numerator / g1, n2 = b.numerator / g2;
    const unsigned long long d1 = a.denominator / g2, d2 = b.denominator / g1;
    const unsigned long long most = ~0ULL;
    if ((n1 == 0 || n2 <= most / n1) && d2 <= most / d1) {
        c.numerator = n1 * n2;
        c.denominator = d1 * d2;
    }
    return c;
}

namespace {

// a + b as a fraction, or no fraction when it does not fit.
Chance plus(const Chance &a, const Chance &b)
{
    Chance c;
    c.value = a.value + b.value;
    if (a.denominator == 0 || b.denominator == 0)
        return c;
    const unsigned long long most = ~0ULL;
    const unsigned long long g = std::gcd(a.denominator, b.denominator);
    const unsigned long long fa = b.denominator / g, fb = a.denominator / g; // a scales by fa, b by fb
    if (a.denominator > most / fa || (a.numerator && fa > most / a.numerator)
        || (b.numerator && fb > most / b.numerator))
        return c;
    const unsigned long long na = a.numerator * fa, nb = b.numerator * fb;
    if (na > most - nb)
        return c;
    const unsigned long long n = na + nb, d = a.denominator * fa, r = std::max(std::gcd(n, d), 1ULL);
    c.numerator = n / r;
    c.denominator = d / r;
    return c;
}

Chance fraction(unsigned long long numerator, unsigned long long denominator, long double value)
{
    const unsigned long long g = std::gcd(numerator, denominator);
    return {numerator / (g ? g : 1), denominator / (g ? g : 1), value};
}

} // namespace

QByteArray Chance::text() const
{
    // std::to_chars: --check writes one of these for every row of a file.
    if (denominator == 0)
        return QByteArray();
    char digits[48];
    char *end = std::to_chars(digits, digits + 20, numerator).ptr;
    *end++ = '/';
    end = std::to_chars(end, digits + sizeof digits, denominator).ptr;
    return QByteArray(digits, end - digits);
}

QByteArray Chance::percent() const
{
    // A chance that is not nothing never shows as 0%, nor one that is not
    // certain as 100%: two decimals, three significant digits below 0.01%,
    // an exponent below 0.000001%, and within 0.01% of certain what is
    // left of it.
    const auto written = [](long double p) {
        char digits[64];
        const int n = p < 1e-6L
            ? std::snprintf(digits, sizeof digits, "%.1Le%%", p)
            : std::snprintf(digits, sizeof digits, "%.*Lf%%",
                            p >= 0.01L ? 2 : 2 - int(std::floor(std::log10(double(p)))), p);
        return QByteArray(digits, n);
    };
    const long double p = value * 100, unsure = left() * 100;
    if (p <= 0)
        return QByteArrayLiteral("0%");
    if (unsure <= 0)
        return QByteArrayLiteral("100%");
    return unsure < 0.01L ? "100% - " + written(unsure) : written(p);
}

// The pass chance of every row of every table a draw reaches, for one book
// and one filter, worked out once and shared by the draws of every table.
struct Draw::Weighing {
    std::shared_ptr<const Book> book;
    Filter filter;
    Weigher weigher;
    std::vector<std::vector<long double>> pass;       // by table and row
    std::vector<std::vector<long double>> cumulative; // running totals of weight * pass
    std::vector<std::vector<char>> certain;           // 1 where a row always passes
    std::vector<signed char> exact; // by table: every row passes always or never; -1 not known yet
    // Rows whose rolled fields rarely pass: their passing outcomes.
    struct Passing {
        std::shared_ptr<const FieldWeight> scarcity, cost;
    };
    QHash<qint64, Passing> passing;
    // Fields weighed, by kind and text: rows that roll alike share the work.
    QHash<QByteArray, std::shared_ptr<const FieldWeight>> fields;
    QString error;

    Weighing(std::shared_ptr<const Book> b, Filter f)
        : book(std::move(b)), filter(std::move(f)), weigher{*book, -1, {}, 0, false, false}
    {
        const std::size_t n = book->tables().size();
        pass.resize(n);
        cumulative.resize(n);
        certain.resize(n);
        exact.assign(n, -1);
        if (filter.maxCost)
            weigher.longest = std::max<qsizetype>(filter.maxCost->whole.size(), 1);
    }

    long double tablePass(int t) const
    {
        const long double total = book->tables()[std::size_t(t)].weights.totalWeight();
        const auto &c = cumulative[std::size_t(t)];
        return c.empty() || total == 0 ? 0 : c.back() / total;
    }

    std::shared_ptr<const FieldWeight> weighField(const Field &f, bool price, const Row &row,
                                                  const Table &table)
    {
        const QByteArray key = (price ? "c" : "s") + sourceText(f);
        if (const auto known = fields.constFind(key); known != fields.constEnd())
            return *known;
        std::optional<DicePrice> dice;
        if (price)
            dice = dicePrice(f);
        if (dice) {
            if (auto weight = weighDicePrice(*dice)) {
                fields.insert(key, weight);
                return weight;
            }
        }
        const Outcomes outcomes = dice ? Outcomes() : weigher.field(f, price);
        if (weigher.failed()) {
            const QString what = price ? QStringLiteral("cost") : QStringLiteral("scarcity");
            error = weigher.tooMany
                ? QStringLiteral("the %1 of line %2 of '%3' can come out in too many ways to filter on")
                      .arg(what)
                      .arg(row.line)
                      .arg(table.name)
                // The budget is the whole filter's: the field it ran out at
                // need not be the costly one.
                : QStringLiteral("the filter takes too much work: weighing the rolled fields up to the %1 "
                                 "of line %2 of '%3' passes 64 MiB of outcomes, the most a filter weighs")
                      .arg(what)
                      .arg(row.line)
                      .arg(table.name);
            return nullptr;
        }
        auto weight = std::make_shared<FieldWeight>();
        weight->certain = true;
        std::vector<std::pair<QByteArray, long double>> passes;
        for (const auto &[text, chance] : outcomes) {
            const bool ok =
                text != Weigher::NoPrice && (price ? filter.acceptsCost(text) : filter.acceptsScarcity(text));
            weight->certain = weight->certain && ok;
            if (ok)
                passes.emplace_back(text, weight->pass += chance);
        }
        if (weight->pass > 0 && weight->pass < RarelyPasses)
            weight->passing = std::move(passes);
        weight->pass = std::min(weight->pass, 1.0L);
        fields.insert(key, weight);
        return weight;
    }

    // The pass chance of a dice price. Its least and greatest totals decide
    // a row wholly inside the bounds or wholly outside them; a row that
    // straddles a bound sums the chances of its passing totals, found by
    // the totals that price at the bounds. Null when that is too much work.
    std::shared_ptr<FieldWeight> weighDicePrice(const DicePrice &d)
    {
        const int lowest = d.dice->count, highest = d.dice->count * d.dice->sides;
        // The first total in [from, to] for which test holds, tests holding
        // from some total on; to + 1 for none.
        const auto first = [&](int from, int to, const auto &test) {
            while (from <= to) {
                const int mid = from + (to - from) / 2;
                if (test(mid))
                    to = mid - 1;
                else
                    from = mid + 1;
            }
            return from;
        };
        const int from = !filter.minCost
            ? lowest
            : first(lowest, highest, [&](int total) { return *d.price(d.value(total)) >= *filter.minCost; });
        const int to = !filter.maxCost
            ? highest
            : first(lowest, highest, [&](int total) { return *d.price(d.value(total)) > *filter.maxCost; })
                - 1;
        auto weight = std::make_shared<FieldWeight>();
        if (from > to)
            return weight;
        if (from == lowest && to == highest) {
            weight->certain = true;
            weight->pass = 1;
            return weight;
        }
        weigher.work += qint64(d.dice->count) * d.dice->count * d.dice->sides / 4 + qint64(to - from + 1) * 8;
        if (weigher.work > MaxFilterWork) {
            weigher.tooMuchWork = true;
            return nullptr;
        }
        // Summed from the least passing total up, as the outcomes of the
        // field would be: the chance comes out the same to the last bit.
        const std::vector<double> &totals = diceTotals(d.dice->count, d.dice->sides);
        for (int total = from; total <= to; ++total)
            weight->pass += totals[std::size_t(total)];
        if (weight->pass > 0 && weight->pass < RarelyPasses) {
            long double running = 0;
            weight->passing.reserve(std::size_t(to - from + 1));
            for (int total = from; total <= to; ++total)
                weight->passing.emplace_back(d.text(d.value(total)), running += totals[std::size_t(total)]);
        }
        weight->pass = std::min(weight->pass, 1.0L);
        return weight;
    }

    // Pass chances of table t, after those of the tables its rows stand for.
    void weigh(int t)
    {
        if (!cumulative[std::size_t(t)].empty() || !error.isEmpty())
            return;
        const Table &tab = book->tables()[std::size_t(t)];
        std::vector<long double> p(tab.rows.size(), 1.0L);
        std::vector<char> sure(tab.rows.size(), 1);
        for (std::size_t i = 0; i < tab.rows.size() && error.isEmpty(); ++i) {
            const Row &row = tab.rows[i];
            if (row.standsFor >= 0) {
                weigh(row.standsFor);
                if (!error.isEmpty())
                    return;
                p[i] = tablePass(row.standsFor);
                const auto &target = certain[std::size_t(row.standsFor)];
                sure[i] = std::all_of(target.begin(), target.end(), [](char c) { return c == 1; });
                continue;
            }
            if (filter.isEmpty() || row.severalRows)
                continue; // a count passes: its rows that do not are left out
            if (row.language) {
                QString why;
                int line = 0;
                const Exact chance = tables::passChance(*book, t, int(i) + 1, filter, why, line);
                if (!why.isEmpty()) {
                    error =
                        QStringLiteral("the filter takes too much work: weighing line %1 of '%2' exactly: %3")
                            .arg(line)
                            .arg(tab.name, why);
                    return;
                }
                p[i] = chance.value();
                sure[i] = chance == Exact::of(1, 1);
                continue;
            }
            Passing kept;
            for (const bool price : {false, true}) {
                const Field &f = price ? row.cost : row.scarcity;
                if (price ? (!filter.minCost && !filter.maxCost) : filter.scarcities.isEmpty())
                    continue;
                if (p[i] == 0)
                    break;
                if (f.isPlain()) {
                    const bool passes = price ? filter.acceptsCost(f.text) : filter.acceptsScarcity(f.text);
                    p[i] = passes ? p[i] : 0;
                    sure[i] = sure[i] && passes;
                    continue;
                }
                const std::shared_ptr<const FieldWeight> w = weighField(f, price, row, tab);
                if (!w)
                    return;
                p[i] *= w->pass;
                sure[i] = sure[i] && w->certain;
                if (!w->passing.empty())
                    (price ? kept.cost : kept.scarcity) = w;
            }
            if (p[i] == 0)
                sure[i] = 0;
            if (p[i] > 0 && (kept.scarcity || kept.cost))
                passing.insert((qint64(t) << 32) | qint64(i + 1), kept);
        }
        std::vector<long double> running;
        running.reserve(tab.rows.size());
        long double total = 0;
        for (std::size_t i = 0; i < tab.rows.size(); ++i)
            running.push_back(total += tab.rows[i].weight * p[i]);
        pass[std::size_t(t)] = std::move(p);
        certain[std::size_t(t)] = std::move(sure);
        cumulative[std::size_t(t)] = std::move(running);
    }
};

Draw::Draw(std::shared_ptr<const Book> book, int table, Filter filter)
    : Draw(std::make_shared<Weighing>(std::move(book), std::move(filter)), table)
{}

Draw::Draw(std::shared_ptr<Weighing> weighing, int table)
    : m_book(weighing->book), m_table(table), m_filter(weighing->filter), m_weighing(std::move(weighing))
{
    m_weighing->weigh(m_table);
    m_error = m_weighing->error;
    m_nothingPasses = m_error.isEmpty() && rowsThatCanPass() == 0;
    if (m_nothingPasses)
        m_error = QStringLiteral("no row of '%1' can pass").arg(this->table().name);
}

long double Draw::passChance(int table, int row) const
{
    return m_weighing->pass[std::size_t(table)][std::size_t(row - 1)];
}

int Draw::rowsThatCanPass() const
{
    const auto &pass = m_weighing->pass[std::size_t(m_table)];
    return int(std::count_if(pass.begin(), pass.end(), [](long double p) { return p > 0; }));
}

void Draw::rollRow(int table, int row, roller::RandomSource &source, Result &result)
{
    if (m_filter.isEmpty() || m_weighing->certain[std::size_t(table)][std::size_t(row - 1)]
        || m_book->tables()[std::size_t(table)].rows[std::size_t(row - 1)].severalRows) {
        tables::rollRow(*m_book, table, row, source, result);
        return;
    }
    // A field that rarely passes is drawn from its passing outcomes, in
    // their proportions; what is left is rolled again until it passes.
    const auto pick = [&](const FieldWeight &w) {
        const long double unit = source.next() * w.passing.back().second;
        auto at = std::upper_bound(w.passing.begin(), w.passing.end(), unit,
                                   [](long double u, const auto &o) { return u < o.second; });
        return QByteArrayView(at == w.passing.end() ? w.passing.back().first : at->first);
    };
    const auto passing = m_weighing->passing.constFind((qint64(table) << 32) | row);
    do {
        tables::rollRow(*m_book, table, row, source, result);
        if (passing != m_weighing->passing.constEnd()) {
            if (passing->scarcity)
                result.scarcity = pick(*passing->scarcity);
            if (passing->cost)
                result.cost = pick(*passing->cost);
        }
    } while (!m_filter.accepts(result.scarcity, result.cost));
}

void Draw::rollFrom(int table, roller::RandomSource &source, Result &result, int *topRow)
{
    const auto [at, row] = pick(table, source, topRow);
    rollRow(at, row, source, result);
}

std::pair<int, int> Draw::pick(int table, roller::RandomSource &source, int *topRow)
{
    const auto &cumulative = m_weighing->cumulative[std::size_t(table)];
    const auto &pass = m_weighing->pass[std::size_t(table)];
    const long double unit = source.next() * cumulative.back();
    std::size_t k =
        std::size_t(std::upper_bound(cumulative.begin(), cumulative.end(), unit) - cumulative.begin());
    k = std::min(k, cumulative.size() - 1);
    // Rounding may land on a row that cannot pass: take the next one that can.
    while (pass[k] == 0)
        k = k + 1 < cumulative.size() ? k + 1 : 0;
    if (topRow)
        *topRow = int(k) + 1;
    const Row &row = m_book->tables()[std::size_t(table)].rows[k];
    if (row.standsFor >= 0)
        return pick(row.standsFor, source, nullptr);
    return {table, int(k) + 1};
}

void Draw::nextRows(roller::RandomSource &source, std::vector<RowResult> &rows)
{
    static thread_local Result scratch;
    rows.clear();
    if (m_filter.isEmpty()) {
        appendRows(*m_book, m_table, 0, source, rows, scratch);
        return;
    }
    int top = 0;
    const auto [table, row] = pick(m_table, source, &top);
    if (m_book->tables()[std::size_t(table)].rows[std::size_t(row - 1)].severalRows) {
        appendPassingRows(table, row, source, rows);
        return;
    }
    rollRow(table, row, source, scratch);
    RowResult &out = rows.emplace_back();
    out.item = scratch.item.toByteArray();
    out.scarcity = scratch.scarcity.toByteArray();
    out.cost = scratch.cost.toByteArray();
    out.table = m_table;
    out.row = top;
    out.finalTable = table;
    out.finalRow = row;
    out.rolled = scratch.rolled;
}

void Draw::appendPassingRows(int table, int row, roller::RandomSource &source, std::vector<RowResult> &rows)
{
    static thread_local Result scratch;
    appendRows(*m_book, table, row, source, rows, scratch,
               [this](const Result &r) { return m_filter.accepts(r.scarcity, r.cost); });
}

void Draw::next(roller::RandomSource &source, Result &result)
{
    // One Result cannot hold a count's rows each passing on its own.
    Q_ASSERT(m_filter.isEmpty() || !table().severalRows);
    if (m_filter.isEmpty()) {
        rollResult(*m_book, m_table, source, result);
        return;
    }
    int top = 0;
    rollFrom(m_table, source, result, &top);
    result.row = top;
}

void Draw::unique(roller::RandomSource &source, int count, const std::function<void(const Result &)> &take)
{
    // A Fenwick tree of weight times pass chance: each draw finds its row
    // and takes it out in logarithmic time.
    const Table &tab = table();
    const std::size_t n = tab.rows.size();
    std::vector<long double> tree(n + 1, 0.0L), weight(n, 0.0L);
    const auto add = [&](std::size_t i, long double delta) {
        for (std::size_t j = i + 1; j <= n; j += j & (~j + 1))
            tree[j] += delta;
    };
    long double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        weight[i] = tab.rows[i].weight * m_weighing->pass[std::size_t(m_table)][i];
        add(i, weight[i]);
        total += weight[i];
    }
    std::size_t top = 1;
    while (top * 2 <= n)
        top *= 2;
    Result result;
    std::vector<RowResult> rows;
    for (int drawn = 0; drawn < count; ++drawn) {
        long double unit = source.next() * total;
        std::size_t at = 0;
        for (std::size_t step = top; step; step /= 2)
            if (at + step <= n && tree[at + step] <= unit) {
                at += step;
                unit -= tree[at];
            }
        // Rounding may land on a row already taken: take the nearest one left.
        std::size_t k = std::min(at, n - 1);
        for (std::size_t tries = 0; weight[k] == 0 && tries < n; ++tries)
            k = k + 1 < n ? k + 1 : 0;
        const Row &row = tab.rows[k];
        const auto [table, number] =
            row.standsFor >= 0 ? pick(row.standsFor, source, nullptr) : std::pair{m_table, int(k) + 1};
        if (m_book->tables()[std::size_t(table)].rows[std::size_t(number - 1)].severalRows) {
            // A count's rows come one by one, as a roll with repeats gives them.
            rows.clear();
            appendPassingRows(table, number, source, rows);
            for (const RowResult &r : rows) {
                viewRow(r, result);
                take(result);
            }
        } else {
            rollRow(table, number, source, result);
            result.row = int(k) + 1;
            take(result);
        }
        add(k, -weight[k]);
        total -= weight[k];
        weight[k] = 0;
    }
}

Chance Draw::rowChance(int t, std::size_t i) const
{
    // Fractions are exact while every row of the table passes always or never.
    const auto &pass = m_weighing->pass[std::size_t(t)];
    const auto &sure = m_weighing->certain[std::size_t(t)];
    signed char &exact = m_weighing->exact[std::size_t(t)];
    if (exact < 0) {
        exact = 1;
        for (std::size_t k = 0; k < pass.size() && exact; ++k)
            exact = pass[k] == 0 || sure[k];
    }
    const Table &tab = m_book->tables()[std::size_t(t)];
    const auto &cumulative = m_weighing->cumulative[std::size_t(t)];
    const long double weighted = tab.rows[i].weight * pass[i];
    const long double all = cumulative.back();
    Chance c;
    c.value = all > 0 ? weighted / all : 0;
    // Near one, what is left is summed from the other rows: 1 - value
    // would lose a rest of 10^-300 in rounding.
    if (c.value > 0.5L) {
        long double others = 0;
        for (std::size_t k = 0; k < pass.size(); ++k)
            if (k != i)
                others += tab.rows[k].weight * pass[k];
        c.rest = others / all;
    }
    if (exact && all > 0) {
        const Chance f = fraction((unsigned long long)weighted, (unsigned long long)all, c.value);
        c.numerator = f.numerator;
        c.denominator = f.denominator;
    }
    return c;
}

const std::vector<FinalRow> &Draw::finalsOf(int t) const
{
    // Summed over every way of reaching each final row: the paths through
    // tables of whole rows can be far too many to follow one by one.
    if (const auto known = m_finals.find(t); known != m_finals.end())
        return known->second;
    const Table &tab = m_book->tables()[std::size_t(t)];
    std::vector<FinalRow> out;
    QHash<qint64, std::size_t> index;
    const auto add = [&](int table, int row, const Chance &c) {
        const qint64 key = (qint64(table) << 32) | row;
        if (const auto at = index.constFind(key); at != index.constEnd()) {
            out[*at].chance = plus(out[*at].chance, c);
        } else {
            index.insert(key, out.size());
            out.push_back({table, row, c});
        }
    };
    std::map<int, Chance> throughTable; // rows standing for rows of each table, summed
    for (std::size_t i = 0; i < tab.rows.size(); ++i) {
        if (m_weighing->pass[std::size_t(t)][i] == 0)
            continue;
        const Chance c = rowChance(t, i);
        const int target = tab.rows[i].standsFor;
        if (target < 0)
            add(t, int(i) + 1, c);
        else if (const auto at = throughTable.find(target); at != throughTable.end())
            at->second = plus(at->second, c);
        else
            throughTable.emplace(target, c);
    }
    for (const auto &[target, reach] : throughTable)
        for (const FinalRow &f : finalsOf(target))
            add(f.table, f.row, times(reach, f.chance));
    return m_finals[t] = std::move(out);
}

void Draw::forEachChance(int t, const std::function<void(const RowChance &)> &take) const
{
    m_weighing->weigh(t); // done already when a row of this draw's table leads there
    if (!m_weighing->error.isEmpty())
        return;
    const Table &tab = m_book->tables()[std::size_t(t)];
    for (std::size_t i = 0; i < tab.rows.size(); ++i)
        take({int(i) + 1, rowChance(t, i), tab.rows[i].standsFor});
}

std::vector<Draw::RowChance> Draw::chancesOf(int t) const
{
    std::vector<RowChance> out;
    out.reserve(m_book->tables()[std::size_t(t)].rows.size());
    forEachChance(t, [&](const RowChance &rc) { out.push_back(rc); });
    return out;
}

std::vector<Draw::RowChance> Draw::chances() const
{
    return chancesOf(m_table);
}

} // namespace tables
