#include "odds.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

namespace tables {
namespace {

// One way a result can have come out so far: the variables it set (a null
// text for one not set), the text of the field being made and the scarcity
// made before it, and its chance.
struct World {
    QList<QByteArray> variables; // shared by ways until one of them sets a variable
    QByteArray text, scarcity;
    Exact p;
};
using Worlds = std::vector<World>;

struct Walker {
    Walker(const Book &b, const Filter &f, Odds &o) : book(b), filter(f), odds(o) {}
    const Book &book;
    const Filter &filter;
    Odds &odds;
    bool figures = true; // record each construct's figures
    qint64 work = 0;
    bool failed = false;
    int line = 0, table = -1;
    Exact passed;                               // the chance of the results walked that pass the filter
    QHash<const void *, Distribution> constant; // distributions of rolls that read no variable

    void fail(const QString &why)
    {
        if (failed)
            return;
        failed = true;
        odds.error = why;
        odds.line = line;
        odds.table = table >= 0 ? book.tables()[std::size_t(table)].name : QString();
    }

    bool spend(qint64 bytes)
    {
        work += bytes + 64;
        if (work > MaxFilterWork)
            fail(QStringLiteral("weighing it exactly passes 64 MiB of outcomes, the most --check weighs"));
        return !failed;
    }

    Exact times(const Exact &a, const Exact &b)
    {
        const Exact c = a * b;
        if (!c.ok)
            fail(QStringLiteral("its chances are finer than fractions of 128 bits write"));
        return c;
    }

    Exact plus(const Exact &a, const Exact &b)
    {
        const Exact c = a + b;
        if (!c.ok)
            fail(QStringLiteral("its chances are finer than fractions of 128 bits write"));
        return c;
    }

    QList<QByteArray> fresh() const { return QList<QByteArray>(book.variableNames().size()); }

    // Ways that differ in nothing but their chance become one.
    void merge(Worlds &worlds)
    {
        if (worlds.size() < 2)
            return;
        QHash<QByteArray, std::size_t> at;
        at.reserve(qsizetype(worlds.size()));
        Worlds out;
        out.reserve(worlds.size());
        QByteArray key;
        for (World &w : worlds) {
            key.resize(0);
            key.append(w.text).append('\0').append(w.scarcity);
            for (const QByteArray &v : std::as_const(w.variables))
                key.append(v.isNull() ? '\1' : '\2').append(v).append('\0');
            if (const auto known = at.constFind(key); known != at.constEnd()) {
                out[*known].p = plus(out[*known].p, w.p);
            } else {
                at.insert(key, out.size());
                out.push_back(std::move(w));
            }
        }
        worlds = std::move(out);
    }

    bool distribution(const DiceExpr &expr, const void *key, const World &w, Distribution &out)
    {
        const bool fixed = !expr.readsVariables();
        if (fixed)
            if (const auto known = constant.constFind(key); known != constant.constEnd()) {
                out = *known;
                return true;
            }
        qint64 budget = MaxFilterWork - work;
        const auto valueOf = [&](int v) {
            const QByteArray &text = w.variables.at(v);
            return text.isNull() ? std::int64_t(0) : numberOf(text);
        };
        if (!diceDistribution(expr, valueOf, budget, out)) {
            fail(QStringLiteral("a roll in it has too many outcomes to weigh exactly"));
            return false;
        }
        work = MaxFilterWork - budget;
        if (fixed)
            constant.insert(key, out);
        return true;
    }

    // Appends each value of a roll to the world's text, or only records it.
    void number(const DiceExpr &expr, const void *key, World w, bool wantText, Worlds &out,
                Odds::Figures *figure)
    {
        Distribution d;
        if (!distribution(expr, key, w, d))
            return;
        if (figure) {
            figure->reached = plus(figure->reached, w.p);
            for (std::size_t i = 0; i < d.counts.size(); ++i)
                figure->values[d.counts[i].first] =
                    plus(figure->values[d.counts[i].first], times(w.p, d.chance(i)));
        }
        if (!wantText) {
            out.push_back(std::move(w));
            return;
        }
        for (std::size_t i = 0; i < d.counts.size() && !failed; ++i) {
            World v = w;
            v.text += QByteArray::number(qlonglong(d.counts[i].first));
            v.p = times(w.p, d.chance(i));
            spend(v.text.size());
            out.push_back(std::move(v));
        }
    }

    // Where a construct's figures go: counts, rolls, conditions and reads
    // have some.
    Odds::Figures *figureOf(const Part &part)
    {
        const Node::Kind kind = book.node(part).kind;
        if (!figures || kind == Node::Kind::Choice || kind == Node::Kind::Set)
            return nullptr;
        return &odds.figures[part.table];
    }

    Worlds parts(const std::vector<Part> &parts, Worlds worlds, bool wantText)
    {
        for (const Part &part : parts) {
            Worlds out;
            out.reserve(worlds.size());
            // Text a part adds to each way is charged before it is added:
            // long text after a roll of many outcomes would otherwise be
            // made whole before the budget sees it.
            const qsizetype adds = wantText && part.kind == Part::Kind::Text ? part.text.size() : 0;
            for (World &w : worlds) {
                // Each way is carried through each part, copied and merged:
                // twice what making it costs, so a field of many parts
                // costs as many times its ways.
                if (failed || !spend(2 * (w.text.size() + adds) + 64))
                    return {};
                step(part, std::move(w), wantText, out);
            }
            // Alike ways are merged where a part branched; merging is only
            // to keep them few, so a part that did not branch skips it.
            if (out.size() > worlds.size())
                merge(out);
            worlds = std::move(out);
        }
        return worlds;
    }

    void step(const Part &part, World w, bool wantText, Worlds &out)
    {
        switch (part.kind) {
        case Part::Kind::Text:
            if (wantText)
                w.text += part.text;
            out.push_back(std::move(w));
            return;
        case Part::Kind::Dice:
            number(plainDice(part.count, part.sides, part.op, part.operand), &part, std::move(w), wantText,
                   out, nullptr);
            return;
        case Part::Kind::Table:
            for (World &v : item(part.table, std::move(w), wantText))
                out.push_back(std::move(v));
            return;
        case Part::Kind::Node: break;
        }
        const Node &node = book.node(part);
        Odds::Figures *figure = figureOf(part);
        switch (node.kind) {
        case Node::Kind::Number: number(node.number, &node, std::move(w), wantText, out, figure); return;
        case Node::Kind::Count: {
            Distribution d;
            if (!distribution(node.number, &node, w, d))
                return;
            if (figure)
                figure->reached = plus(figure->reached, w.p);
            for (std::size_t i = 0; i < d.counts.size() && !failed; ++i) {
                const Exact pc = times(w.p, d.chance(i));
                if (figure)
                    figure->values[d.counts[i].first] = plus(figure->values[d.counts[i].first], pc);
                if (!wantText)
                    continue;
                if (node.unique && d.counts[i].first > 1) {
                    fail(QStringLiteral(
                        "unique draws printed into a scarcity or a cost are not weighed exactly"));
                    return;
                }
                // The draws one after another, each from the variables as
                // they were before the count.
                World start = w;
                start.p = pc;
                Worlds sequence{start};
                for (std::int64_t k = 0; k < d.counts[i].first && !failed; ++k) {
                    Worlds next;
                    for (World &s : sequence) {
                        if (k > 0)
                            s.text += ", ";
                        for (World &v : item(node.table, s, true)) {
                            v.variables = w.variables;
                            next.push_back(std::move(v));
                        }
                    }
                    merge(next);
                    sequence = std::move(next);
                }
                for (World &v : sequence)
                    out.push_back(std::move(v));
            }
            if (!wantText)
                out.push_back(std::move(w));
            return;
        }
        case Node::Kind::Choice:
            for (std::size_t i = 0; i < node.bodies.size() && !failed; ++i) {
                World v = w;
                v.p = times(w.p, Exact::of(node.weights[i], node.totalWeight));
                for (World &r : parts(node.bodies[i], {std::move(v)}, wantText))
                    out.push_back(std::move(r));
            }
            return;
        case Node::Kind::Set: {
            World v = w;
            v.text.clear();
            for (World &r : parts(node.bodies[0], {std::move(v)}, true)) {
                QByteArray value = std::move(r.text);
                if (value.isNull())
                    value = QByteArray("");
                r.text = w.text;
                if (wantText && !node.silent)
                    r.text += value;
                r.variables[node.variable] = std::move(value);
                out.push_back(std::move(r));
            }
            return;
        }
        case Node::Kind::Get: {
            const QByteArray &value = w.variables.at(node.variable);
            if (figure) {
                figure->reached = plus(figure->reached, w.p);
                if (value.isNull())
                    figure->unset = plus(figure->unset, w.p);
            }
            if (wantText)
                w.text += value;
            out.push_back(std::move(w));
            return;
        }
        case Node::Kind::If: {
            const auto branch = [&](bool yes, const Exact &p) {
                if (figure)
                    (yes ? figure->then : figure->otherwise) =
                        plus(yes ? figure->then : figure->otherwise, p);
                World v = w;
                v.p = p;
                for (World &r : parts(node.bodies[yes ? 0 : 1], {std::move(v)}, wantText))
                    out.push_back(std::move(r));
            };
            if (figure)
                figure->reached = plus(figure->reached, w.p);
            if (node.variable >= 0) {
                static const QByteArray nothing;
                const QByteArray &value = w.variables.at(node.variable);
                branch(holds(node, 0, value.isNull() ? &nothing : &value), w.p);
                return;
            }
            Distribution d;
            if (!distribution(node.number, &node, w, d))
                return;
            // Values on one side are taken together.
            Exact yes, no;
            for (std::size_t i = 0; i < d.counts.size(); ++i)
                (holds(node, d.counts[i].first, nullptr) ? yes : no) =
                    plus(holds(node, d.counts[i].first, nullptr) ? yes : no, times(w.p, d.chance(i)));
            if (!yes.isZero())
                branch(true, yes);
            if (!no.isZero())
                branch(false, no);
            return;
        }
        }
    }

    // The item of one row drawn from t, with the variables its rolls set.
    Worlds item(int t, World w, bool wantText)
    {
        const Table &tab = book.tables()[std::size_t(t)];
        // A table of plain rolls sets no variable: only its text can matter.
        if (!wantText && !tab.language)
            return {std::move(w)};
        Worlds out;
        const std::uint64_t total = std::uint64_t(tab.weights.totalWeight());
        for (std::size_t i = 0; i < tab.rows.size(); ++i) {
            const Row &row = tab.rows[i];
            if (failed || !spend(0))
                return {};
            const Exact p = times(w.p, Exact::of(row.weight, total));
            World v = i + 1 == tab.rows.size() ? std::move(w) : w; // the last row takes it
            v.p = p;
            if (row.standsFor >= 0) {
                for (World &r : item(row.standsFor, std::move(v), wantText))
                    out.push_back(std::move(r));
                continue;
            }
            if (wantText)
                v.text += row.item.text;
            if (row.item.isPlain()) {
                out.push_back(std::move(v));
                continue;
            }
            Worlds one;
            one.push_back(std::move(v));
            for (World &r : parts(row.item.parts, std::move(one), wantText))
                out.push_back(std::move(r));
        }
        merge(out);
        return out;
    }

    void leaf(int t, int row, const Exact &p, QByteArrayView scarcity, QByteArrayView cost)
    {
        if (!filter.accepts(scarcity, cost))
            return;
        passed = plus(passed, p);
        Exact &expected = odds.finals[{t, row}];
        expected = plus(expected, p);
        const Exact copper = exactCopper(cost);
        if (copper.ok) {
            odds.value = plus(odds.value, times(p, copper));
            odds.priced = plus(odds.priced, p);
        } else {
            odds.unpriced = plus(odds.unpriced, p);
        }
    }

    // A whole result drawn at row of t, with chance p.
    void result(int t, int r, const Exact &p)
    {
        const Row &row = book.tables()[std::size_t(t)].rows[std::size_t(r - 1)];
        const int savedLine = line, savedTable = table;
        line = row.line;
        table = t;
        if (row.severalRows) {
            const Part &part = row.item.parts[0];
            const Node &node = book.node(part);
            const World none{fresh(), {}, {}, p};
            Distribution d;
            if (!distribution(node.number, &node, none, d))
                return;
            Odds::Figures *figure = figureOf(part);
            if (figure)
                figure->reached = plus(figure->reached, p);
            Exact expected;
            for (std::size_t i = 0; i < d.counts.size(); ++i) {
                const Exact pc = times(p, d.chance(i));
                if (figure)
                    figure->values[d.counts[i].first] = plus(figure->values[d.counts[i].first], pc);
                expected = plus(expected, times(pc, Exact::of(Wide(d.counts[i].first), 1)));
            }
            if (node.unique)
                uniqueResults(node.table, d, p);
            else if (!expected.isZero() && !failed)
                results(node.table, expected);
            passed = plus(passed, p);
        } else if (!row.rolls) {
            spend(0);
            leaf(t, r, p, row.scarcity.text, row.cost.text);
        } else {
            Worlds worlds{{fresh(), {}, {}, p}};
            worlds = parts(row.item.parts, std::move(worlds), false);
            for (World &w : worlds)
                w.text = row.scarcity.text;
            worlds = parts(row.scarcity.parts, std::move(worlds), true);
            for (World &w : worlds) {
                w.scarcity = std::move(w.text);
                w.text = row.cost.text;
            }
            worlds = parts(row.cost.parts, std::move(worlds), true);
            for (const World &w : worlds)
                leaf(t, r, w.p, w.scarcity, w.text);
        }
        line = savedLine;
        table = savedTable;
    }

    // The rows of count draws from t without repeats, the count's
    // distribution d, reached with chance p. Each draw takes a row by weight
    // among those left, so a row's expected number is the chance it is
    // among the first k draws, over the counts k. Rows of one weight are
    // alike: the ways the draws can go are how many rows of each weight
    // they took, each way with its chance.
    void uniqueResults(int t, const Distribution &d, const Exact &p)
    {
        const Table &tab = book.tables()[std::size_t(t)];
        std::map<std::uint32_t, int> sizes; // rows of each weight
        for (const Row &row : tab.rows)
            ++sizes[row.weight];
        const std::vector<std::pair<std::uint32_t, int>> kinds(sizes.begin(), sizes.end());
        const Wide all = Wide(tab.weights.totalWeight());
        std::map<std::vector<int>, Exact> ways{{std::vector<int>(kinds.size(), 0), Exact::of(1, 1)}};
        std::vector<Exact> expected(kinds.size()); // per row of each weight
        for (std::size_t i = 0, k = 0; i < d.counts.size() && !failed; ++k) {
            if (std::int64_t(k) == d.counts[i].first) {
                // The ways after k draws: a row of weight c was taken in
                // taken[c] of its sizes[c] alike.
                const Exact pk = times(p, d.chance(i++));
                for (const auto &[taken, chance] : ways)
                    for (std::size_t c = 0; c < kinds.size(); ++c)
                        expected[c] =
                            plus(expected[c],
                                 times(pk, times(chance, Exact::of(Wide(taken[c]), Wide(kinds[c].second)))));
            }
            if (i == d.counts.size())
                break;
            std::map<std::vector<int>, Exact> next;
            for (const auto &[taken, chance] : ways) {
                Wide left = all;
                for (std::size_t c = 0; c < kinds.size(); ++c)
                    left -= Wide(kinds[c].first) * Wide(taken[c]);
                for (std::size_t c = 0; c < kinds.size() && spend(0); ++c) {
                    const int free = kinds[c].second - taken[c];
                    if (free == 0)
                        continue;
                    std::vector<int> after = taken;
                    ++after[c];
                    Exact &to = next[after];
                    to = plus(to, times(chance, Exact::of(Wide(free) * Wide(kinds[c].first), left)));
                }
            }
            ways = std::move(next);
        }
        for (std::size_t r = 0; r < tab.rows.size() && !failed; ++r) {
            const auto c = std::size_t(std::distance(sizes.begin(), sizes.find(tab.rows[r].weight)));
            if (expected[c].isZero())
                continue;
            if (tab.rows[r].standsFor >= 0)
                results(tab.rows[r].standsFor, expected[c]);
            else
                result(t, int(r) + 1, expected[c]);
        }
    }

    // One result of t, its rows drawn by weight alone. Rows standing for
    // rows of other tables can lead to a table by more ways than can be
    // walked one by one: the chance of reaching each table is summed over
    // every way there first, parents before the tables they lead to, so
    // each table is walked once.
    void results(int t, const Exact &p)
    {
        std::vector<int> order; // each table after every table it leads to
        std::vector<char> seen(book.tables().size(), 0);
        const std::function<void(int)> visit = [&](int u) {
            if (std::exchange(seen[std::size_t(u)], 1))
                return;
            for (const Row &row : book.tables()[std::size_t(u)].rows)
                if (row.standsFor >= 0)
                    visit(row.standsFor);
            order.push_back(u);
        };
        visit(t);
        std::map<int, Exact> reach{{t, p}};
        for (auto u = order.rbegin(); u != order.rend() && !failed; ++u) {
            const Exact here = reach[*u];
            const Table &tab = book.tables()[std::size_t(*u)];
            const std::uint64_t total = std::uint64_t(tab.weights.totalWeight());
            for (std::size_t i = 0; i < tab.rows.size() && !failed; ++i) {
                const Exact share = times(here, Exact::of(tab.rows[i].weight, total));
                if (const int target = tab.rows[i].standsFor; target >= 0)
                    reach[target] = plus(reach[target], share);
                else
                    result(*u, int(i) + 1, share);
            }
        }
    }
};

} // namespace

Exact exactCopper(QByteArrayView text)
{
    const std::optional<Copper> copper = copperValue(text);
    if (!copper || copper->whole.size() + copper->fraction.size() > 36)
        return Exact::broken();
    Wide n = 0, d = 1;
    for (const char c : copper->whole + copper->fraction)
        n = n * 10 + Wide(c - '0');
    for (qsizetype i = 0; i < copper->fraction.size(); ++i)
        d *= 10;
    return Exact::of(n, d);
}

QByteArray coinText(const Exact &copper)
{
    if (!copper.ok)
        return QByteArray();
    const Wide whole = copper.numerator / copper.denominator;
    const Wide rest = copper.numerator % copper.denominator;
    const auto grouped = [](Wide n) {
        QByteArray digits = decimal(n);
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, ',');
        return digits;
    };
    QByteArrayList coins;
    if (whole >= 100)
        coins << grouped(whole / 100) + " gp";
    if (whole / 10 % 10)
        coins << decimal(whole / 10 % 10) + " sp";
    QByteArray cp;
    if (whole % 10 || (coins.isEmpty() && rest == 0))
        cp = decimal(whole % 10);
    if (rest)
        cp += (cp.isEmpty() ? "" : " ") + Exact::of(rest, copper.denominator).text();
    if (!cp.isEmpty())
        coins << cp + " cp";
    return coins.join(' ');
}

Odds weighResults(const Book &book, int table, const Filter &filter)
{
    Odds odds;
    Walker walker(book, filter, odds);
    walker.table = table;
    const Table &tab = book.tables()[std::size_t(table)];
    if (filter.isEmpty()) {
        walker.results(table, Exact::of(1, 1));
        return odds;
    }
    // Each row weighs by its chance to pass (a count of whole rows passes:
    // its rows that do not are left out), as Draw draws them.
    walker.figures = false;
    std::vector<Exact> pass(tab.rows.size());
    Exact all;
    for (std::size_t i = 0; i < tab.rows.size() && !walker.failed; ++i) {
        walker.passed = {};
        if (tab.rows[i].standsFor >= 0)
            walker.results(tab.rows[i].standsFor, Exact::of(1, 1));
        else
            walker.result(table, int(i) + 1, Exact::of(1, 1));
        pass[i] = tab.rows[i].severalRows ? Exact::of(1, 1) : walker.passed;
        all = walker.plus(all, walker.times(pass[i], Exact::of(tab.rows[i].weight, 1)));
    }
    if (walker.failed || all.isZero())
        return odds;
    odds = Odds();
    for (std::size_t i = 0; i < tab.rows.size() && !walker.failed; ++i) {
        if (pass[i].isZero())
            continue;
        const Exact share =
            walker.times(Exact::of(tab.rows[i].weight, 1), Exact::of(all.denominator, all.numerator));
        if (tab.rows[i].standsFor >= 0)
            walker.results(tab.rows[i].standsFor, share);
        else
            walker.result(table, int(i) + 1, share);
    }
    return odds;
}

Exact passChance(const Book &book, int table, int row, const Filter &filter, QString &error, int &line)
{
    const Row &r = book.tables()[std::size_t(table)].rows[std::size_t(row - 1)];
    if (r.severalRows)
        return Exact::of(1, 1);
    Odds odds;
    Walker walker(book, filter, odds);
    walker.figures = false;
    walker.table = table;
    walker.result(table, row, Exact::of(1, 1));
    error = odds.error;
    line = odds.line;
    return walker.passed;
}

} // namespace tables
