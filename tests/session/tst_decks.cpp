/*
 * Tests session decks. A deck holds one card for each unit of a row's weight, deals them without
 * putting any back, and shuffles back whole once the last card goes. The tests cover the deck's
 * text form, written by writeDeck and read by readDeck, with each refusal and its line. They also
 * cover the named files of DeckShelf, and TableDecks, which holds the window's decks and writes
 * them through a store, reporting faults. The helpers bookOf, valueFor and leftByItem let a test
 * deal a chosen item through ScriptedRandom and count by item what is left.
 */
#include "deck.h"
#include "deckshelf.h"
#include "fakestore.h"
#include "formats.h"
#include "scripted.h"
#include "tabledecks.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using testsupport::ScriptedRandom;

namespace {

// The first table of a tsv file.
std::shared_ptr<const tables::Book> bookOf(const QByteArray &tsv)
{
    // Only the parsed book is kept; the rest of the load result is dropped, so callers that need a
    // book check the pointer.
    const tables::Loaded loaded = tables::parseBook(tsv, QStringLiteral("t"));
    return loaded.book;
}

// The value that deals the row whose item is item, the first card of it
// left: the deck counts its cards left in row order.
double valueFor(const session::Deck &deck, const tables::Table &table, const QByteArray &item)
{
    // before counts the cards still left in the rows ahead of the match. The value (before + 0.5)
    // / left falls in the middle of that item's first card, so floor(v * left) == before. For
    // example, with A A A B C C left and item C, before is 4 and v = 4.5 / 6 = 0.75, which deals
    // the fifth card, the first C.
    std::uint64_t before = 0;
    for (int r = 1; r <= deck.rowCount(); ++r) {
        if (table.rows[std::size_t(r - 1)].item.text == item && deck.left(r) > 0)
            return (double(before) + 0.5) / double(deck.left());
        before += deck.left(r);
    }
    // No row of that item has a card left.
    return -1;
}

// The cards left of each item.
std::map<QByteArray, std::uint64_t> leftByItem(const session::Deck &deck, const tables::Table &table)
{
    std::map<QByteArray, std::uint64_t> left;
    for (int r = 1; r <= deck.rowCount(); ++r)
        left[table.rows[std::size_t(r - 1)].item.text] += deck.left(r);
    return left;
}

using Counts = std::map<QByteArray, std::uint64_t>;

} // namespace

// Lets a QTest data column hold the per-item counts.
Q_DECLARE_METATYPE(Counts)

class TestDecks : public QObject {
    Q_OBJECT
private slots:
    void everyCardOnceEachRound_data();
    void everyCardOnceEachRound();
    void scriptedDeals_data();
    void scriptedDeals();
    void editKeepsTheCardsStillIn_data();
    void editKeepsTheCardsStillIn();
    void readerRefuses_data();
    void readerRefuses();
    void shelfKeepsAndReportsFiles();
    void heldDecksLastARestart();
    void heldDecksWritesFailing_data();
    void heldDecksWritesFailing();
};

void TestDecks::everyCardOnceEachRound_data()
{
    QTest::addColumn<QByteArray>("tsv");
    QTest::addColumn<int>("restartEvery"); // deals between a write and read of the deck

    // Twenty rows with no weight field, each counting as one card, as the d20 names have it.
    QByteArray d20;
    for (int i = 1; i <= 20; ++i)
        d20 += "Face " + QByteArray::number(i) + "\tCommon\t1 cp\n";
    // With restartEvery 1 the deck goes through writeDeck and readDeck before every deal; with 0
    // it never does.
    QTest::newRow("d20, kept after every deal") << d20 << 1;
    QTest::newRow("d20, never kept") << d20 << 0;
    QTest::newRow("weights 3, 1, 2, kept every 4")
        << QByteArray("A\tCommon\t1 cp\t3\nB\tRare\t2 cp\nC\tRare\t{1d4} gp\t2\n") << 4;
    // Three rows written alike must still be dealt as separate rows, each by its own weight,
    // because seen counts by row index.
    QTest::newRow("rows written alike, kept every 2")
        << QByteArray("Opal\tRare\t5 gp\nOpal\tRare\t5 gp\nGarnet\tRare\t1 gp\t2\nOpal\tRare\t5 gp\n") << 2;
    QTest::newRow("one row of weight 7") << QByteArray("Nail\tCommon\t1 cp\t7\n") << 3;
    // A row naming another table, weight 2, is two cards of this table's deck like any other row;
    // only the first table is dealt.
    QTest::newRow("a row standing for a table")
        << QByteArray("{Gems}\t\t\t2\nRope\tCommon\t1 sp\n[Gems]\nRuby\tRare\t5 gp\nOpal\tRare\t4 gp\n") << 1;
}

void TestDecks::everyCardOnceEachRound()
{
    QFETCH(QByteArray, tsv);
    QFETCH(int, restartEvery);
    const auto book = bookOf(tsv);
    QVERIFY(book);
    const tables::Table &table = book->tables()[0];
    // A full deck holds the sum of the weights in cards.
    std::uint64_t cards = 0;
    for (const tables::Row &row : table.rows)
        cards += row.weight;

    session::Deck deck;
    // Fitting a new deck to the table gives it every card; the count is checked against the
    // weights.
    deck.fit(table);
    QCOMPARE(deck.cards(), cards);
    roller::Xoshiro256 source(7);
    // Three rounds: each deals every row exactly its weight in cards, and
    // the deck goes back whole after each.
    for (int round = 1; round <= 3; ++round) {
        std::vector<std::uint32_t> seen(table.rows.size(), 0);
        for (std::uint64_t i = 0; i < cards; ++i) {
            // The deck is rebuilt from its own written form and fitted again. The read deck
            // carries counts keyed by row, and fitting matches them back to the table's rows
            // before the next deal.
            if (restartEvery > 0 && i % std::uint64_t(restartEvery) == 0) {
                const session::DeckRead read =
                    session::readDeck(session::writeDeck(deck, QStringLiteral("t")));
                QVERIFY2(read.ok(), qPrintable(read.error));
                deck = read.deck;
                deck.fit(table);
            }
            // Within a round each deal takes exactly one card.
            QCOMPARE(deck.left(), cards - i);
            const int row = deck.deal(source);
            QVERIFY(row >= 1 && row <= deck.rowCount());
            ++seen[std::size_t(row - 1)];
        }
        // Across a round every row came up exactly its weight in times, rows written alike
        // included.
        for (std::size_t r = 0; r < table.rows.size(); ++r)
            QCOMPARE(seen[r], table.rows[r].weight);
        // The last deal of a round shuffles the deck back at once, so it is whole again and round
        // r ends with r shuffles.
        QCOMPARE(deck.left(), cards);
        QCOMPARE(deck.shuffles(), round);
    }
}

void TestDecks::scriptedDeals_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QByteArrayList>("items"); // the results, with their rolled fields

    // The cards in row order: A A A B C C. A value v deals card
    // floor(v * left) of those left.
    QTest::newRow("first and last") << QList<double>{0.0, 0.999} << QByteArrayList{"A", "C 1 gp"};
    // 0.5 * 6 = 3 deals the fourth card, B. Then A A A C C are left, and 0.75 * 5 = 3.75 deals
    // card 3, the first C. 0.6 then goes to C's {1d4} and gives 3.
    QTest::newRow("the fourth card, then C's die")
        << QList<double>{0.5, 0.75, 0.6} << QByteArrayList{"B", "C 3 gp"};
    // Eight values make six deals, because each C dealt takes the next value for its die. The
    // third 0.55 deals C, and 0.0 gives its 1 gp; later 0.55 * 2 = 1.1 deals the last C, and 0.99
    // gives 4 gp.
    QTest::newRow("the whole deck") << QList<double>{0.55, 0.55, 0.55, 0.0, 0.55, 0.55, 0.99, 0.0}
                                    << QByteArrayList{"B", "A", "C 1 gp", "A", "C 4 gp", "A"};
}

void TestDecks::scriptedDeals()
{
    QFETCH(QList<double>, values);
    QFETCH(QByteArrayList, items);
    const auto book = bookOf("A\tCommon\t1 cp\t3\nB\tRare\t2 cp\nC\tRare\t{1d4} gp\t2\n");
    session::Deck deck;
    deck.fit(book->tables()[0]);
    // Deals from deck for the book's first table and rolls the dealt row's fields, taking values
    // from the same source.
    session::DeckRows rows(book, 0, deck);
    ScriptedRandom source;
    source.values.assign(values.begin(), values.end());
    QByteArrayList got;
    // Draws until the script runs out, so each data row's value list sets how many draws happen.
    while (!source.values.empty()) {
        const roller::DrawnRow row = rows.draw(source);
        // Only C has a rolled field, so only C's cost is added, to check that its die used the
        // expected value.
        got << QByteArray(row.item.data(), qsizetype(row.item.size()))
                + (row.item == "C" ? " " + QByteArray(row.cost.data(), qsizetype(row.cost.size()))
                                   : QByteArray());
    }
    QCOMPARE(got, items);
}

void TestDecks::editKeepsTheCardsStillIn_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArrayList>("dealt"); // items dealt before the edit, then a restart
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<Counts>("left");
    QTest::addColumn<int>("shuffles");

    const QByteArray abc = "A\tCommon\t1 cp\t3\nB\tRare\t2 cp\nC\tRare\t3 cp\t2\n";
    // Nothing changes, so the two dealt cards stay dealt: A goes from 3 to 2 and C from 2 to 1.
    QTest::newRow("unchanged") << abc << QByteArrayList{"A", "C"} << abc
                               << Counts{{"A", 2}, {"B", 1}, {"C", 1}} << 0;
    // Rows are matched by content, not by place, so moving them and adding a comment and a blank
    // line keeps A and B's deals.
    QTest::newRow("rows moved and commented")
        << abc << QByteArrayList{"A", "B"}
        << QByteArray("# moved\nC\tRare\t3 cp\t2\n\nB\tRare\t2 cp\nA\tCommon\t1 cp\t3\n")
        << Counts{{"A", 2}, {"B", 0}, {"C", 2}} << 0;
    // The dealt B goes with its row. The new row D comes in whole, with 2 cards, and C keeps its
    // one card dealt.
    QTest::newRow("a row gone, one new")
        << abc << QByteArrayList{"B", "C"}
        << QByteArray("A\tCommon\t1 cp\t3\nC\tRare\t3 cp\t2\nD\tRare\t4 cp\t2\n")
        << Counts{{"A", 3}, {"C", 1}, {"D", 2}} << 0;
    // A drops to weight 1 with two cards already dealt; what is left stops at 0 rather than going
    // below it.
    QTest::newRow("a weight lowered below the cards dealt")
        << abc << QByteArrayList{"A", "A"} << QByteArray("A\tCommon\t1 cp\nB\tRare\t2 cp\nC\tRare\t3 cp\t2\n")
        << Counts{{"A", 0}, {"B", 1}, {"C", 2}} << 0;
    // C rises from 2 to 5 with 2 dealt, so 3 are left.
    QTest::newRow("a weight raised") << abc << QByteArrayList{"C", "C"}
                                     << QByteArray("A\tCommon\t1 cp\t3\nB\tRare\t2 cp\nC\tRare\t3 cp\t5\n")
                                     << Counts{{"A", 3}, {"B", 1}, {"C", 3}} << 0;
    // Changing B's cost makes it a different row, so its dealt card is forgotten and the row comes
    // in whole.
    QTest::newRow("a field changed: a new row")
        << abc << QByteArrayList{"B"} << QByteArray("A\tCommon\t1 cp\t3\nB\tRare\t20 cp\nC\tRare\t3 cp\t2\n")
        << Counts{{"A", 3}, {"B", 1}, {"C", 2}} << 0;
    // Both remaining rows were fully dealt, leaving nothing; the deck shuffles back whole and
    // counts one shuffle.
    QTest::newRow("only dealt rows left: shuffled back")
        << abc << QByteArrayList{"B", "C", "C"} << QByteArray("B\tRare\t2 cp\nC\tRare\t3 cp\t2\n")
        << Counts{{"B", 1}, {"C", 2}} << 1;
    // The dealt O belonged to the first of the alike rows. After the edit only one O row is left,
    // and it carries that deal, so no O is left.
    QTest::newRow("rows alike: the first keeps its cards")
        << QByteArray("O\tRare\t5 gp\nO\tRare\t5 gp\nG\tRare\t1 gp\n") << QByteArrayList{"O"}
        << QByteArray("O\tRare\t5 gp\nG\tRare\t1 gp\n") << Counts{{"O", 0}, {"G", 1}} << 0;
}

void TestDecks::editKeepsTheCardsStillIn()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArrayList, dealt);
    QFETCH(QByteArray, after);
    QFETCH(Counts, left);
    QFETCH(int, shuffles);
    const auto first = bookOf(before);
    session::Deck deck;
    deck.fit(first->tables()[0]);
    ScriptedRandom source;
    for (const QByteArray &item : dealt) {
        // valueFor picks the value that deals the item's first card left; the compare confirms the
        // deal gave that item.
        source.values.push_back(valueFor(deck, first->tables()[0], item));
        QCOMPARE(first->tables()[0].rows[std::size_t(deck.deal(source) - 1)].item.text, item);
    }

    // A restart between: the deck read from its file, fitted to the table
    // as the edit left it.
    const QTemporaryDir dir;
    // The shelf saves under the name "d" and loads back from the temporary folder, standing in for
    // a restart; an empty string from save means it worked.
    const session::DeckShelf shelf(dir.path());
    QCOMPARE(shelf.save(QStringLiteral("d"), deck, QStringLiteral("edited")), QString());
    session::ShelvedDeck kept = shelf.load(QStringLiteral("d"));
    QVERIFY(kept.exists);
    QCOMPARE(kept.error, QString());
    const auto second = bookOf(after);
    // The loaded deck is fitted to the edited table, so its saved counts land on the rows that
    // still match.
    kept.deck.fit(second->tables()[0]);
    QCOMPARE(leftByItem(kept.deck, second->tables()[0]), left);
    QCOMPARE(kept.deck.shuffles(), shuffles);
}

void TestDecks::readerRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("error");

    // Forty lower-case characters, the length and case the reader takes for a row's key: 39 or
    // upper case is refused below.
    const QByteArray key(40, 'a');
    const QByteArray head = "Oddmentor deck 1\n";
    QTest::newRow("no header") << QByteArray("shuffles 0\n") << 1 << "not a deck of this program";
    QTest::newRow("a later version") << QByteArray("Oddmentor deck 2\nshuffles 0\n") << 1
                                     << "not a deck of this program";
    QTest::newRow("no end of line") << head + "shuffles 0" << 0 << "cut short: the last line has no end";
    QTest::newRow("no shuffles") << head + key + " 1\n" << 0 << "the shuffles are missing";
    QTest::newRow("shuffles twice") << head + "shuffles 0\nshuffles 1\n" << 3 << "the shuffles twice";
    // 2147483648 is one past the largest int.
    QTest::newRow("shuffles past an int") << head + "shuffles 2147483648\n"
                                          << 2 << "the shuffles are not a count";
    QTest::newRow("a short key") << head + "shuffles 0\n" + key.first(39) + " 1\n"
                                 << 3 << "not a row's key and the cards dealt of it";
    QTest::newRow("upper case key") << head + "shuffles 0\n" + QByteArray(40, 'A') + " 1\n"
                                    << 3 << "not a row's key and the cards dealt of it";
    // An alike row's suffix .1 is refused, while .2 reads, as the good case shows.
    QTest::newRow("first of alike numbered") << head + "shuffles 0\n" + key + ".1 1\n"
                                             << 3 << "not a row's key and the cards dealt of it";
    // A row with none dealt is refused, so such rows are not written at all.
    QTest::newRow("none dealt") << head + "shuffles 0\n" + key + " 0\n"
                                << 3 << "not a row's key and the cards dealt of it";
    // 4294967296 is one past the largest 32-bit count, which the good case uses.
    QTest::newRow("past 32 bits") << head + "shuffles 0\n" + key + " 4294967296\n"
                                  << 3 << "not a row's key and the cards dealt of it";
    QTest::newRow("leading zero") << head + "shuffles 0\n" + key + " 01\n"
                                  << 3 << "not a row's key and the cards dealt of it";
    QTest::newRow("a row twice") << head + "shuffles 0\n" + key + " 1\n" + key + " 2\n" << 4 << "a row twice";
    // Comment lines are skipped; a plain key and the same key with .2 are separate rows.
    QTest::newRow("good") << head + "# a comment\nshuffles 3\n" + key + " 4294967295\n" + key + ".2 1\n"
                          << 0 << QString();
}

void TestDecks::readerRefuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, error);
    const session::DeckRead read = session::readDeck(bytes);
    QCOMPARE(read.error, error);
    QCOMPARE(read.line, line);
    if (read.ok()) {
        // What reads well writes back as it was, comments aside.
        QCOMPARE(session::readDeck(session::writeDeck(read.deck)).deck, read.deck);
        QCOMPARE(read.deck.shuffles(), 3);
        QCOMPARE(read.deck.dealt().size(), std::size_t(2));
    } else {
        // A refused file gives an empty default deck, never a partly read one.
        QCOMPARE(read.deck, session::Deck());
    }
}

void TestDecks::shelfKeepsAndReportsFiles()
{
    const QTemporaryDir dir;
    // The "decks" subfolder does not exist yet; loading a missing name reports that it does not
    // exist rather than an error.
    const session::DeckShelf shelf(dir.filePath(QStringLiteral("decks")));
    const auto book = bookOf("A\tCommon\t1 cp\t3\nB\tRare\t2 cp\n");
    QVERIFY(!shelf.load(QStringLiteral("none")).exists);

    session::Deck deck;
    deck.fit(book->tables()[0]);
    ScriptedRandom source;
    deck.deal(source);
    QCOMPARE(shelf.save(QStringLiteral("kept"), deck, QStringLiteral("a\nb")), QString());
    QFile file(shelf.pathOf(QStringLiteral("kept")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The about text becomes one comment line after the header, with its newline turned into a
    // space, and the shuffle count follows.
    QVERIFY(file.readAll().startsWith("Oddmentor deck 1\n# a b\nshuffles 0\n"));
    QCOMPARE(shelf.load(QStringLiteral("kept")).deck, deck);

    // A folder where the file should be cannot be read: reported, kept.
    QVERIFY(QDir().mkpath(shelf.pathOf(QStringLiteral("folder"))));
    const session::ShelvedDeck folder = shelf.load(QStringLiteral("folder"));
    QVERIFY(folder.exists);
    QVERIFY2(folder.error.startsWith(QDir::toNativeSeparators(shelf.pathOf(QStringLiteral("folder"))) + ": "),
             qPrintable(folder.error));

    // A write that cannot be made leaves the deck kept before as it was.
    const session::DeckShelf blocked(shelf.pathOf(QStringLiteral("kept")) + QStringLiteral("/below"));
    QVERIFY(!blocked.save(QStringLiteral("x"), deck, {}).isEmpty());
    session::Deck other;
    other.fit(book->tables()[0]);
    // Saving over the directory fails too, and neither failed write disturbs the file kept
    // earlier.
    QVERIFY(!shelf.save(QStringLiteral("folder"), other, {}).isEmpty());
    QCOMPARE(shelf.load(QStringLiteral("kept")).deck, deck);

    QCOMPARE(shelf.remove(QStringLiteral("kept")), QString());
    QVERIFY(!shelf.load(QStringLiteral("kept")).exists);
    // A name of letters, digits, hyphen, dot and underscore is taken; empty, leading dot, slash,
    // space and non-ASCII names are refused.
    QVERIFY(session::DeckShelf::isName(QStringLiteral("campaign-2.b_c")));
    for (const char *bad : {"", ".hidden", "a/b", "a b", "\xc3\xa9t\xc3\xa9"})
        QVERIFY2(!session::DeckShelf::isName(QString::fromUtf8(bad)), bad);
    // The table name's case does not change the file name, but the table's file does.
    QVERIFY(session::DeckShelf::nameFor(QStringLiteral("/t/a.tsv"), QStringLiteral("Gems"))
            == session::DeckShelf::nameFor(QStringLiteral("/t/a.tsv"), QStringLiteral("gems")));
    QVERIFY(session::DeckShelf::nameFor(QStringLiteral("/t/a.tsv"), QStringLiteral("Gems"))
            != session::DeckShelf::nameFor(QStringLiteral("/t/b.tsv"), QStringLiteral("Gems")));
}

// The window's decks: dealt in memory, on the disk within a second of a
// deal without anything else asked, and as they were after a restart.
void TestDecks::heldDecksLastARestart()
{
    const QTemporaryDir dir;
    // The store gives each deck's file the ".deck" suffix, as the "d20.deck" reads below show.
    session::FolderStore store(dir.path(), QStringLiteral(".deck"));
    QByteArray d20;
    for (int i = 1; i <= 20; ++i)
        d20 += "Face " + QByteArray::number(i) + "\tCommon\t1 cp\n";
    const auto book = bookOf(d20);
    const QString name = QStringLiteral("d20");
    const QString about = QStringLiteral("/t/d20.tsv [d20]");
    ScriptedRandom source;
    QStringList dealt;
    const auto deal = [&](session::TableDecks &decks, int cards) {
        session::DeckRows rows(book, 0, decks.find(name, book, 0).deck);
        for (int i = 0; i < cards; ++i) {
            // From all over what is left.
            source.values.push_back(std::fmod(0.618034 * (dealt.size() + 1), 1.0));
            dealt << QString::fromUtf8(rows.draw(source).item);
        }
        // Tells decks this deck changed, so it is written with the about text as its comment.
        decks.changed(name, about);
    };
    {
        session::TableDecks decks(store);
        QVERIFY(!decks.find(name, book, 0).exists);
        QVERIFY(!decks.deck(name));
        // With no deck kept yet, shuffleBack makes a full one for the table.
        decks.shuffleBack(name, book, 0, about);
        deal(decks, 5);
        // Waits up to 1000 ms for the write that follows the deal, with no flush asked for.
        QTRY_COMPARE_WITH_TIMEOUT(store.read(QStringLiteral("d20.deck")),
                                  session::writeDeck(*decks.deck(name), about), 1000);
        deal(decks, 2); // kept as the decks go
    }
    // The first TableDecks has gone out of scope. 13 cards left means the last two deals reached
    // the store before or as it went.
    session::TableDecks decks(store);
    const session::ShelvedDeck &kept = decks.find(name, book, 0);
    QVERIFY(kept.exists);
    QCOMPARE(kept.error, QString());
    QCOMPARE(kept.deck.left(), std::uint64_t(13));
    // The last 13 cards empty the deck, so all twenty faces are dealt exactly once across both
    // lives, and the deck shuffles back once.
    deal(decks, 13);
    QStringList faces;
    for (int i = 1; i <= 20; ++i)
        faces << QStringLiteral("Face %1").arg(i);
    dealt.sort();
    faces.sort();
    QCOMPARE(dealt, faces);
    QCOMPARE(decks.deck(name)->shuffles(), 1);
    // flush writes what is pending, so the file now matches the reshuffled deck.
    decks.flush();
    QCOMPARE(session::readDeck(store.read(QStringLiteral("d20.deck"))).deck, *decks.deck(name));
}

void TestDecks::heldDecksWritesFailing_data()
{
    QTest::addColumn<qsizetype>("room"); // the bytes the disk holds; -1 for any
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("fault");
    // Room 0 with no refusal stands for a full disk; room -1 with a refusal gives that refusal's
    // text.
    QTest::newRow("disk full") << qsizetype(0) << QString() << "No space left on device";
    QTest::newRow("writes refused") << qsizetype(-1) << "Read-only file system"
                                    << "Read-only file system";
}

// A disk that refuses a deck's write leaves the deck kept before as it
// was and says why; the next write that works takes the reason back.
void TestDecks::heldDecksWritesFailing()
{
    QFETCH(qsizetype, room);
    QFETCH(QString, refusal);
    QFETCH(QString, fault);
    testsupport::FakeStore store;
    session::TableDecks decks(store);
    QSignalSpy faults(&decks, &session::TableDecks::faultChanged);
    const auto book = bookOf("A\tCommon\t1 cp\t3\nB\tRare\t2 cp\nC\tRare\t3 cp\t2\n");
    const QString name = QStringLiteral("abc");
    ScriptedRandom source;
    // The first deal is written while the store takes writes; the file then records one dealt row.
    decks.shuffleBack(name, book, 0, {});
    // find gives the held deck itself: dealing through it changes what decks writes next.
    decks.find(name, book, 0).deck.deal(source);
    decks.changed(name, {});
    decks.flush();
    const QMap<QString, QByteArray> before = store.files();
    QCOMPARE(before.keys(), QStringList{"abc.deck"});
    QCOMPARE(session::readDeck(before.first()).deck.dealt().size(), std::size_t(1));

    store.setLimits(room, refusal);
    decks.find(name, book, 0).deck.deal(source);
    decks.changed(name, {});
    decks.flush();
    // The failed write sets the fault and emits faultChanged exactly once.
    QTRY_COMPARE(decks.fault(), fault);
    QCOMPARE(faults.size(), 1);
    // The failed write left the stored file byte for byte as it was.
    QCOMPARE(store.files(), before);
    // What the disk refused is still dealt from.
    QCOMPARE(decks.deck(name)->left(), std::uint64_t(4));

    store.setLimits(-1);
    decks.find(name, book, 0).deck.deal(source);
    decks.changed(name, {});
    decks.flush();
    // The first write that works again clears the fault, and that counts as a second change.
    QTRY_COMPARE(decks.fault(), QString());
    QCOMPARE(faults.size(), 2);
    QCOMPARE(session::readDeck(store.read(QStringLiteral("abc.deck"))).deck, *decks.deck(name));
    // Three deals from the six cards leave 3, and the file holds that state.
    QCOMPARE(decks.deck(name)->left(), std::uint64_t(3));
}

QTEST_GUILESS_MAIN(TestDecks)
#include "tst_decks.moc"
