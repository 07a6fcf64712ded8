// Feeds the table reader whole table files: reading, compiling the rolls in
// the fields and resolving every name against the file and the built-in
// tables. A file is either refused with a reason and a line inside it, or
// gives a book whose every reference leads somewhere; rolling each of its
// tables then gives results no longer than the limit, and a row without
// rolls comes back exactly as written; the chances --check prints add up,
// to exactly one where they are fractions. Drawn through a filter made from
// the file (a scarcity of it in another case, a price range), a result
// always passes: its scarcity folded the Unicode way, checked here apart.
#include "book.h"
#include "draw.h"
#include "formats.h"
#include "fuzzcheck.h"
#include "odds.h"
#include "randomsource.h"
#include "rows.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>

namespace {

using tables::Book;
using tables::Field;
using tables::Part;

void checkField(const Book &book, const Field &field)
{
    for (const Part &part : field.parts) {
        if (part.kind == Part::Kind::Table)
            fuzz::check(part.table >= 0 && part.table < int(book.tables().size()),
                        "a reference leads nowhere");
        if (part.kind == Part::Kind::Dice)
            fuzz::check(part.count >= 1 && part.count <= 100 && part.sides >= 2 && part.sides <= 1000
                            && part.operand >= 0 && part.operand <= 1'000'000,
                        "a dice roll out of range was accepted");
    }
}

void checkBook(const Book &book, const QByteArray &bytes)
{
    const auto &all = book.tables();
    const int files = book.fileTableCount();
    fuzz::check(files >= 1 && std::size_t(files) + 7 == all.size(), "wrong number of tables", bytes);
    for (int t = 0; t < files; ++t) {
        const tables::Table &table = all[std::size_t(t)];
        fuzz::check(!table.rows.empty(), "a table without rows was accepted", bytes);
        fuzz::check(table.weights.rowCount() == int(table.rows.size()), "weights and rows disagree", bytes);
        // Every table can be named, and its name leads to a table of that name.
        const int found = book.find(table.name);
        fuzz::check(found >= 0
                        && tables::nameKey(all[std::size_t(found)].name) == tables::nameKey(table.name),
                    "a table cannot be found by its own name", table.name.toUtf8());
        for (const tables::Row &row : table.rows) {
            fuzz::check(row.weight >= 1 && row.weight <= tables::MaxWeight, "a weight out of range", bytes);
            fuzz::check(row.standsFor >= -1 && row.standsFor < int(all.size()),
                        "a whole-row reference leads nowhere");
            checkField(book, row.item);
            checkField(book, row.scarcity);
            checkField(book, row.cost);
        }
    }
}

void checkRolls(const Book &book)
{
    roller::Xoshiro256 source(1);
    tables::Result result;
    // A few tables and a few results each: enough to reach every kind of
    // part while keeping each input quick.
    for (int t = 0; t < std::min(book.fileTableCount(), 8); ++t) {
        const tables::Table &table = book.tables()[std::size_t(t)];
        for (int i = 0; i < 4; ++i) {
            tables::rollResult(book, t, source, result);
            fuzz::check(result.row >= 1 && result.row <= int(table.rows.size()), "a row number out of range");
            fuzz::check(result.finalTable >= 0 && result.finalTable < int(book.tables().size()),
                        "a result from no table");
            const auto &finalRows = book.tables()[std::size_t(result.finalTable)].rows;
            fuzz::check(result.finalRow >= 1 && result.finalRow <= int(finalRows.size()),
                        "a result from no row");
            const tables::Row &row = finalRows[std::size_t(result.finalRow - 1)];
            fuzz::check(row.standsFor < 0, "a result stopped at a row that stands for another");
            fuzz::check(result.item.size() + result.scarcity.size() + result.cost.size()
                            <= tables::MaxResultBytes,
                        "a result longer than the limit", result.item.toByteArray());
            const bool plain = row.item.isPlain() && row.scarcity.isPlain() && row.cost.isPlain();
            fuzz::check(result.rolled != plain, "a result says it rolled when its row rolls nothing, or not",
                        result.item.toByteArray());
            if (plain)
                fuzz::check(result.item == row.item.plainText() && result.scarcity == row.scarcity.plainText()
                                && result.cost == row.cost.plainText(),
                            "a plain row came back changed", result.item.toByteArray());
        }
    }
}

void checkChance(const tables::Chance &chance, const QByteArray &name)
{
    fuzz::check(chance.value > 0 && chance.value <= 1 + 1e-9, "a chance out of range", name);
    if (chance.denominator > 0)
        fuzz::check(std::abs(double(chance.numerator) / double(chance.denominator) - chance.value) < 1e-9,
                    "a fraction that is not its chance", name);
}

// Without a filter every row can come up: the rows' chances add up to one,
// and so do the chances of the final rows that a table a row stands for
// leads to, each of them a row that stands for nothing.
void checkChances(const std::shared_ptr<const Book> &book)
{
    for (int t = 0; t < std::min(book->fileTableCount(), 8); ++t) {
        const tables::Draw draw(book, t);
        const QByteArray name = draw.table().name.toUtf8();
        fuzz::check(draw.error().isEmpty(), "a table without a filter cannot be drawn from", name);
        double total = 0;
        for (const tables::Draw::RowChance &row : draw.chances()) {
            checkChance(row.chance, name);
            total += row.chance.value;
            if (row.standsFor < 0)
                continue;
            double finals = 0;
            for (const tables::FinalRow &f : draw.finalsOf(row.standsFor)) {
                checkChance(f.chance, name);
                const auto &rows = book->tables()[std::size_t(f.table)].rows;
                fuzz::check(f.row >= 1 && f.row <= int(rows.size())
                                && rows[std::size_t(f.row - 1)].standsFor < 0,
                            "a final row that is none", name);
                finals += f.chance.value;
            }
            fuzz::check(std::abs(finals - 1) < 1e-9, "the final rows of a table do not add up to one", name);
        }
        fuzz::check(std::abs(total - 1) < 1e-9, "the chances of a table do not add up to one", name);
    }
}

// Fractions summed exactly: 128 bits hold the sum of two fractions of 64.
struct Sum {
    unsigned __int128 numerator = 0, denominator = 1;
    bool exact = true;
    void add(const tables::Chance &c)
    {
        if (c.denominator == 0 || c.denominator >= (1ULL << 63) || denominator >= (1ULL << 63) || !exact) {
            exact = false;
            return;
        }
        const unsigned __int128 d = denominator * c.denominator;
        numerator = numerator * c.denominator + c.numerator * denominator;
        denominator = d;
        // Reduced at once so the next sum fits again.
        unsigned __int128 a = numerator, b = denominator;
        while (b) {
            const unsigned __int128 r = a % b;
            a = b;
            b = r;
        }
        numerator /= a;
        denominator /= a;
        exact = exact && denominator <= ~0ULL && numerator <= ~0ULL;
    }
};

void checkExactSums(const std::shared_ptr<const Book> &book)
{
    for (int t = 0; t < std::min(book->fileTableCount(), 8); ++t) {
        const tables::Draw draw(book, t);
        const QByteArray name = draw.table().name.toUtf8();
        Sum rows;
        for (const tables::Draw::RowChance &row : draw.chances()) {
            rows.add(row.chance);
            if (row.standsFor < 0)
                continue;
            Sum finals;
            for (const tables::FinalRow &f : draw.finalsOf(row.standsFor))
                finals.add(f.chance);
            if (finals.exact)
                fuzz::check(finals.numerator == finals.denominator,
                            "the final rows' fractions do not add up to one", name);
        }
        if (rows.exact)
            fuzz::check(rows.numerator == rows.denominator, "a table's fractions do not add up to one", name);
    }
}

// A scarcity as a reader would match it: trimmed, in one canonical form,
// and fully case-folded ("STRASSE" is "straße", "FINE" is "ﬁne").
QString folded(QByteArrayView text)
{
    return QString::fromUtf8(text)
        .trimmed()
        .normalized(QString::NormalizationForm_D)
        .toUpper()
        .toLower()
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C);
}

void checkFiltered(const std::shared_ptr<const Book> &book)
{
    // The first written scarcity of the file, in capitals: a filter that
    // folds only ASCII would find no row for "É" when the file says "é".
    const tables::Row &first = book->tables().front().rows.front();
    const QString wanted = first.scarcity.isPlain() && !first.scarcity.text.trimmed().isEmpty()
        ? QString::fromUtf8(first.scarcity.text).toUpper()
        : QString();
    tables::Filter filter;
    if (!wanted.isEmpty())
        filter.scarcities << tables::foldedScarcity(wanted.toUtf8());
    filter.maxCost = tables::copperValue("10 gp");
    tables::Draw draw(book, 0, filter);
    if (!draw.error().isEmpty())
        return;
    const auto check = [&](const tables::Result &result) {
        if (!wanted.isEmpty())
            fuzz::check(folded(result.scarcity) == folded(wanted.toUtf8()),
                        "a filtered result of another scarcity", result.scarcity.toByteArray());
        const std::optional<tables::Copper> cost = tables::copperValue(result.cost);
        fuzz::check(cost && *cost <= *filter.maxCost, "a filtered result over its price",
                    result.cost.toByteArray());
    };
    roller::Xoshiro256 source(3);
    tables::Result result;
    std::vector<tables::RowResult> rows;
    for (int i = 0; i < 8; ++i) {
        // A result of several rows passes row by row.
        if (draw.table().severalRows) {
            draw.nextRows(source, rows);
            for (const tables::RowResult &row : rows) {
                tables::viewRow(row, result);
                check(result);
            }
        } else {
            draw.next(source, result);
            check(result);
        }
    }
    // Without repeats, a count line's rows pass one by one too.
    draw.unique(source, draw.rowsThatCanPass(), check);
}

// A source that walks every path of random values: each value the middle of
// one of `cells` equal parts of [0, 1), so a die or a row whose count divides
// cells comes up alike for each of its faces.
struct EveryPath final : roller::RandomSource {
    std::vector<int> path;
    std::size_t used = 0;
    int cells = 1;
    void reseed(float) override {}
    double next() override
    {
        if (used == path.size())
            path.push_back(0);
        return (path[used++] + 0.5) / cells;
    }
    // The next path after the one just taken; false after the last.
    bool advance()
    {
        path.resize(used);
        while (!path.empty() && ++path.back() == cells)
            path.pop_back();
        used = 0;
        return !path.empty();
    }
};

// Every number of outcomes a roll of the book can make: dice, table rows and choices.
void divisors(const Book &book, const std::vector<Part> &parts, std::set<long long> &out, bool &skip)
{
    for (const Part &part : parts) {
        if (part.kind == Part::Kind::Dice)
            out.insert(part.sides);
        if (part.kind == Part::Kind::Table && part.table >= book.fileTableCount())
            skip = true;
        if (part.kind != Part::Kind::Node)
            continue;
        const tables::Node &node = book.node(part);
        for (const tables::DiceExpr::Step &s : node.number.steps)
            if (s.op == tables::DiceExpr::Op::Dice)
                out.insert(s.sides);
        if (node.kind == tables::Node::Kind::Choice)
            out.insert((long long)node.totalWeight);
        if (node.kind == tables::Node::Kind::Count && (node.unique || node.table >= book.fileTableCount()))
            skip = true; // drawn again until new: no end to the paths
        for (const auto &body : node.bodies)
            divisors(book, body, out, skip);
    }
}

// For a small file, the expected number per roll of each final row and the
// expected value that --check prints, against every outcome rolled one by one.
void checkAgainstEveryOutcome(const Book &book)
{
    std::set<long long> counts;
    bool skip = false;
    for (int t = 0; t < book.fileTableCount(); ++t) {
        const tables::Table &table = book.tables()[std::size_t(t)];
        counts.insert((long long)table.weights.totalWeight());
        for (const tables::Row &row : table.rows)
            for (const Field *f : {&row.item, &row.scarcity, &row.cost})
                divisors(book, f->parts, counts, skip);
    }
    long long cells = 1;
    for (const long long n : counts) {
        cells = std::lcm(cells, n);
        if (cells > 36)
            return;
    }
    if (skip)
        return;
    const tables::Odds odds = tables::weighResults(book, 0, {});
    if (!odds.ok())
        return;
    EveryPath source;
    source.cells = int(cells);
    std::map<std::pair<int, int>, tables::Exact> finals;
    tables::Exact value;
    std::vector<tables::RowResult> rows;
    int paths = 0;
    do {
        if (++paths > 20'000)
            return; // too many to walk here
        tables::rollRows(book, 0, source, rows);
        if (source.used > 24)
            return;
        tables::Wide weight = 1;
        for (std::size_t i = 0; i < source.used; ++i)
            weight *= tables::Wide(cells);
        const tables::Exact p = tables::Exact::of(1, weight);
        for (const tables::RowResult &r : rows) {
            tables::Exact &n = finals[{r.finalTable, r.finalRow}];
            n = n + p;
            const tables::Exact copper = tables::exactCopper(r.cost);
            if (copper.ok)
                value = value + p * copper;
        }
        if (source.used > 24)
            return; // a path too long for the fractions here
    } while (source.advance());
    if (!value.ok || std::any_of(finals.begin(), finals.end(), [](const auto &f) { return !f.second.ok; }))
        return;
    fuzz::check(finals == odds.finals, "the expected number of a row is not what every outcome gives");
    fuzz::check(value == odds.value, "the expected value is not what every outcome gives",
                tables::coinText(odds.value) + " against " + tables::coinText(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > fuzz::MaxInput)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("fuzz"));
    if (!loaded.ok()) {
        fuzz::check(!loaded.book, "a refused file gave a book anyway", bytes);
        // The line of a refusal is one of the file's lines.
        fuzz::check(loaded.line >= 0 && loaded.line <= bytes.count('\n') + 1,
                    "a refusal on no line of the file", loaded.message(QStringLiteral("fuzz")).toUtf8());
        return 0;
    }
    fuzz::check(bool(loaded.book), "an accepted file gave no book", bytes);
    // Tables not read are on lines of the file, beside at least one read.
    fuzz::check(loaded.refused.empty() || loaded.book->fileTableCount() > 0,
                "every table refused, yet a book", bytes);
    const qsizetype lines = bytes.count('\n') + 1;
    for (const tables::TableRefusal &gone : loaded.refused)
        if (gone.line < 0 || gone.line > lines || gone.reason.isEmpty())
            fuzz::fail("a table refused on no line",
                       loaded.refusals(QStringLiteral("fuzz")).join(QLatin1Char('\n')).toUtf8());
    checkBook(*loaded.book, bytes);
    checkRolls(*loaded.book);
    checkChances(loaded.book);
    checkExactSums(loaded.book);
    checkFiltered(loaded.book);
    checkAgainstEveryOutcome(*loaded.book);
    return 0;
}
