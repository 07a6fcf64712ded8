/*
 * Tests the roller: choosing a batch size from three options, mapping a random double in [0, 1) to
 * a row from 1 to n, and Roller::RollItems, which reseeds its random source from the clock once
 * per request, draws one row per item and appends its name, scarcity and cost as lines to three
 * panes. ScriptedRandom supplies chosen values and records each reseed and draw, and FixedClock
 * gives a set time, so every expected line can be written out exactly. The Xoshiro256 generator is
 * checked separately for uniform rows across every table and for reseeds that mix into its state.
 */
#include "roller.h"
#include "scripted.h"

#include <QtTest>

#include <cmath>
#include <vector>

using roller::BatchSize;
using roller::Roller;
using roller::StringPanes;
using testsupport::FixedClock;
using testsupport::ScriptedRandom;

namespace {

// This is the top of the range a random source may return, so it must map to the last row.
const double JustBelowOne = std::nextafter(1.0, 0.0);

std::string line(std::string_view field)
{
    // A rolled field ends with a full stop, a space and CRLF.
    return std::string(field) + ". \r\n";
}

} // namespace

class TestRoller : public QObject {
    Q_OBJECT
private slots:
    void batchSize_data();
    void batchSize();
    void rollStaysInRange_data();
    void rollStaysInRange();
    void firstAndLastRows_data();
    void firstAndLastRows();
    void batchAppendsCountLines_data();
    void batchAppendsCountLines();
    void appendContinuesUnfinishedLine();
    void rollsAreUniform();
    void reseedMixesRatherThanReplaces();
    void clockGivesTimeOfDay();
    void ownWordsEndAsWritten_data();
    void ownWordsEndAsWritten();
};

void TestRoller::batchSize_data()
{
    QTest::addColumn<bool>("o1");
    QTest::addColumn<bool>("o2");
    QTest::addColumn<bool>("o3");
    QTest::addColumn<int>("count");
    QTest::newRow("none") << false << false << false << 0;
    QTest::newRow("1 Item") << true << false << false << 1;
    QTest::newRow("5 Items") << false << true << false << 5;
    QTest::newRow("10 Items") << false << false << true << 10;
    // A later option wins over an earlier one.
    QTest::newRow("1 and 5") << true << true << false << 5;
    QTest::newRow("5 and 10") << false << true << true << 10;
    QTest::newRow("all") << true << true << true << 10;
}

void TestRoller::batchSize()
{
    QFETCH(bool, o1);
    QFETCH(bool, o2);
    QFETCH(bool, o3);
    // QTEST compares the result with the row's count column.
    QTEST(BatchSize(o1, o2, o3), "count");
}

void TestRoller::rollStaysInRange_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("roll");
    QTest::newRow("zero") << 0.0 << 50 << 1;
    QTest::newRow("largest double below 1") << JustBelowOne << 50 << 50;
    // Rounds to 1.0f as a float: the product must not be taken in single precision.
    QTest::newRow("below 1, float rounds up") << 1.0 - 0x1.0p-26 << 83 << 83;
    QTest::newRow("boundary into row 2") << 1.0 / 50 << 50 << 2;
    QTest::newRow("just under row 2") << std::nextafter(1.0 / 50, 0.0) << 50 << 1;
    // The row is the product floored plus one: 0.5 * 78 = 39 gives row 40.
    QTest::newRow("middle") << 0.5 << 78 << 40;
}

void TestRoller::rollStaysInRange()
{
    QFETCH(double, r);
    QFETCH(int, n);
    QTEST(roller::rollFor(r, n), "roll");
}

void TestRoller::firstAndLastRows_data()
{
    QTest::addColumn<int>("category");
    for (int c = 1; c <= catalogue::CategoryCount; ++c)
        QTest::addRow("category %d", c) << c;
}

void TestRoller::firstAndLastRows()
{
    QFETCH(int, category);
    const auto &table = catalogue::table(category);
    ScriptedRandom random;
    // The three scripted values give rows 1, n and 2, in that order.
    random.values = {0.0, JustBelowOne, ScriptedRandom::forRow(2, table.rowCount())};
    FixedClock clock;
    StringPanes panes;
    Roller(random, clock).RollItems(table, 3, panes);

    const int n = table.rowCount();
    // Lines are appended in draw order, so the last row lands between rows 1 and 2.
    QCOMPARE(panes.item, line(table.row(1).name) + line(table.row(n).name) + line(table.row(2).name));
    QCOMPARE(panes.cost, line(table.row(1).cost) + line(table.row(n).cost) + line(table.row(2).cost));
    QCOMPARE(panes.scarcity,
             line(table.row(1).scarcity) + line(table.row(n).scarcity) + line(table.row(2).scarcity));
}

void TestRoller::batchAppendsCountLines_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("5") << 5;
    QTest::newRow("10") << 10;
}

void TestRoller::batchAppendsCountLines()
{
    QFETCH(int, count);
    ScriptedRandom random;
    FixedClock clock;
    StringPanes panes;
    panes.item = line("Earlier");
    Roller roller(random, clock);
    roller.RollItems(catalogue::table(3), count, panes);

    // One reseed per request, from the clock as single precision, even for 0.
    QCOMPARE(random.reseeds, QList<float>{float(clock.seconds)});
    QCOMPARE(random.draws, count);
    // Earlier text stays, with no separator before the new lines.
    QCOMPARE(std::count(panes.item.begin(), panes.item.end(), '\n'), count + 1);
    // Agate is the row of table 3 that the default script picks, and its line follows the earlier
    // one directly.
    QVERIFY(panes.item.starts_with(line("Earlier") + (count ? line("Agate") : "")));
    QCOMPARE(std::count(panes.cost.begin(), panes.cost.end(), '\n'), count);
    QCOMPARE(std::count(panes.scarcity.begin(), panes.scarcity.end(), '\n'), count);

    clock.seconds = 7.5;
    roller.RollItems(catalogue::table(3), count, panes);
    // The second request reseeds from the new time, and both seeds stay recorded in order.
    QCOMPARE(random.reseeds, (QList<float>{45296.25f, 7.5f}));
}

void TestRoller::appendContinuesUnfinishedLine()
{
    ScriptedRandom random;
    FixedClock clock;
    StringPanes panes;
    panes.item = "typed by hand";
    Roller(random, clock).RollItems(catalogue::table(1), 1, panes);
    // The typed text has no line end, so the rolled name continues the same line.
    QCOMPARE(panes.item, std::string("typed by handTiny bag. \r\n"));
    QCOMPARE(panes.cost, std::string("2 cp. \r\n"));
    QCOMPARE(panes.scarcity, std::string("Common. \r\n"));
}

void TestRoller::rollsAreUniform()
{
    // Chi-square over 200 draws per row for every table, through the real
    // generator with a reseed per request as the window makes them.
    roller::Xoshiro256 random(20261212);
    for (int c = 1; c <= catalogue::CategoryCount; ++c) {
        const int n = catalogue::table(c).rowCount();
        const int draws = 200 * n;
        // Two extra slots count rows 0 and n + 1, which must both stay at zero hits.
        std::vector<int> hits(std::size_t(n) + 2, 0);
        for (int i = 0; i < draws; ++i) {
            // Reseeding every ten draws with a seed that changes each time imitates requests of
            // ten items each.
            if (i % 10 == 0)
                random.reseed(float(i / 10) * 0.015625f);
            ++hits[std::size_t(roller::rollFor(random.next(), n))];
        }
        QCOMPARE(hits[0], 0);
        QCOMPARE(hits[std::size_t(n) + 1], 0);
        const double expected = double(draws) / n;
        double chi2 = 0;
        for (int k = 1; k <= n; ++k)
            chi2 += (hits[std::size_t(k)] - expected) * (hits[std::size_t(k)] - expected) / expected;
        // Mean n - 1, deviation sqrt(2(n - 1)): five deviations is far out.
        const double bound = (n - 1) + 5 * std::sqrt(2.0 * (n - 1));
        QVERIFY2(chi2 < bound,
                 qPrintable(QStringLiteral("table %1: chi2 %2 >= %3").arg(c).arg(chi2).arg(bound)));
    }
}

void TestRoller::reseedMixesRatherThanReplaces()
{
    // Two requests in the same clock tick must not repeat each other's rows.
    roller::Xoshiro256 random(1);
    random.reseed(100.0f);
    const double first = random.next();
    random.reseed(100.0f);
    // The same seed given twice must still give a new value, so reseed has to fold the seed into
    // the current state rather than reset it.
    QVERIFY(random.next() != first);

    // A reproducible seed gives a reproducible sequence.
    roller::Xoshiro256 a(99), b(99);
    a.reseed(3.0f);
    b.reseed(3.0f);
    for (int i = 0; i < 5; ++i) {
        const double v = a.next();
        QCOMPARE(b.next(), v);
        // Every value must fall in [0, 1), the range rollFor expects.
        QVERIFY(v >= 0.0 && v < 1.0);
    }
}

void TestRoller::clockGivesTimeOfDay()
{
    const double s = roller::SystemClock().secondsSinceMidnight();
    // The bound accepts values up to one second past a full day of 86400 seconds.
    QVERIFY(s >= 0.0 && s < 86401.0);
}

void TestRoller::ownWordsEndAsWritten_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a word") << "Agate"
                            << "Agate. \r\n";
    // An empty field gets no full stop, only the line end.
    QTest::newRow("empty") << ""
                           << "\r\n";
    QTest::newRow("a full stop") << "Etc."
                                 << "Etc.\r\n";
    QTest::newRow("an exclamation mark") << "Run!"
                                         << "Run!\r\n";
    QTest::newRow("a question mark") << "Who?"
                                     << "Who?\r\n";
    // Only a field that ends in '.', '!' or '?' loses the added ". "; a stop inside the field does
    // not count.
    QTest::newRow("a stop inside") << "St. Ives"
                                   << "St. Ives. \r\n";
}

// A row of the referee's own table keeps its words as written.
void TestRoller::ownWordsEndAsWritten()
{
    QFETCH(QString, field);
    QFETCH(QString, shown);
    // draw ignores the random source and returns the field as name, cost and scarcity alike, so
    // all three panes must show the same line.
    struct OneRow final : roller::RowSource {
        std::string text;
        roller::DrawnRow draw(roller::RandomSource &) override { return {text, text, text, {}}; }
    } own;
    own.text = field.toStdString();
    testsupport::ScriptedRandom random;
    testsupport::FixedClock clock;
    roller::StringPanes panes;
    roller::Roller(random, clock).RollItems(own, 1, panes);
    QCOMPARE(QString::fromStdString(panes.item), shown);
    QCOMPARE(QString::fromStdString(panes.cost), shown);
    QCOMPARE(QString::fromStdString(panes.scarcity), shown);
}

QTEST_APPLESS_MAIN(TestRoller)
#include "tst_roller.moc"
