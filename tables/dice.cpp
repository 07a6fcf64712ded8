/*
 * Parses, bounds, rolls and counts the outcomes of dice expressions. parseDiceExpr reads text with
 * a recursive-descent Reader into a postfix list of steps (numbers, variables and dice, each
 * operator after its two operands). boundDiceExpr walks those steps with a stack of ranges to set
 * low and high. rollDiceExpr walks them with random dice, and diceDistribution walks them over
 * exact counts of outcomes while spending a work budget. The Reader notes only the first problem
 * in why and still emits clamped steps, so a caller must check why as well as the length read.
 */
#include "dice.h"

#include "roller.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace tables {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A recursive-descent reader over text: expr := term (('+'|'-') term)*,
// term := factor (('*'|'/') factor)*, factor := dice | number | $name | (expr).
struct Reader {
    QByteArrayView text;
    // Position in text of the next byte to read; factor and chain put it back when they fail, so
    // the caller stops before what was not taken.
    qsizetype at = 0;
    DiceExpr &expr;
    // Holds only the first message: every later check tests why.isEmpty() before writing.
    QString &why;
    // Returns the index of a variable name, or a negative number to refuse it.
    const std::function<int(QByteArrayView)> &variable;
    // Parentheses open at this moment; past 16 the factor fails.
    int depth = 0;

    void spaces()
    {
        while (at < text.size() && text[at] == ' ')
            ++at;
    }

    // Digits as a number; past nine digits out of every range.
    std::int64_t number(qsizetype from, qsizetype to) const
    {
        // Leading zeros are skipped but the last digit is kept, so "0000000000005" reads as 5
        // while "1234567890" counts as ten digits and is out of range.
        while (from < to - 1 && text[from] == '0')
            ++from;
        if (to - from > 9)
            return MaxNumber + 1;
        std::int64_t n = 0;
        for (qsizetype i = from; i < to; ++i)
            n = n * 10 + (text[i] - '0');
        return n;
    }

    bool factor()
    {
        spaces();
        if (at >= text.size())
            return false;
        if (text[at] == '(') {
            // A failure inside the parentheses restores at and drops the steps the attempt added,
            // so the text reads as if no factor were there.
            if (++depth > 16)
                return false;
            const qsizetype start = at++;
            const std::size_t steps = expr.steps.size();
            if (!sum() || (spaces(), at >= text.size() || text[at] != ')')) {
                at = start;
                expr.steps.resize(steps);
                return false;
            }
            ++at;
            --depth;
            return true;
        }
        if (text[at] == '$') {
            // A name runs over ASCII letters, digits and '_'; "$" with nothing after it is no
            // variable.
            qsizetype end = at + 1;
            while (end < text.size()
                   && (isDigit(text[end]) || text[end] == '_'
                       || ((text[end] | 0x20) >= 'a' && (text[end] | 0x20) <= 'z')))
                ++end;
            if (end == at + 1)
                return false;
            const int index = variable(text.sliced(at + 1, end - at - 1));
            if (index < 0)
                return false;
            expr.steps.push_back({.op = DiceExpr::Op::Variable, .value = index});
            at = end;
            return true;
        }
        const qsizetype from = at;
        qsizetype i = at;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        // A 'd' counts only when a digit follows it, so "2d" is read as the number 2 and "d6" as
        // one die of six sides.
        const bool d = i < text.size() && (text[i] == 'd' || text[i] == 'D') && i + 1 < text.size()
            && isDigit(text[i + 1]);
        if (!d) {
            if (i == from)
                return false;
            at = i;
            const std::int64_t n = number(from, i);
            // A number over 1000000 is still pushed; only the message marks the expression as
            // refused.
            if (n > 1'000'000 && why.isEmpty())
                why = QStringLiteral("'%1' is more than 1000000, the most a number in a roll may be")
                          .arg(QString::fromUtf8(text.sliced(from, i - from)));
            expr.steps.push_back({.op = DiceExpr::Op::Number, .value = n});
            return true;
        }
        // With no digits before the 'd' the count is 1.
        const std::int64_t count = i == from ? 1 : number(from, i);
        qsizetype s = i + 1;
        while (s < text.size() && isDigit(text[s]))
            ++s;
        const std::int64_t sides = number(i + 1, s);
        DiceExpr::Step step{.op = DiceExpr::Op::Dice};
        std::int64_t keep = count;
        // kh3, kl1, dh1, dl1: keep or drop the highest or lowest dice.
        if (s + 1 < text.size() && (text[s] == 'k' || text[s] == 'd')
            && (text[s + 1] == 'h' || text[s + 1] == 'l')) {
            const bool dropping = text[s] == 'd', high = text[s + 1] == 'h';
            qsizetype k = s + 2;
            while (k < text.size() && isDigit(text[k]))
                ++k;
            const std::int64_t n = k == s + 2 ? 1 : number(s + 2, k);
            // Dropping n of count keeps count - n from the other end. For "4d6dl1" (count 4, n 1)
            // keep is 3 and highest is true: the three highest dice.
            keep = dropping ? count - n : n;
            step.highest = dropping ? !high : high;
            const QString shown = QString::fromUtf8(text.sliced(from, k - from));
            if ((dropping && (n < 1 || n >= count)) || (!dropping && (n < 1 || n > count)))
                if (why.isEmpty())
                    why = dropping
                        ? QStringLiteral("'%1' drops %2 of %3 dice; drop at least one and keep one")
                              .arg(shown)
                              .arg(n)
                              .arg(count)
                        : QStringLiteral("'%1' keeps %2 of %3 dice; keep 1 to %3")
                              .arg(shown)
                              .arg(n)
                              .arg(count);
            s = k;
        }
        const QString shown = QString::fromUtf8(text.sliced(from, s - from));
        if (why.isEmpty()) {
            if (count < 1 || count > 100)
                why = QStringLiteral("'%1' rolls %2 %3; roll 1 to 100")
                          .arg(shown)
                          .arg(count)
                          .arg(count == 1 ? QStringLiteral("die") : QStringLiteral("dice"));
            else if (sides < 2 || sides > MaxSides)
                why = QStringLiteral("'%1' has dice of %2 %3; dice have 2 to %4")
                          .arg(shown)
                          .arg(sides)
                          .arg(sides == 1 ? QStringLiteral("side") : QStringLiteral("sides"))
                          .arg(MaxSides);
        }
        // Out-of-range counts, sides and keeps are clamped after the message is set, so the step
        // stays rollable and countable whatever was written.
        step.count = int(std::clamp<std::int64_t>(count, 1, 100));
        step.sides = int(std::clamp<std::int64_t>(sides, 2, MaxSides));
        step.keep = int(std::clamp<std::int64_t>(keep, 1, step.count));
        expr.steps.push_back(step);
        at = s;
        return true;
    }

    // op (factor)* for one level; an operator without an operand after it
    // is not taken, so "1d4 Gems" and "2d6-2 Gems" stop before the name.
    bool chain(bool product)
    {
        // product true reads factors joined by '*' and '/'; product false reads products joined by
        // '+' and '-'. Each operator is pushed after both operands, left to right: "8-2-1" becomes
        // 8, 2, Sub, 1, Sub, which is 5.
        if (!(product ? factor() : chain(true)))
            return false;
        for (;;) {
            const qsizetype before = at;
            const std::size_t steps = expr.steps.size();
            spaces();
            const char c = at < text.size() ? text[at] : '\0';
            const bool mine = product ? (c == '*' || c == '/') : (c == '+' || c == '-');
            if (!mine) {
                // Restoring at also gives back the spaces skipped, so "1d4 Gems" is read as three
                // bytes.
                at = before;
                break;
            }
            ++at;
            if (!(product ? factor() : chain(true))) {
                at = before;
                expr.steps.resize(steps);
                break;
            }
            expr.steps.push_back({.op = c == '*' ? DiceExpr::Op::Mul
                                      : c == '/' ? DiceExpr::Op::Div
                                      : c == '+' ? DiceExpr::Op::Add
                                                 : DiceExpr::Op::Sub});
        }
        at = std::min(at, text.size());
        return true;
    }
    bool sum() { return chain(false); }
};

__extension__ typedef __int128 Signed;

// Rounds toward negative infinity: -7 / 2 gives q = -3 with a nonzero remainder and unlike signs,
// so -4.
std::int64_t floorDivide(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t apply(DiceExpr::Op op, std::int64_t a, std::int64_t b)
{
    switch (op) {
    case DiceExpr::Op::Add: return a + b;
    case DiceExpr::Op::Sub: return a - b;
    case DiceExpr::Op::Mul: return a * b;
    // Division by zero gives 0 here instead of failing.
    case DiceExpr::Op::Div: return b == 0 ? 0 : floorDivide(a, b);
    default: return 0;
    }
}

// The binomial coefficients up to 100 choose k, as the keep-dice counts need them.
const std::vector<std::vector<Wide>> &binomials()
{
    // Pascal's triangle built once, on the first call: c[n][k] = c[n-1][k-1] + c[n-1][k], with
    // c[n][0] = 1; c[4][2] is 6.
    static const std::vector<std::vector<Wide>> table = [] {
        std::vector<std::vector<Wide>> c(101, std::vector<Wide>(101, 0));
        for (int n = 0; n <= 100; ++n) {
            c[std::size_t(n)][0] = 1;
            for (int k = 1; k <= n; ++k)
                c[std::size_t(n)][std::size_t(k)] = c[std::size_t(n - 1)][std::size_t(k - 1)]
                    + (k <= n - 1 ? c[std::size_t(n - 1)][std::size_t(k)] : 0);
        }
        return c;
    }();
    return table;
}

// The largest Wide value, the ceiling every overflow check compares against.
constexpr Wide Most = ~Wide(0);

// Counts of each total of the kept dice of one dice step. Faces are taken
// from the kept end: how many dice show each face decides how many of them
// are kept, so the states are (dice placed, total kept so far).
bool diceCounts(const DiceExpr::Step &step, qint64 &budget, Distribution &out)
{
    const int n = step.count, m = step.sides, keep = step.keep;
    // total counts every equally likely outcome, sides to the power of dice; it must fit in a Wide
    // or the step is refused.
    Wide total = 1;
    for (int i = 0; i < n; ++i) {
        if (total > Most / Wide(m))
            return false;
        total *= Wide(m);
    }
    const std::size_t most = std::size_t(keep) * std::size_t(m) + 1;
    // The whole work is known before any is done: a die of a million sides
    // must not fill the memory before the budget says no.
    Wide work = 0;
    // The estimate matches what the loops below subtract from budget, so a step too large is
    // refused before its vectors are allocated.
    if (keep == n)
        for (int d = 2; d <= n; ++d)
            work += Wide(d) * Wide(m) * Wide(m);
    else
        work += Wide(m) * Wide(n) * Wide(n) * Wide(most);
    if (work > Wide(std::max<qint64>(budget, 0)))
        return false;
    std::vector<Wide> counts;
    if (keep == n) {
        // Every die kept: one die at a time.
        counts.assign(std::size_t(m) + 1, 1);
        counts[0] = 0;
        for (int d = 2; d <= n; ++d) {
            budget -= qint64(d) * m * m;
            if (budget < 0)
                return false;
            std::vector<Wide> next(std::size_t(d) * std::size_t(m) + 1, 0);
            for (std::size_t s = 0; s < counts.size(); ++s)
                if (counts[s])
                    for (int f = 1; f <= m; ++f)
                        next[s + std::size_t(f)] += counts[s];
            counts = std::move(next);
        }
    } else {
        const auto &c = binomials();
        // state[j][s]: j dice placed on faces so far, s the total kept.
        std::vector<std::vector<Wide>> state(std::size_t(n) + 1, std::vector<Wide>(most, 0));
        state[0][0] = 1;
        // Faces are visited from the kept end. With j dice already placed, t of the remaining n -
        // j show this face in C(n-j, t) ways, and only those among the first keep placed add face
        // to the total. For 3d6kh1, face 6 comes first: any t of 1 or more keeps one 6.
        for (int f = 0; f < m; ++f) {
            const int face = step.highest ? m - f : f + 1;
            budget -= qint64(n) * n * qint64(most);
            if (budget < 0)
                return false;
            std::vector<std::vector<Wide>> next(std::size_t(n) + 1, std::vector<Wide>(most, 0));
            for (int j = 0; j <= n; ++j)
                for (std::size_t s = 0; s < most; ++s) {
                    const Wide ways = state[std::size_t(j)][s];
                    if (!ways)
                        continue;
                    for (int t = 0; j + t <= n; ++t) {
                        const int kept = std::min(j + t, keep) - std::min(j, keep);
                        const std::size_t to = s + std::size_t(kept) * std::size_t(face);
                        next[std::size_t(j + t)][to] += ways * c[std::size_t(n - j)][std::size_t(t)];
                    }
                }
            state = std::move(next);
        }
        counts = std::move(state[std::size_t(n)]);
    }
    // Only totals with some way to reach them are kept, in ascending order, paired with their
    // counts over out.total.
    out.counts.clear();
    for (std::size_t s = 0; s < counts.size(); ++s)
        if (counts[s])
            out.counts.emplace_back(std::int64_t(s), counts[s]);
    out.total = total;
    return true;
}

bool combine(DiceExpr::Op op, const Distribution &a, const Distribution &b, qint64 &budget, Distribution &out)
{
    // Every value of a meets every value of b, their counts multiplied and summed under apply's
    // result; the overflow checks refuse rather than wrap. Example: 1d2 + 1 pairs {1:1, 2:1} with
    // {1:1} to give {2:1, 3:1}, total 2.
    budget -= qint64(a.counts.size()) * qint64(b.counts.size()) * 4;
    if (budget < 0 || (a.total && b.total > Most / a.total))
        return false;
    std::map<std::int64_t, Wide> sum;
    for (const auto &[x, cx] : a.counts)
        for (const auto &[y, cy] : b.counts) {
            if (cy && cx > Most / cy)
                return false;
            Wide &to = sum[apply(op, x, y)];
            if (to > Most - cx * cy)
                return false;
            to += cx * cy;
        }
    out.counts.assign(sum.begin(), sum.end());
    out.total = a.total * b.total;
    return true;
}

} // namespace

bool DiceExpr::readsVariables() const
{
    return std::any_of(steps.begin(), steps.end(), [](const Step &s) { return s.op == Op::Variable; });
}

// Returns the bytes read, or 0 with no steps when no expression starts at text; a nonzero length
// may still come with a message in why.
qsizetype parseDiceExpr(QByteArrayView text, DiceExpr &expr, QString &why,
                        const std::function<int(QByteArrayView name)> &variable)
{
    expr.steps.clear();
    Reader reader{text, 0, expr, why, variable};
    if (!reader.sum()) {
        expr.steps.clear();
        return 0;
    }
    return reader.at;
}

bool boundDiceExpr(DiceExpr &expr, const std::function<std::pair<std::int64_t, std::int64_t>(int)> &range,
                   QString &why)
{
    // Ranges are kept in 128 bits, so the product of two bounds within MaxNumber cannot overflow
    // before the check below.
    std::vector<std::pair<Signed, Signed>> stack;
    for (const DiceExpr::Step &s : expr.steps) {
        switch (s.op) {
        case DiceExpr::Op::Number: stack.emplace_back(s.value, s.value); break;
        // A dice step ranges from every kept die showing 1 to every kept die showing its sides.
        case DiceExpr::Op::Dice: stack.emplace_back(s.keep, Signed(s.keep) * s.sides); break;
        case DiceExpr::Op::Variable: {
            const auto [low, high] = range(int(s.value));
            stack.emplace_back(low, high);
            break;
        }
        default: {
            const auto [bl, bh] = stack.back();
            stack.pop_back();
            const auto [al, ah] = stack.back();
            Signed low = 0, high = 0;
            if (s.op == DiceExpr::Op::Add) {
                low = al + bl;
                high = ah + bh;
            } else if (s.op == DiceExpr::Op::Sub) {
                // The lowest difference takes the highest subtrahend, the highest difference the
                // lowest.
                low = al - bh;
                high = ah - bl;
            } else {
                // Refused whenever the divisor's range holds zero, even if the divisor may never
                // be zero; otherwise the quotient's extremes lie at the corners. For (1d6)/(1d2)
                // the quotients 1, 0, 6 and 3 give 0 to 6.
                if (s.op == DiceExpr::Op::Div && bl <= 0 && bh >= 0) {
                    why = QStringLiteral("it may divide by zero");
                    return false;
                }
                const Signed corners[] = {al * bl, al * bh, ah * bl, ah * bh};
                if (s.op == DiceExpr::Op::Mul) {
                    low = *std::min_element(std::begin(corners), std::end(corners));
                    high = *std::max_element(std::begin(corners), std::end(corners));
                } else {
                    const std::int64_t q[] = {floorDivide(std::int64_t(al), std::int64_t(bl)),
                                              floorDivide(std::int64_t(al), std::int64_t(bh)),
                                              floorDivide(std::int64_t(ah), std::int64_t(bl)),
                                              floorDivide(std::int64_t(ah), std::int64_t(bh))};
                    low = *std::min_element(std::begin(q), std::end(q));
                    high = *std::max_element(std::begin(q), std::end(q));
                }
            }
            // Every intermediate range, not only the final one, must stay within plus or minus
            // MaxNumber.
            if (low < -MaxNumber || high > MaxNumber) {
                why = QStringLiteral("it may come to more than %1").arg(MaxNumber);
                return false;
            }
            stack.back() = {low, high};
            break;
        }
        }
    }
    expr.low = std::int64_t(stack.back().first);
    expr.high = std::int64_t(stack.back().second);
    return true;
}

std::int64_t rollDiceExpr(const DiceExpr &expr, roller::RandomSource &source,
                          const std::function<std::int64_t(int)> &number)
{
    // Each step pushes one value or pops two and pushes one; past 63 values the roll gives 0.
    std::int64_t stack[64];
    int top = 0;
    for (const DiceExpr::Step &s : expr.steps) {
        switch (s.op) {
        case DiceExpr::Op::Number: stack[top++] = s.value; break;
        case DiceExpr::Op::Variable: stack[top++] = number(int(s.value)); break;
        case DiceExpr::Op::Dice: {
            std::int64_t sum = 0;
            // One random value is used per die. With keep below count the faces are sorted from
            // the kept end and the first keep are summed.
            if (s.keep == s.count) {
                for (int i = 0; i < s.count; ++i)
                    sum += roller::rollFor(source.next(), s.sides);
            } else {
                int faces[100];
                for (int i = 0; i < s.count; ++i)
                    faces[i] = roller::rollFor(source.next(), s.sides);
                if (s.highest)
                    std::sort(faces, faces + s.count, std::greater<int>());
                else
                    std::sort(faces, faces + s.count);
                for (int i = 0; i < s.keep; ++i)
                    sum += faces[i];
            }
            stack[top++] = sum;
            break;
        }
        default:
            --top;
            stack[top - 1] = apply(s.op, stack[top - 1], stack[top]);
            break;
        }
        if (top >= 63)
            return 0; // deeper than any expression a brace can hold
    }
    // An expression with no steps rolls 0.
    return top > 0 ? stack[top - 1] : 0;
}

bool diceDistribution(const DiceExpr &expr, const std::function<std::int64_t(int)> &number, qint64 &budget,
                      Distribution &out)
{
    std::vector<Distribution> stack;
    for (const DiceExpr::Step &s : expr.steps) {
        switch (s.op) {
        // A number or variable is one certain value: one way out of one.
        case DiceExpr::Op::Number: stack.push_back({{{s.value, 1}}, 1}); break;
        case DiceExpr::Op::Variable: stack.push_back({{{number(int(s.value)), 1}}, 1}); break;
        case DiceExpr::Op::Dice: {
            // Dice distributions are cached per thread by count, sides, keep and highest, so
            // diceCounts spends the budget only the first time; each use still charges the size of
            // what it copies.
            static thread_local std::map<std::tuple<int, int, int, bool>, Distribution> cache;
            const auto key = std::make_tuple(s.count, s.sides, s.keep, s.highest);
            auto known = cache.find(key);
            if (known == cache.end()) {
                Distribution d;
                if (!diceCounts(s, budget, d))
                    return false;
                known = cache.emplace(key, std::move(d)).first;
            }
            budget -= qint64(known->second.counts.size());
            stack.push_back(known->second);
            break;
        }
        default: {
            Distribution b = std::move(stack.back());
            stack.pop_back();
            Distribution result;
            if (!combine(s.op, stack.back(), b, budget, result))
                return false;
            stack.back() = std::move(result);
            break;
        }
        }
        // Any step that leaves the budget negative refuses the whole expression, and out is left
        // as it was.
        if (budget < 0)
            return false;
    }
    out = std::move(stack.back());
    return true;
}

// Builds the steps of "count d sides", then applies the operand with op: 0 adds nothing, '+' and
// '-' add or subtract, and any other op multiplies.
DiceExpr plainDice(int count, int sides, char op, std::int64_t operand)
{
    DiceExpr e;
    e.steps.push_back({.op = DiceExpr::Op::Dice, .count = count, .sides = sides, .keep = count});
    if (op) {
        e.steps.push_back({.op = DiceExpr::Op::Number, .value = operand});
        e.steps.push_back({.op = op == '+' ? DiceExpr::Op::Add
                               : op == '-' ? DiceExpr::Op::Sub
                                           : DiceExpr::Op::Mul});
    }
    // low and high are set to 0 here; nothing in plainDice computes the real range.
    e.low = e.high = 0;
    return e;
}

} // namespace tables
