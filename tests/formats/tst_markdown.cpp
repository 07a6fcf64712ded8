// Markdown notes read as their authors meant them: the layouts published
// notes use, a die named where the author wrote it, inline markup reduced as
// Markdown defines it, and every line a message names the file's own.
#include "book.h"
#include "draw.h"
#include "export.h"
#include "formats.h"

#include <QtTest>

namespace {

// Every table of the book as "Name: item|weight, item|weight, ...".
QStringList tablesOf(const tables::Book &book)
{
    QStringList out;
    for (int t = 0; t < book.fileTableCount(); ++t) {
        // Tables are indexed by std::size_t, and only the first fileTableCount() of them are
        // listed, in book order.
        const tables::Table &table = book.tables()[std::size_t(t)];
        QStringList rows;
        for (const tables::Row &r : table.rows)
            rows << QString::fromUtf8(tables::sourceText(r.item)) + '|' + QString::number(r.weight);
        // Each weight prints as an integer after a pipe, so a row spanning 2-3 on a d6 reads as
        // "Lore|2".
        out << table.name + ": " + rows.join(QStringLiteral(", "));
    }
    return out;
}

// The rows of every table as "item|weight", the names of the tables they
// roll on left out: an export may write a name otherwise.
QStringList rowsOf(const tables::Book &book)
{
    QStringList out;
    for (int t = 0; t < book.fileTableCount(); ++t)
        for (const tables::Row &r : book.tables()[std::size_t(t)].rows) {
            // The row is copied, so clearing table names below leaves the loaded book unchanged.
            tables::Field item = r.item;
            for (tables::Part &part : item.parts)
                if (part.kind == tables::Part::Kind::Table)
                    part.text.clear();
            // A part that refers to a table now reads with an empty name, so a book and its export
            // compare equal even when the export names that table differently.
            out << QString::fromUtf8(tables::sourceText(item)) + '|' + QString::number(r.weight);
        }
    return out;
}

} // namespace

// Each data-driven slot pairs a _data function that adds named rows of columns with a test
// function that QtTest runs once per row, fetching the columns with QFETCH.
class TestMarkdown : public QObject {
    Q_OBJECT

private slots:
    void shapes_data();
    void shapes();
    void d66Grid();
    void columnsRolledSeparately();
    void lines_data();
    void lines();
    void exportReadsBack_data();
    void exportReadsBack();
};

// Each row gives the Markdown bytes and the expected tables; a table with no name of its own takes
// the file's name "t", and a second such table takes "t 2".
void TestMarkdown::shapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("tables");

    // The bold row replaces the empty header and names the d6, so 1 weighs 1, 2-3 weighs 2 and 4-6
    // weighs 3.
    QTest::newRow("empty header over bold labels")
        << QByteArray("# Dungeon\n\n|  |  |\n|---|---|\n| **d6** | **Room** |\n| **1** | Monster |\n"
                      "| **2-3** | Lore |\n| **4-6** | Trap |\n")
        << QStringList{"Dungeon: Monster|1, Lore|2, Trap|3"};
    // Here the first row is plain text, so it stays a row, and with no die each row weighs 1.
    QTest::newRow("empty header over a plain first row stays")
        << QByteArray("|  |  |\n|---|---|\n| Shield | 10 |\n| **Helmet** | 10 |\n")
        << QStringList{"t: Shield|1, Helmet|1"};
    // The die stays in the table name when it follows the name; 1-2 weighs 2 and 3-6 weighs 4.
    QTest::newRow("die in the heading")
        << QByteArray("## Potions (d6)\n\n| Roll | Potion |\n|---|---|\n| 1-2 | Heal |\n| 3-6 | Sleep |\n")
        << QStringList{"Potions (d6): Heal|2, Sleep|4"};
    QTest::newRow("die leading the heading")
        << QByteArray("### d8 Rumours\n| # | Rumour |\n|-|-|\n| 1-7 | Wolves |\n| 8 | A dragon |\n")
        << QStringList{"Rumours: Wolves|7, A dragon|1"};
    // The sentence's 2d6 is nearer than the heading's d20 and sets the weights: sums 2 to 6 come
    // up in 1+2+3+4+5 = 15 of 36 ways, and 7 to 12 in 21.
    QTest::newRow("die in the sentence above, nearer than the heading's")
        << QByteArray("## Reactions (d20)\n\nRoll **2d6**:\n| Roll | Reaction |\n|---|---|\n"
                      "| 2-6 | Hostile |\n| 7-12 | Friendly |\n")
        << QStringList{"Reactions (d20): Hostile|15, Friendly|21"};
    QTest::newRow("die two lines above")
        << QByteArray("Weather.\nThe referee rolls 1d4.\n\n| Die | Weather |\n|---|---|\n| 1-3 | Rain |\n"
                      "| 4 | Sun |\n")
        << QStringList{"t: Rain|3, Sun|1"};
    // The header's d4 wins over the 2d6 in the sentence, so 1-4 weighs 4 and not the 2d6 count.
    QTest::newRow("a die the header names wins")
        << QByteArray("Roll 2d6.\n\n| d4 | Item |\n|---|---|\n| 1-4 | Rope |\n") << QStringList{"t: Rope|4"};
    QTest::newRow("template headings name no table")
        << QByteArray("# `=this.file.name`\n| Item |\n|---|\n| a |\n\n## {{title}}\n| Item |\n|---|\n| b |\n")
        << QStringList{"t: a|1", "t 2: b|1"};
    // "Table: d6 Inns" names its table without the die. A caption with other text between it and a
    // table names nothing, so the third table takes the heading above it.
    QTest::newRow("captions above the tables name them")
        << QByteArray(
               "### Food, Drink, and Lodging\n\nPrices.\n\nTable: Food, Drink\n\n| Item | Cost |\n|---|---|\n"
               "| Ale | 4 CP |\n\nTable: d6 Inns\n| # | Item |\n|---|---|\n| 1-5 | Poor |\n| 6 | Fine |\n\n"
               "Table: far above\n\nText between.\n\n| Item |\n|---|\n| Rope |\n")
        << QStringList{"Food, Drink: Ale|1", "Inns: Poor|5, Fine|1", "Food, Drink, and Lodging: Rope|1"};
    // "00" on a d% counts as 100, so 1-00 weighs 100.
    QTest::newRow("d% leads a heading")
        << QByteArray("## d% Loot\n| d% | Item |\n|---|---|\n| 1-00 | Coin |\n")
        << QStringList{"Loot: Coin|100"};
    // Two die-and-result pairs side by side make one table, the right half following the left; the
    // empty cells add no row, and 5-6 weighs 2.
    QTest::newRow("halves side by side") << QByteArray(
        "| d6 | Result | d6 | Result |\n|---|---|---|---|\n| 1 | A | 4 | D |\n| 2 | B | 5-6 | E |\n"
        "| 3 | C | | |\n") << QStringList{"t: A|1, B|1, C|1, D|1, E|2"};
    // With the label unusable as a name, the columns are joined with an em dash into one row and
    // are not rolled separately.
    QTest::newRow("a column label with a control character names no table")
        << QByteArray("Roll once for each column:\n\n| d4 | A\x01 | B |\n|---|---|---|\n| 1-4 | x | y |\n")
        << QStringList{"t: x \xE2\x80\x94 y|4"};
    QTest::newRow("several columns joined without a sentence")
        << QByteArray("| d4 | Name | Trait |\n|---|---|---|\n| 1-4 | Eel | Silver |\n")
        << QStringList{"t: Eel \xE2\x80\x94 Silver|4"};
    // Markup is removed from each cell, entities are decoded, braces stay, a wiki link keeps its
    // label, and dice code blocks become braces or the note name.
    QTest::newRow("inline markup")
        << QByteArray(
               "| Item |\n|---|\n| _Rope_ and __net__ |\n| snake_case ~~old~~ ==new== \\*3 |\n"
               "| ![map](map.png)Chart |\n| <p>Rope</p><p>coil</p> |\n| `a|b` code |\n"
               "| &eacute;&NotEqualTilde;&amp;&frac12; |\n| {1d6*10} or {2d6*5} gp |\n| [[Note\\|Label]] |\n"
               "| `dice: 1d10` flumphs, `dice: [[Tables#^names]]` |\n")
        << QStringList{"t: Rope and net|1, snake_case old new *3|1, Chart|1, Rope coil|1, a|b code|1, "
                       "\xC3\xA9\xE2\x89\x82\xCC\xB8&\xC2\xBD|1, {1d6*10} or {2d6*5} gp|1, Label|1, {1d10} "
                       "flumphs, Tables|1"};
    // "==" marks pair like brackets from the outside in; runs of four or more, and marks that do
    // not pair, stay as text.
    QTest::newRow("highlights pair as brackets; longer runs are no marks")
        << QByteArray("| Item |\n|---|\n| ==a ==b== c== |\n| ====we==== A |\n| a == b ==c |\n")
        << QStringList{"t: a b c|1, ====we==== A|1, a == b ==c|1"};
    // Markdown goes on with a table while its lines hold a pipe: a row of
    // dashes or a line that would be a heading is a row of it.
    QTest::newRow("a delimiter row among the rows")
        << QByteArray("Text\n| Item |\n|----|\n| x |\n|--|\n| --|\n# Bar---|\n| a |\n")
        << QStringList{"t: x|1, --|1, --|1, # Bar---|1, a|1"};
    // The callout's "Roll 1d6" sets the die even though no blank line separates it from the table.
    QTest::newRow("a table in a quote, glued to its text, one-dash delimiters")
        << QByteArray("> [!note] Roll 1d6\n> | Die | Item |\n> |-|-|\n> | 1-6 | Rope |\n")
        << QStringList{"t: Rope|6"};
    // The pipes inside the HTML block and the indented code block form no table, so only the last
    // table is read.
    QTest::newRow("HTML blocks and code are no tables") << QByteArray(
        "<div>\n| a | b |\n|---|---|\n</div>\n\n    | c | d |\n    |---|---|\n\n| Item |\n|---|\n| x |\n")
                                                        << QStringList{"t: x|1"};
}

void TestMarkdown::shapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, tables);
    // The name "t" passed here is the one that unnamed tables take.
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("t"), tables::Format::Markdown);
    QVERIFY2(loaded.ok(), qPrintable(loaded.message(QStringLiteral("t"))));
    // A parse failure is reported through message() so that the failing row shows the cause.
    QCOMPARE(tablesOf(*loaded.book), tables);
}

void TestMarkdown::d66Grid()
{
    // Rows are the tens, the header the units: cell (r, c) is r*10+c.
    QByteArray bytes = "## Sites (d66)\n\n| d66 | 1 | 2 | 3 | 4 | 5 | 6 |\n|---|---|---|---|---|---|---|\n";
    QStringList rows;
    for (int tens = 1; tens <= 6; ++tens) {
        // The bold tens label starts each grid row, and its six cells follow.
        bytes += "| **" + QByteArray::number(tens) + "** |";
        for (int units = 1; units <= 6; ++units) {
            bytes += " S" + QByteArray::number(tens * 10 + units) + " |";
            // Every cell weighs 1, since each pair of d6 rolls picks exactly one cell.
            rows << QStringLiteral("S%1|1").arg(tens * 10 + units);
        }
        bytes += '\n';
    }
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("t"), tables::Format::Markdown);
    QVERIFY2(loaded.ok(), qPrintable(loaded.message(QStringLiteral("t"))));
    QCOMPARE(tablesOf(*loaded.book), QStringList{"Sites (d66): " + rows.join(QStringLiteral(", "))});
    QCOMPARE(loaded.book->tables()[0].rows[7].line, 6); // S22, on the grid's second row
}

void TestMarkdown::columnsRolledSeparately()
{
    const QByteArray bytes =
        "## Inns\n\nRoll a d4 for each column:\n\n| d4 | Adjective | Noun |\n|---|---|---|\n"
        "| 1 | The Silver | Eel |\n| 2 | The Green | Boar |\n| 3-4 | The Red | Crown |\n";
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("t"), tables::Format::Markdown);
    QVERIFY2(loaded.ok(), qPrintable(loaded.message(QStringLiteral("t"))));
    // The sentence asking for a roll on each column splits the table into one table per column,
    // plus a table of weight 1 that rolls both of them by name.
    QCOMPARE(tablesOf(*loaded.book),
             (QStringList{"Inns: {Adjective} {Noun}|1", "Adjective: The Silver|1, The Green|1, The Red|2",
                          "Noun: Eel|1, Boar|1, Crown|2"}));
    // Each column weighs its rows by its own die: the red one comes up on 3
    // and 4 of the d4.
    const tables::Draw draw(loaded.book, 1);
    QStringList chances;
    // Table 1 is Adjective, the second entry in tablesOf's list; f.row counts from one, so it is
    // reduced by one before indexing the rows.
    for (const tables::FinalRow &f : draw.finalsOf(1))
        chances << QString::fromUtf8(tables::sourceText(
                       loaded.book->tables()[std::size_t(f.table)].rows[std::size_t(f.row - 1)].item))
                + ' ' + QString::fromUtf8(f.chance.text());
    QCOMPARE(chances, (QStringList{"The Silver 1/4", "The Green 1/4", "The Red 1/2"}));
}

void TestMarkdown::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    QTest::newRow("below front matter, in a glued table")
        << QByteArray("---\ntitle: x\n---\nSome text\n| d6 | Item |\n|-|-|\n| 1-5 | a |\n| 9 | b |\n") << 8
        << "number 9 is not on d6";
    QTest::newRow("a bad row under bold labels")
        << QByteArray("|  |  |\n|---|---|\n| **d4** | **Item** |\n| 1-3 | a |\n| x | b |\n") << 5
        << "'x' in the d4 column is not a number";
    QTest::newRow("a control character in a quoted table")
        << QByteArray("> text\n>\n> | Item |\n> |---|\n> | a \x07 |\n") << 5 << "control character U+0007";
    QTest::newRow("not UTF-8") << QByteArray("# x\n\n| Item |\n|---|\n| \xFF |\n") << 5 << "not UTF-8 text";
    QTest::newRow("gap named at the header")
        << QByteArray("Roll 1d8 on the table.\n| Roll | Item |\n|---|---|\n| 1-4 | a |\n| 6-8 | b |\n") << 2
        << "number 5 of 1d8 is in no row";
}

// Each row must fail to load; the line and the text of the error are checked separately.
void TestMarkdown::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, reason);
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("t"), tables::Format::Markdown);
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.line, line);
    // The reason needs only to appear within the error, so the exact wording around it can change.
    QVERIFY2(loaded.error.contains(reason), qPrintable(loaded.error));
}

// Each row holds bytes whose rows reduce to text that is then written back as Markdown.
void TestMarkdown::exportReadsBack_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Each reads to text that holds Markdown's marks no longer: written out
    // and read again, the rows stay as they were.
    QTest::newRow("highlight marks left over") << QByteArray("| Item |\n|---|\n| ==a ==b== c== |\n");
    QTest::newRow("long runs of equals signs") << QByteArray("| Item |\n|---|\n| ====we==== A |\n");
    // Doubled backslashes check that an escaped backslash and an escaped pipe survive being
    // written and read again.
    QTest::newRow("backslashes before punctuation and pipes")
        << QByteArray("| Item |\n|---|\n| a \\\\\\| b |\n| c \\\\> d |\n| g \\\\| h |\n");
    QTest::newRow("escaped emphasis and tildes")
        << QByteArray("| Item |\n|---|\n| \\_x\\_ \\~\\~y\\~\\~ snake_case |\n");
    // The column names become table names, which the export must write so that they are not read
    // back as emphasis.
    QTest::newRow("a column name that a heading reads as emphasis") << QByteArray(
        "Roll once for each column:\n\n| d4 | a \\_b\\_ | ~c~ |\n|---|---|---|\n| 1-4 | x | y |\n");
}

void TestMarkdown::exportReadsBack()
{
    QFETCH(QByteArray, bytes);
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("t"), tables::Format::Markdown);
    QVERIFY2(loaded.ok(), qPrintable(loaded.message(QStringLiteral("t"))));
    QString error;
    // Only table 0 is exported, and a failure is reported through the error string, not the return
    // value.
    const QByteArray written = tables::exportTable(loaded.book, 0, tables::Format::Markdown, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const tables::Loaded back = tables::parseBook(written, QStringLiteral("t"), tables::Format::Markdown);
    QVERIFY2(back.ok(), qPrintable(back.message(QStringLiteral("t")) + '\n' + QString::fromUtf8(written)));
    // rowsOf ignores the table names, because the export may rename the tables that rows roll on.
    QCOMPARE(rowsOf(*back.book), rowsOf(*loaded.book));
}

// QTEST_GUILESS_MAIN builds a main without a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMarkdown)
#include "tst_markdown.moc"
