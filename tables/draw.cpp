#include "draw.h"

#include "tablefile.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>

namespace tables {
namespace {

// A rolled field that passes the filter less often than this is drawn
// straight from its passing outcomes; a likelier one is rolled again until
// it passes, a few times at most.
constexpr double RarelyPasses = 0.25;
// The most outcomes a field is weighed through, one by one.
constexpr qsizetype MaxOutcomes = 100'000;

using Outcomes = QHash<QByteArray, double>; // text and its chance

// The chance of each total of count dice of sides sides. Each new total is
// the mean of a window of `sides` earlier totals. A window is summed from
// running totals taken from its own end of the range, so a far tail of 10^-30
// comes out as exactly as the middle: a window slid across the middle would
// keep only rounding error by the time it reached the far tail.
const std::vector<double> &diceTotals(int count, int sides)
{
    static std::map<std::pair<int, int>, std::vector<double>> cache;
    auto &totals = cache[{count, sides}];
    if (!totals.empty())
        return totals;
    totals.assign(std::size_t(sides) + 1, 1.0 / sides); // index = total
    totals[0] = 0;
    std::vector<double> below, above; // sums of the totals below an index, and from it up
    for (int d = 2; d <= count; ++d) {
        const std::size_t m = totals.size();
        below.assign(m + 1, 0.0);
        above.assign(m + 1, 0.0);
        for (std::size_t i = 0; i < m; ++i)
            below[i + 1] = below[i] + totals[i];
        for (std::size_t i = m; i-- > 0;)
            above[i] = above[i + 1] + totals[i];
        std::vector<double> next(std::size_t(d * sides) + 1, 0.0);
        const std::size_t middle = std::size_t(d) * std::size_t(sides + 1) / 2;
        for (std::size_t s = 1; s < next.size(); ++s) {
            // The earlier totals s - sides to s - 1.
            const std::size_t from = s > std::size_t(sides) ? s - std::size_t(sides) : 0, to = std::min(s, m);
            const double window = from >= to ? 0
                : s <= middle                ? below[to] - below[from]
                                             : above[from] - above[to];
            next[s] = window / sides;
        }
        totals = std::move(next);
    }
    return totals;
}

struct Weigher {
    const Book &book;
    QHash<int, Outcomes> items; // by table: its rolled items
    bool tooMany = false;

    // Joins every outcome of a with every outcome of b.
    Outcomes join(const Outcomes &a, const Outcomes &b)
    {
        Outcomes out;
        if (qsizetype(a.size()) * b.size() > MaxOutcomes) {
            tooMany = true;
            return out;
        }
        for (auto i = a.begin(); i != a.end(); ++i)
            for (auto j = b.begin(); j != b.end(); ++j)
                out[i.key() + j.key()] += i.value() * j.value();
        return out;
    }

    Outcomes field(const Field &f)
    {
        Outcomes out{{f.text, 1.0}};
        for (const Part &part : f.parts) {
            Outcomes piece;
            switch (part.kind) {
            case Part::Kind::Text: piece.insert(part.text, 1.0); break;
            case Part::Kind::Dice: {
                const std::vector<double> &totals = diceTotals(part.count, part.sides);
                for (std::size_t s = std::size_t(part.count); s < totals.size(); ++s) {
                    std::int64_t v = std::int64_t(s);
                    v = part.op == '+'   ? v + part.operand
                        : part.op == '-' ? v - part.operand
                        : part.op == '*' ? v * part.operand
                                         : v;
                    piece[QByteArray::number(qlonglong(v))] += totals[s];
                }
                break;
            }
            case Part::Kind::Table: piece = item(part.table); break;
            }
            out = join(out, piece);
            if (tooMany)
                return {};
        }
        return out;
    }

    const Outcomes &item(int table)
    {
        if (auto at = items.find(table); at != items.end())
            return *at;
        const Table &t = book.tables()[std::size_t(table)];
        Outcomes out;
        const double total = double(t.weights.totalWeight());
        for (const Row &row : t.rows) {
            const Outcomes of = row.standsFor >= 0 ? item(row.standsFor) : field(row.item);
            if (tooMany || out.size() > MaxOutcomes) {
                tooMany = true;
                break;
            }
            for (auto i = of.begin(); i != of.end(); ++i)
                out[i.key()] += i.value() * row.weight / total;
        }
        return items[table] = out;
    }
};

} // namespace

Chance times(const Chance &a, const Chance &b)
{
    Chance c;
    c.value = a.value * b.value;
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

Chance fraction(unsigned long long numerator, unsigned long long denominator, double value)
{
    const unsigned long long g = std::gcd(numerator, denominator);
    return {numerator / (g ? g : 1), denominator / (g ? g : 1), value};
}

} // namespace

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
        const qsizetype point = digits.indexOf('.');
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
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromUtf8(trimmed).toCaseFolded().toUtf8();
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
    const double p = value * 100;
    if (p <= 0 || p >= 100)
        return p <= 0 ? QByteArrayLiteral("0%") : QByteArrayLiteral("100%");
    // Two decimals, or three significant digits for smaller chances, never
    // in exponent form and never rounded to "0%".
    const int decimals = p >= 0.01 ? 2 : std::min(2 - int(std::floor(std::log10(p))), 40);
    char digits[64];
    char *end = std::to_chars(digits, digits + sizeof digits - 1, p, std::chars_format::fixed, decimals).ptr;
    *end++ = '%';
    return QByteArray(digits, end - digits);
}

Draw::Draw(std::shared_ptr<const Book> book, int table, Filter filter)
    : m_book(std::move(book)), m_table(table), m_filter(std::move(filter))
{
    const std::size_t n = m_book->tables().size();
    m_pass.resize(n);
    m_cumulative.resize(n);
    Weigher weigher{*m_book, {}, false};

    // Pass chances, each table after those its rows stand for.
    std::function<void(int)> weigh = [&](int t) {
        if (!m_cumulative[std::size_t(t)].empty() || !m_error.isEmpty())
            return;
        const Table &tab = m_book->tables()[std::size_t(t)];
        std::vector<double> pass(tab.rows.size(), 1.0);
        for (std::size_t i = 0; i < tab.rows.size() && m_error.isEmpty(); ++i) {
            const Row &row = tab.rows[i];
            if (row.standsFor >= 0) {
                weigh(row.standsFor);
                pass[i] = m_error.isEmpty() ? tablePass(row.standsFor) : 0;
                continue;
            }
            if (m_filter.isEmpty())
                continue;
            double p = 1;
            const auto weighField = [&](const Field &f, const char *what, auto &&test, Outcome &keep) {
                if (f.isPlain())
                    return test(f.plainText()) ? 1.0 : 0.0;
                const Outcomes outcomes = weigher.field(f);
                if (weigher.tooMany) {
                    m_error =
                        QStringLiteral("the %1 of line %2 of '%3' can come out in too many ways to filter on")
                            .arg(QLatin1String(what))
                            .arg(row.line)
                            .arg(tab.name);
                    return 0.0;
                }
                double sum = 0;
                Outcome passing;
                for (auto o = outcomes.begin(); o != outcomes.end(); ++o)
                    if (test(o.key()))
                        passing.push_back({o.key(), sum += o.value()});
                if (sum > 0 && sum < RarelyPasses)
                    keep = std::move(passing);
                return sum;
            };
            Passing passing;
            if (!m_filter.scarcities.isEmpty())
                p *= weighField(
                    row.scarcity, "scarcity", [&](QByteArrayView s) { return m_filter.acceptsScarcity(s); },
                    passing.scarcity);
            if (p > 0 && (m_filter.minCost || m_filter.maxCost))
                p *= weighField(
                    row.cost, "cost", [&](QByteArrayView c) { return m_filter.acceptsCost(c); },
                    passing.cost);
            pass[i] = std::min(p, 1.0);
            if (p > 0 && (!passing.scarcity.empty() || !passing.cost.empty()))
                m_passing.insert((qint64(t) << 32) | qint64(i + 1), std::move(passing));
        }
        std::vector<double> cumulative;
        cumulative.reserve(tab.rows.size());
        double total = 0;
        for (std::size_t i = 0; i < tab.rows.size(); ++i)
            cumulative.push_back(total += tab.rows[i].weight * pass[i]);
        m_pass[std::size_t(t)] = std::move(pass);
        m_cumulative[std::size_t(t)] = std::move(cumulative);
    };
    weigh(m_table);
    m_nothingPasses = m_error.isEmpty() && rowsThatCanPass() == 0;
    if (m_nothingPasses)
        m_error = QStringLiteral("no row of '%1' can pass").arg(this->table().name);
}

double Draw::passChance(int table, int row) const
{
    return m_pass[std::size_t(table)][std::size_t(row - 1)];
}

double Draw::tablePass(int table) const
{
    const auto &cumulative = m_cumulative[std::size_t(table)];
    const double total = double(m_book->tables()[std::size_t(table)].weights.totalWeight());
    return cumulative.empty() || total == 0 ? 0 : cumulative.back() / total;
}

int Draw::rowsThatCanPass() const
{
    const auto &pass = m_pass[std::size_t(m_table)];
    return int(std::count_if(pass.begin(), pass.end(), [](double p) { return p > 0; }));
}

void Draw::rollRow(int table, int row, roller::RandomSource &source, Result &result)
{
    if (m_filter.isEmpty() || passChance(table, row) >= 1.0) {
        tables::rollRow(*m_book, table, row, source, result);
        return;
    }
    // A field that rarely passes is drawn from its passing outcomes, in
    // their proportions; what is left is rolled again until it passes.
    const auto pick = [&](const Outcome &outcomes) {
        const double unit = source.next() * outcomes.back().second;
        auto at = std::upper_bound(outcomes.begin(), outcomes.end(), unit,
                                   [](double u, const auto &o) { return u < o.second; });
        return QByteArrayView(at == outcomes.end() ? outcomes.back().first : at->first);
    };
    const auto passing = m_passing.constFind((qint64(table) << 32) | row);
    do {
        tables::rollRow(*m_book, table, row, source, result);
        if (passing != m_passing.constEnd()) {
            if (!passing->scarcity.empty())
                result.scarcity = pick(passing->scarcity);
            if (!passing->cost.empty())
                result.cost = pick(passing->cost);
        }
    } while (!m_filter.accepts(result.scarcity, result.cost));
}

void Draw::rollFrom(int table, roller::RandomSource &source, Result &result, int *topRow)
{
    const auto &cumulative = m_cumulative[std::size_t(table)];
    const double unit = source.next() * cumulative.back();
    std::size_t k =
        std::size_t(std::upper_bound(cumulative.begin(), cumulative.end(), unit) - cumulative.begin());
    k = std::min(k, cumulative.size() - 1);
    // Rounding may land on a row that cannot pass: take the next one that can.
    while (m_pass[std::size_t(table)][k] == 0)
        k = k + 1 < cumulative.size() ? k + 1 : 0;
    if (topRow)
        *topRow = int(k) + 1;
    const Row &row = m_book->tables()[std::size_t(table)].rows[k];
    if (row.standsFor >= 0)
        rollFrom(row.standsFor, source, result, nullptr);
    else
        rollRow(table, int(k) + 1, source, result);
}

void Draw::next(roller::RandomSource &source, Result &result)
{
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
    std::vector<double> tree(n + 1, 0.0), weight(n, 0.0);
    const auto add = [&](std::size_t i, double delta) {
        for (std::size_t j = i + 1; j <= n; j += j & (~j + 1))
            tree[j] += delta;
    };
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        weight[i] = tab.rows[i].weight * m_pass[std::size_t(m_table)][i];
        add(i, weight[i]);
        total += weight[i];
    }
    std::size_t top = 1;
    while (top * 2 <= n)
        top *= 2;
    Result result;
    for (int drawn = 0; drawn < count; ++drawn) {
        double unit = source.next() * total;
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
        if (row.standsFor >= 0)
            rollFrom(row.standsFor, source, result, nullptr);
        else
            rollRow(m_table, int(k) + 1, source, result);
        result.row = int(k) + 1;
        take(result);
        add(k, -weight[k]);
        total -= weight[k];
        weight[k] = 0;
    }
}

Chance Draw::rowChance(int t, std::size_t i) const
{
    // Fractions are exact while every pass chance of the table is 0 or 1.
    if (m_exact.empty())
        m_exact.assign(m_pass.size(), -1);
    signed char &exact = m_exact[std::size_t(t)];
    if (exact < 0)
        exact = std::all_of(m_pass[std::size_t(t)].begin(), m_pass[std::size_t(t)].end(),
                            [](double p) { return p == 0 || p == 1; });
    const Table &tab = m_book->tables()[std::size_t(t)];
    const auto &cumulative = m_cumulative[std::size_t(t)];
    const double weighted = tab.rows[i].weight * m_pass[std::size_t(t)][i];
    const double value = cumulative.back() > 0 ? weighted / cumulative.back() : 0;
    if (!exact || cumulative.back() == 0)
        return Chance{0, 0, value};
    return fraction((unsigned long long)weighted, (unsigned long long)cumulative.back(), value);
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
        if (m_pass[std::size_t(t)][i] == 0)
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

std::vector<Draw::RowChance> Draw::chances() const
{
    std::vector<RowChance> out;
    const Table &tab = table();
    out.reserve(tab.rows.size());
    for (std::size_t i = 0; i < tab.rows.size(); ++i)
        out.push_back({int(i) + 1, rowChance(m_table, i), tab.rows[i].standsFor});
    return out;
}

} // namespace tables
