// Table files with several tables, rolls inside fields and rows that stand
// for rows of other tables: what loads, what is refused and where, and that
// the rolls come out in the proportions the chances promise.
#include "book.h"
#include "draw.h"
#include "formats.h"
#include "scripted.h"

#include <QtTest>

#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>

#include <unistd.h>

using tables::Draw;
using tables::Filter;

namespace {

// "Name:rows" for each of the file's tables.
QString summary(const tables::Book &book)
{
    // Counts only up to fileTableCount rather than the size of tables(), so the summary covers
    // just the tables the file itself declares; a table the file merely refers to, such as {3} in
    // the "built-in by number and caption" row, adds nothing to it.
    QStringList parts;
    for (int t = 0; t < book.fileTableCount(); ++t)
        parts << QStringLiteral("%1:%2")
                     .arg(book.tables()[std::size_t(t)].name)
                     .arg(book.tables()[std::size_t(t)].rows.size());
    // Joined with single spaces, so the Shop file gives "Stock:4 Gems:2" and a file with no [Name]
    // line gives "shop:1".
    return parts.join(QLatin1Char(' '));
}

// A chain of n tables, each rolling on the next; the last is plain.
QByteArray chain(int n)
{
    QByteArray bytes;
    // Every table but the last rolls on the next by name ({T2}, {T3} and so on), which makes a
    // chain of n - 1 references.
    for (int i = 1; i <= n; ++i)
        bytes += "[T" + QByteArray::number(i) + "]\n"
            + (i < n ? "{T" + QByteArray::number(i + 1) + "}\tCommon\t1 cp\n"
                     : QByteArray("End\tCommon\t1 cp\n"));
    return bytes;
}

// Stock's first two rows stand for whole rows of other tables, with empty scarcity and cost and
// weights 3 and 1. The fourth field is a row's weight. {minerals} names no table in this file, yet
// the file loads, so the name must reach a table outside it. The '#' line and the blank line are
// not rows, which leaves Stock with 4 rows and Gems with 2.
const QByteArray Shop = "# A travelling merchant\n"
                        "[Stock]\n"
                        "{minerals}\t\t\t3\n"
                        "{Gems}\t\t\t1\n"
                        "A pouch of {Gems}\tUncommon\t{2d6*10} gp\t2\n"
                        "{1d4+1} torches\tCommon\t{1d4} cp\n"
                        "\n"
                        "[Gems]\n"
                        "Garnet\tUncommon\t50 gp\t2\n"
                        "Opal\tRare\t{1d6*100} gp\n";

} // namespace

// A QtTest object: each private slot runs as a test, and each slot ending in _data fills a table
// of named rows that the slot of the same name without the suffix runs once per row.
class TestBook : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void fieldsRollAsWritten();
    void v1RowsDrawOneValueEach();
    void copperValue_data();
    void copperValue();
    void percentNeverRoundsAway_data();
    void percentNeverRoundsAway();
    void decimalPricesCompareExactly_data();
    void decimalPricesCompareExactly();
    void chancesMatchRolls_data();
    void chancesMatchRolls();
    void uniqueNeverRepeats_data();
    void uniqueNeverRepeats();
    void unreachableFilter();
    void rarePassesAreDrawnStraight();
    void boundsDecideDicePrices_data();
    void boundsDecideDicePrices();
    void boundsNeverRefused();
    void bytePaths();
};

// An empty error means the bytes must load whole. Otherwise error is only a piece of the message,
// matched with contains, and line is where the fault must be reported (0 when it belongs to no
// line).
void TestBook::load_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("tables"); // summary, or empty when refused
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("error");

    // Rows with no [Name] line above them form a table named after the name passed to parseBook,
    // here "shop".
    QTest::newRow("flat file") << QByteArray("Cup\tCommon\t1 cp\n") << "shop:1" << 0 << QString();
    QTest::newRow("shop") << Shop << "Stock:4 Gems:2" << 0 << QString();
    // The rows before the first name still form "shop", and the named table follows it.
    QTest::newRow("rows before the first name")
        << QByteArray("Cup\tCommon\t1 cp\n[More]\nJug\tCommon\t2 cp\n") << "shop:1 More:1" << 0 << QString();
    // Spaces around the brackets and inside them are trimmed, while the spaces within the name are
    // kept.
    QTest::newRow("name with spaces, digits, - and _")
        << QByteArray(" [ Big loot_2-b ] \nCup\tCommon\t1 cp\n") << "Big loot_2-b:1" << 0 << QString();
    // The reference comes before its table and matches "The-Gems" even though case differs and a
    // space stands where the hyphen is.
    QTest::newRow("reference ahead, any case, spaces as hyphens")
        << QByteArray("[A]\n{the gems}\tCommon\t1 cp\n[The-Gems]\nRuby\tRare\t5 gp\n") << "A:1 The-Gems:1"
        << 0 << QString();
    // Both references resolve outside the file, so the summary still shows only "shop:1".
    QTest::newRow("built-in by number and caption")
        << QByteArray("{3} and {Plant Specimens}\tCommon\t1 cp\n") << "shop:1" << 0 << QString();
    QTest::newRow("escapes") << QByteArray("\\{not a roll\\} \\\\\tCommon\t1 cp\n") << "shop:1" << 0
                             << QString();
    // A backslash before anything other than a brace or a backslash is kept as it is, so
    // Windows-style paths survive.
    QTest::newRow("a backslash before anything else stays")
        << QByteArray("C:\\cups\tCommon\t1 cp\n") << "shop:1" << 0 << QString();
    // T1 to T17 make sixteen references in a row, which is the deepest chain allowed. The summary
    // column is left empty, so load checks only that the file loads.
    QTest::newRow("sixteen references deep") << chain(17) << QString() << 0 << QString();

    // The message lists the tables a name could match, including one the file does not declare.
    QTest::newRow("unknown table") << QByteArray("[A]\nCup\tCommon\t1 cp\n{gemz}\tCommon\t1 cp\n")
                                   << QString() << 3
                                   << "no table named 'gemz'; the tables are A, models-and-miniatures";
    QTest::newRow("open brace") << QByteArray("Cup {2d6\tCommon\t1 cp\n") << QString() << 1
                                << "a '{' without its '}' (write \\{";
    // The inner braces do not open a nested roll; they end up inside the name that is looked up.
    QTest::newRow("brace inside braces")
        << QByteArray("Cup {a{b}}\tCommon\t1 cp\n") << QString() << 1 << "no table named 'a{b}'";
    QTest::newRow("closing brace alone")
        << QByteArray("Cup\tCommon\t1 cp}\n") << QString() << 1 << "a '}' without its '{' (write \\}";
    QTest::newRow("empty braces") << QByteArray("Cup {}\tCommon\t1 cp\n") << QString() << 1
                                  << "'{}' rolls nothing";
    // Each malformed roll goes in the scarcity field, and the row name shows the dice. "2d6 +" is
    // refused for its trailing operator even with a space before it.
    for (const char *dice : {"2d", "2d6+", "2d6 +"})
        QTest::newRow(qPrintable(QStringLiteral("malformed {%1}").arg(QLatin1String(dice)))) << "Cup\t{"
                + QByteArray(dice) + "}\t1 cp\n" << QString() << 1 << "is not a dice roll";
    // A count followed by a word is read as a roll on a table named by that word.
    QTest::newRow("a count of no table")
        << QByteArray("Cup\t{1d6 x}\t1 cp\n") << QString() << 1 << "no table named 'x'";
    QTest::newRow("dice as referees write them")
        << QByteArray("Cup\t{2d6/2}\t{2d6+1+1} cp\n") << "shop:1" << 0 << QString();
    // The dice count must be 1 to 100. The 20-digit count below gets the same message rather than
    // wrapping around.
    QTest::newRow("no dice") << QByteArray("{0d6}\tCommon\t1 cp\n") << QString() << 1
                             << "rolls 0 dice; roll 1 to 100";
    QTest::newRow("101 dice") << QByteArray("{101d6}\tCommon\t1 cp\n") << QString() << 1 << "roll 1 to 100";
    // Sides must be 2 to 1,000,000, and that rule holds for every die of a sum as well as for a
    // lone die.
    QTest::newRow("one side") << QByteArray("{d1}\tCommon\t1 cp\n") << QString() << 1
                              << "dice have 2 to 1000000";
    QTest::newRow("a million sides") << QByteArray("{d1000000} and {2d1000000+1d6}\tCommon\t1 cp\n")
                                     << "shop:1" << 0 << QString();
    QTest::newRow("1000001 sides") << QByteArray("{d1000001}\tCommon\t1 cp\n") << QString() << 1
                                   << "dice have 2 to 1000000";
    QTest::newRow("1000001 sides in a sum")
        << QByteArray("{2d6+d1000001}\tCommon\t1 cp\n") << QString() << 1 << "dice have 2 to 1000000";
    QTest::newRow("huge count") << QByteArray("{99999999999999999999d6}\tCommon\t1 cp\n") << QString() << 1
                                << "roll 1 to 100";
    // A number that multiplies or is added to a roll must be 0 to 1,000,000.
    QTest::newRow("operand too big") << QByteArray("{d6*1000001}\tCommon\t1 cp\n") << QString() << 1
                                     << "the number may be 0 to 1000000";
    QTest::newRow("table with no rows")
        << QByteArray("[A]\nCup\tCommon\t1 cp\n[Empty]\n# soon\n[B]\nJug\tCommon\t1 cp\n") << QString() << 3
        << "table 'Empty' has no rows";
    QTest::newRow("last table with no rows")
        << QByteArray("[A]\nCup\tCommon\t1 cp\n[Empty]\n") << QString() << 3 << "table 'Empty' has no rows";
    // Table names are compared without case, and the message gives the line of the first table.
    QTest::newRow("two tables of one name")
        << QByteArray("[Gems]\nCup\tCommon\t1 cp\n[GEMS]\nJug\tCommon\t1 cp\n") << QString() << 3
        << "a second table named 'GEMS' (the first is on line 1)";
    QTest::newRow("a table named as the file, after rows of its own")
        << QByteArray("Cup\tCommon\t1 cp\n[Shop]\nJug\tCommon\t1 cp\n") << QString() << 2
        << "a second table named 'Shop' (the rows before the first [Name] line are the table 'shop'";
    // When [Shop] comes first, no unnamed table exists for it to clash with.
    QTest::newRow("a table named as the file, first in it")
        << QByteArray("[Shop]\nJug\tCommon\t1 cp\n") << "Shop:1" << 0 << QString();
    QTest::newRow("names alike but for spaces and hyphens")
        << QByteArray("[Red gems]\nCup\tCommon\t1 cp\n[red-gems]\nJug\tCommon\t1 cp\n") << QString() << 3
        << "a second table named";
    QTest::newRow("cycle") << QByteArray("[Treasure]\n{Gems}\tCommon\t1 cp\n[Gems]\n{treasure}\t\t\n")
                           << QString() << 4
                           << "tables roll on each other for ever: Treasure \u2192 Gems \u2192 Treasure";
    QTest::newRow("table rolling on itself")
        << QByteArray("[Loop]\nA {loop}\tCommon\t1 cp\n") << QString() << 2 << "Loop \u2192 Loop";
    QTest::newRow("seventeen references deep")
        << chain(18) << QString() << 34 << "nest deeper than 16 tables";
    QTest::newRow("thirty thousand references deep")
        << chain(30'000) << QString() << 34 << "starting at 'T1'";
    QTest::newRow("bad table name") << QByteArray("[Gem$]\nCup\tCommon\t1 cp\n") << QString() << 1
                                    << "'[Gem$]' is not a table name";
    // {D6} would parse as a roll of one six-sided die, so such a name could never be reached,
    // whatever its case.
    QTest::newRow("table named like dice") << QByteArray("[D6]\nCup\tCommon\t1 cp\n") << QString() << 1
                                           << "a table cannot be named 'D6': {D6} would read as a dice roll";
    // {d1} is no dice roll the reader takes, but it reads as one all the same.
    QTest::newRow("table named like dice of one side")
        << QByteArray("[d1]\nCup\tCommon\t1 cp\n") << QString() << 1
        << "a table cannot be named 'd1': {d1} would read as a dice roll, not as the table";
    QTest::newRow("a name, then a tab")
        << QByteArray("[A]\t\t\nCup\tCommon\t1 cp\n") << "A:1" << 0 << QString();
    // A line of one {Name} with no tabs is read as a whole-row reference, even though it comes
    // before its table.
    QTest::newRow("a line of {Name} alone stands for a whole row")
        << QByteArray("{Gems}\n[Gems]\nRuby\tRare\t5 gp\n") << "shop:1 Gems:1" << 0 << QString();
    // Dice on a line by themselves are not a row: the line has too few fields.
    QTest::newRow("a line of dice alone")
        << QByteArray("{2d6}\nCup\tCommon\t1 cp\n") << QString() << 1 << "1 tab-separated field";
    // \} is a literal brace, so the { before it stays open and the row is refused.
    QTest::newRow("an escaped brace closes nothing")
        << QByteArray("A {B\\}\tCommon\t1 cp\n[B]\nCup\tCommon\t1 cp\n") << QString() << 1
        << "a '{' without its '}'";
    QTest::newRow("only a table, without rows")
        << QByteArray("[Gems]\n") << QString() << 1 << "table 'Gems' has no rows";
    QTest::newRow("an empty file") << QByteArray() << QString() << 0
                                   << "no rows: every line is blank or a '#' comment";
    // The limit counts what a result can print: a literal's bytes and each
    // roll's widest total ({d6} one byte, {100d1000*1000000} twelve).
    QTest::newRow("a literal item over 1 MiB") << QByteArray(1024 * 1024 + 1, 'x') + "\t\t\n"
                                               << QString() << 1 << "this row is longer than 1 MiB";
    // 1,048,570 x's plus "Rare" (4 bytes) and "--" (2 bytes) come to exactly 1,048,576 bytes, so a
    // result of exactly 1 MiB loads.
    QTest::newRow("a literal result of 1 MiB") << QByteArray(1024 * 1024 - 6, 'x') + "\tRare\t--\n"
                                               << "shop:1" << 0 << QString();
    // Each {d6} counts its widest total, one byte, so 80,660 rolls count as 80,660 bytes, far
    // below 1,048,576, even though the source text is four times as long.
    QTest::newRow("80,660 one-digit rolls") << QByteArray("{d6}").repeated(80'660) + "\t\t\n"
                                            << "shop:1" << 0 << QString();
    // Each roll counts twelve bytes, so 87,382 rolls come to 1,048,584 bytes, eight over 1 MiB;
    // 87,381 rolls would come to 1,048,572 and stay under.
    QTest::newRow("twelve-digit rolls past 1 MiB") << QByteArray("{100d1000*1000000}").repeated(87'382)
            + "\t\t\n" << QString() << 1 << "could be longer than 1 MiB";
    QTest::newRow("empty table name")
        << QByteArray("[ ]\nCup\tCommon\t1 cp\n") << QString() << 1 << "names no table";
    // Eight tables each rolling the next 16 times could give 16^7 copies of
    // the last one's 10 bytes.
    QByteArray blowUp;
    for (int i = 1; i <= 8; ++i)
        blowUp += "[B" + QByteArray::number(i) + "]\n"
            + (i < 8 ? QByteArray("{B" + QByteArray::number(i + 1) + "}").repeated(16)
                     : QByteArray("ten bytes!"))
            + "\tCommon\t1 cp\n";
    QTest::newRow("a result over 1 MiB") << blowUp << QString() << 6 << "could be longer than 1 MiB";
}

// A row may be refused in one of two ways: the whole load fails with loaded.error and loaded.line,
// or the book loads but lists refused tables, each with a line and a reason.
void TestBook::load()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, tables);
    QFETCH(int, line);
    QFETCH(QString, error);

    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("shop"));
    // The fault: the file's, or that of the first table not read for a
    // fault of its own (the others roll on it).
    const bool partly = loaded.ok() && !loaded.refused.empty();
    // The first refusal not caused by rolling on another refused table; the "rolls on table"
    // refusals follow from it.
    const auto own = std::find_if(loaded.refused.begin(), loaded.refused.end(), [](const auto &r) {
        return !r.reason.startsWith(QLatin1String("rolls on table"));
    });
    // A partial load must carry at least one refusal of its own, or there is no fault to check.
    QVERIFY(!partly || own != loaded.refused.end());
    const QString fault = partly ? own->reason : loaded.error;
    QVERIFY2(fault.contains(error), qPrintable(fault));
    // A success is a load with nothing refused, and exactly those rows have an empty expected
    // error.
    QCOMPARE(loaded.ok() && !partly, error.isEmpty());
    QCOMPARE(partly ? own->line : loaded.line, line);
    // The summary is compared only when the row gives one; deep chains leave it empty.
    if (loaded.ok() && !tables.isEmpty())
        QCOMPARE(summary(*loaded.book), tables);
    // A book is present exactly when the load succeeds, even when some of its tables were refused.
    QCOMPARE(bool(loaded.book), loaded.ok());
}

// forRow(k, n) = (k - 0.5) / n lands in the middle of the k-th of n equal slices: v(6, 6) = 11/12
// rolls a 6, and v(2, 2) = 0.75 picks Gems' second row, Opal.
void TestBook::fieldsRollAsWritten()
{
    // Values are taken in order: item, scarcity, cost; each die one value.
    const auto loaded =
        tables::parseBook("\\{{d6}\\} {2d4+1} \\\\ {1d10*10} {d20-25} {Gems}\t{Gems}\t{d4} gp\n"
                          "[Gems]\nGarnet\tUncommon\t50 gp\nOpal\tRare\t{d6} gp\n",
                          QStringLiteral("t"));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    testsupport::ScriptedRandom random;
    const auto v = testsupport::ScriptedRandom::forRow;
    // The row, then {d6}, {2d4+1}, {1d10*10}, {d20-25}, {Gems}, {Gems}, {d4}.
    random.values = {v(1, 1), v(6, 6), v(1, 4), v(4, 4), v(3, 10), v(1, 20), v(2, 2), v(1, 2), v(2, 4)};
    tables::Result result;
    tables::rollResult(*loaded.book, 0, random, result);
    // Traced: {2d4+1} is 1 + 4 + 1 = 6, {1d10*10} is 3 × 10 = 30, and {d20-25} is 1 - 25 = -24.
    // {Gems} in the item gives Opal, and escaped braces print bare.
    QCOMPARE(result.item.toByteArray(), QByteArray("{6} 6 \\ 30 -24 Opal"));
    // v(1, 2) = 0.25 picks Garnet for the scarcity, which takes the referenced row's item, not its
    // scarcity.
    QCOMPARE(result.scarcity.toByteArray(), QByteArray("Garnet"));
    QCOMPARE(result.cost.toByteArray(), QByteArray("2 gp"));
    // One value for the row, one per die (six), one for each of the two {Gems} rows and one for
    // {d4}. Opal's own {d6} cost is never rolled.
    QCOMPARE(random.draws, 9);
}

// A has weights 3 and 1. 0.5 of a total of 4 lands in Cup's three quarters, while 0.9 lands on the
// {B} row, and 0.7 then picks B's second row, Pot.
void TestBook::v1RowsDrawOneValueEach()
{
    // A plain row takes one value and no more, so files without rolls keep
    // their rows under every seed; a whole-row reference takes one per table.
    const auto loaded = tables::parseBook(
        "[A]\nCup\tCommon\t1 cp\t3\n{B}\t\t\t1\n[B]\nJug\tRare\t\nPot\tRare\t2 sp\n", QStringLiteral("t"));
    QVERIFY(loaded.ok());
    testsupport::ScriptedRandom random;
    random.values = {0.5, 0.9, 0.7};
    tables::Result result;
    tables::rollResult(*loaded.book, 0, random, result);
    QCOMPARE(result.item.toByteArray() + '|' + result.cost.toByteArray(), QByteArray("Cup|1 cp"));
    QCOMPARE(random.draws, 1);
    tables::rollResult(*loaded.book, 0, random, result);
    QCOMPARE(result.item.toByteArray() + '|' + result.scarcity.toByteArray() + '|'
                 + result.cost.toByteArray(),
             QByteArray("Pot|Rare|2 sp"));
    // row is the row drawn in A, the {B} row (A's second), and finalRow is the row it stood for,
    // Pot (B's second).
    QCOMPARE(result.row, 2);
    QCOMPARE(result.finalRow, 2);
    QCOMPARE(random.draws, 3);
    // An empty cost prints as "--" in an ordinary row.
    random.values = {0.1, 0.1};
    // Table 1 is B, where 0.1 picks Jug, whose cost field is empty.
    tables::rollResult(*loaded.book, 1, random, result);
    QCOMPARE(result.cost.toByteArray(), QByteArray("--"));
}

// At 1 gp = 100 cp, 1 sp = 10, 1 ep = 50 and 1 pp = 1000, 0.29 ep is 14.5 cp. QByteArray() (null)
// expects no value, while QByteArray("") expects one.
void TestBook::copperValue_data()
{
    // The copper as digits, a point and digits; "" for no price.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("copper");
    QTest::newRow("gp") << QByteArray("50 gp") << QByteArray("5000");
    QTest::newRow("no space") << QByteArray("5sp") << QByteArray("50");
    QTest::newRow("capitals and spaces") << QByteArray("  12 CP ") << QByteArray("12");
    QTest::newRow("electrum") << QByteArray("1 ep") << QByteArray("50");
    QTest::newRow("electrum, carried") << QByteArray("0.29 ep") << QByteArray("14.5");
    QTest::newRow("platinum") << QByteArray("1 pp") << QByteArray("1000");
    QTest::newRow("fraction") << QByteArray("1.5 gp") << QByteArray("150");
    QTest::newRow("fraction of a copper") << QByteArray("0.125 sp") << QByteArray("1.25");
    QTest::newRow("zero") << QByteArray("000.000 gp") << QByteArray("");
    // Twenty-one whole digits and twenty-one decimals come out with the point moved two places and
    // nothing lost, which no double could hold.
    QTest::newRow("longer than a double holds")
        << QByteArray("123456789012345678901.000000000000000000001 gp")
        << QByteArray("12345678901234567890100.0000000000000000001");
    QTest::newRow("no price") << QByteArray("--") << QByteArray();
    QTest::newRow("unknown coin") << QByteArray("5 dollars") << QByteArray();
    QTest::newRow("no amount") << QByteArray("gp") << QByteArray();
    QTest::newRow("words after") << QByteArray("5 gp each") << QByteArray();
    QTest::newRow("negative") << QByteArray("-5 gp") << QByteArray();
    QTest::newRow("two points") << QByteArray("1.2.3 gp") << QByteArray();
    // Commas are allowed only between groups of three digits after the first group.
    QTest::newRow("thousands") << QByteArray("1,000 gp") << QByteArray("100000");
    QTest::newRow("millions") << QByteArray("1,000,000.5 cp") << QByteArray("1000000.5");
    QTest::newRow("comma out of place") << QByteArray("10,00 gp") << QByteArray();
    QTest::newRow("comma first") << QByteArray(",100 gp") << QByteArray();
}

void TestBook::copperValue()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, copper);
    const std::optional<tables::Copper> value = tables::copperValue(text);
    // isNull, not isEmpty, tells "no price" apart from the zero row's "".
    QCOMPARE(value.has_value(), !copper.isNull());
    if (value)
        QCOMPARE(value->whole + (value->fraction.isEmpty() ? QByteArray("") : '.' + value->fraction), copper);
}

// rest is what is left of certainty when that differs from 1 - value. A small rest prints as "100%
// - rest", so a result that can still fail is never shown as a flat 100%.
void TestBook::percentNeverRoundsAway_data()
{
    // A chance and what is left of it (-1: one less the chance).
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rest");
    QTest::addColumn<QByteArray>("percent");
    QTest::newRow("nothing") << 0.0 << -1.0 << QByteArray("0%");
    QTest::newRow("certain") << 1.0 << 0.0 << QByteArray("100%");
    QTest::newRow("a quarter") << 0.25 << -1.0 << QByteArray("25.00%");
    // Below 0.01% three significant digits are kept: 4e-8 is 0.000004%, printed "0.00000400%".
    QTest::newRow("three digits below 0.01%") << 4e-8 << -1.0 << QByteArray("0.00000400%");
    QTest::newRow("10^-300") << 1e-300 << -1.0 << QByteArray("1.0e-298%");
    QTest::newRow("all but 10^-300") << 1.0 << 1e-300 << QByteArray("100% - 1.0e-298%");
    QTest::newRow("all but 0.004%") << 0.99996 << 4e-5 << QByteArray("100% - 0.00400%");
    // A rest of 0.01% is large enough to show in two decimals, so the plain form is used.
    QTest::newRow("all but 0.01%") << 0.9999 << 1e-4 << QByteArray("99.99%");
}

void TestBook::percentNeverRoundsAway()
{
    QFETCH(double, value);
    QFETCH(double, rest);
    QFETCH(QByteArray, percent);
    tables::Chance chance;
    chance.value = value;
    chance.rest = rest;
    QCOMPARE(chance.percent(), percent);
}

void TestBook::decimalPricesCompareExactly_data()
{
    // Every amount of copper from 1 to 600 written in gold, silver and
    // electrum passes a filter at exactly its own price: in floating point
    // 110 cp was below 1.1 gp and 29 cp above 0.29 gp.
    QTest::addColumn<QByteArray>("coin");
    QTest::addColumn<int>("per"); // copper in one coin
    QTest::newRow("gp") << QByteArray("gp") << 100;
    QTest::newRow("sp") << QByteArray("sp") << 10;
    QTest::newRow("ep") << QByteArray("ep") << 50;
    QTest::newRow("pp") << QByteArray("pp") << 1000;
}

void TestBook::decimalPricesCompareExactly()
{
    QFETCH(QByteArray, coin);
    QFETCH(int, per);
    // Copper amounts are always whole here, so every amount written in a larger coin has at most
    // three decimals.
    for (int cp = 1; cp <= 600; ++cp) {
        // cp / per written in decimals: per divides a power of ten.
        int scale = 1, digits = 0;
        // Finds the fewest decimals that write cp / per exactly: for 29 cp in ep, 29 % 50 and 290
        // % 50 are not 0 but 2900 % 50 is, which gives two digits, "0.58 ep". The loop ends
        // because 10, 50, 100 and 1000 all divide 1000.
        while ((scale * cp) % per != 0) {
            scale *= 10;
            ++digits;
        }
        const QByteArray amount = QByteArray::number(double(cp) / per, 'f', digits) + ' ' + coin; // "1.10 gp"
        const auto row = tables::copperValue(QByteArray::number(cp) + " cp");
        const auto bound = tables::copperValue(amount);
        // The decimal amount and the same copper written in cp must give equal values, with no
        // rounding between them.
        QVERIFY2(row && bound && *row == *bound, amount.constData());
        // Each bound is inclusive: cp itself passes both filters, while one copper over fails
        // atMost and one under fails atLeast (at cp = 1 that is "0 cp").
        Filter atMost, atLeast;
        atMost.maxCost = bound;
        atLeast.minCost = bound;
        QVERIFY2(atMost.acceptsCost(QByteArray::number(cp) + " cp"), amount.constData());
        QVERIFY2(atLeast.acceptsCost(QByteArray::number(cp) + " cp"), amount.constData());
        QVERIFY2(!atMost.acceptsCost(QByteArray::number(cp + 1) + " cp"), amount.constData());
        QVERIFY2(!atLeast.acceptsCost(QByteArray::number(cp - 1) + " cp"), amount.constData());
    }
}

void TestBook::chancesMatchRolls_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("scarcities");
    QTest::addColumn<QString>("minCost");
    QTest::addColumn<QString>("maxCost");
    QTest::newRow("shop") << Shop << QStringList() << QString() << QString();
    QTest::newRow("shop, rare only") << Shop << QStringList{"rare"} << QString() << QString();
    QTest::newRow("shop, 2 sp to 60 gp") << Shop << QStringList() << "2 sp"
                                         << "60 gp";
    QTest::newRow("dice decide the price") << Shop << QStringList{"uncommon", "rare"} << "100gp" << QString();
    // Cup's scarcity comes from Rarity, Rare 1 time in 4, so Cup passes "rare" with 3 × 1/4 = 0.75
    // of weight. Jug passes 10 cp on 10 of 20 rolls, 0.5 of weight, so the chances come out 0.6
    // and 0.4.
    QTest::newRow("scarcity rolled on a table")
        << QByteArray("Cup\t{Rarity}\t1 cp\t3\nJug\tRare\t{1d20} cp\n[Rarity]\nCommon\t\t\t3\nRare\t\t\t1\n")
        << QStringList{"rare"} << QString() << "10 cp";
}

void TestBook::chancesMatchRolls()
{
    // What --check prints and what the roller draws cannot disagree: the
    // final rows of 200,000 seeded draws against the chances worked out.
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, scarcities);
    QFETCH(QString, minCost);
    QFETCH(QString, maxCost);
    Filter filter;
    for (const QString &s : scarcities)
        filter.scarcities << s.toUtf8();
    if (!minCost.isEmpty())
        filter.minCost = tables::copperValue(minCost.toUtf8());
    if (!maxCost.isEmpty())
        filter.maxCost = tables::copperValue(maxCost.toUtf8());

    const auto loaded = tables::parseBook(bytes, QStringLiteral("t"));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    Draw draw(loaded.book, 0, filter);
    QVERIFY2(draw.error().isEmpty(), qPrintable(draw.error()));

    // Keyed by (table, row) of the final row. Ordinary rows of table 0 keep their own chance, and
    // each whole-row reference spreads its chance over the rows it can end on.
    std::map<std::pair<int, int>, double> expected;
    double total = 0;
    for (const Draw::RowChance &rc : draw.chances()) {
        if (rc.standsFor < 0)
            expected[{0, rc.row}] += rc.chance.value;
        else if (rc.chance.value > 0)
            for (const tables::FinalRow &f : draw.finalsOf(rc.standsFor))
                expected[{f.table, f.row}] += tables::times(rc.chance, f.chance).value;
        total += rc.chance.value;
    }
    // The chances of all the rows drawn from must add up to one.
    QVERIFY(std::abs(total - 1) < 1e-9);

    constexpr int Draws = 200'000;
    // A fixed seed makes the 200,000 draws the same on every run.
    roller::Xoshiro256 source(20261213);
    std::map<std::pair<int, int>, int> seen;
    tables::Result result;
    for (int i = 0; i < Draws; ++i) {
        draw.next(source, result);
        // No draw may break the filter; rows that fail it are never returned.
        QVERIFY(filter.accepts(result.scarcity, result.cost));
        ++seen[{result.finalTable, result.finalRow}];
    }
    double chiSquare = 0;
    int cells = 0;
    for (const auto &[where, chance] : expected) {
        // A cell the chances rule out must never come up, and it is left out of chi-square, where
        // it would divide by zero.
        if (chance == 0) {
            QCOMPARE(seen[where], 0);
            continue;
        }
        const double e = chance * Draws;
        chiSquare += (seen[where] - e) * (seen[where] - e) / e;
        ++cells;
    }
    // Every final row seen must have a chance worked out for it.
    for (const auto &[where, count] : seen)
        QVERIFY2(expected.count(where), "a row the chances say cannot come up");
    // The upper 0.01 % point of chi-square with k degrees of freedom stays
    // below k + 6 sqrt(2k) + 20 for the sizes here.
    const double bound = cells + 6 * std::sqrt(2.0 * cells) + 20;
    // The bound, k + 6√(2k) + 20, is the one the comment above gives for k cells.
    QVERIFY2(chiSquare < bound, qPrintable(QStringLiteral("%1 over %2 cells").arg(chiSquare).arg(cells)));
}

void TestBook::uniqueNeverRepeats_data()
{
    QTest::addColumn<int>("table"); // a built-in category, or 0 for the weighted file
    for (int c = 1; c <= 7; ++c)
        QTest::newRow(qPrintable(tables::shortName(c))) << c;
    QTest::newRow("weighted file with whole rows") << 0;
}

void TestBook::uniqueNeverRepeats()
{
    QFETCH(int, table);
    // Category c is table c - 1 of the built-in book; row 0 uses Shop's Stock, whose first two
    // rows stand for other tables.
    const auto book = table ? tables::builtInBook() : tables::parseBook(Shop, QStringLiteral("t")).book;
    Draw draw(book, table ? table - 1 : 0);
    const int rows = int(draw.table().rows.size());
    // With no filter, every row of the table can pass.
    QCOMPARE(draw.rowsThatCanPass(), rows);
    for (quint64 seed = 1; seed <= 20; ++seed) {
        roller::Xoshiro256 source(seed);
        QSet<int> seen;
        // Asking unique for as many results as the table has rows must give each row exactly once,
        // for each of twenty seeds.
        draw.unique(source, rows, [&](const tables::Result &r) {
            QVERIFY(r.row >= 1 && r.row <= rows);
            seen.insert(r.row);
        });
        QCOMPARE(int(seen.size()), rows);
    }
}

void TestBook::unreachableFilter()
{
    // A filter nothing can pass is an error up front, never a loop.
    Filter legendary;
    legendary.scarcities << "legendary";
    // Table 2 of the built-in book is 'Minerals', and with no legendary row the error is reported
    // when the Draw is built.
    QCOMPARE(Draw(tables::builtInBook(), 2, legendary).error(),
             QStringLiteral("no row of 'Minerals' can pass"));
    Filter dear;
    // No Shop price reaches a billion copper.
    dear.minCost = tables::copperValue("1000000000 cp");
    QVERIFY(!Draw(tables::parseBook(Shop, QStringLiteral("t")).book, 0, dear).error().isEmpty());
}

void TestBook::rarePassesAreDrawnStraight()
{
    // A roll that passes once in 10^6 or 10^300 is drawn from its passing
    // outcomes, in their proportions, not rolled until it passes.
    for (const QByteArray &cost : {QByteArray("{3d100} cp"), QByteArray("{100d1000} cp")}) {
        Filter cheap;
        cheap.maxCost = tables::copperValue(cost.startsWith("{3d") ? "4 cp" : "100 cp");
        const auto loaded = tables::parseBook("Cup\tCommon\t" + cost + '\n', QStringLiteral("t"));
        Draw draw(loaded.book, 0, cheap);
        QVERIFY2(draw.error().isEmpty(), qPrintable(draw.error()));
        roller::Xoshiro256 source(5);
        tables::Result result;
        std::map<QByteArray, int> seen;
        for (int i = 0; i < 40'000; ++i) {
            draw.next(source, result);
            ++seen[result.cost.toByteArray()];
        }
        if (cost.startsWith("{3d")) {
            // 3 and 4 come up 1 and 3 times in 10^6: 1 to 3 among those kept.
            QCOMPARE(int(seen.size()), 2);
            QVERIFY2(std::abs(seen["3 cp"] / 40000.0 - 0.25) < 0.02,
                     qPrintable(QString::number(seen["3 cp"])));
        } else {
            QCOMPARE(seen, (std::map<QByteArray, int>{{"100 cp", 40'000}}));
        }
    }

    // The far upper tail too: 40d6 reaches 236 or more once in 10^26, and
    // the totals 240 - k come up C(39 + k, k) ways each.
    Filter dear;
    dear.minCost = tables::copperValue("236 cp");
    const auto loaded = tables::parseBook("Cup\tCommon\t{40d6} cp\n", QStringLiteral("t"));
    Draw draw(loaded.book, 0, dear);
    QVERIFY2(draw.error().isEmpty(), qPrintable(draw.error()));
    // C(39 + k, k) built up factor by factor: ways(1) = 40, ways(2) = 820, ways(4) = 123,410.
    const auto ways = [](int k) {
        double c = 1;
        for (int i = 1; i <= k; ++i)
            c = c * (39 + i) / i;
        return c;
    };
    double all = 0;
    // All the ways of reaching 236 to 240 cp: 1 + 40 + 820 + 11,480 + 123,410 = 135,751, so 236 cp
    // should make up about 0.909 of the draws.
    for (int k = 0; k <= 4; ++k)
        all += ways(k);
    roller::Xoshiro256 source(7);
    tables::Result result;
    std::map<QByteArray, int> seen;
    constexpr int Draws = 40'000;
    for (int i = 0; i < Draws; ++i) {
        draw.next(source, result);
        ++seen[result.cost.toByteArray()];
    }
    for (int k = 0; k <= 4; ++k) {
        const QByteArray cost = QByteArray::number(240 - k) + " cp";
        // Over 40,000 draws each total's share must sit within 0.01 of its exact share.
        const double share = double(seen[cost]) / Draws, exact = ways(k) / all;
        QVERIFY2(
            std::abs(share - exact) < 0.01,
            qPrintable(QStringLiteral("%1: %2 against %3").arg(QLatin1String(cost)).arg(share).arg(exact)));
    }
}

void TestBook::boundsDecideDicePrices_data()
{
    // One dice price, weight 3, beside a plain rope whose price passes
    // when it can, so the dice row's chance shows its own pass chance:
    // bounds that land exactly on a price, rows wholly inside, wholly
    // outside and straddling.
    QTest::addColumn<QByteArray>("cost");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("sides");
    QTest::addColumn<int>("add");
    QTest::addColumn<int>("times");
    QTest::addColumn<QByteArray>("written"); // the price with '@' for the dice's number
    QTest::addColumn<QByteArray>("rope");
    QTest::addColumn<QString>("minCost");
    QTest::addColumn<QString>("maxCost");
    // Each d6 row prices Cup at 1 to 6 gp and gives Rope a fixed price, cheap or dear, to pass or
    // fail beside it.
    const auto d6 = [](const char *name, const char *rope, const char *min, const char *max) {
        QTest::newRow(name) << QByteArray("{1d6} gp") << 1 << 6 << 0 << 1 << QByteArray("@ gp")
                            << QByteArray(rope) << min << max;
    };
    d6("most on the greatest price", "3 gp", "", "6gp");
    d6("least on the least price", "3 gp", "1gp", "");
    d6("both on the ends", "3 gp", "1 gp", "6 gp");
    d6("most on a middle price", "3 gp", "", "3gp");
    // Only a 6 passes at least 6 gp; the 7 gp rope passes too.
    d6("least on the greatest price", "7 gp", "6gp", "");
    d6("most in copper between two prices", "3 gp", "", "350cp");
    d6("least in copper between two prices", "7 gp", "350cp", "");
    // No cup price is at most 99 cp, while the 5 sp rope is, so the cup's chance is 0.
    d6("most below every price", "5 sp", "", "99cp");
    d6("least above every price", "7 gp", "601cp", "");
    // Neither the rope nor any cup price reaches 601 cp, so nothing can pass.
    d6("nothing passes", "5 sp", "601cp", "");
    d6("both inside the range", "3 gp", "2gp", "5gp");
    // At least 100 cp needs 3d6 ≥ 10, which happens in 135 of 216 rolls.
    QTest::newRow("3d6*10 cp, at least 1 gp")
        << QByteArray("{3d6*10} cp") << 3 << 6 << 0 << 10 << QByteArray("@ cp") << QByteArray("3 gp") << "1gp"
        << "";
    QTest::newRow("3d6*10 cp, 1 gp to 1.2 gp") << QByteArray("{3d6*10} cp") << 3 << 6 << 0 << 10
                                               << QByteArray("@ cp") << QByteArray("1.1 gp") << "1gp"
                                               << "1.2gp";
    // The 0 after the roll makes 10 to 40 sp, and 3 gp is 30 sp, so 1 to 3 pass: 3 of 4.
    QTest::newRow("1d4 with a 0 after it, on 3 gp")
        << QByteArray("{1d4}0 sp") << 1 << 4 << 0 << 1 << QByteArray("@0 sp") << QByteArray("3 gp") << ""
        << "3gp";
    // Prices run 5.5 to 15.5 gp, and at least 8.5 needs 2d6 ≥ 5, which happens in 30 of 36 rolls.
    QTest::newRow("2d6+3 and a half, on 8.5 gp") << QByteArray("{2d6+3}.5 gp") << 2 << 6 << 3 << 1
                                                 << QByteArray("@.5 gp") << QByteArray("9 gp") << "8.5gp"
                                                 << "";
    // 5 to 20 gp is 10 to 40 ep, so 4d8 - 2 must be at least 10, while its most, 30, is under 40.
    QTest::newRow("4d8-2 ep, 5 gp to 20 gp") << QByteArray("{4d8-2} ep") << 4 << 8 << -2 << 1
                                             << QByteArray("@ ep") << QByteArray("10 gp") << "5 gp"
                                             << "20 gp";
}

void TestBook::boundsDecideDicePrices()
{
    // --check's chances against every roll of the dice enumerated, each
    // price text tested by the filter on its own.
    QFETCH(QByteArray, cost);
    QFETCH(int, count);
    QFETCH(int, sides);
    QFETCH(int, add);
    QFETCH(int, times);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, rope);
    QFETCH(QString, minCost);
    QFETCH(QString, maxCost);
    Filter filter;
    if (!minCost.isEmpty())
        filter.minCost = tables::copperValue(minCost.toUtf8());
    if (!maxCost.isEmpty())
        filter.maxCost = tables::copperValue(maxCost.toUtf8());

    // The dice are enumerated like an odometer. Each pass raises the first die below sides and
    // resets the dice before it to 1, and the loop ends when every die wraps, after sides^count
    // rolls (216 for 3d6).
    std::vector<int> dice(std::size_t(count), 1);
    long long rolls = 0, passing = 0;
    for (bool more = true; more;) {
        int total = 0;
        for (const int d : dice)
            total += d;
        QByteArray text = written;
        text.replace('@', QByteArray::number((total + add) * times));
        ++rolls;
        passing += filter.acceptsCost(text);
        more = false;
        for (int &d : dice) {
            if (d < sides) {
                ++d;
                more = true;
                break;
            }
            d = 1;
        }
    }
    const bool ropePasses = filter.acceptsCost(rope);
    const auto loaded =
        tables::parseBook("Cup\tCommon\t" + cost + "\t3\nRope\tCommon\t" + rope + '\n', QStringLiteral("t"));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    Draw draw(loaded.book, 0, filter);
    // When neither row can pass, the Draw must report that nothing passes and give no chances.
    if (passing == 0 && !ropePasses) {
        QVERIFY(draw.nothingPasses());
        return;
    }
    QVERIFY2(draw.error().isEmpty(), qPrintable(draw.error()));
    // Each row's weight is scaled by its pass chance. With "least on the greatest price", pass is
    // 1/6 and all is 3/6 + 1 = 1.5, so the cup's chance is 0.5 / 1.5 = 1/3.
    const long double pass = (long double)passing / rolls, all = 3 * pass + ropePasses;
    const auto chances = draw.chances();
    QCOMPARE(chances.size(), std::size_t(2));
    QVERIFY2(std::abs(chances[0].chance.value - 3 * pass / all) < 1e-15L,
             qPrintable(QStringLiteral("%1 against %2 passing of %3")
                            .arg(double(chances[0].chance.value))
                            .arg(passing)
                            .arg(rolls)));
    QVERIFY(std::abs(chances[1].chance.value - ropePasses / all) < 1e-15L);
    // A row that passes always or never leaves the chances exact fractions.
    if (passing == 0 || passing == rolls) {
        // Passing always with the rope passing gives 3/4, without it 3/3 = 1/1, and never passing
        // gives 0/1.
        const int cups = passing ? 3 : 0, whole = cups + ropePasses;
        const int g = std::gcd(cups, whole);
        QCOMPARE(chances[0].chance.text(),
                 QByteArray::number(cups / g) + '/' + QByteArray::number(whole / g));
    } else {
        // A pass chance strictly between 0 and 1 leaves no exact fraction, so text is empty.
        QCOMPARE(chances[0].chance.text(), QByteArray());
    }
}

void TestBook::boundsNeverRefused()
{
    // Twenty different 100d1000 are far too many outcomes to weigh, but
    // their least and greatest totals decide a filter outside them.
    QByteArray bytes;
    // Twenty rows, 100d981 to 100d1000 cp, with totals from 100 cp (1 gp) to at most 100,000 cp
    // (1000 gp).
    for (int sides = 981; sides <= 1000; ++sides)
        bytes +=
            "Cup " + QByteArray::number(sides) + "\tCommon\t{100d" + QByteArray::number(sides) + "} cp\n";
    const auto loaded = tables::parseBook(bytes, QStringLiteral("t"));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    Filter cheap, dear, wide;
    // 5 sp is 50 cp, under every least total, and 1001 gp is over every greatest, so both filters
    // leave nothing. 1 gp to 1000 gp covers every total, so each row keeps its 1/20.
    cheap.maxCost = tables::copperValue("5sp");
    dear.minCost = tables::copperValue("1001gp");
    wide.minCost = tables::copperValue("1 gp");
    wide.maxCost = tables::copperValue("1000 gp");
    QVERIFY(Draw(loaded.book, 0, cheap).nothingPasses());
    QVERIFY(Draw(loaded.book, 0, dear).nothingPasses());
    for (const auto &c : Draw(loaded.book, 0, wide).chances())
        QCOMPARE(c.chance.text(), QByteArray("1/20"));

    // A straddling 100d1000 keeps exact chances: its totals lie evenly
    // around 50,050, so at least 50,000 and at least 50,101 make one (to
    // the rounding of 50,000 doubles summed), and
    // near the middle they are the corrected normal curve's within 10^-6.
    // A rope of 1000 gp beside it always passes: the cup's chance c is
    // p / (p + 1) for its pass chance p.
    const auto one =
        tables::parseBook("Cup\tCommon\t{100d1000} cp\nRope\tCommon\t1000 gp\n", QStringLiteral("t"));
    // Returns -1 when the filter is refused. Otherwise it undoes c = p / (p + 1) to get p = c / (1
    // - c).
    const auto chanceAtLeast = [&](const char *bound) {
        Filter f;
        f.minCost = tables::copperValue(bound);
        Draw draw(one.book, 0, f);
        if (!draw.error().isEmpty())
            return -1.0L;
        const long double c = draw.chances()[0].chance.value;
        return c / (1 - c);
    };
    // The totals are symmetric about 100 × 500.5 = 50,050. Having at least 50,101 is as likely as
    // having at most 49,999, so with at least 50,000 the two make one.
    const long double from500 = chanceAtLeast("500gp"), above = chanceAtLeast("50101cp");
    QVERIFY(from500 > 0 && above > 0);
    QVERIFY2(std::abs(from500 + above - 1) < 1e-13L,
             qPrintable(QString::number(double(from500 + above - 1))));
    // The standard deviation of a sum of 100 dice of s sides is √(100 (s² - 1) / 12).
    const double deviation = std::sqrt(100 * (1000.0 * 1000 - 1) / 12);
    // The normal curve with its first correction for the sum's flatter top
    // (excess kurtosis -6/5 (s^2 + 1) / (s^2 - 1) / 100): 10^-5 here.
    const double z = (49999.5 - 50050) / deviation, kurtosis = -1.2 * (1e6 + 1) / (1e6 - 1) / 100;
    const double normal = 0.5 * std::erfc(z / std::sqrt(2.0))
        + std::exp(-z * z / 2) / std::sqrt(2 * M_PI) * kurtosis / 24 * (z * z * z - 3 * z);
    QVERIFY2(std::abs(double(from500) - normal) < 1e-6,
             qPrintable(QString::number(double(from500) - normal)));
}

void TestBook::bytePaths()
{
    // A Latin-1 file name survives the trip through a QString and back.
    const QByteArray latin1("caf\xE9.tsv");
    // The byte 0xE9 alone is not UTF-8, yet the QString made from it must turn back into the same
    // bytes.
    const QString path = tables::pathFromBytes(latin1);
    QCOMPARE(tables::bytesOfPath(path), latin1);
    // Valid UTF-8 decodes as text: C3 A9 becomes é.
    QCOMPARE(tables::pathFromBytes("caf\xC3\xA9.tsv"), QStringLiteral("caf\u00E9.tsv"));
    // A byte-order mark is a character of the name like any other.
    QCOMPARE(tables::pathFromBytes("\xEF\xBB\xBF-a"), QStringLiteral("\uFEFF-a"));
    QCOMPARE(tables::bytesOfPath(QStringLiteral("\uFEFF-a")), QByteArray("\xEF\xBB\xBF-a"));
    // Characters are written as UTF-8, with é as two bytes and the emoji as four.
    QCOMPARE(tables::bytesOfPath(QStringLiteral("caf\u00E9 \U0001F600")),
             QByteArray("caf\xC3\xA9 \xF0\x9F\x98\x80"));

    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.path()) + '/' + latin1;
    // fopen takes the raw bytes, so the file gets a name that is not valid UTF-8.
    FILE *f = std::fopen(file.constData(), "w");
    QVERIFY(f);
    std::fputs("Cup\tCommon\t1 cp\n", f);
    std::fclose(f);
    // The path goes through the QString form that is loaded with.
    const tables::Loaded loaded = tables::readBookFile(tables::pathFromBytes(file));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    // The table is named after the file without ".tsv", and its name keeps the raw 0xE9 byte.
    QCOMPARE(tables::bytesOfPath(loaded.book->tables()[0].name), QByteArray("caf\xE9"));
    QCOMPARE(::unlink(file.constData()), 0); // QTemporaryDir cannot name it to remove it
}

// Runs the tests without creating a QApplication.
QTEST_APPLESS_MAIN(TestBook)
#include "tst_book.moc"
