// The sum of prices: exact over mixed coins, fractions and long digits,
// written in gold, silver and copper.
#include "total.h"

#include <QTest>

// Checks tables::Total two ways. sums() adds each row's price strings and compares the exact
// copper digits and the summary line. It also checks that one add with a count of 3 equals three
// single adds. matchesWholeCopper() compares random whole-copper totals against integer division
// into gold, silver and copper.
class TestTotal : public QObject {
    Q_OBJECT
private slots:
    void sums_data();
    void sums();
    void matchesWholeCopper();
};

void TestTotal::sums_data()
{
    QTest::addColumn<QByteArrayList>("costs");
    QTest::addColumn<QByteArray>("copper"); // exact digits, as JSON gives them
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("nothing") << QByteArrayList{} << QByteArray("0") << QByteArray("Total: 0 gp, 0 results");
    QTest::newRow("one gold") << QByteArrayList{"50 gp"} << QByteArray("5000")
                              << QByteArray("Total: 50 gp, 1 result");
    // Using the coin values in matchesWholeCopper: 1000 + 100 + 50 + 10 + 1 = 1161 copper, which
    // is written as 11 gp 6 sp 1 cp.
    QTest::newRow("every coin") << QByteArrayList{"1 pp", "1 gp", "1 ep", "1 sp", "1 cp"}
                                << QByteArray("1161") << QByteArray("Total: 11 gp 6 sp 1 cp, 5 results");
    // 1,234 gp is 123400 copper, plus 5 sp of 50 copper, giving 123450. A zero copper digit leaves
    // "cp" out of the line.
    QTest::newRow("thousands of gold, no copper")
        << QByteArrayList{"1,000 gp", "234 gp", "5 sp"} << QByteArray("123450")
        << QByteArray("Total: 1,234 gp 5 sp, 3 results");
    // "--" and "a favour" add nothing but still count as results: 3 + 7 = 10 copper, which is
    // written as 1 sp.
    QTest::newRow("without a price") << QByteArrayList{"--", "3 cp", "a favour", "7 cp"} << QByteArray("10")
                                     << QByteArray("Total: 1 sp, 4 results, 2 without a price");
    QTest::newRow("nothing priced") << QByteArrayList{"--"} << QByteArray("0")
                                    << QByteArray("Total: 0 gp, 1 result, 1 without a price");
    // 0.125 sp is 1.25 cp and 0.29 ep is 14.5 cp; adding 1.5 cp gives 17.25 cp. Only the whole
    // copper carries into silver, so the line reads 1 sp 7.25 cp.
    QTest::newRow("fractions of a copper")
        << QByteArrayList{"0.125 sp", "0.29 ep", "1.5 cp"} << QByteArray("17.25")
        << QByteArray("Total: 1 sp 7.25 cp, 3 results");
    // The fractions sum to exactly one copper, so the fraction field must come back empty rather
    // than as zeros.
    QTest::newRow("fractions making a whole") << QByteArrayList{"0.5 cp", "0.25 cp", "0.25 cp"}
                                              << QByteArray("1") << QByteArray("Total: 1 cp, 3 results");
    // The whole part is empty here; sums() reads an empty whole as "0".
    QTest::newRow("a fraction alone")
        << QByteArrayList{"0.05 cp"} << QByteArray("0.05") << QByteArray("Total: 0.05 cp, 1 result");
    // 99,999,999,999,999,999,999 gp + 1 gp is 10^20 gp, or 10^22 copper. That is beyond the
    // roughly 1.8 × 10^19 an unsigned 64-bit integer holds, so the sum must be kept as digits.
    QTest::newRow("past 64 bits") << QByteArrayList{"99,999,999,999,999,999,999 gp", "1 gp", "0.01 cp"}
                                  << QByteArray("10000000000000000000000.01")
                                  << QByteArray("Total: 100,000,000,000,000,000,000 gp 0.01 cp, 3 results");
    // 9.99 gp is 999 cp, and 0.01 cp + 0.99 cp carries one whole copper. The total is 1000 cp,
    // written 10 gp with no fraction left.
    QTest::newRow("carries through nines") << QByteArrayList{"9.99 gp", "0.01 cp", "0.99 cp"}
                                           << QByteArray("1000") << QByteArray("Total: 10 gp, 3 results");
}

void TestTotal::sums()
{
    QFETCH(QByteArrayList, costs);
    QFETCH(QByteArray, copper);
    QFETCH(QByteArray, line);
    tables::Total total;
    for (const QByteArray &cost : costs)
        total.add(cost);
    const tables::Copper sum = total.copper();
    // Rebuilds one decimal string from the two fields: an empty whole stands for 0, and an empty
    // fraction means no point.
    QCOMPARE((sum.whole.isEmpty() ? QByteArray("0") : sum.whole)
                 + (sum.fraction.isEmpty() ? "" : "." + sum.fraction),
             copper);
    QCOMPARE(total.line(), line);
    // Counting alike results at once gives what adding them one by one does.
    tables::Total thrice;
    for (const QByteArray &cost : costs)
        thrice.add(cost, 3);
    tables::Total oneByOne;
    for (int k = 0; k < 3; ++k)
        for (const QByteArray &cost : costs)
            oneByOne.add(cost);
    QCOMPARE(thrice.copper(), oneByOne.copper());
    QCOMPARE(thrice.line(), oneByOne.line());
}

// Against plain integer arithmetic: whole copper in every coin, summed
// and written out gold, silver and copper by division.
void TestTotal::matchesWholeCopper()
{
    // Each coin's worth in copper, the same values the "every coin" row implies.
    static const struct {
        const char *name;
        qint64 copper;
    } coins[] = {{"cp", 1}, {"sp", 10}, {"ep", 50}, {"gp", 100}, {"pp", 1000}};
    // A fixed seed, so every test run draws the same prices.
    quint32 state = 12345;
    for (int run = 0; run < 200; ++run) {
        tables::Total total;
        qint64 expected = 0;
        // run % 17 gives 0 to 16 prices per run, so runs 0, 17, 34 and so on check an empty total.
        for (int k = 0; k < run % 17; ++k) {
            // A linear congruential step; quint32 arithmetic wraps modulo 2^32.
            state = state * 1103515245 + 12345;
            // Separate bit ranges of the state pick the coin, an amount of 0 to 4999 and a count
            // of 1 to 4. The largest total is 16 × 4999 × 1000 × 4, about 3.2 × 10^8, well within
            // qint64.
            const auto &coin = coins[(state >> 8) % 5];
            const qint64 amount = (state >> 12) % 5000;
            const qint64 times = 1 + (state >> 24) % 4;
            total.add(QByteArray::number(amount) + ' ' + coin.name, times);
            expected += amount * coin.copper * times;
        }
        QByteArrayList parts;
        // Gold is copper / 100, silver is the tens digit and copper the units digit: 1161 gives 11
        // gp, 6 sp, 1 cp. Any zero part is left out.
        if (expected / 100)
            parts << QByteArray::number(expected / 100) + " gp";
        if (expected / 10 % 10)
            parts << QByteArray::number(expected / 10 % 10) + " sp";
        if (expected % 10)
            parts << QByteArray::number(expected % 10) + " cp";
        // A total of zero is written as "0 gp".
        QByteArray text = parts.isEmpty() ? QByteArray("0 gp") : parts.join(' ');
        // Thousands separators are stripped, since QByteArray::number writes none.
        QCOMPARE(total.text().replace(",", ""), text);
        // A zero total is expected to have an empty whole field, not "0".
        QCOMPARE(total.copper().whole, expected ? QByteArray::number(expected) : QByteArray());
    }
}

// Runs the tests without creating a QApplication, so nothing here may rely on widgets or an event
// loop.
QTEST_APPLESS_MAIN(TestTotal)
#include "tst_total.moc"
