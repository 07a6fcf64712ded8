// The language inside braces beyond a plain roll and a table name: dice as
// referees write them, counts of draws, choices, variables and conditions.
// Their exact figures are checked against distributions worked out here by
// brute force and by hand; their refusals name the line and the reason.
#include "book.h"
#include "draw.h"
#include "formats.h"
#include "odds.h"
#include "rows.h"

#include "randomsource.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>

using tables::Exact;
using tables::Wide;

namespace {

// Parses the bytes under the file name "hoard" and returns the book whether or not parsing
// succeeded, after a warning that carries the parser's message; every caller checks the pointer
// with QVERIFY before using it.
std::shared_ptr<const tables::Book> load(const QByteArray &bytes)
{
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("hoard"));
    if (!loaded.ok())
        qWarning() << loaded.message(QStringLiteral("hoard"));
    return loaded.book;
}

// The figures of the last condition compiled, as its branches, or of the
// last count or roll, by value, as "v=n/d".
QString valuesOf(const tables::Book &book, const tables::Odds &odds, bool condition = false)
{
    QStringList out;
    // Walks the figures from the end, so among the entries of the wanted kind the one with the
    // highest key is reported; each key indexes book.nodes() to tell a condition node from a count
    // or roll.
    auto at = odds.figures.rbegin();
    while (at != odds.figures.rend()
           && (book.nodes()[std::size_t(at->first)].kind == tables::Node::Kind::If) != condition)
        ++at;
    if (at == odds.figures.rend())
        return QStringLiteral("none");
    const tables::Odds::Figures &f = at->second;
    // A condition reports the share of reaching rolls that take each branch, so "then=1/3" means a
    // third of the times the node is reached, not a third of all rolls.
    if (condition)
        return QStringLiteral("then=%1 else=%2")
            .arg(QString::fromLatin1((f.then / f.reached).text()),
                 QString::fromLatin1((f.otherwise / f.reached).text()));
    // Each value's probability is divided by how often the node is reached, so the figures sum to
    // 1 even for a count inside a row that is drawn only half the time.
    for (const auto &[value, p] : f.values)
        out << QStringLiteral("%1=%2").arg(value).arg(QString::fromLatin1((p / f.reached).text()));
    return out.join(QLatin1Char(' '));
}

// Every outcome of dice of the given sides, counted into a distribution of
// what value() makes of them.
QString bruteForce(const std::vector<int> &sides, const std::function<std::int64_t(std::vector<int>)> &value)
{
    // The std::map keeps the values in ascending order; diceAsWritten needs valuesOf to list its
    // values in that same order for the two strings to compare equal.
    std::map<std::int64_t, long long> counts;
    long long total = 0;
    // Counts through every outcome like an odometer, with the first die turning fastest: each face
    // wraps back to 1 once it reaches its die's sides and carries into the next die.
    std::vector<int> faces(sides.size(), 1);
    for (;;) {
        ++counts[value(faces)];
        ++total;
        std::size_t i = 0;
        while (i < faces.size() && faces[i] == sides[i])
            faces[i++] = 1;
        // The loop stops only when every die has wrapped, so total ends as the product of the
        // sides, for example 6*6*6*6 = 1296 for 4d6.
        if (i == faces.size())
            break;
        ++faces[i];
    }
    QStringList out;
    for (const auto &[v, n] : counts)
        out << QStringLiteral("%1=%2").arg(v).arg(QString::fromLatin1(Exact::of(n, total).text()));
    return out.join(QLatin1Char(' '));
}

// The caller must keep no more dice than it rolled. The faces are sorted highest first and the
// first keep of them are summed, so {6,1,4,3} with keep 3 gives 6+4+3 = 13.
std::int64_t sumOfHighest(std::vector<int> faces, int keep)
{
    std::sort(faces.begin(), faces.end(), std::greater<int>());
    return std::accumulate(faces.begin(), faces.begin() + keep, std::int64_t(0));
}

} // namespace

// Each private slot is a QTest case. Each _data slot fills in the rows that its case of the same
// name runs once per row.
class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void diceAsWritten_data();
    void diceAsWritten();
    void figures_data();
    void figures();
    void expectedValue_data();
    void expectedValue();
    void refused_data();
    void refused();
    void rollsAsWritten_data();
    void rollsAsWritten();
    void uniqueCountsOfUnequalWeights_data();
    void uniqueCountsOfUnequalWeights();
    void countsGiveRows();
    void namesComeFirst();
};

using Faces = std::vector<int>;
using Value = std::function<std::int64_t(std::vector<int>)>;
// Registering the std::function type lets a QTest column carry each row's reference calculation.
Q_DECLARE_METATYPE(Value)

void TestLanguage::diceAsWritten_data()
{
    QTest::addColumn<QByteArray>("dice");
    QTest::addColumn<Faces>("sides");
    QTest::addColumn<Value>("value");
    QTest::newRow("4d6kh3, 1,296 outcomes")
        << QByteArray("4d6kh3") << Faces{6, 6, 6, 6} << Value([](Faces f) { return sumOfHighest(f, 3); });
    QTest::newRow("4d6dl1 keeps the same")
        << QByteArray("4d6dl1") << Faces{6, 6, 6, 6} << Value([](Faces f) { return sumOfHighest(f, 3); });
    QTest::newRow("advantage") << QByteArray("2d20kh1") << Faces{20, 20}
                               << Value([](Faces f) { return std::max(f[0], f[1]); });
    QTest::newRow("disadvantage") << QByteArray("2d20kl1") << Faces{20, 20}
                                  << Value([](Faces f) { return std::min(f[0], f[1]); });
    QTest::newRow("drop the highest") << QByteArray("3d6dh1") << Faces{6, 6, 6} << Value([](Faces f) {
        return std::int64_t(f[0] + f[1] + f[2] - *std::max_element(f.begin(), f.end()));
    });
    QTest::newRow("groups and a number")
        << QByteArray("2d6+1d4+1") << Faces{6, 6, 4} << Value([](Faces f) { return f[0] + f[1] + f[2] + 1; });
    QTest::newRow("a difference below zero")
        << QByteArray("1d20-1d4") << Faces{20, 4} << Value([](Faces f) { return f[0] - f[1]; });
    // The integer division drops the remainder, so 1 to 9 give 0, which has a share of 9/100, and
    // only 100 gives 10.
    QTest::newRow("division rounds down")
        << QByteArray("1d100/10") << Faces{100} << Value([](Faces f) { return f[0] / 10; });
    QTest::newRow("parentheses") << QByteArray("(1d4+1)*10") << Faces{4}
                                 << Value([](Faces f) { return (f[0] + 1) * 10; });
    // Rounding goes toward minus infinity, not toward zero: a 2 gives -1/2, which rounds to -1, so
    // the values are -1, -1, 0 and 0 for faces 1 to 4.
    QTest::newRow("below zero, divided, rounds down")
        << QByteArray("(1d4-3)/2") << Faces{4}
        << Value([](Faces f) { return std::int64_t(std::floor((f[0] - 3) / 2.0)); });
}

void TestLanguage::diceAsWritten()
{
    QFETCH(QByteArray, dice);
    QFETCH(Faces, sides);
    QFETCH(Value, value);
    // The dice sit in the item text, so each roll prints "A <value> coins" and the value is the
    // second word.
    const auto book = load("A {" + dice + "} coins\tCommon\t1 cp\n");
    QVERIFY(book);
    const tables::Odds odds = tables::weighResults(*book, 0, {});
    QVERIFY2(odds.ok(), qPrintable(odds.error));
    QCOMPARE(valuesOf(*book, odds), bruteForce(sides, value));
    // Rolled, every value is one the distribution has.
    roller::Xoshiro256 source(7);
    tables::Result result;
    const QString all = valuesOf(*book, odds);
    for (int i = 0; i < 200; ++i) {
        tables::rollResult(*book, 0, source, result);
        const QString n = QString::fromLatin1(result.item.toByteArray().split(' ').at(1));
        // The value must match a whole entry: either the first, or one that follows a space. That
        // way "2" is not found inside "12=".
        QVERIFY2(all.startsWith(n + u'=') || all.contains(u' ' + n + u'='), qPrintable(n));
    }
}

void TestLanguage::figures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // When this is empty, the figure check is skipped and only the finals are compared.
    QTest::addColumn<QString>("figure"); // the first construct's values, when reached
    // Each entry is a table index, then the file line of the row, then that row's expected number
    // per roll. In "1:4=7/3", 4 is the line of Garnet in the text, not its row number.
    QTest::addColumn<QString>("finals"); // table:line=expected per roll
    // A 2d6 count of a 3-row table: 7/3 of each row a roll.
    QTest::newRow("a 2d6 count of whole rows")
        << QByteArray("[Hoard]\n{2d6 Gems}\n[Gems]\nGarnet\tUncommon\t50 gp\nOpal\tRare\t100 gp\n"
                      "Pearl\tRare\t100 gp\n")
        << "2=1/36 3=1/18 4=1/12 5=1/9 6=5/36 7=1/6 8=5/36 9=1/9 10=1/12 11=1/18 12=1/36"
        << "1:4=7/3 1:5=7/3 1:6=7/3";
    // Half the rolls draw 2d6-2 gems, weighted 2 to 1: 5/2 rolls' worth of
    // gems, 5/3 and 5/6 of them.
    QTest::newRow("a count beside a plain row")
        << QByteArray("[Hoard]\n{2d6-2 Gems}\nNothing\tCommon\t--\n[Gems]\nGarnet\tUncommon\t50 gp\t2\n"
                      "Opal\tRare\t100 gp\n")
        << "0=1/36 1=1/18 2=1/12 3=1/9 4=5/36 5=1/6 6=5/36 7=1/9 8=1/12 9=1/18 10=1/36"
        << "0:3=1/2 1:5=5/3 1:6=5/6";
    // A constant count has the single value 3 with certainty, so the one Gems row is expected
    // three times per roll.
    QTest::newRow("a constant count")
        << QByteArray("[Hoard]\n{3 Gems}\n[Gems]\nGarnet\tUncommon\t50 gp\n") << "3=1"
        << "1:4=3";
    // $n is 1d6: above 4 is a third, in the scarcity as in the item.
    QTest::newRow("a condition on a variable")
        << QByteArray("{set $n=1d6}{if $n \u2265 5: a|b}\t{if $n > 4: Rare|Common}\t--\n")
        << "then=1/3 else=2/3"
        << "0:1=1";
    // Read before it is set, $n is empty: only \u2260 holds.
    QTest::newRow("a condition before the set")
        << QByteArray("{if $n = 3: a|b}{set $n=3}\tCommon\t--\n") << "then=0 else=1"
        << "0:1=1";
    // A choice weighted 3 to 1.
    QTest::newRow("a weighted choice of counts")
        << QByteArray("{3:{1 Gems}|{2 Gems}}\tCommon\t--\n[Gems]\nGarnet\tUncommon\t50 gp\n") << ""
        << "0:1=1";
}

void TestLanguage::figures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, figure);
    QFETCH(QString, finals);
    const auto book = load(bytes);
    QVERIFY(book);
    const tables::Odds odds = tables::weighResults(*book, 0, {});
    QVERIFY2(odds.ok(), qPrintable(odds.error));
    if (!figure.isEmpty())
        QCOMPARE(valuesOf(*book, odds, figure.startsWith(QLatin1String("then="))), figure);
    QStringList got;
    // The finals are keyed by table and 1-based row. The row is turned into its source line so
    // that the expected text can name lines as they appear in the bytes.
    for (const auto &[at, n] : odds.finals)
        got << QStringLiteral("%1:%2=%3")
                   .arg(at.first)
                   .arg(book->tables()[std::size_t(at.first)].rows[std::size_t(at.second - 1)].line)
                   .arg(QString::fromLatin1(n.text()));
    QCOMPARE(got.join(QLatin1Char(' ')), finals);
}

void TestLanguage::expectedValue_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The text is turned into copper by copperValue and becomes the filter's minimum cost; an
    // empty string leaves the default filter.
    QTest::addColumn<QString>("filter"); // a --min-cost, or empty
    QTest::addColumn<QString>("value");
    // (1 + 2 * 200) / 3 = 133 1/3 cp... plus nothing for the priceless row.
    QTest::newRow("weights make thirds")
        << QByteArray("Cup\tCommon\t1 cp\nRing\tRare\t2 gp\t2\n") << QString() << "1 gp 3 sp 3 2/3 cp";
    // 2d6 * 10 gp averages 70 gp; a quarter of the rolls.
    QTest::newRow("dice times ten") << QByteArray("Coins\tCommon\t{2d6*10} gp\nJunk\tCommon\t--\t3\n")
                                    << QString() << "17 gp 5 sp";
    // 1d4 gems of 50 gp (weight 2) or 100 gp: 5/2 gems of 200/3 gp each.
    QTest::newRow("a count of whole rows")
        << QByteArray("[Hoard]\n{1d4 Gems}\n[Gems]\nGarnet\tUncommon\t50 gp\t2\nOpal\tRare\t100 gp\n")
        << QString() << "166 gp 6 sp 6 2/3 cp";
    // Kept only the Opals: 5/2 * 1/3 of 100 gp.
    QTest::newRow("filtered") << QByteArray("[Hoard]\n{1d4 Gems}\n[Gems]\nGarnet\tUncommon\t50 gp\t2\n"
                                            "Opal\tRare\t100 gp\n")
                              << "60gp"
                              << "83 gp 3 sp 3 1/3 cp";
    // A choice of a price: 2 sp or 1d4 cp (5/2): (20 + 5/2) / 2.
    QTest::newRow("a choice of prices")
        << QByteArray("Coins\tCommon\t{2 sp|{1d4} cp}\n") << QString() << "1 sp 1 1/4 cp";
}

void TestLanguage::expectedValue()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, filter);
    QFETCH(QString, value);
    const auto book = load(bytes);
    QVERIFY(book);
    tables::Filter f;
    // Only a given filter sets minCost, so the other rows weigh every result.
    if (!filter.isEmpty())
        f.minCost = tables::copperValue(filter.toUtf8());
    const tables::Odds odds = tables::weighResults(*book, 0, f);
    QVERIFY2(odds.ok(), qPrintable(odds.error));
    // coinText splits the exact expected copper into gold, silver and copper, with any fraction on
    // the copper.
    QCOMPARE(QString::fromLatin1(tables::coinText(odds.value)), value);
}

void TestLanguage::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("error");
    const QByteArray gems = "[Gems]\nGarnet\tUncommon\t50 gp\nOpal\tRare\t100 gp\n";
    // The count's highest value, 12*100 = 1200, is what exceeds the 1000 limit. The line is 3
    // because the refused row follows a plain row.
    QTest::newRow("a count above 1,000") << "[Hoard]\nA\tCommon\t--\n{2d6*100 Gems}\n" + gems << 3
                                         << "a count can come to 1200: draw at most 1000 at once";
    QTest::newRow("a count below zero")
        << "[Hoard]\n{1d4-2 Gems}\n" + gems << 2 << "a count can come to -1: a count is never below 0";
    QTest::newRow("unique past the rows")
        << "[Hoard]\n{1d4 unique Gems}\n" + gems << 2 << "a unique count can come to 4, more than the 2 rows";
    // Each set reads the other, so neither can be worked out first; the message lists the loop
    // starting and ending at $a.
    QTest::newRow("variables in a circle") << QByteArray("{set $a=$b+1}{set $b=$a+1}{$a}\tCommon\t--\n") << 1
                                           << "variables set in a circle: $a \u2192 $b \u2192 $a";
    QTest::newRow("a variable set from itself")
        << QByteArray("A\tCommon\t--\n{set $a=$a*2}\tCommon\t--\n") << 2 << "variables set in a circle: $a";
    QTest::newRow("text compared with <")
        << QByteArray("{if $m < Gold: a|b}\tCommon\t--\n") << 1 << "compares the text 'Gold' with '<'";
    QTest::newRow("a text variable compared with \u2264")
        << "[Hoard]\n{$m=Gems}\tCommon\t--\n{if $m \u2264 3: a|b}\tCommon\t--\n" + gems << 3
        << "$m holds text, compared with '\u2264'";
    QTest::newRow("a text variable in a sum")
        << "[Hoard]\n{set $m=Gems}{$m+1}\tCommon\t--\n" + gems << 2 << "$m holds text";
    QTest::newRow("read, never set") << QByteArray("A\tCommon\t--\nThe {$metal} ring\tCommon\t--\n") << 2
                                     << "$metal is read here, but nothing sets it";
    QTest::newRow("an open brace inside")
        << QByteArray("{a|{b}\tCommon\t--\n") << 1 << "a '{' without its '}'";
    QTest::newRow("a closing brace inside a choice")
        << QByteArray("{a|b}}\tCommon\t--\n") << 1 << "a '}' without its '{'";
    QTest::newRow("two elses") << QByteArray("{set $n=1d6}{if $n > 3: a|b|c}\tCommon\t--\n") << 1
                               << "has more than one '|'";
    // Seventeen wrappings around "x" give seventeen nested braces, one level past the limit the
    // message names.
    QByteArray deep = "x";
    for (int i = 0; i < 17; ++i)
        deep = "{a|" + deep + "}";
    QTest::newRow("nesting past 16") << deep + "\tCommon\t--\n" << 1 << "braces nest deeper than 16";
    // kh5 on 4d6 would keep more dice than exist, so the book is refused while loading, before any
    // roll.
    QTest::newRow("keeping more dice than rolled")
        << QByteArray("{4d6kh5}\tCommon\t--\n") << 1 << "keeps 5 of 4 dice";
    // 1d4-1 can be 0, and that is enough to refuse the division, even though three faces in four
    // are safe.
    QTest::newRow("dividing by a die that can be zero")
        << QByteArray("{10/(1d4-1)}\tCommon\t--\n") << 1 << "it may divide by zero";
    QTest::newRow("a count of a table that is none")
        << QByteArray("{2d6 dragons}\tCommon\t--\n") << 1 << "no table named 'dragons'";
}

void TestLanguage::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, error);
    // Uses parseBook directly rather than load, because the error text and line are needed and
    // load returns only the book.
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("hoard"));
    // The table is refused; the file's other tables, where it has some, are read.
    QVERIFY(!loaded.ok() || !loaded.refused.empty());
    // A refusal takes one of two forms: either the whole file fails, with error and line on the
    // result, or the file loads and the table goes on the refused list with its own reason and
    // line. Either way, the same expected text and line must match.
    const QString why = loaded.ok() ? loaded.refused.front().reason : loaded.error;
    QVERIFY2(why.contains(error), qPrintable(why));
    QCOMPARE(loaded.ok() ? loaded.refused.front().line : loaded.line, line);
    if (loaded.ok())
        QCOMPARE(loaded.refused.front().name, QStringLiteral("Hoard"));
}

void TestLanguage::rollsAsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The pattern is matched against every roll's item text, so anchors and backreferences check
    // the whole item.
    QTest::addColumn<QString>("pattern"); // every result's item matches it
    // With seed 3, 300 rolls must show exactly this many distinct items, so both an item that
    // never appears and one outside the count fail the case.
    QTest::addColumn<int>("kinds");       // how many different items 300 rolls show
    QTest::newRow("a choice") << QByteArray("{Garnet|Opal|Ruby}\tCommon\t--\n") << "^(Garnet|Opal|Ruby)$"
                              << 3;
    // Either "a Opal", or 2d6 gold showing each of its 11 values from 2 to 12, so 12 kinds in all.
    QTest::newRow("a choice holding dice and a table")
        << QByteArray("[A]\n{a {Gems}|{2d6} gp}\tCommon\t--\n[Gems]\nOpal\tRare\t1 gp\n")
        << "^(a Opal|([2-9]|1[0-2]) gp)$" << 12;
    // The backreference needs the engraving to print the same metal that the row's $m drew, so the
    // variable must be seen from inside the sub-table.
    QTest::newRow("a sub-table reads its row's variable")
        << QByteArray("[Rings]\n{$m=Metals} ring, {Engraving}\tCommon\t--\n[Metals]\nGold\tRare\t--\n"
                      "Silver\tRare\t--\n[Engraving]\nthe {$m} is scratched\tCommon\t--\n")
        << "^(Gold|Silver) ring, the \\1 is scratched$" << 2;
    QTest::newRow("set silently, printed twice")
        << QByteArray("{set $n=1d3}{$n} and {$n}\tCommon\t--\n") << "^([1-3]) and \\1$" << 3;
    // A count written in a field gives one item whose draws are joined with ", ".
    QTest::newRow("a count in a field")
        << QByteArray("[A]\n{2 Gems}\tCommon\t--\n[Gems]\nOpal\tRare\t--\n") << "^Opal, Opal$" << 1;
    QTest::newRow("unique in a field")
        << QByteArray("[A]\n{2 unique Gems}\tCommon\t--\n[Gems]\nOpal\tRare\t--\nRuby\tRare\t--\n")
        << "^(Opal, Ruby|Ruby, Opal)$" << 2;
    QTest::newRow("a condition on a roll")
        << QByteArray("{if 1d20 >= 18: rare|plain}\tCommon\t--\n") << "^(rare|plain)$" << 2;
}

void TestLanguage::rollsAsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, pattern);
    QFETCH(int, kinds);
    const auto book = load(bytes);
    QVERIFY(book);
    const QRegularExpression matches(pattern);
    // This seed fixes the 300 rolls that the kinds figure depends on.
    roller::Xoshiro256 source(3);
    tables::Result result;
    QSet<QByteArray> seen;
    for (int i = 0; i < 300; ++i) {
        tables::rollResult(*book, 0, source, result);
        QVERIFY2(matches.match(QString::fromUtf8(result.item)).hasMatch(),
                 result.item.toByteArray().constData());
        seen.insert(result.item.toByteArray());
    }
    QCOMPARE(int(seen.size()), kinds);
}

// Every ordered way count draws without repeats can go, each by weight
// among the rows left: the expected number of each row, over counts that
// are equally likely.
static std::vector<Exact> everyUniqueDraw(const QList<int> &weights, const QList<int> &counts)
{
    std::vector<Exact> expected(std::size_t(weights.size()));
    std::vector<qsizetype> taken;
    const std::function<void(const Exact &, int, int)> walk = [&](const Exact &p, int left, int k) {
        if (k == 0) {
            for (const qsizetype r : taken)
                expected[std::size_t(r)] += p;
            return;
        }
        for (qsizetype r = 0; r < weights.size(); ++r) {
            if (std::find(taken.begin(), taken.end(), r) != taken.end())
                continue;
            taken.push_back(r);
            // The weight left shrinks by the row just drawn. With weights {1,2,3}, drawing row 0
            // then row 1 has probability 1/6 * 2/5 = 1/15.
            walk(p * Exact::of(Wide(weights[r]), Wide(left)), left - weights[r], k - 1);
            taken.pop_back();
        }
    };
    const int all = std::accumulate(weights.begin(), weights.end(), 0);
    // Each listed count has a share of 1/counts.size(), so a count listed twice, like the 2 in
    // {1,2,2,3}, carries twice the weight. For two of {1,2,3}, row 2 is expected 1 - (1/15 + 1/12)
    // = 17/20 times.
    for (const int k : counts)
        walk(Exact::of(1, Wide(counts.size())), all, k);
    return expected;
}

void TestLanguage::uniqueCountsOfUnequalWeights_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QList<int>>("weights");
    // The list holds the count's outcomes with their repeats, so an uneven count such as 2d2-1
    // appears as {1,2,2,3}.
    QTest::addColumn<QList<int>>("counts"); // the count's outcomes, equally likely
    QTest::newRow("two of 1, 2 and 3") << QByteArray("2") << QList<int>{1, 2, 3} << QList<int>{2};
    QTest::newRow("1d3 of four, two alike")
        << QByteArray("1d3") << QList<int>{1, 1, 4, 2} << QList<int>{1, 2, 3};
    QTest::newRow("1d4-1, none to three of four")
        << QByteArray("1d4-1") << QList<int>{5, 1, 1, 3} << QList<int>{0, 1, 2, 3};
    QTest::newRow("2d2-1, a count not flat")
        << QByteArray("2d2-1") << QList<int>{3, 1, 1, 2, 2} << QList<int>{1, 2, 2, 3};
    // Drawing three of three rows without repeats takes each row once, so every row is expected
    // exactly 1 time whatever its weight.
    QTest::newRow("every row, whatever the weights")
        << QByteArray("3") << QList<int>{7, 1, 2} << QList<int>{3};
}

void TestLanguage::uniqueCountsOfUnequalWeights()
{
    QFETCH(QByteArray, count);
    QFETCH(QList<int>, weights);
    QFETCH(QList<int>, counts);
    // Each Gems row r costs 10*(r+1) gp and has the weight from the list, so the test can check
    // both each row's expected number and the total value.
    QByteArray bytes = "[Hoard]\n{" + count + " unique Gems}\n[Gems]\n";
    for (qsizetype r = 0; r < weights.size(); ++r)
        bytes += "Gem " + QByteArray::number(r) + "\tRare\t" + QByteArray::number(10 * (r + 1)) + " gp\t"
            + QByteArray::number(weights[r]) + '\n';
    const auto book = load(bytes);
    QVERIFY(book);
    const tables::Odds odds = tables::weighResults(*book, 0, {});
    QVERIFY2(odds.ok(), qPrintable(odds.error));
    const std::vector<Exact> expected = everyUniqueDraw(weights, counts);
    Exact value;
    for (std::size_t r = 0; r < expected.size(); ++r) {
        // Rows are looked up as table 1 with a 1-based row. A row that is missing from the finals
        // counts as expected zero times.
        const auto at = odds.finals.find({1, int(r) + 1});
        const Exact got = at == odds.finals.end() ? Exact() : at->second;
        QVERIFY2(
            got == expected[r],
            qPrintable(QStringLiteral("row %1: %2, not %3")
                           .arg(r)
                           .arg(QString::fromLatin1(got.text()), QString::fromLatin1(expected[r].text()))));
        // Each row costs 10*(r+1) gp, which is 1000*(r+1) copper, so the expected value is the sum
        // of each row's expected count times that price.
        value += expected[r] * Exact::of(1000 * Wide(r + 1), 1);
    }
    QCOMPARE(odds.value, value);
    // Rolled, each result is one of the counts, its gems none twice.
    roller::Xoshiro256 source(9);
    std::vector<tables::RowResult> rows;
    for (int i = 0; i < 200; ++i) {
        tables::rollRows(*book, 0, source, rows);
        // The number of rows a roll gives must be one of the count's outcomes; for 1d4-1 that
        // includes zero rows.
        QVERIFY(counts.contains(int(rows.size())));
        QSet<int> seen;
        for (const tables::RowResult &r : rows) {
            // Row numbers must not repeat within one roll, which is what "unique" promises.
            QVERIFY(!seen.contains(r.row));
            seen.insert(r.row);
        }
    }
}

void TestLanguage::countsGiveRows()
{
    const auto book = load("[Hoard]\n{1d4 Gems}\n{2d6*10} gp\tCommon\t--\n[Gems]\nGarnet\tUncommon\t50 gp\n"
                           "Opal\tRare\t100 gp\n");
    QVERIFY(book);
    // Only a table with a count can give more than one row per roll; the Gems table has none.
    QVERIFY(tables::severalRows(*book, 0));
    QVERIFY(!tables::severalRows(*book, 1));
    roller::Xoshiro256 source(11);
    std::vector<tables::RowResult> rows;
    std::map<std::size_t, int> sizes;
    for (int i = 0; i < 400; ++i) {
        tables::rollRows(*book, 0, source, rows);
        // Recording each roll's row count lets the end of the test check that counts of 1 to 4 all
        // occurred.
        ++sizes[rows.size()];
        for (const tables::RowResult &r : rows) {
            // The coin row is a single row of the hoard itself, so when it is drawn the roll must
            // give only that one row, with the row in table 0.
            if (r.item.endsWith("gp")) { // the coins: one row of the hoard itself
                QCOMPARE(rows.size(), std::size_t(1));
                QCOMPARE(r.table, 0);
                continue;
            }
            // Each gem comes from table 1 and also ends there, so rerolling it means rolling Gems
            // alone. Row 1 is Garnet and row 2 is Opal.
            QCOMPARE(r.table, 1); // a gem: rolled again on Gems, it rerolls alone
            QCOMPARE(r.finalTable, 1);
            QCOMPARE(r.item, r.row == 1 ? QByteArray("Garnet") : QByteArray("Opal"));
            QCOMPARE(r.cost, r.row == 1 ? QByteArray("50 gp") : QByteArray("100 gp"));
        }
    }
    QCOMPARE(sizes.size(), std::size_t(4)); // 1 to 4 rows, and the coins' one
    QVERIFY(sizes.rbegin()->first == 4);
    // A table without counts gives one row, the one rollResult gives.
    roller::Xoshiro256 a(5), b(5);
    tables::Result single;
    for (int i = 0; i < 50; ++i) {
        tables::rollRows(*book, 1, a, rows);
        tables::rollResult(*book, 1, b, single);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].item, single.item.toByteArray());
    }
    // Filtered, the gems that do not pass are left out.
    tables::Filter dear;
    dear.minCost = tables::copperValue("60gp");
    // A Draw is built once for table 0 and the filter, then asked for rows again and again, using
    // the source left over from the first loop.
    tables::Draw draw(book, 0, dear);
    QVERIFY2(draw.error().isEmpty(), qPrintable(draw.error()));
    for (int i = 0; i < 200; ++i) {
        draw.nextRows(source, rows);
        for (const tables::RowResult &r : rows)
            QVERIFY2(r.cost == "100 gp" || r.cost.endsWith("0 gp"), r.cost.constData());
    }
}

// When a braced text matches a table's name exactly, it is read as that table rather than as a
// count: "{3 Gems}" draws one Opal from [3 Gems], not three Rubies.
void TestLanguage::namesComeFirst()
{
    // A table whose name reads as a count or a choice stays a table.
    const auto book = load("[A]\n{3 Gems}\tCommon\t--\n[3 Gems]\nOpal\tRare\t--\n[Gems]\nRuby\tRare\t--\n");
    QVERIFY(book);
    roller::Xoshiro256 source(1);
    tables::Result result;
    tables::rollResult(*book, 0, source, result);
    QCOMPARE(result.item, QByteArray("Opal"));
}

// This supplies a main that runs every test slot without starting a GUI application.
QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
