/*
 * Tests roller::WeightedRows, which maps a value r in [0, 1) to a 1-based row, giving each row a
 * share of the range in proportion to its weight. rowFor is checked at the edges of each row's
 * share and on the largest tables. A table whose weights are all 1 is checked against
 * roller::rollFor, value by value. roller::drawRows is checked with a chi-square test of how often
 * each row comes up against its weight.
 */
#include "randomsource.h"
#include "roller.h"
#include "weighted.h"

#include <QtTest>

#include <cmath>
#include <vector>

using roller::WeightedRows;

namespace {

// The largest double below 1, the top of what a source may give; it must still land in the last
// row and not one past it.
const double JustBelowOne = std::nextafter(1.0, 0.0);

} // namespace

class TestWeighted : public QObject {
    Q_OBJECT
private slots:
    void rowFor_data();
    void rowFor();
    void equalWeightsRollAsTheButtons();
    void drawsFollowTheWeights_data();
    void drawsFollowTheWeights();
};

void TestWeighted::rowFor_data()
{
    QTest::addColumn<std::vector<std::uint32_t>>("weights");
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("row");
    // Weights 1, 2, 3: row 1 owns [0, 1/6), row 2 [1/6, 1/2), row 3 [1/2, 1).
    const std::vector<std::uint32_t> w123{1, 2, 3};
    QTest::newRow("zero") << w123 << 0.0 << 1;
    QTest::newRow("just below 1/6") << w123 << std::nextafter(1.0 / 6, 0.0) << 1;
    // 1.0 / 6 is not exactly one sixth as a double, so a small step up puts r plainly inside row
    // 2.
    QTest::newRow("1/6") << w123 << 1.0 / 6 + 1e-12 << 2;
    QTest::newRow("just below 1/2") << w123 << std::nextafter(0.5, 0.0) << 2;
    QTest::newRow("1/2") << w123 << 0.5 << 3;
    QTest::newRow("just below one") << w123 << JustBelowOne << 3;
    // The largest row weights and the largest table a file may hold.
    const std::vector<std::uint32_t> heavyLast{1, 1, 1'000'000};
    QTest::newRow("heavy last, first unit") << heavyLast << 0.0 << 1;
    // The total weight is 1,000,002, so rows 1 and 2 each own one unit of 1/1,000,002. 1.5 units
    // is midway through row 2, and 2.5 units lies in row 3's span, which runs from 2 units to the
    // end.
    QTest::newRow("heavy last, second unit") << heavyLast << 1.5 / 1'000'002 << 2;
    QTest::newRow("heavy last, third unit") << heavyLast << 2.5 / 1'000'002 << 3;
    // A million rows of weight a million total 10^12, far more than 32 bits hold, so these rows
    // check that the running totals do not wrap.
    const std::vector<std::uint32_t> huge(1'000'000, 1'000'000);
    QTest::newRow("largest, just below one") << huge << JustBelowOne << 1'000'000;
    // 500,000 equal rows own [0, 0.5) exactly, so 0.5 is the first value of row 500,001.
    QTest::newRow("largest, middle") << huge << 0.5 << 500'001;
}

void TestWeighted::rowFor()
{
    QFETCH(std::vector<std::uint32_t>, weights);
    QFETCH(double, r);
    QFETCH(int, row);
    QCOMPARE(WeightedRows(weights).rowFor(r), row);
}

void TestWeighted::equalWeightsRollAsTheButtons()
{
    // A table file whose rows all weigh 1 rolls exactly as the built-in
    // table does, so a dumped table gives the same rows for the same seed.
    for (const int n : {1, 41, 50, 83, 1'000'000}) {
        // The fixed seed 7 makes every run draw the same 10,000 values, so any mismatch repeats.
        const WeightedRows rows(std::vector<std::uint32_t>(std::size_t(n), 1));
        roller::Xoshiro256 source(7);
        for (int i = 0; i < 10'000; ++i) {
            const double r = source.next();
            QCOMPARE(rows.rowFor(r), roller::rollFor(r, n));
        }
        // The top value must give row n in every size, the edge where a rounding slip would give n
        // + 1.
        QCOMPARE(rows.rowFor(JustBelowOne), n);
    }
}

void TestWeighted::drawsFollowTheWeights_data()
{
    QTest::addColumn<std::vector<std::uint32_t>>("weights");
    QTest::addColumn<quint64>("seed");
    QTest::newRow("1 2 3 4, seed 1") << std::vector<std::uint32_t>{1, 2, 3, 4} << quint64(1);
    QTest::newRow("1 2 3 4, seed 2") << std::vector<std::uint32_t>{1, 2, 3, 4} << quint64(2);
    QTest::newRow("one heavy row") << std::vector<std::uint32_t>{5, 1, 1, 1, 1, 100} << quint64(3);
    QTest::newRow("equal") << std::vector<std::uint32_t>(10, 7) << quint64(4);
}

void TestWeighted::drawsFollowTheWeights()
{
    QFETCH(std::vector<std::uint32_t>, weights);
    QFETCH(quint64, seed);
    const WeightedRows rows(weights);
    roller::Xoshiro256 source(seed);
    const int draws = 200'000;
    // seen is indexed by row - 1, because rows are numbered from 1.
    std::vector<int> seen(weights.size(), 0);
    for (const int row : roller::drawRows(source, rows, draws))
        ++seen[std::size_t(row - 1)];

    double chiSquare = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Each row is expected draws * weight / total times. For example, with weights 1 2 3 4 the
        // total is 10, so row 4 expects 200,000 * 4 / 10 = 80,000.
        const double expected = draws * double(weights[i]) / double(rows.totalWeight());
        chiSquare += (seen[i] - expected) * (seen[i] - expected) / expected;
    }
    // Upper 0.1 % points of chi-square for 3, 5 and 9 degrees of freedom.
    const double bound = weights.size() == 4 ? 16.27 : weights.size() == 6 ? 20.52 : 27.88;
    // There is one degree of freedom fewer than rows: 4 rows give 3, 6 give 5, and the 10-row
    // "equal" case takes the last bound, for 9.
    QVERIFY2(chiSquare < bound, qPrintable(QStringLiteral("chi-square %1").arg(chiSquare)));
}

QTEST_APPLESS_MAIN(TestWeighted)
#include "tst_weighted.moc"
