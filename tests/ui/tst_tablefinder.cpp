// Find Table's narrowing: words in any order, each anywhere in a table's
// name, file or folder, with case and accents folded; the tables whose name
// holds the words first. Checked against a plain search of every entry.
#include "tablefinder.h"

#include <QRegularExpression>
#include <QtTest>

using ui::TableFinder;

namespace {

// name|file|folder
std::vector<TableFinder::Entry> library()
{
    // Builds eight entries from "name|file|folder" lines. An empty folder part becomes an empty
    // string, and reading the lines as UTF-8 keeps their accents.
    std::vector<TableFinder::Entry> out;
    for (const char *line : {"Gems|shop.tsv|", "Stock|shop.tsv|", "Épées longues|armes.tsv|Forge/Épées",
                             "Arms|armoury.tsv|Towns/Harbour", "Sea Shanties|songs.md|Towns/Harbour",
                             "Dragon Hoard|hoards.json|Dungeons/Deep", "Gem Dust|dust.csv|Dungeons",
                             "STRASSE|wege.tsv|Städte"}) {
        const QStringList parts = QString::fromUtf8(line).split('|');
        out.push_back({parts[0], parts[1], parts[2]});
    }
    return out;
}

} // namespace

class TestTableFinder : public QObject {
    Q_OBJECT
private slots:
    void match_data();
    void match();
    void agreesWithAPlainSearch_data();
    void agreesWithAPlainSearch();
};

void TestTableFinder::match_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names"); // the names listed, in order
    // The order of library(). An empty or blank query keeps this order.
    const QStringList all{"Gems",         "Stock",        "Épées longues", "Arms",
                          "Sea Shanties", "Dragon Hoard", "Gem Dust",      "STRASSE"};
    QTest::newRow("nothing typed: every table") << "" << all;
    QTest::newRow("blanks alone: every table") << "  \t " << all;
    QTest::newRow("a name's start first, then inside a name") << "gem" << QStringList{"Gems", "Gem Dust"};
    QTest::newRow("names before files and folders")
        << "ar" << QStringList{"Arms", "Dragon Hoard", "Épées longues", "Sea Shanties"};
    QTest::newRow("words in any order") << "hoard dragon" << QStringList{"Dragon Hoard"};
    QTest::newRow("a word in the folder, one in the name") << "harbour sea" << QStringList{"Sea Shanties"};
    QTest::newRow("a word in the file") << "SHOP" << QStringList{"Gems", "Stock"};
    QTest::newRow("accents folded in the query") << "épée" << QStringList{"Épées longues"};
    QTest::newRow("accents folded in the table") << "epees forge" << QStringList{"Épées longues"};
    QTest::newRow("accents of a folder") << "stadte" << QStringList{"STRASSE"};
    QTest::newRow("every word must match") << "gem harbour" << QStringList{};
    // The word is matched against each field on its own, so "stock" and "shop" from two fields
    // never join.
    QTest::newRow("no word runs across name and file") << "stockshop" << QStringList{};
    // The slash is matched literally inside the folder path.
    QTest::newRow("a folder's path") << "towns/harbour" << QStringList{"Arms", "Sea Shanties"};
}

void TestTableFinder::match()
{
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    TableFinder finder;
    finder.setEntries(library());
    QStringList got;
    // match returns indices into entries(), listed in their ranked order.
    for (const int i : finder.match(query))
        got << finder.entries()[std::size_t(i)].name;
    QCOMPARE(got, names);
}

void TestTableFinder::agreesWithAPlainSearch_data()
{
    QTest::addColumn<QString>("query");
    // "s h" gives two words, and "eE" checks that case is folded inside a word.
    for (const char *q : {"a", "e", "s h", "arm", "o d", "towns", "x", "eE", "st"})
        QTest::newRow(q) << QString::fromLatin1(q);
}

// The set matched is exactly the entries where a plain case-blind search
// finds every word in the name, file or folder with accents taken off.
void TestTableFinder::agreesWithAPlainSearch()
{
    QFETCH(QString, query);
    TableFinder finder;
    finder.setEntries(library());
    // Decomposing to NFD splits É into E plus a combining accent, and removing \p{Mn} drops the
    // accent, so "Épées" becomes "Epees". The queries themselves are plain ASCII.
    const auto plain = [](QString s) {
        s = s.normalized(QString::NormalizationForm_D);
        s.remove(QRegularExpression(QStringLiteral("\\p{Mn}")));
        return s;
    };
    QList<int> expected;
    for (int i = 0; i < int(finder.entries().size()); ++i) {
        const auto &e = finder.entries()[std::size_t(i)];
        bool all = true;
        // Splits on spaces and skips empty words. A blank query therefore leaves every entry
        // expected.
        for (const QString &w : query.split(' ', Qt::SkipEmptyParts))
            all = all
                && (plain(e.name).contains(w, Qt::CaseInsensitive)
                    || plain(e.file).contains(w, Qt::CaseInsensitive)
                    || plain(e.folder).contains(w, Qt::CaseInsensitive));
        if (all)
            expected << i;
    }
    QList<int> got = finder.match(query);
    // Sorted, because only the set of matches is compared here and not its ranking.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestTableFinder)
#include "tst_tablefinder.moc"
