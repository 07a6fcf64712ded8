/*
 * Checks the built-in catalogue against fixed data: each category's caption and row count, sample
 * rows, the limits on names and scarcity words, the shape and range of costs, and totals over all
 * tables. Every check walks categories 1 to CategoryCount and rows 1 to rowCount().
 */
#include "catalogue.h"

#include <QtTest>

#include <map>
#include <set>
#include <string>

using catalogue::ItemRow;
using catalogue::table;

namespace {

// Converts by the view's byte count, so the view needs no terminating null. Each byte maps to one
// Latin-1 character; the names test keeps names within ASCII.
QString qs(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void tables_data();
    void tables();
    void sampleRows_data();
    void sampleRows();
    void namesAreShortAsciiAndUnique();
    void costsUseTheCoinScale();
    void catalogueTotals();
};

// Captions keep the '&' that marks a mnemonic letter. The row counts add up to 432
// (78+55+50+83+80+41+45), which catalogueTotals checks again over all rows.
void TestCatalogue::tables_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("rows");
    QTest::newRow("1") << 1 << "&Models and Miniatures" << 78;
    QTest::newRow("2") << 2 << "&Finished Items" << 55;
    QTest::newRow("3") << 3 << "M&inerals" << 50;
    QTest::newRow("4") << 4 << "&Common Materials" << 83;
    QTest::newRow("5") << 5 << "&Animal Specimens" << 80;
    QTest::newRow("6") << 6 << "&Plant Specimens" << 41;
    QTest::newRow("7") << 7 << "&Other Materials" << 45;
}

void TestCatalogue::tables()
{
    QFETCH(int, category);
    QFETCH(QString, caption);
    QFETCH(int, rows);
    const auto &t = table(category);
    QCOMPARE(qs(t.caption()), caption);
    QCOMPARE(t.rowCount(), rows);
    // Row 1 and row N both answer with a complete row.
    for (int k : {1, rows}) {
        QVERIFY(!t.row(k).name.empty());
        QVERIFY(!t.row(k).cost.empty());
        QVERIFY(!t.row(k).scarcity.empty());
    }
}

void TestCatalogue::sampleRows_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("scarcity");
    QTest::newRow("tiny bag") << 1 << 1 << "Tiny bag"
                              << "2 cp"
                              << "Common";
    QTest::newRow("golden balance") << 1 << 2 << "Golden balance"
                                    << "10 gp"
                                    << "Rare";
    QTest::newRow("lead ball") << 2 << 1 << "Lead ball"
                               << "2 cp"
                               << "Common";
    QTest::newRow("agate") << 3 << 1 << "Agate"
                           << "50 gp"
                           << "Uncommon";
    QTest::newRow("acorn") << 4 << 1 << "Acorn"
                           << "--"
                           << "Common";
    QTest::newRow("beeswax") << 4 << 3 << "Beeswax"
                             << "2 sp"
                             << "Uncommon";
    QTest::newRow("live mouse") << 5 << 51 << "Live mouse"
                                << "--"
                                << "Common";
    QTest::newRow("apple blossom") << 6 << 2 << "Apple blossom"
                                   << "1 cp"
                                   << "Common";
    QTest::newRow("weak acid") << 7 << 1 << "Weak acid"
                               << "3 gp"
                               << "Rare";
}

void TestCatalogue::sampleRows()
{
    QFETCH(int, category);
    QFETCH(int, row);
    // QTEST compares against the data column with the given name, here the expected name, cost and
    // scarcity.
    const ItemRow &r = table(category).row(row);
    QTEST(qs(r.name), "name");
    QTEST(qs(r.cost), "cost");
    QTEST(qs(r.scarcity), "scarcity");
}

// A name must be at most 34 bytes and printable ASCII (0x20 to 0x7e), and scarcity must be one of
// three words.
void TestCatalogue::namesAreShortAsciiAndUnique()
{
    // The panes do not say which table a row came from, so a name shared by
    // two tables would show the referee one item at two prices.
    struct Where {
        int category;
        const ItemRow *row;
    };
    // Rows are appended in category order, then row order, so rows[0] and rows[1] of a repeated
    // name come in table order. The string_view keys point into the catalogue's own text.
    std::map<std::string_view, std::vector<Where>> byName;
    for (int c = 1; c <= catalogue::CategoryCount; ++c) {
        for (int k = 1; k <= table(c).rowCount(); ++k) {
            const ItemRow &r = table(c).row(k);
            QVERIFY2(r.name.size() <= 34, r.name.data());
            for (char ch : r.name)
                QVERIFY2(ch >= 0x20 && ch < 0x7f, r.name.data());
            QVERIFY(r.scarcity == "Common" || r.scarcity == "Uncommon" || r.scarcity == "Rare");
            byName[r.name].push_back({c, &r});
        }
    }
    QStringList repeated;
    for (const auto &[name, rows] : byName) {
        if (rows.size() == 1)
            continue;
        repeated << qs(name);
        // The one repeated name is a Finished Items row given twice: same
        // cost, other scarcity.
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0].category, 2);
        QCOMPARE(rows[1].category, 2);
        QCOMPARE(qs(rows[0].row->cost), qs(rows[1].row->cost));
        QVERIFY(rows[0].row->scarcity != rows[1].row->scarcity);
    }
    // The list must hold exactly one name; any other shared name fails here.
    QCOMPARE(repeated, QStringList{QStringLiteral("Glass bead")});
}

// A cost is "--" or a whole number without leading zeros, a space and a coin. Each coin has a
// range: "12 sp" fails on its range, and "09 gp" fails on its shape.
void TestCatalogue::costsUseTheCoinScale()
{
    const std::map<std::string, std::pair<int, int>> range = {
        {"cp", {1, 8}}, {"sp", {1, 10}}, {"gp", {1, 200}}, {"ep", {1, 1}}, {"pp", {1, 1}}};
    std::map<std::string, std::set<int>> seen;
    std::map<std::string, int> uses;
    for (int c = 1; c <= catalogue::CategoryCount; ++c) {
        for (int k = 1; k <= table(c).rowCount(); ++k) {
            const QString cost = qs(table(c).row(k).cost);
            if (cost == QLatin1String("--"))
                continue;
            // Static, so the pattern is compiled once for all rows.
            static const QRegularExpression shape(QStringLiteral("^([1-9][0-9]*) (cp|sp|ep|gp|pp)$"));
            const auto m = shape.match(cost);
            QVERIFY2(m.hasMatch(), qPrintable(cost));
            const int amount = m.captured(1).toInt();
            const std::string unit = m.captured(2).toStdString();
            QVERIFY2(amount >= range.at(unit).first && amount <= range.at(unit).second, qPrintable(cost));
            seen[unit].insert(amount);
            ++uses[unit];
        }
    }
    // Both ends of each range occur; electrum and platinum once each.
    for (const std::string unit : {"cp", "sp", "gp"}) {
        QCOMPARE(*seen[unit].begin(), range.at(unit).first);
        QCOMPARE(*seen[unit].rbegin(), range.at(unit).second);
    }
    // operator[] inserts 0 for a coin never seen, so a missing ep or pp fails this comparison
    // rather than throwing.
    QCOMPARE(uses["ep"], 1);
    QCOMPARE(uses["pp"], 1);
}

void TestCatalogue::catalogueTotals()
{
    int rows = 0, unpriced = 0;
    std::map<std::string_view, int> scarcity;
    for (int c = 1; c <= catalogue::CategoryCount; ++c) {
        for (int k = 1; k <= table(c).rowCount(); ++k) {
            ++rows;
            ++scarcity[table(c).row(k).scarcity];
            // The comparison's bool adds 1 for each unpriced row.
            unpriced += table(c).row(k).cost == "--";
        }
    }
    // 170 + 131 + 131 = 432, so every row has one of the three scarcity words.
    QCOMPARE(rows, 432);
    QCOMPARE(scarcity["Common"], 170);
    QCOMPARE(scarcity["Uncommon"], 131);
    QCOMPARE(scarcity["Rare"], 131);
    QCOMPARE(unpriced, 73);
}

QTEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
