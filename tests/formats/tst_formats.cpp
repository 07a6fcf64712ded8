// Markdown, CSV and roll-table JSON files read as tables, their ranges as
// exact weights, their refusals with the line; and every table written out
// in each format and read back to the same chances.
#include "book.h"
#include "commandline.h"
#include "draw.h"
#include "export.h"
#include "formats.h"
#include "outcomes.h"
#include "readers.h"
#include "tablerows.h"

#include <QtTest>

#include <map>
#include <numeric>
#include <random>

namespace {

using tables::Format;

// Maps a format name from the test data to a Format. The name "sniff" maps straight to
// Format::Sniff so that a case can leave the reader to guess the format. Every other name goes
// through formatNamed, whose result is dereferenced, so the data uses only names that formatNamed
// accepts.
Format formatOf(const QString &name)
{
    return name == QLatin1String("sniff") ? Format::Sniff : *tables::formatNamed(name);
}

// The rows of a book's first table as "item|scarcity|cost|weight".
QStringList rowsOf(const tables::Book &book, int table = 0)
{
    QStringList rows;
    // Each field goes back to text through sourceText, so the expected strings are written as the
    // table language writes them. That is why some expected items carry a backslash before a
    // brace, and why a missing cost reads "--" while an empty scarcity reads as nothing. The
    // weight is the row's own integer weight, not a chance.
    for (const tables::Row &r : book.tables()[std::size_t(table)].rows)
        rows << QString::fromUtf8(tables::sourceText(r.item) + '|' + tables::sourceText(r.scarcity) + '|'
                                  + tables::sourceText(r.cost) + '|' + QByteArray::number(r.weight));
    return rows;
}

// Only the first fileTableCount tables are listed, so any built-in tables the book also holds (see
// rolledOn) never show up among the expected names.
QStringList namesOf(const tables::Book &book)
{
    QStringList names;
    for (int t = 0; t < book.fileTableCount(); ++t)
        names << book.tables()[std::size_t(t)].name;
    return names;
}

// Every final row a table leads to, with its exact chance, in a stable order.
QStringList finalsOf(const std::shared_ptr<const tables::Book> &book, int table)
{
    // The Draw shares ownership of the book, so finalsOf takes the shared pointer rather than a
    // reference.
    const tables::Draw draw(book, table);
    QStringList out;
    for (const tables::FinalRow &f : draw.finalsOf(table)) {
        // f.table can differ from the table being drawn when a row leads into another table. f.row
        // counts from 1, hence the minus one when indexing rows.
        const tables::Row &r = book->tables()[std::size_t(f.table)].rows[std::size_t(f.row - 1)];
        out << QString::fromUtf8(tables::sourceText(r.item) + '|' + tables::sourceText(r.scarcity) + '|'
                                 + tables::sourceText(r.cost) + '|' + f.chance.text());
    }
    // Sorting makes the comparison independent of the order in which Draw reports finals, so both
    // sides of a round trip can be compared as plain lists.
    out.sort();
    return out;
}

} // namespace

// Each private slot is one QtTest case. A slot with a matching _data slot runs once for every row
// that slot adds, and fetches that row's columns by name with QFETCH, so the column names and
// types in each _data slot must match the QFETCH lines exactly.
class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void refusals_data();
    void refusals();
    void oneBadTableCostsOnlyItself_data();
    void oneBadTableCostsOnlyItself();
    void inferredReadings_data();
    void inferredReadings();
    void twoDiceWeighAsTheirOutcomes();
    void tabletopDrawsExactly();
    void quotedTextRoundTrip_data();
    void quotedTextRoundTrip();
    void roundTrip_data();
    void roundTrip();
    void exportRefusesWhatAFormatCannotHold();
    void flatChoices_data();
    void flatChoices();
    void flatChoicesRefused_data();
    void flatChoicesRefused();
    void exportKeepsNamesTextAndReferences_data();
    void exportKeepsNamesTextAndReferences();
    void largeTotalsRoundTrip();
    void noReplacementRepeatsNoRowInABatch();
    void suffixesAndSniffing();
    void sniffing_data();
    void sniffing();
};

// Each row gives a format, the file's bytes, the names of the tables the file yields, and the
// first table's rows in the rowsOf shape.
void TestFormats::reads_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("rows"); // of the first table

    // The d100 ranges 01 to 05, 06 to 95 and 96 to 00, with 00 read as 100, give weights 5, 90 and
    // 5. Bold, link, code span, entity, wiki-link label and <br> must all reduce to plain text,
    // and the empty value cell shows as "--".
    QTest::newRow("md d100 with en dashes and 96-00")
        << "md"
        << QByteArray("# Notes\nSome prose | with a pipe.\n\n## d100 Treasure\n\n"
                      "| d100 | Treasure | Rarity | Value |\n|:---:|---|---|---|\n"
                      "| 01\xE2\x80\x93"
                      "05 | **Gold** crown | Rare | 100 gp |\n"
                      "| 06\xE2\x80\x94"
                      "95 | [Copper](http://x) coins | Common | {2d6} cp |\n"
                      "| 96\xE2\x80\x93"
                      "00 | A `map` &amp; [[Note\\|a key]]<br>in wax | Rare | |\n")
        << QStringList{"Treasure"}
        << QStringList{"Gold crown|Rare|100 gp|5", "Copper coins|Common|{2d6} cp|90",
                       "A map & a key in wax|Rare|--|5"};
    // "1 to 12" weighs 12, the list "13, 14" weighs 2 and "15-20" weighs 6, 20 in all. The escaped
    // pipe stays inside the item instead of splitting the cell.
    QTest::newRow("md d20 with a list cell, no outer pipes")
        << "md" << QByteArray("d20 | Item\n--- | ---\n1 to 12 | Rope\n13, 14 | Lamp\n15-20 | Rope \\| net\n")
        << QStringList{"table"} << QStringList{"Rope||--|12", "Lamp||--|2", "Rope | net||--|6"};
    // A d66 counts tens and units from 1 to 6 each: 11 to 16 is 6 numbers, 21 to 56 is tens 2 to 5
    // times 6 units, which is 24, and 61 to 66 is 6, 36 in all.
    QTest::newRow("md d66 as tens and units")
        << "md" << QByteArray("| d66 | Name |\n|---|---|\n| 11-16 | A |\n| 21-56 | B |\n| 61-66 | C |\n")
        << QStringList{"table"} << QStringList{"A||--|6", "B||--|24", "C||--|6"};
    // Front matter is skipped. The first table, with no heading, takes the file name "table". A
    // second table under the same setext heading becomes "Loot 2", and the fenced block holds no
    // table. Only the first table's rows are compared.
    QTest::newRow("md headings name tables, two under one heading, code skipped")
        << "md"
        << QByteArray(
               "---\ntitle: x\n---\n| A | B |\n|---|---|\n| a | b |\n\nLoot\n====\n"
               "| Item |\n|---|\n| x |\n\n```\n| no | table |\n|---|---|\n```\n| Item |\n|---|\n| y |\n")
        << QStringList{"table", "Loot", "Loot 2"} << QStringList{"a|b|--|1"};
    // A heading that begins with a die loses the die from the table's name. The heading "3D
    // prints" does not name a die and is expected as "Table 3D prints".
    QTest::newRow("md headings that read as dice")
        << "md" << QByteArray("## d20 Loot\n| Item |\n|-|\n| x |\n\n## 3D prints\n| Item |\n|-|\n| y |\n")
        << QStringList{"Loot", "Table 3D prints"} << QStringList{"x||--|1"};
    // The "> " prefix of each callout line is stripped before the table is read, which leaves a d6
    // with one row of weight 6.
    QTest::newRow("md table in a callout")
        << "md" << QByteArray("> [!note] Loot\n> | d6 | Item |\n> |---|---|\n> | 1-6 | Rope |\n")
        << QStringList{"table"} << QStringList{"Rope||--|6"};
    // A column headed Dice that holds words rather than dice numbers is not a roll column. Its
    // cells are joined to the item, and each row keeps weight 1.
    QTest::newRow("md a Dice column of words joins the item")
        << "md" << QByteArray("| Item | Dice |\n|--|--|\n| Bones | 2 |\n| Cup | a pair |\n")
        << QStringList{"table"} << QStringList{"Bones \xE2\x80\x94 2||--|1", "Cup \xE2\x80\x94 a pair||--|1"};
    // A Weight column whose cells carry a unit is not read as row weights. It is joined to the
    // item, and the row keeps weight 1.
    QTest::newRow("md weight column in pounds joins the item")
        << "md" << QByteArray("| Item | Cost | Weight |\n|--|--|--|\n| Axe | 5 gp | 6 lb |\n")
        << QStringList{"table"} << QStringList{"Axe \xE2\x80\x94 6 lb||5 gp|1"};
    // A byte-order mark, ';' as separator, a quoted comma, a quoted CRLF that becomes a space, an
    // all-empty row that is dropped, and doubled quotes. Price reads as the cost and Notes joins
    // the item. Lamp's empty weight falls back to 1.
    QTest::newRow("csv from a spreadsheet")
        << "csv"
        << QByteArray(
               "\xEF\xBB\xBFItem;Scarcity;Price;Weight;Notes\r\n\"Rope, hemp\";Common;1 gp;3;\"50 ft\r\n"
               "coil\"\r\n;;;;\r\nLamp;Common;5 sp;;\"say \"\"hi\"\"\"\r\n")
        << QStringList{"table"}
        << QStringList{"Rope, hemp \xE2\x80\x94 50 ft coil|Common|1 gp|3",
                       "Lamp \xE2\x80\x94 say \"hi\"|Common|5 sp|1"};
    // Bare CR line ends are used both between records and inside the quoted field, and the one
    // inside the quote becomes a space in the item.
    QTest::newRow("csv with a Mac spreadsheet's CR line ends")
        << "csv" << QByteArray("Item,Cost\r\"Rope,\rhemp\",1 gp\rLamp,2 gp\r") << QStringList{"table"}
        << QStringList{"Rope, hemp||1 gp|1", "Lamp||2 gp|1"};
    // The sep= line only sets the separator, so the comma in "Rope, hemp" stays in the item. The
    // d6 ranges give 3 and 3.
    QTest::newRow("csv with a sep= line")
        << "csv" << QByteArray("sep=;\r\nd6;Item;Cost\r\n1-3;Rope, hemp;1 gp\r\n4-6;Lamp;2 gp\r\n")
        << QStringList{"table"} << QStringList{"Rope, hemp||1 gp|3", "Lamp||2 gp|3"};
    // A row with one filled cell and an empty row above the real header make the title, which
    // names the table in place of the file name.
    QTest::newRow("csv with a title above its header")
        << "csv" << QByteArray("Treasure;;\r\n;;\r\nd6;Item;Cost\r\n1-3;Rope;1 gp\r\n4-6;Lamp;2 gp\r\n")
        << QStringList{"Treasure"} << QStringList{"Rope||1 gp|3", "Lamp||2 gp|3"};
    // These bytes are not valid UTF-8, so they are read as Windows-1252. The expected item is
    // written in UTF-8.
    QTest::newRow("csv in windows-1252")
        << "csv" << QByteArray("Item;Cost\r\nCr\xE8me \x96 jar;5 \x80\r\n") << QStringList{"table"}
        << QStringList{"Cr\xC3\xA8me \xE2\x80\x93 jar||5 \xE2\x82\xAC|1"};
    // The length 16 is given explicitly because UTF-16 text is full of zero bytes, and QByteArray
    // built from a plain char pointer would stop at the first one.
    QTest::newRow("csv in utf-16 with a byte-order mark")
        << "csv" << QByteArray("\xFF\xFEI\0t\0e\0m\0\n\0\xE8\0\n\0", 16) << QStringList{"table"}
        << QStringList{"\xC3\xA8||--|1"};
    // With no header, the columns are taken in the table language's order: item, scarcity, cost,
    // weight. Lamp's empty cost and weight become "--" and 1.
    QTest::newRow("csv without a header, as a tsv")
        << "csv" << QByteArray("Rope,Common,1 gp,2\nLamp,Rare,,\n") << QStringList{"table"}
        << QStringList{"Rope|Common|1 gp|2", "Lamp|Rare|--|1"};
    // Ranges 1 to 4, 5 and 6 to 8 of 1d8 give weights 4, 1 and 3. Inline rolls with or without
    // "/r" become brace rolls, literal braces are escaped, and the @UUID link keeps only its
    // label. The die in the name is dropped.
    QTest::newRow("json text results with html and inline rolls")
        << "json"
        << QByteArray(
               "{\"name\":\"d8 Curios\",\"formula\":\"1d8\",\"replacement\":false,\"results\":["
               "{\"type\":0,\"text\":\"<p>[[1d6]] <b>candles</b> {odd}</p>\",\"range\":[1,4],\"drawn\":true},"
               "{\"type\":2,\"text\":\"@UUID[Compendium.x.Item.y]{Potion}\",\"range\":[5,5]},"
               "{\"text\":\"[[/r 2d4+1]] coins\",\"range\":[6,8]}]}")
        << QStringList{"Curios"}
        << QStringList{"{1d6} candles \\{odd\\}||--|4", "Potion||--|1", "{2d4+1} coins||--|3"};
    // A top-level array holds the tables. An empty name falls back to the description, and a name
    // with a description joins them. On 2d6, numbers 2 to 6 have 1+2+3+4+5 = 15 ways and 7 to 12
    // have 6+5+4+3+2+1 = 21.
    QTest::newRow("json name and description, 2d6")
        << "json"
        << QByteArray("[{\"name\":\"Weather\",\"formula\":\"2d6\",\"results\":["
                      "{\"name\":\"\",\"description\":\"<p>Rain<br>mud</p>\",\"range\":[2,6]},"
                      "{\"name\":\"Fog\",\"description\":\"thick\",\"range\":[7,12]}]}]")
        << QStringList{"Weather"} << QStringList{"Rain mud||--|15", "Fog \xE2\x80\x94 thick||--|21"};
    // 1d6-2 runs from -1 to 4. Result a holds -1 and 0, which is weight 2, and result b holds 1 to
    // 4, which is weight 4.
    QTest::newRow("json formula below zero")
        << "json"
        << QByteArray("{\"name\":\"Low\",\"formula\":\"1d6-2\",\"results\":["
                      "{\"text\":\"a\",\"range\":[-1,0]},{\"text\":\"b\",\"range\":[1,4]}]}")
        << QStringList{"Low"} << QStringList{"a||--|2", "b||--|4"};
    QTest::newRow("json one result, formula 1d1")
        << "json"
        << QByteArray(
               "{\"name\":\"One\",\"formula\":\"1d1\",\"results\":[{\"text\":\"Only\",\"range\":[1,1]}]}")
        << QStringList{"One"} << QStringList{"Only||--|1"};
    // With no "name" key the table takes the file name. Inline rolls as large as a million sides,
    // the highest the refusal cases allow, are kept as they stand.
    QTest::newRow("json inline rolls of many sides")
        << "json"
        << QByteArray("{\"formula\":\"1d2\",\"results\":[{\"text\":\"[[1d10000]] ft\",\"range\":[1,1]},"
                      "{\"text\":\"[[/r 2d1000000+5]] gp\",\"range\":[2,2]}]}")
        << QStringList{"table"} << QStringList{"{1d10000} ft||--|1", "{2d1000000+5} gp||--|1"};
    // A roll table's texts are HTML: only tags, character references,
    // links and inline rolls are markup, and white space runs are one space.
    QTest::newRow("json texts are HTML, not Markdown")
        << "json"
        << QByteArray("{\"results\":[{\"text\":\"Ring *cursed* of _fire_, [a](b) `c` [[Note]] x\\\\y\"},"
                      "{\"text\":\"*\"},"
                      "{\"text\":\"<p>Rope</p>\\n  <p>coil <!-- a note --></p>\"},"
                      "{\"text\":\"a &lt; b &amp;&nbsp;&eacute; &#91;&#91;1d6]] <i>[[1d4]]</i>  gp\"}]}")
        << QStringList{"table"}
        << QStringList{"Ring *cursed* of _fire_, [a](b) `c` [[Note]] x\\y||--|1", "*||--|1",
                       "Rope coil||--|1", "a < b & \xC3\xA9 [[1d6]] {1d4} gp||--|1"};
    // Without a formula, "weight" gives each result's weight directly, and a result without one
    // weighs 1.
    QTest::newRow("json weights without a formula")
        << "json" << QByteArray("{\"results\":[{\"text\":\"a\",\"weight\":3},{\"text\":\"b\"}]}")
        << QStringList{"table"} << QStringList{"a||--|3", "b||--|1"};
    // Trailing empty fields are ignored, and the quotes around a cell holding a comma are removed.
    QTest::newRow("tsv from a spreadsheet")
        << "tsv" << QByteArray("Item\tScarcity\tCost\t\t\n\"Rope, 50 ft\"\tCommon\t1 gp\t\t\t\n")
        << QStringList{"table"} << QStringList{"Rope, 50 ft|Common|1 gp|1"};
    // A [Name] line above a sheet-shaped header names the table.
    QTest::newRow("tsv from a spreadsheet pasted under a name")
        << "tsv" << QByteArray("[Loot]\nItem\tScarcity\tCost\tWeight\nRope\tCommon\t1 gp\t2\n")
        << QStringList{"Loot"} << QStringList{"Rope|Common|1 gp|2"};
}

// Each case is read twice: once with its declared format and once by sniffing. Sniffing must
// therefore pick a reading that gives the same names and rows.
void TestFormats::reads()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(QStringList, rows);
    for (const Format f : {formatOf(format), Format::Sniff}) {
        const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("table"), f);
        // message() builds the failure text with the given file name, so a failed case prints the
        // reader's own explanation.
        QVERIFY2(loaded.ok(), qPrintable(loaded.message(QStringLiteral("table"))));
        QCOMPARE(namesOf(*loaded.book), names);
        QCOMPARE(rowsOf(*loaded.book), rows);
    }
}

// "line" is where the refusal points. 0 means the refusal names no single line, as for a file with
// no table. "reason" only has to be contained in the error, so a case can give just the telling
// part of a long message.
void TestFormats::refusals_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    QTest::newRow("md no table") << "md" << QByteArray("# Notes\n\njust prose\n") << 0
                                 << "no table in the file";
    QTest::newRow("md numbers left out")
        << "md" << QByteArray("x\n\n| d20 | Item |\n|---|---|\n| 1-11 | a |\n| 14-20 | b |\n") << 3
        << "numbers 12 and 13 of d20 are in no row";
    QTest::newRow("md a number twice")
        << "md" << QByteArray("| 2d6 | Item |\n|---|---|\n| 2-7 | a |\n| 7-12 | b |\n") << 4
        << "number 7 of 2d6 is in two rows, lines 3 and 4";
    QTest::newRow("md off the die") << "md" << QByteArray("| d6 | Item |\n|---|---|\n| 1-7 | a |\n") << 3
                                    << "number 7 is not on d6";
    QTest::newRow("md roll header that is no roll")
        << "md" << QByteArray("| d6x | Item |\n|---|---|\n| 1 | a |\n") << 1 << "'d6x' is no roll";
    // The Roll column holds numbers 1 to 14, which fill no die, so the reader asks for the die in
    // the header rather than guessing one.
    QTest::newRow("md roll column whose numbers tile no die")
        << "md" << QByteArray("| Roll | Result |\n|---|---|\n| 1-12 | a |\n| 13, 14 | b |\n") << 1
        << "the column 'Roll' holds the numbers of a die but does not name it: add the die";
    // The reason is only the opening of a longer message, which tells this refusal apart from the
    // ones that add more.
    QTest::newRow("csv roll column whose numbers tile no die, first of two")
        << "csv" << QByteArray("Die,Encounter\n1-3,Wolves\n4-7,Rain\n") << 1
        << "the column 'Die' holds the numbers of a die";
    QTest::newRow("csv header-less ranges that tile no die")
        << "csv" << QByteArray("1-3,Wolves\n4-14,Rain\n") << 1
        << "the first column holds the numbers of a die but does not name it";
    QTest::newRow("md bad roll cell")
        << "md" << QByteArray("| d6 | Item |\n|---|---|\n| 1-6 | a |\n| x | b |\n") << 4
        << "'x' in the d6 column is not a number";
    QTest::newRow("md no item column")
        << "md" << QByteArray("| d6 | Cost |\n|---|---|\n| 1-6 | 1 gp |\n") << 1 << "no item column";
    // In the table language's own format a brace is always its own.
    QTest::newRow("tsv unknown table named in a cell")
        << "tsv" << QByteArray("a\tCommon\t1 gp\n{Nowhere} x\tCommon\t1 gp\n") << 2
        << "no table named 'Nowhere'";
    // Once the earlier lines are numbered, an unnumbered line is refused at its own line rather
    // than read as a plain list.
    QTest::newRow("list numbered but for one line")
        << "sniff" << QByteArray("1. a\n2. b\nc\n") << 3 << "this line has no number";
    QTest::newRow("list numbers that tile no die")
        << "sniff" << QByteArray("1. a\n2-5. b\n") << 1 << "does not name it";
    // A roll that fails inside a cell refuses the file with the roll's own message, which here
    // only has to mention the roll.
    QTest::newRow("md a roll gone wrong keeps its message")
        << "md" << QByteArray("| Item |\n|---|\n| a |\n| {2d0} |\n") << 4 << "2d0";
    QTest::newRow("csv header only") << "csv"
                                     << QByteArray("\xEF\xBB\xBF"
                                                   "d20;Item;Cost\r\n;;\r\n")
                                     << 1 << "the table has no rows below its header";
    QTest::newRow("csv line after a sep= line")
        << "csv" << QByteArray("sep=,\nItem,Cost\na\x07,1 gp\n") << 3 << "control character U+0007";
    QTest::newRow("csv unclosed quote")
        << "csv" << QByteArray("Item,Cost\na,1 gp\n\"b,2 gp\n") << 3 << "a quoted field is never closed";
    QTest::newRow("csv control character")
        << "csv" << QByteArray("Item,Cost\na\x07,1 gp\n") << 2 << "control character U+0007";
    QTest::newRow("csv control character on a quoted cell's third line")
        << "csv" << QByteArray("Item,Note,Cost\n\"a\r\nb\",\"c\r\nd\x07\",1 gp\n") << 4
        << "control character U+0007";
    // The location is given inside the message as line and column instead of through the line
    // field, which stays 0.
    QTest::newRow("csv neither utf-8 nor windows-1252")
        << "csv" << QByteArray("Item,Cost\na,1 gp\n\xFF,\x81\n") << 0
        << "line 3, column 3: byte 0x81 is neither UTF-8 nor Windows-1252 text";
    QTest::newRow("json bad formula") << "json" << QByteArray("{\n\"formula\": \"1d6*2\",\n\"results\": []}")
                                      << 2 << "formula '1d6*2' is not one of NdM";
    QTest::newRow("json not json") << "json" << QByteArray("{\n\"results\": [\n{,}]}") << 3 << "not JSON";
    QTest::newRow("json range backwards")
        << "json"
        << QByteArray("{\"formula\": \"1d10\", \"results\": [\n{\"text\": \"a\", \"range\": [1, 4]},\n"
                      "{\"text\": \"b\", \"range\": [10, 5]}]}")
        << 3 << "results[1] \"b\": the range 10 to 5 runs backwards";
    // A file of one line: the result by its place, its text and its byte.
    QTest::newRow("json one line names the result and its byte")
        << "json"
        << QByteArray("{\"formula\": \"1d10\", \"results\": [{\"text\": \"a\", \"range\": [1, 4]}, "
                      "{\"text\": \"b\", \"range\": [10, 5]}]}\n")
        << 1 << "results[1] \"b\" at byte 64: the range 10 to 5 runs backwards";
    // The message quotes the inline roll as written, then the dice expression inside it, then the
    // allowed range of sides.
    QTest::newRow("json an inline roll out of range, quoted as written")
        << "json" << QByteArray("{\"results\": [\n{\"text\": \"a\"},\n{\"text\": \"b [[/r 1d2000000]]\"}]}")
        << 3
        << "results[1]: the inline roll '[[/r 1d2000000]]': '1d2000000' has dice of 2000000 sides; dice have "
           "2 "
           "to 1000000";
    QTest::newRow("json a control character named as itself")
        << "json" << QByteArray("{\"results\": [\n{\"text\": \"a\\u0001\"}]}") << 2
        << "results[0]: control character U+0001";
    QTest::newRow("json not UTF-8, on its line")
        << "json" << QByteArray("{\"results\": [\n{\"text\": \"a\xFF\"}]}") << 2
        << "not UTF-8 text: byte 0xFF at column 12";
    // A JSON syntax fault on the only line carries a byte offset in its message.
    QTest::newRow("json a fault at the end of a file of one line")
        << "json" << QByteArray("{\"results\": [{\"text\": \"a\"}]\n") << 1
        << "not JSON: ',' or '}' expected (byte 27)";
    QTest::newRow("json empty result")
        << "json" << QByteArray("{\"results\": [\n{\"text\": \"a\"},\n{\"text\": \"\"}]}") << 3
        << "results[1] has no text, name or description";
}

// A refusal yields no book at all. The line must match exactly, while the reason need only appear
// in the error text.
void TestFormats::refusals()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, reason);
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("table"), formatOf(format));
    QVERIFY(!loaded.ok());
    QVERIFY(!loaded.book);
    QCOMPARE(loaded.line, line);
    QVERIFY2(loaded.error.contains(reason), qPrintable(loaded.error));
}

// A file of several tables reads every table it can; each one it cannot,
// and each one rolling on such a one, is refused alone with its line.
void TestFormats::oneBadTableCostsOnlyItself_data()
{
    // "read" lists the tables that are kept, in file order. "refused" lists each refused table as
    // "Name:line: reason", in the order loaded.refused holds them.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("read");
    QTest::addColumn<QStringList>("refused"); // "Name:line: reason"

    QTest::newRow("md one bad table among good ones")
        << "md"
        << QByteArray("## Gems\n\n| d4 | Gem |\n|---|---|\n| 1-4 | Opal |\n\n"
                      "## Bad\n\n| d6 | Thing |\n|---|---|\n| 1-2 | a |\n\n"
                      "## Trinkets\n\n| Item |\n|---|\n| Button |\n| {Gems} |\n")
        << QStringList{"Gems", "Trinkets"} << QStringList{"Bad:9: numbers 3 to 6 of d6 are in no row"};
    QTest::newRow("md a bad cell costs its table")
        << "md" << QByteArray("## A\n\n| Item |\n|---|\n| x\x07 |\n\n## B\n\n| Item |\n|---|\n| y |\n")
        << QStringList{"B"} << QStringList{"A:5: control character U+0007"};
    QTest::newRow("md a table rolling on a bad one")
        << "md"
        << QByteArray("## Bad\n\n| d6 | Thing |\n|---|---|\n| 1 | a |\n\n"
                      "## Uses\n\n| Item |\n|---|\n| {Bad} and more |\n\n## Good\n\n| Item |\n|---|\n| z |\n")
        << QStringList{"Good"}
        << QStringList{"Bad:3: numbers 2 to 6 of d6 are in no row",
                       "Uses:11: rolls on table 'Bad', which was not read (line 3)"};
    // The file's own Minerals refused: {Minerals} is not read as the built-in table.
    QTest::newRow("md a refused table named as a built-in one")
        << "md"
        << QByteArray("## Minerals\n\n| d6 | Thing |\n|---|---|\n| 1 | a |\n\n"
                      "## Uses\n\n| Item |\n|---|\n| {Minerals} |\n\n## Good\n\n| Item |\n|---|\n| z |\n")
        << QStringList{"Good"}
        << QStringList{"Minerals:3: numbers 2 to 6 of d6 are in no row",
                       "Uses:11: rolls on table 'Minerals', which was not read (line 3)"};
    QTest::newRow("tsv one bad section")
        << "tsv" << QByteArray("[A]\nx\tc\t1 gp\n[B]\ny\tc\t1 gp\tmany\nz\tc\t1 gp\n[C]\nw\tc\t1 gp\n")
        << QStringList{"A", "C"} << QStringList{"B:4: weight 'many' is not a whole number from 1 to 1000000"};
    // A rolls on B; B rolls on A, a cycle that refuses B; and A, rolling on an unread table, goes
    // with it. The empty section E is refused on its own.
    QTest::newRow("tsv an empty section and a cycle")
        << "tsv" << QByteArray("[A]\n{B}\tc\t1\n[B]\n{A}\tc\t1\n[E]\n[C]\nok\tc\t1\n") << QStringList{"C"}
        << QStringList{"A:2: rolls on table 'B', which was not read (line 3)",
                       "B:4: tables roll on each other for ever: A \u2192 B \u2192 A",
                       "E:5: table 'E' has no rows"};
    // A count of a refused table refuses Hoard, and reading $m with nothing setting it refuses
    // Ring. Good sets $n from the name Minerals and is read.
    QTest::newRow("tsv a count of a refused table, a variable never set")
        << "tsv"
        << QByteArray("[Bad]\nx\tc\t1 gp\tmany\n[Hoard]\n{1d4 Bad}\n[Ring]\n{$m} ring\tc\t1\n"
                      "[Good]\n{$n=Minerals} ok\tc\t1\n")
        << QStringList{"Good"}
        << QStringList{"Bad:2: weight 'many' is not a whole number from 1 to 1000000",
                       "Hoard:4: rolls on table 'Bad', which was not read (line 2)",
                       "Ring:6: $m is read here, but nothing sets it: set it with {$m=...} or {set $m=...}"};
    // Sheet-shaped sections with roll columns sit among the language's own sections. Bad's rolls
    // 1, 2 and 4 fill no die, so the message asks for the die in the header.
    QTest::newRow("tsv sheets among the language's tables")
        << "tsv"
        << QByteArray("[Gear]\nRope\tCommon\t1 gp\n[Foes]\nroll\tname\n1\tRat\n2-4\t{Gear}\n"
                      "[Bad]\nroll\tname\n1\tX\n2\tY\n4\tZ\n[More]\nLamp\tRare\t5 gp\n")
        << QStringList{"Gear", "Foes", "More"}
        << QStringList{
               "Bad:8: the column 'roll' holds the numbers of a die but does not name it: add the die "
               "to the column's header, e.g. \"d8\""};
    // In a JSON array each table fails alone: Two for its formula, Three for an empty result. The
    // line is where each table object begins.
    QTest::newRow("json array with one bad table")
        << "json"
        << QByteArray("[{\"name\": \"One\", \"results\": [{\"text\": \"a\"}]},\n"
                      "{\"name\": \"Two\", \"formula\": \"zz\", \"results\": []},\n"
                      "{\"name\": \"Three\", \"results\": [{\"text\": \"b\"}, {\"text\": \"\"}]},\n"
                      "{\"name\": \"Four\", \"results\": [{\"text\": \"c\"}]}]")
        << QStringList{"One", "Four"}
        << QStringList{"Two:2: formula 'zz' is not one of NdM, NdM+K, NdM-K or d%",
                       "Three:3: results[1] has no text, name or description"};
}

// Refusing some tables still leaves loaded.ok() true, as long as any table is read. The refusals
// are checked separately.
void TestFormats::oneBadTableCostsOnlyItself()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, read);
    QFETCH(QStringList, refused);
    // The file name "file" is used here, and no case's table names fall back to it.
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("file"), formatOf(format));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(namesOf(*loaded.book), read);
    QStringList gone;
    for (const tables::TableRefusal &r : loaded.refused)
        gone << QStringLiteral("%1:%2: %3").arg(r.name).arg(r.line).arg(r.reason);
    QCOMPARE(gone, refused);
    // The good tables roll on each other as they would alone.
    for (int t = 0; t < loaded.book->fileTableCount(); ++t)
        QVERIFY(!finalsOf(loaded.book, t).isEmpty());
}

// Shapes as published tables write them: each reading inferred from the
// shape rather than written is stated, exactly as --check prints it.
void TestFormats::inferredReadings_data()
{
    // "notes" are the first table's notes as "line: text", exactly as they would be reported. An
    // empty list means the shape was read as written, with nothing inferred.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("notes");

    // Roll ranges 1-2, 3-4 and 5-6 give d6, each range weighing 2. Monster becomes the item, and
    // Notes is joined after a separator; an empty Notes cell adds nothing.
    QTest::newRow("header of unknown labels over a Roll column")
        << "csv" << QByteArray("Roll,Monster,Notes\n1-2,Goblin,x\n3-4,Orc,\n5-6,Troll,big\n")
        << QStringList{"Goblin \xE2\x80\x94 x||--|2", "Orc||--|2", "Troll \xE2\x80\x94 big||--|2"}
        << QStringList{"1: read as the header: labels over cells of another kind",
                       "1: 3 rows, read as d6 from the ranges 1\xE2\x80\x93"
                       "6",
                       "1: column 'Notes' joined to the item after \" \xE2\x80\x94 \""};
    QTest::newRow("one-word labels over sentences")
        << "csv"
        << QByteArray("extreme,moderate\nA fireball bursts around you,Your skin turns blue for a day\n"
                      "You recover every spell slot,You float six inches up\n")
        << QStringList{"A fireball bursts around you \xE2\x80\x94 Your skin turns blue for a day||--|1",
                       "You recover every spell slot \xE2\x80\x94 You float six inches up||--|1"}
        << QStringList{"1: read as the header: labels over cells of another kind",
                       "1: column 'moderate' joined to the item after \" \xE2\x80\x94 \""};
    // One short cell in the second row is enough to keep the first row as data, so there is no
    // header and no notes.
    QTest::newRow("a short cell below keeps the first row a row")
        << "csv"
        << QByteArray("extreme,moderate\nA fireball bursts around you,Blue skin\n"
                      "You recover every spell slot,You float six inches up\n")
        << QStringList{"extreme|moderate|--|1", "A fireball bursts around you|Blue skin|--|1",
                       "You recover every spell slot|You float six inches up|--|1"}
        << QStringList{};
    QTest::newRow("labels in another language")
        << "csv"
        << QByteArray(
               "\xD0\x9F\xD1\x80\xD0\xB5\xD0\xB4\xD0\xBC\xD0\xB5\xD1\x82;\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0;"
               "Notiz\nRope;1 cp;x\nLamp;2 cp;y\n")
        << QStringList{"Rope \xE2\x80\x94 x||1 cp|1", "Lamp \xE2\x80\x94 y||2 cp|1"}
        << QStringList{"1: column 'Notiz' joined to the item after \" \xE2\x80\x94 \""};
    // Past the four known columns, columns 5 and 6 are joined to the item. An empty fifth cell
    // adds nothing, which is why b gets only "w".
    QTest::newRow("header-less rows wider than item, scarcity, cost and weight")
        << "csv" << QByteArray("a,Common,1 cp,3,x,y\nb,Rare,2 cp,1,,w\n")
        << QStringList{"a \xE2\x80\x94 x \xE2\x80\x94 y|Common|1 cp|3", "b \xE2\x80\x94 w|Rare|2 cp|1"}
        << QStringList{"1: columns 5 to 6 joined to the item, each after \" \xE2\x80\x94 \""};
    // The first row is a title and is not used as a name here. Under d%, 1-50 and 51-00 weigh 50
    // each.
    QTest::newRow("title row over the header")
        << "csv" << QByteArray("Encounter Chance,10,,\nMonster,d%,Notes\nRat,1-50,\nBat,51-00,\n")
        << QStringList{"Rat||--|50", "Bat||--|50"} << QStringList{"1: read as the title above the header"};
    // On 2d6: 2 has 1 way; 3 to 5 have 2+3+4 = 9; 6 to 8 have 5+6+5 = 16; 9 to 11 have 4+3+2 = 9;
    // 12 has 1, which is 36 in all.
    QTest::newRow("header-less ranges 2-12 are 2d6")
        << "csv" << QByteArray("2,Dead\n3-5,Maimed\n6-8,Hurt\n9-11,Bruised\n12,Fine\n")
        << QStringList{"Dead||--|1", "Maimed||--|9", "Hurt||--|16", "Bruised||--|9", "Fine||--|1"}
        << QStringList{"1: 5 rows, read as 2d6 from the ranges 2\xE2\x80\x93"
                       "12"};
    // 3d6 has 216 ways, and its totals are symmetric around 10.5, so 3 to 10 and 11 to 18 each
    // take 108.
    QTest::newRow("ranges 3-18 are 3d6")
        << "md" << QByteArray("| # | Weather |\n|---|---|\n| 3-10 | Dry |\n| 11-18 | Wet |\n")
        << QStringList{"Dry||--|108", "Wet||--|108"}
        << QStringList{"1: 2 rows, read as 3d6 from the ranges 3\xE2\x80\x93"
                       "18"};
    // The numbers 1 to 9 together with 0 fill 1 to 10 once 0 is read as 10: 8, 1 and 1.
    QTest::newRow("0 is 10 on a d10")
        << "csv" << QByteArray("No.,description\n1-8,a\n9,b\n0,c\n")
        << QStringList{"a||--|8", "b||--|1", "c||--|1"}
        << QStringList{"1: read as the header: labels over cells of another kind",
                       "1: 3 rows, read as d10 from the ranges 1\xE2\x80\x93"
                       "10, 0 as 10"};
    // With 00 read as 100, 01-12 weighs 12, the list "13, 14" weighs 2, and 15-00 weighs 86.
    QTest::newRow("01-00 is d100")
        << "md" << QByteArray("| Roll | Result |\n|---|---|\n| 01-12 | a |\n| 13, 14 | b |\n| 15-00 | c |\n")
        << QStringList{"a||--|12", "b||--|2", "c||--|86"}
        << QStringList{"1: 3 rows, read as d100 from the ranges 1\xE2\x80\x93"
                       "100"};
    // On 2d6, "2 or less" can only be 2, which is 1 way, and the open end at 12 is also 1 way.
    // That leaves 36 - 2 = 34 for 3 to 11.
    QTest::newRow("open ends on 2d6")
        << "csv" << QByteArray("Roll,Result\n2 or less,a\n3-11,b\n\xE2\x89\xA5 12,c\n")
        << QStringList{"a||--|1", "b||--|34", "c||--|1"}
        << QStringList{"1: 3 rows, read as 2d6 from the ranges 2\xE2\x80\x93"
                       "12"};
    // On a named d8, "-2" is 1 and 2, and "7+" is 7 and 8. No note is made because the die was
    // written, not inferred.
    QTest::newRow("open ends on a named die")
        << "md" << QByteArray("| d8 | Result |\n|---|---|\n| -2 | a |\n| 3-6 | b |\n| 7+ | c |\n")
        << QStringList{"a||--|2", "b||--|4", "c||--|2"} << QStringList{};
    // A column headed "%" is read as weights as written, so 70 and 30 stay 70 and 30.
    QTest::newRow("percent weights") << "csv" << QByteArray("Treasure,%\nGold,70\nGem,30\n")
                                     << QStringList{"Gold||--|70", "Gem||--|30"} << QStringList{};
    QTest::newRow("header-less weights")
        << "csv" << QByteArray("Goblin,3\nOrc,1\n") << QStringList{"Goblin||--|3", "Orc||--|1"}
        << QStringList{"1: the second column read as weights"};
    // A column named Value that holds text, and is the only one besides the roll, is taken as the
    // item.
    QTest::newRow("a lone Value column of text is the item")
        << "csv" << QByteArray("d8,Value\n1-4,Gold ring\n5-8,Old boot\n")
        << QStringList{"Gold ring||--|4", "Old boot||--|4"} << QStringList{};
    // An item that starts with die notation followed by a word is not taken as a roll column.
    QTest::newRow("an item beginning like a die")
        << "csv" << QByteArray("d6 torches,Common,1 cp\nRope,Common,2 cp\n")
        << QStringList{"d6 torches|Common|1 cp|1", "Rope|Common|2 cp|1"} << QStringList{};
    // Braces that name no table and hold no roll become escaped text, each with a note on its
    // line. {1d6} stays a roll, and {minerals} stays a reference with no note.
    QTest::newRow("braces that are no table nor roll are text")
        << "md"
        << QByteArray("| Item |\n|---|\n| {5e\\|Polymorph} |\n| {Gems} and {1d6} gp |\n"
                      "| {5e\\|Polymorph} again |\n| a } b { c |\n| {minerals} x |\n")
        << QStringList{"\\{5e|Polymorph\\}||--|1", "\\{Gems\\} and {1d6} gp||--|1",
                       "\\{5e|Polymorph\\} again||--|1", "a \\} b \\{ c||--|1", "{minerals} x||--|1"}
        << QStringList{"3: '{5e|Polymorph}' read as text: it names no table and is no roll",
                       "4: '{Gems}' read as text: it names no table and is no roll",
                       "6: '}' read as text: a brace without its partner",
                       "6: '{' read as text: a brace without its partner"};
    // A choice with a roll among its options stays the language's choice. A choice of plain words
    // is read as text.
    QTest::newRow("a choice is the language's where an option is")
        << "csv" << QByteArray("Item\n{Opal|1d6}\n{Opal|Jet}\n")
        << QStringList{"{Opal|1d6}||--|1", "\\{Opal|Jet\\}||--|1"}
        << QStringList{"3: '{Opal|Jet}' read as text: it names no table and is no roll"};
    QTest::newRow("a choice holding a table's brace is the language's")
        << "csv" << QByteArray("Item\n{a {Minerals}|{2d6} gp}\n{a {fancy}|plain} hat\n")
        << QStringList{"{a {Minerals}|{2d6} gp}||--|1", "\\{a \\{fancy\\}|plain\\} hat||--|1"}
        << QStringList{"3: '{' read as text: a brace without its partner",
                       "3: '{fancy}' read as text: it names no table and is no roll",
                       "3: '}' read as text: a brace without its partner"};
    // Doubled braces from a template become one text brace on each side of an unknown {title},
    // with a note for each piece.
    QTest::newRow("a template's braces in a CSV")
        << "csv" << QByteArray("Item\n{{title}}\n") << QStringList{"\\{\\{title\\}\\}||--|1"}
        << QStringList{"2: '{' read as text: a brace without its partner",
                       "2: '{title}' read as text: it names no table and is no roll",
                       "2: '}' read as text: a brace without its partner"};
    // A .tsv laid out as a sheet reads by the same rules as a CSV.
    QTest::newRow("tsv roll, name and further columns")
        << "tsv"
        << QByteArray("roll\tname\tgear\tspecies\n1-2\tAlchemist\tpotions\t\n3\tBaker\tbread\telf\n"
                      "4-6\tSmith\thammer\t\n")
        << QStringList{"Alchemist \xE2\x80\x94 potions||--|2",
                       "Baker \xE2\x80\x94 bread \xE2\x80\x94 elf||--|1", "Smith \xE2\x80\x94 hammer||--|3"}
        << QStringList{"1: 3 rows, read as d6 from the ranges 1\xE2\x80\x93"
                       "6",
                       "1: columns 'gear' and 'species' joined to the item, each after \" \xE2\x80\x94 \""};
    QTest::newRow("tsv items and weights under a header")
        << "tsv" << QByteArray("item\tweight\nTorch\t3\nRope\t1\n")
        << QStringList{"Torch||--|3", "Rope||--|1"} << QStringList{};
    // The unknown label "No." over numbers 1, 2 and 3-4 marks a header. The numbers fill 1 to 4,
    // read as d4.
    QTest::newRow("tsv a header of unknown labels over die numbers")
        << "tsv" << QByteArray("No.\tMonster\tLair\n1\tRat\tsewer\n2\tBat\tcave\n3-4\tOwl\ttree\n")
        << QStringList{"Rat \xE2\x80\x94 sewer||--|1", "Bat \xE2\x80\x94 cave||--|1",
                       "Owl \xE2\x80\x94 tree||--|2"}
        << QStringList{"1: read as the header: labels over cells of another kind",
                       "1: 3 rows, read as d4 from the ranges 1\xE2\x80\x93"
                       "4",
                       "1: column 'Lair' joined to the item after \" \xE2\x80\x94 \""};
    // With no header, the first column of ranges is the roll, and the remaining three are item,
    // scarcity and cost.
    QTest::newRow("tsv a header-less range column")
        << "tsv" << QByteArray("1-3\tTorch\tCommon\t1 gp\n4-6\tRope\tCommon\t2 gp\n")
        << QStringList{"Torch|Common|1 gp|3", "Rope|Common|2 gp|3"}
        << QStringList{"1: 2 rows, read as d6 from the ranges 1\xE2\x80\x93"
                       "6"};
    QTest::newRow("tsv header-less weights")
        << "tsv" << QByteArray("Goblin\t3\nOrc\t1\n") << QStringList{"Goblin||--|3", "Orc||--|1"}
        << QStringList{"1: the second column read as weights"};
    // Rows the language reads as they stand stay its rows, though their
    // first cells could be a roll column's ("01-" an open end, "2-4" a range).
    QTest::newRow("tsv numbers first in rows the language reads")
        << "tsv" << QByteArray("01-\t\t\t1\n2-4\tRope\t1 gp\n") << QStringList{"01-||--|1", "2-4|Rope|1 gp|1"}
        << QStringList{};
    // A trailing empty field makes three fields, so the number reads as the scarcity, not as a
    // weight.
    QTest::newRow("tsv items beside numbers in three fields")
        << "tsv" << QByteArray("Goblin\t3\t\nOrc\t1\t\n") << QStringList{"Goblin|3|--|1", "Orc|1|--|1"}
        << QStringList{};
    // The second row, read as a language row, would have the weight "2 gp", which the language
    // refuses. So the first column is taken as rolls, giving d6 with 4 and 2.
    QTest::newRow("tsv one row the language refuses makes the roll column")
        << "tsv" << QByteArray("1-4\tRat\tCommon\n5-6\tBat\tRare\t2 gp\n")
        << QStringList{"Rat|Common|--|4", "Bat|Rare|2 gp|2"}
        << QStringList{"1: 2 rows, read as d6 from the ranges 1\xE2\x80\x93"
                       "6"};
    // A comment line between the [Name] line and the header is skipped.
    QTest::newRow("tsv a sheet under a [Name] line")
        << "tsv" << QByteArray("[Foes]\n# a comment\nd4\tFoe\tPrice\n1-3\tRat\t1 gp\n4\tBat\t2 gp\n")
        << QStringList{"Rat||1 gp|3", "Bat||2 gp|1"} << QStringList{};
    // A blank line is skipped and a "- " bullet is stripped. "10-foot pole" is not a range,
    // because a list with any unnumbered line is a plain list.
    QTest::newRow("a plain list") << "sniff" << QByteArray("Rope\nTorch\n\n- Lantern\n10-foot pole\n")
                                  << QStringList{"Rope||--|1", "Torch||--|1", "Lantern||--|1",
                                                 "10-foot pole||--|1"}
                                  << QStringList{"1: read as a list: one result a line"};
    QTest::newRow("a list of sentences with commas")
        << "sniff" << QByteArray("A goblin, wounded, asks for help\nA cart\nTwo orcs, drunk\n")
        << QStringList{"A goblin, wounded, asks for help||--|1", "A cart||--|1", "Two orcs, drunk||--|1"}
        << QStringList{"1: read as a list: one result a line"};
    // The title names the die. Any of ". ) ; :" may follow a number, and "4-6" weighs 3. Because
    // the die is stated, no note is made.
    QTest::newRow("a numbered list under a title naming the die")
        << "sniff" << QByteArray("Rumours (d6)\r\n1. Wolves\r\n2) Bandits\r\n3; A dragon\r\n4-6: Nothing\r\n")
        << QStringList{"Wolves||--|1", "Bandits||--|1", "A dragon||--|1", "Nothing||--|3"} << QStringList{};
    // 01-05 weighs 5 and 06-00, with 00 as 100, weighs 95, giving d100.
    QTest::newRow("a numbered list tiles its die")
        << "sniff"
        << QByteArray("01-05 a\n06\xE2\x80\x93"
                      "00 b\n")
        << QStringList{"a||--|5", "b||--|95"}
        << QStringList{"1: 2 rows, read as d100 from the ranges 1\xE2\x80\x93"
                       "100"};
    // The mark at the file's start and the one inside the cell are both dropped.
    QTest::newRow("a no-break space U+FEFF inside a cell goes")
        << "csv" << QByteArray("\xEF\xBB\xBFItem,Cost\nRo\xEF\xBB\xBFpe,1 gp\n")
        << QStringList{"Rope||1 gp|1"} << QStringList{};
    QTest::newRow("header-less words stay rows")
        << "csv" << QByteArray("Sword,Rare\nAxe,Common\n")
        << QStringList{"Sword|Rare|--|1", "Axe|Common|--|1"} << QStringList{};
    // Roll tables as the tabletop draws them: a number no result holds is
    // rolled again, and a number two results hold draws them both.
    QTest::newRow("json formula wider than its ranges")
        << "json"
        << QByteArray("{\"formula\": \"1d101\", \"results\": [\n{\"text\": \"a\", \"range\": [1, 30]},\n"
                      "{\"text\": \"b\", \"range\": [31, 100]}]}")
        << QStringList{"a||--|30", "b||--|70"}
        << QStringList{"1: 1 number of 1d101 (101) is in no result: rolled again, as the tabletop does (1 of "
                       "its 101 ways)"};
    // 2d4 has 16 ways; totals 2 to 8 have 1, 2, 3, 4, 3, 2, 1. a holds 3 and 4 (2+3 = 5), b holds
    // 6 and 7 (3+2 = 5), and 2, 5 and 8 hold 1+4+1 = 6 ways.
    QTest::newRow("json gaps on two dice weigh their ways")
        << "json"
        << QByteArray("{\"formula\": \"2d4\", \"results\": [\n{\"text\": \"a\", \"range\": [3, 4]},\n"
                      "{\"text\": \"b\", \"range\": [6, 7]}]}")
        << QStringList{"a||--|5", "b||--|5"}
        << QStringList{
               "1: 3 numbers of 2d4 (2, 5 and 8) are in no result: rolled again, as the tabletop does "
               "(6 of its 16 ways)"};
    // Numbers 1 and 2 draw only a, 3 and 4 draw a and b together, 5 only b, 6 only c. So the rows
    // weigh 2, 1, 1, and 2 for the joined row. a's chance is 4/6 and b's is 3/6.
    QTest::newRow("json results sharing numbers are drawn together")
        << "json"
        << QByteArray("{\"formula\": \"1d6\", \"results\": [\n{\"text\": \"a\", \"range\": [1, 4]},\n"
                      "{\"text\": \"b\", \"range\": [3, 5]},\n{\"text\": \"c\", \"range\": [6, 6]}]}")
        << QStringList{"a||--|2", "b||--|1", "c||--|1", "{2 unique table (results 0 + 1)}||--|2"}
        << QStringList{"2: results[0] \"a\" and results[1] \"b\" drawn together on 3 and 4 of 1d6, as the "
                       "rows of [table (results 0 + 1)]",
                       "2: results[0] \"a\" is drawn with chance 2/3 (66.67%)",
                       "3: results[1] \"b\" is drawn with chance 1/2 (50.00%)",
                       "4: results[2] \"c\" is drawn with chance 1/6 (16.67%)"};
    // With no formula, the highest range end, 8, gives 1d8, and the 3 that no range holds is
    // rolled again.
    QTest::newRow("json without a formula")
        << "json"
        << QByteArray("{\"formula\": \"\", \"results\": [\n{\"text\": \"a\", \"range\": [1, 2]},\n"
                      "{\"text\": \"b\", \"range\": [4, 8]}]}")
        << QStringList{"a||--|2", "b||--|5"}
        << QStringList{
               "1: no formula: read as 1d8 from the ranges 1 to 8",
               "1: 1 number of 1d8 (3) is in no result: rolled again, as the tabletop does (1 of its 8 "
               "ways)"};
    // 1d4 shows only 1 to 4, so b is cut to 3 and 4 and weighs 2, and c is dropped from the rows.
    QTest::newRow("json results past the formula")
        << "json"
        << QByteArray("{\"formula\": \"1d4\", \"results\": [\n{\"text\": \"a\", \"range\": [1, 2]},\n"
                      "{\"text\": \"b\", \"range\": [3, 6]},\n{\"text\": \"c\", \"range\": [7, 8]}]}")
        << QStringList{"a||--|2", "b||--|2"}
        << QStringList{"3: results[1] \"b\" covers 3 to 6, past 1d4's 1 to 4: drawn on 3 and 4",
                       "4: results[2] \"c\" covers 7 and 8, which 1d4 never shows: never drawn"};
}

// Only the first table's rows and notes are compared; each note is rendered as "line: text".
void TestFormats::inferredReadings()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, notes);
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("table"), formatOf(format));
    QVERIFY2(loaded.ok(), qPrintable(loaded.message(QStringLiteral("table"))));
    QCOMPARE(rowsOf(*loaded.book), rows);
    QStringList stated;
    for (const tables::TableNote &note : loaded.book->tables().front().notes)
        stated << QStringLiteral("%1: %2").arg(note.line).arg(note.text);
    QCOMPARE(stated, notes);
}

void TestFormats::twoDiceWeighAsTheirOutcomes()
{
    // Each number of 2d6 as its own row: its weight is the ways two dice
    // show it among the 36, counted here by rolling every pair.
    QByteArray bytes = "| 2d6 | Item |\n|---|---|\n";
    // Builds one row per total from 2 to 12 so that each row's weight can be checked against the
    // dice alone.
    for (int n = 2; n <= 12; ++n)
        bytes += "| " + QByteArray::number(n) + " | r" + QByteArray::number(n) + " |\n";
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("t"), Format::Markdown);
    QVERIFY(loaded.ok());
    // Indexed by total, so 13 entries leave room for index 12. Index 0 and 1 stay zero.
    std::array<std::uint32_t, 13> ways{};
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b)
            ++ways[std::size_t(a + b)];
    const auto &rows = loaded.book->tables().front().rows;
    // The rows follow the file's order, so the row for total n sits at index n - 2.
    for (int n = 2; n <= 12; ++n)
        QCOMPARE(rows[std::size_t(n - 2)].weight, ways[std::size_t(n)]);
    QCOMPARE(loaded.book->tables().front().weights.totalWeight(), 36u);
}

// Roll tables drawn as the tabletop draws them, against every outcome of
// the dice counted one by one: each set of results drawn together comes up
// in the ways of the numbers that draw exactly that set, among the ways of
// the numbers that draw any; a number no result holds is rolled again.
void TestFormats::tabletopDrawsExactly()
{
    // A fixed seed makes the 400 generated tables the same on every run, so a failure can be
    // repeated.
    std::mt19937 random(25);
    // Pairs of dice count and sides, taken in turn. They include single dice, two dice, and three
    // three-sided dice.
    const std::pair<int, int> dice[] = {{1, 6}, {1, 10}, {2, 4}, {3, 3}, {1, 20}};
    for (int round = 0; round < 400; ++round) {
        const auto [count, sides] = dice[round % 5];
        // The totals the dice can show run from count, all ones, to count × sides.
        const int lowest = count, highest = count * sides;
        std::map<int, quint64> ways; // of each total, every face of every die rolled
        // The faces are counted through like an odometer: the first die below its top goes up by
        // one, and every die before it resets to 1. The loop ends after the all-top combination,
        // so 2d4 is visited 16 times.
        std::vector<int> faces(std::size_t(count), 1);
        for (bool more = true; more;) {
            ++ways[std::accumulate(faces.begin(), faces.end(), 0)];
            more = false;
            for (int &face : faces) {
                if (face < sides) {
                    ++face;
                    more = true;
                    break;
                }
                face = 1;
            }
        }
        // Writes the JSON roll table with the formula of the dice being counted.
        QByteArray json = "{\"formula\": \"" + QByteArray::number(count) + 'd' + QByteArray::number(sides)
            + "\", \"results\": [";
        std::vector<std::pair<int, int>> ranges;
        // Each table gets 1 to 5 results.
        for (int r = 0, results = 1 + int(random() % 5); r < results; ++r) {
            // The low ends run from lowest - 2 to highest + 2, so ranges can fall partly or wholly
            // off the dice. For 2d4 that is 0 to 10.
            const int low = lowest - 2 + int(random() % unsigned(highest - lowest + 5));
            // Each range spans 1 to 6 numbers, so results can overlap, leave gaps, or hold nothing
            // the dice show.
            ranges.emplace_back(low, low + int(random() % 6));
            json += QByteArray(r ? ",\n" : "\n") + "{\"text\": \"r" + QByteArray::number(r)
                + "\", \"range\": [" + QByteArray::number(low) + ", "
                + QByteArray::number(ranges.back().second) + "]}";
        }
        json += "]}";
        // Keyed by the names of the results a total draws together, joined by '+'. covered adds
        // the ways of every total that draws anything.
        std::map<QString, quint64> expected;
        quint64 covered = 0;
        // Totals that no result holds are left out of both maps, because they are rolled again.
        for (const auto &[n, w] : ways) {
            QStringList drawn;
            for (std::size_t r = 0; r < ranges.size(); ++r)
                if (ranges[r].first <= n && n <= ranges[r].second)
                    drawn << QStringLiteral("r%1").arg(r);
            if (!drawn.isEmpty()) {
                expected[drawn.join(QLatin1Char('+'))] += w;
                covered += w;
            }
        }
        const tables::Loaded loaded = tables::parseBook(json, QStringLiteral("t"), Format::Json);
        // If no total is held by any result, the file must be refused.
        if (covered == 0) {
            QVERIFY2(!loaded.ok() && loaded.error.contains(QLatin1String("no result holds a number")), json);
            continue;
        }
        QVERIFY2(loaded.ok(), qPrintable(loaded.error + '\n' + json));
        const tables::Book &book = *loaded.book;
        const tables::Table &table = book.tables().front();
        std::map<QString, quint64> weights;
        for (const tables::Row &row : table.rows) {
            QStringList drawn;
            // A row that stands for several results points, through its first part, at a table of
            // those results. The row draws that table's rows uniquely, exactly as many as it has,
            // so each comes up once.
            if (row.severalRows) {
                // Every row of the results' own table, each once.
                const tables::Node &node = book.node(row.item.parts[0]);
                const tables::Table &together = book.tables()[std::size_t(node.table)];
                QVERIFY(node.unique && node.number.isOneNumber());
                QCOMPARE(node.number.steps[0].value, std::int64_t(together.rows.size()));
                for (const tables::Row &r : together.rows)
                    drawn << QString::fromUtf8(r.item.text);
            } else {
                drawn << QString::fromUtf8(row.item.text);
            }
            weights[drawn.join(QLatin1Char('+'))] += row.weight;
        }
        // Both sides must have the same sets of results drawn together; otherwise a set is missing
        // or an extra one was made.
        QCOMPARE(weights.size(), expected.size());
        for (const auto &[drawn, w] : expected) {
            QVERIFY2(weights.count(drawn), qPrintable(drawn + '\n' + json));
            // Compares weight / total with ways / covered without dividing. For the 1d6 case
            // above, the joined row weighs 2 of 6, and 3 and 4 hold 2 of the 6 covered ways.
            QCOMPARE(weights[drawn] * covered, w * table.weights.totalWeight());
        }
    }
}

// A text in quotes, as a list or a spreadsheet holds it, written out and
// read again keeps them.
void TestFormats::quotedTextRoundTrip_data()
{
    QTest::addColumn<QString>("format");
    // One row per format, each named after its format.
    for (const char *format : {"tsv", "md", "csv"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

void TestFormats::quotedTextRoundTrip()
{
    QFETCH(QString, format);
    // Sniffing reads these three lines as a plain list, keeping the quotes and doubled quotes as
    // text.
    const tables::Loaded original =
        tables::parseBook("\"x\"\n\"\"\"\n\"a \"\"b\"\"\"\n", QStringLiteral("t"), Format::Sniff);
    QVERIFY2(original.ok(), qPrintable(original.message(QStringLiteral("t"))));
    const QStringList rows{"\"x\"||--|1", "\"\"\"||--|1", "\"a \"\"b\"\"\"||--|1"};
    QCOMPARE(rowsOf(*original.book), rows);
    QString error;
    // Each format must write this table without refusing, then read back its own bytes to the same
    // rows.
    const QByteArray written = tables::exportTable(original.book, 0, formatOf(format), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const tables::Loaded back = tables::parseBook(written, QStringLiteral("t"), formatOf(format));
    QVERIFY2(back.ok(), qPrintable(back.message(QStringLiteral("t")) + '\n' + written));
    QCOMPARE(rowsOf(*back.book), rows);
}

void TestFormats::roundTrip_data()
{
    // Every example file, and every model TSV under the tests, is paired with each of the four
    // export formats.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("format");
    // ODDMENTOR_SOURCE_DIR is a string macro defined by the build, joined by literal concatenation
    // to the folder's path.
    QDir examples(QStringLiteral(ODDMENTOR_SOURCE_DIR "/examples"));
    QDir model(QStringLiteral(ODDMENTOR_SOURCE_DIR "/tests/tables/model"));
    QStringList files;
    for (const QString &name : examples.entryList(QDir::Files))
        files << examples.filePath(name);
    for (const QString &name : model.entryList({QStringLiteral("*.tsv")}, QDir::Files))
        files << model.filePath(name);
    // Guards against an empty or moved folder, which would leave the test with no rows and so pass
    // without checking anything.
    QVERIFY(files.size() >= 5);
    for (const QString &path : files)
        for (const char *format : {"tsv", "md", "csv", "json"})
            QTest::newRow(qPrintable(QFileInfo(path).fileName() + QLatin1Char(' ') + QLatin1String(format)))
                << path << QString::fromLatin1(format);
}

void TestFormats::roundTrip()
{
    QFETCH(QString, path);
    QFETCH(QString, format);
    // readBookFile picks the reader from the path, so each file is read as its own format.
    const tables::Loaded original = tables::readBookFile(path);
    QVERIFY2(original.ok(), qPrintable(original.message(path)));
    for (int t = 0; t < original.book->fileTableCount(); ++t) {
        QString error;
        const QByteArray written = tables::exportTable(original.book, t, formatOf(format), error);
        if (!error.isEmpty()) {
            // Only a table that rolls on another one inside its text cannot
            // go into a CSV or JSON file, nor a count, a choice, a variable or
            // a condition into any flat one; the message names the row.
            const bool language = error.contains(QLatin1String("a flat table cannot hold"));
            // A refusal is allowed only in CSV and JSON, or in Markdown for what no flat table can
            // hold. In TSV nothing may be refused.
            QVERIFY2(format == u"csv" || format == u"json" || (language && format == u"md"),
                     qPrintable(error));
            QVERIFY2(language || error.contains(QLatin1String("rolls on the table")), qPrintable(error));
            continue;
        }
        // Reading back by sniffing also checks that each export is recognised as its own format.
        const tables::Loaded back = tables::parseBook(written, QStringLiteral("back"), Format::Sniff);
        QVERIFY2(back.ok(), qPrintable(back.message(QStringLiteral("export")) + '\n' + written));
        // A flat file holds a choice of plain options as a row for each.
        QCOMPARE(testsupport::outcomes(back.book, 0, tables::sourceText),
                 testsupport::outcomes(original.book, t, tables::sourceText));
        // Drawing without repeats survives only in JSON, so everywhere else it must come back off.
        QCOMPARE(back.book->tables().front().noRepeats,
                 original.book->tables()[std::size_t(t)].noRepeats && format == u"json");
    }
}

void TestFormats::exportRefusesWhatAFormatCannotHold()
{
    // parseBook is called without a format, and this source, with its [Name] lines, is expected to
    // read as the table language.
    const auto book =
        tables::parseBook("[Stock]\nA pouch of {Gems}\tCommon\t1 gp\n[Gems]\nRuby\tRare\t5 gp\n",
                          QStringLiteral("s"))
            .book;
    for (const Format format : {Format::Csv, Format::Json}) {
        QString error;
        QVERIFY(tables::exportTable(book, 0, format, error).isEmpty());
        QVERIFY2(error.startsWith(QLatin1String("line 2: 'A pouch of {Gems}' rolls on the table 'Gems'")),
                 qPrintable(error));
    }
    QString error;
    // Markdown keeps the reference and writes the referenced table after the first one, each under
    // its own heading.
    const QByteArray md = tables::exportTable(book, 0, Format::Markdown, error);
    QVERIFY(error.isEmpty());
    QCOMPARE(
        md,
        QByteArray("## Stock\n\n| Item | Scarcity | Cost | Weight |\n|---|---|---|---|\n"
                   "| A pouch of {Gems} | Common | 1 gp | 1 |\n\n## Gems\n\n"
                   "| Item | Scarcity | Cost | Weight |\n|---|---|---|---|\n| Ruby | Rare | 5 gp | 1 |\n"));
    // A total a die has gets a roll column with d100 ranges.
    const auto hundred = tables::parseBook("a\tC\t1 gp\t5\nb\tC\t\t95\n", QStringLiteral("h")).book;
    QCOMPARE(tables::exportTable(hundred, 0, Format::Markdown, error),
             QByteArray("## h\n\n| d100 | Item | Scarcity | Cost |\n|---|---|---|---|\n"
                        "| 01\xE2\x80\x93"
                        "05 | a | C | 1 gp |\n| 06\xE2\x80\x93"
                        "00 | b | C |  |\n"));
}

// A choice of plain options is written to a flat file as one row for each
// option, or each combination of options, read back to the chance of each
// worked out by hand: the row's chance as --check gives it times its options'.
void TestFormats::flatChoices_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("outcomes");

    // The rows weigh 1 and 2, out of 3. The first row's 1/3 splits evenly over three options,
    // giving 1/9 each, and Pearl keeps 2/3.
    QTest::newRow("one choice") << QByteArray(
        "[Gems]\n{Garnet|Amethyst|Jade} of a deep colour\tRare\t100 gp\t1\nPearl\tRare\t50 gp\t2\n")
                                << QStringList{"Amethyst of a deep colour|Rare|100 gp|1/9",
                                               "Garnet of a deep colour|Rare|100 gp|1/9",
                                               "Jade of a deep colour|Rare|100 gp|1/9",
                                               "Pearl|Rare|50 gp|2/3"};
    // Each row is 1/2. Gold is 3 of 4 and each other choice is 1/2, so Gold ring is 1/2 × 3/4 ×
    // 1/2 × 1/2 = 3/32, and each Silver ring is 1/32.
    QTest::newRow("weighted, in every field")
        << QByteArray("[Rings]\n{3:Gold|Silver} ring\t{Rare|Common}\t{5|10} gp\t1\nTin cup\t\t1 cp\t1\n")
        << QStringList{
               "Gold ring|Common|10 gp|3/32", "Gold ring|Common|5 gp|3/32",    "Gold ring|Rare|10 gp|3/32",
               "Gold ring|Rare|5 gp|3/32",    "Silver ring|Common|10 gp|1/32", "Silver ring|Common|5 gp|1/32",
               "Silver ring|Rare|10 gp|1/32", "Silver ring|Rare|5 gp|1/32",    "Tin cup||1 cp|1/2"};
    // {Gems} is 1/2 of Loot. Within Gems the choice row is 1/3 and splits 1:2, so Opal is 1/2 ×
    // 1/3 × 1/3 = 1/18 and Jade is 1/9; Ruby is 1/2 × 2/3 = 1/3.
    QTest::newRow("through a row standing for a table")
        << QByteArray("[Loot]\nRope\t\t1 sp\t1\n{Gems}\t\t\t1\n[Gems]\n{Opal|2:Jade}\tRare\t5 gp\t1\n"
                      "Ruby\tRare\t9 gp\t2\n")
        << QStringList{"Jade|Rare|5 gp|1/9", "Opal|Rare|5 gp|1/18", "Rope||1 sp|1/2", "Ruby|Rare|9 gp|1/3"};
    // The options are "a|b", "c{d" and the empty one, each 1/3. The brace that stays literal keeps
    // its escape in the source text.
    QTest::newRow("escaped bars and braces, an empty option")
        << QByteArray("[Odd]\nx{a\\|b|c\\{d|}y\t\t2 gp\t1\n")
        << QStringList{"xa|by||2 gp|1/3", "xc\\{dy||2 gp|1/3", "xy||2 gp|1/3"};
}

void TestFormats::flatChoices()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, outcomes);
    // The sources are in the table language, so they are read as TSV, and the outcomes computed
    // there are the expected ones.
    const tables::Loaded original = tables::parseBook(source, QStringLiteral("t"), Format::Tsv);
    QVERIFY2(original.ok(), qPrintable(original.message(QStringLiteral("t"))));
    QCOMPARE(testsupport::outcomes(original.book, 0, tables::sourceText), outcomes);
    for (const Format format : {Format::Markdown, Format::Csv, Format::Json}) {
        QString error;
        const QByteArray written = tables::exportTable(original.book, 0, format, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const tables::Loaded back = tables::parseBook(written, QStringLiteral("back"), format);
        QVERIFY2(back.ok(), qPrintable(back.message(QStringLiteral("back")) + '\n' + written));
        // The table read back must be a flat table, not one in the table language, so its chances
        // come from the flat rows alone.
        QVERIFY(!back.book->tables().front().language);
        QCOMPARE(finalsOf(back.book, 0), outcomes);
    }
}

// What a flat table cannot hold with exact chances is refused, naming the row.
void TestFormats::flatChoicesRefused_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("error");

    // The shared end of each refusal; each case puts the line and the quoted construct in front of
    // it.
    const QString cannot =
        QStringLiteral("is a count, a variable, a condition, a roll, or a choice whose options "
                       "roll, which a flat table cannot hold; export as tsv");
    QTest::newRow("dice in a choice")
        << QByteArray("x\tC\t1 gp\nA {a|{1d4} gp}\tC\t1 gp\n") << "line 2: '{a|{1d4} gp}' " + cannot;
    QTest::newRow("a table in a choice")
        << QByteArray("x\tC\t1 gp\n{a|{Gems}}\tC\t1 gp\n[Gems]\nJade\tC\t1 gp\n")
        << "line 2: '{a|{Gems}}' " + cannot;
    QTest::newRow("a choice in a choice")
        << QByteArray("x\tC\t1 gp\n{a|{b|c}}\tC\t1 gp\n") << "line 2: '{a|{b|c}}' " + cannot;
    QTest::newRow("a count") << QByteArray("x\tC\t1 gp\n{2 Gems}\tC\t1 gp\n[Gems]\nJade\tC\t1 gp\n")
                             << "line 2: '{2 Gems}' " + cannot;
    QTest::newRow("a variable") << QByteArray("x\tC\t1 gp\n{$m=a|b} and {$m}\tC\t1 gp\n")
                                << "line 2: '{$m=a|b}' " + cannot;
    // The first construct the flat table cannot hold, the set, is named, even though the condition
    // follows it.
    QTest::newRow("a condition") << QByteArray("{set $d=1d20}{if $d >= 18: a|b}\tC\t1 gp\n")
                                 << "line 1: '{set $d=1d20}' " + cannot;
    // Five choices of 7 options make 7^5 = 16807 combined rows, which is over the limit of 10000
    // named in the message.
    QTest::newRow("too many combinations")
        << QByteArray(
               "x\tC\t1 "
               "gp\n{a|b|c|d|e|f|g}{a|b|c|d|e|f|g}{a|b|c|d|e|f|g}{a|b|c|d|e|f|g}{a|b|c|d|e|f|g}\tC\t1 gp\n")
        << QStringLiteral(
               "line 2: '{a|b|c|d|e|f|g}{a|b|c|d|e|f|g}{a|b|c|d|e|f|g}{a|b|c|d|e|f|g}{a|b|c|d|e|f|g}' "
               "makes 16807 rows in a flat table, more than 10000; export as tsv");
    // Each row's options weigh 999984 and 999980 in all. Writing every combination's exact chance
    // as whole weights would need a weight over 1000000, so the refusal names the first row.
    QTest::newRow("weights too fine")
        << QByteArray("{999983:a|1:b}\tC\t1 gp\n{999979:c|1:d}\tC\t1 gp\n")
        << QStringLiteral("line 1: the exact chance of '{999983:a|1:b}' in a flat table needs a weight above "
                          "1000000; export as tsv");
}

// Each flat format must return nothing with exactly the expected message, while TSV, the
// language's own format, writes the same table without any message.
void TestFormats::flatChoicesRefused()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, error);
    const tables::Loaded original = tables::parseBook(source, QStringLiteral("t"), Format::Tsv);
    QVERIFY2(original.ok(), qPrintable(original.message(QStringLiteral("t"))));
    for (const Format format : {Format::Markdown, Format::Csv, Format::Json}) {
        QString why;
        QVERIFY(tables::exportTable(original.book, 0, format, why).isEmpty());
        QCOMPARE(why, error);
    }
    QString why;
    QVERIFY(!tables::exportTable(original.book, 0, Format::Tsv, why).isEmpty());
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

namespace {

// The tables the first table's rows roll on by name: "built-in 3", or
// "file <name>".
QStringList rolledOn(const tables::Book &book)
{
    QStringList out;
    // Looks through item, scarcity and cost alike, because any of them can roll on a table.
    for (const tables::Row &r : book.tables().front().rows)
        for (const tables::Field *f : {&r.item, &r.scarcity, &r.cost})
            for (const tables::Part &p : f->parts)
                if (p.kind == tables::Part::Kind::Table) {
                    const tables::Table &t = book.tables()[std::size_t(p.table)];
                    // Tables at or past fileTableCount are built-in, and are named by category
                    // because their names can clash with the file's own, as in "Minerals".
                    out << (p.table < book.fileTableCount() ? QStringLiteral("file ") + t.name
                                                            : QStringLiteral("built-in %1").arg(t.category));
                }
    return out;
}

} // namespace

// A table written out in each format and read back keeps its name, its
// rows' text and what they roll on.
void TestFormats::exportKeepsNamesTextAndReferences_data()
{
    // "from" is the source's format and "format" the export's. names, rows and rolls are checked
    // after the export is read back, and rolls also before the export.
    QTest::addColumn<QString>("from"); // the source's format
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("rows"); // of the first table read back
    QTest::addColumn<QStringList>("rolls");

    // Each case lists the formats it runs in, so a case that some format cannot hold is simply not
    // paired with it.
    struct Case {
        const char *name, *from;
        QByteArray source;
        QStringList names, rows, rolls;
        QStringList formats;
    };
    const QStringList all{"tsv", "md", "csv", "json"};
    // The cases cover a name full of punctuation; a name equal to a column header; cells a
    // spreadsheet would run as formulas; a built-in table {3} beside the file's own Minerals;
    // case-blind names; and a mark inside a CSV cell. The case that rolls on a file table leaves
    // out CSV, which refuses such a roll.
    const Case cases[] = {
        {"punctuation in a name",
         "tsv",
         "[Loot: Gems & Jewels | Coins (Hoard), etc.!?]\nRuby\tRare\t5 gp\n",
         {"Loot: Gems & Jewels | Coins (Hoard), etc.!?"},
         {"Ruby|Rare|5 gp|1"},
         {},
         all},
        {"a name that is a column's",
         "tsv",
         "[Cost]\nRuby\tRare\t5 gp\n",
         {"Cost"},
         {"Ruby|Rare|5 gp|1"},
         {},
         all},
        {"cells a spreadsheet would run",
         "tsv",
         "[Odd]\n=1+2\t+x\t-3 gp\n@home\t'=x\t''+y\n'plain\tC\t'\n",
         {"Odd"},
         {"=1+2|+x|-3 gp|1", "@home|'=x|''+y|1", "'plain|C|'|1"},
         {},
         all},
        {"a built-in table beside the file's own of its name",
         "tsv",
         "[Minerals]\nA {3} lump\tCommon\t1 gp\nQuartz\tCommon\t1 sp\n",
         {"Minerals"},
         {"A {3} lump|Common|1 gp|1", "Quartz|Common|1 sp|1"},
         {"built-in 3"},
         {"tsv", "md", "csv"}}, // JSON holds no roll on a table
        {"both, rolled from another table",
         "tsv",
         "[Stock]\nA {3} lump\tCommon\t1 gp\nA {MINERALS} nugget\tRare\t5 gp\n[minerals]\nQuartz\tCommon\t1 "
         "sp\n",
         {"Stock", "minerals"},
         {"A {3} lump|Common|1 gp|1", "A {minerals} nugget|Rare|5 gp|1"},
         {"built-in 3", "file minerals"},
         {"tsv", "md"}},
        {"a U+FEFF inside a CSV cell",
         "csv",
         "Item,Cost\nA\xEF\xBB\xBF"
         "B,1 gp\n",
         {"t"},
         {"AB||1 gp|1"},
         {},
         all},
    };
    // addRow names each row after its case and format, so a failure shows which pairing broke.
    for (const Case &c : cases)
        for (const QString &format : c.formats)
            QTest::addRow("%s, %s", c.name, qPrintable(format))
                << QString::fromLatin1(c.from) << c.source << format << c.names << c.rows << c.rolls;
}

void TestFormats::exportKeepsNamesTextAndReferences()
{
    QFETCH(QString, from);
    QFETCH(QByteArray, source);
    QFETCH(QString, format);
    QFETCH(QStringList, names);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, rolls);
    const tables::Loaded original = tables::parseBook(source, QStringLiteral("t"), formatOf(from));
    QVERIFY2(original.ok(), qPrintable(original.message(QStringLiteral("t"))));
    // Checking references before the export makes sure the source resolved as expected, so a
    // failure after the round trip lies in the export or in reading it back.
    QCOMPARE(rolledOn(*original.book), rolls);
    QString error;
    const QByteArray written = tables::exportTable(original.book, 0, formatOf(format), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const tables::Loaded back = tables::parseBook(written, QStringLiteral("back"), formatOf(format));
    QVERIFY2(back.ok(), qPrintable(back.message(QStringLiteral("back")) + '\n' + written));
    QCOMPARE(namesOf(*back.book), names);
    QCOMPARE(rowsOf(*back.book), rows);
    QCOMPARE(rolledOn(*back.book), rolls);
    if (format == u"csv") {
        // A byte-order mark and the name first; no cell a spreadsheet would
        // run as a formula.
        QVERIFY(written.startsWith("\xEF\xBB\xBF"));
        // mid(3) skips the byte-order mark. Each cell either does not begin a formula behind its
        // quotes or carries a leading apostrophe that keeps a spreadsheet from running it.
        for (const QByteArray &line : written.mid(3).split('\n'))
            for (const QByteArray &cell : line.split(','))
                QVERIFY2(!tables::formulaBehindQuotes(cell) || cell.startsWith('\''), cell.constData());
    }
}

void TestFormats::largeTotalsRoundTrip()
{
    // A roll table's formula is one die of the total weight, however large;
    // a row that is only a name but has a cost "--" is no whole-row one.
    const auto book = tables::parseBook("Mithril\tRare\t\t999999\nTin\tCommon\t1 cp\t5\n{Gems}\t\t--\n"
                                        "[Gems]\nJade\tRare\t5 gp\n",
                                        QStringLiteral("big"))
                          .book;
    // parseBook's book pointer is empty on refusal, so this stops the test before the exports use
    // it.
    QVERIFY(book);
    // Only TSV and Markdown are tried, because {Gems} is a roll on a table, which CSV and JSON
    // refuse.
    for (const Format format : {Format::Tsv, Format::Markdown}) {
        QString error;
        const QByteArray written = tables::exportTable(book, 0, format, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const tables::Loaded back = tables::parseBook(written, QStringLiteral("back"), format);
        QVERIFY2(back.ok(), qPrintable(back.error + '\n' + written));
        QCOMPARE(finalsOf(back.book, 0), finalsOf(book, 0));
    }
    // Without the reference, weights 999999 and 5 total 1000004, which becomes a single 1d1000004
    // formula.
    const auto plain =
        tables::parseBook("Mithril\tRare\t\t999999\nTin\tCommon\t1 cp\t5\n", QStringLiteral("p")).book;
    QString error;
    const QByteArray json = tables::exportTable(plain, 0, Format::Json, error);
    QVERIFY(json.contains("\"formula\": \"1d1000004\""));
    const tables::Loaded back = tables::parseBook(json, QStringLiteral("back"), Format::Json);
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(finalsOf(back.book, 0), finalsOf(plain, 0));
    // A large die's gap is named as one run.
    const tables::Loaded gap = tables::parseBook("| d1000 | Item |\n|---|---|\n| 1-5 | a |\n| 9-1000 | b |\n",
                                                 QStringLiteral("g"), Format::Markdown);
    // 1 to 5 and 9 to 1000 leave 6, 7 and 8, which must be named as one run instead of number by
    // number.
    QCOMPARE(gap.error, QStringLiteral("numbers 6 to 8 of d1000 are in no row"));
    // An item a .tsv would read as a comment is refused for it, and only for it.
    const auto hash =
        tables::parseBook("| Item |\n|---|\n| #1 pencil |\n", QStringLiteral("h"), Format::Markdown).book;
    // The item begins with '#', so the TSV export refuses it, while the CSV export of the same
    // table writes it with no message.
    QVERIFY(tables::exportTable(hash, 0, Format::Tsv, error).isEmpty());
    QVERIFY2(error.contains(QLatin1String("starts with '#'")), qPrintable(error));
    error.clear();
    QVERIFY(!tables::exportTable(hash, 0, Format::Csv, error).isEmpty());
    QVERIFY(error.isEmpty());
}

void TestFormats::noReplacementRepeatsNoRowInABatch()
{
    // 1d4 with one number per result and no replacement, so a batch of four draws should give each
    // row exactly once.
    const QByteArray json = "{\"replacement\": false, \"formula\": \"1d4\", \"results\": ["
                            "{\"text\":\"a\",\"range\":[1,1]},{\"text\":\"b\",\"range\":[2,2]},"
                            "{\"text\":\"c\",\"range\":[3,3]},{\"text\":\"d\",\"range\":[4,4]}]}";
    // The command line: eight draws are every row twice, each half of them
    // every row once.
    QBuffer in;
    // The buffer stands in for standard input, which the "-" argument reads the table from.
    in.setData(json);
    in.open(QIODevice::ReadOnly);
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    // Runs the command line on the table from input, with 8 draws, seed 7 and TSV output. A return
    // of 0 means it succeeded; anything on err would be its complaints.
    QCOMPARE(cli::run({"oddmentor", "--table", "-", "-n", "8", "-s", "7", "-f", "tsv"}, in, out, err), 0);
    // The output opens with one header line; after it, each line is one draw whose first field is
    // the item.
    const QList<QByteArray> lines = out.data().trimmed().split('\n').mid(1); // after the header
    QCOMPARE(lines.size(), 8);
    // Each half of the eight draws, 0 to 3 and 4 to 7, must hold all four items, so the exhaustion
    // resets after every fourth draw.
    for (const int from : {0, 4}) {
        QSet<QByteArray> seen;
        for (int i = from; i < from + 4; ++i)
            seen.insert(lines[i].split('\t').front());
        QCOMPARE(seen.size(), 4);
    }
    // The window's rows: a batch of four is the four rows.
    const auto book = tables::parseBook(json, QStringLiteral("j"), Format::Json).book;
    // TableRows draws straight from the table's rows, with a generator passed in for each draw.
    tables::TableRows rows(book, 0);
    QSet<QString> seen;
    roller::Xoshiro256 source(3);
    for (int i = 0; i < 4; ++i) {
        const std::string_view item = rows.draw(source).item;
        seen.insert(QString::fromUtf8(item.data(), qsizetype(item.size())));
    }
    QCOMPARE(seen.size(), 4);
}

void TestFormats::suffixesAndSniffing()
{
    // Suffixes match regardless of case and path. .oddt is the language's TSV, and .txt leaves the
    // format to sniffing.
    QCOMPARE(tables::formatOfPath(QStringLiteral("a/Loot.MD")), Format::Markdown);
    QCOMPARE(tables::formatOfPath(QStringLiteral("x.markdown")), Format::Markdown);
    QCOMPARE(tables::formatOfPath(QStringLiteral("x.csv")), Format::Csv);
    QCOMPARE(tables::formatOfPath(QStringLiteral("x.json")), Format::Json);
    QCOMPARE(tables::formatOfPath(QStringLiteral("x.oddt")), Format::Tsv);
    QCOMPARE(tables::formatOfPath(QStringLiteral("x.txt")), Format::Sniff);
    // Every suffix the program offers must map to a definite format; none may fall through to
    // sniffing.
    for (const QString &suffix : tables::tableFileSuffixes())
        QVERIFY(tables::formatOfPath(QStringLiteral("t.") + suffix) != Format::Sniff);
}

void TestFormats::sniffing_data()
{
    // Each row gives bytes and the one format sniffFormat must choose for them.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");
    QTest::newRow("tsv table heading") << QByteArray("[Gems]\nRuby\tRare\t5 gp\n") << "tsv";
    QTest::newRow("json array") << QByteArray(" [ {\"results\": []} ]") << "json";
    QTest::newRow("json object") << QByteArray("\n{\n  \"name\": \"Loot\"}") << "json";
    // A row opening with a brace but holding tabs is TSV, not JSON.
    QTest::newRow("tsv row opening with a reference") << QByteArray("{Gems} ring\tCommon\t1 gp\n") << "tsv";
    // A line opening with "[" is not a TSV section name when it continues past the bracket with
    // commas.
    QTest::newRow("csv row opening with a bracketed reference")
        << QByteArray("[{Gems}] ring,Common,1 gp\nRope,Common,2 cp\n") << "csv";
    QTest::newRow("markdown") << QByteArray("# x\n\n|a|b|\n|-|-|\n") << "md";
    QTest::newRow("markdown, CRLF") << QByteArray("| Item | Cost |\r\n|---|---|\r\n| Rope | 1 cp |\r\n")
                                    << "md";
    QTest::newRow("markdown without outer pipes")
        << QByteArray("Item | Cost\n--- | ---\nRope | 1 cp\n") << "md";
    // A line of a dash, a pipe and a dash between tabbed rows is not a Markdown divider.
    QTest::newRow("tsv line of dashes and a pipe")
        << QByteArray("Rope\tCommon\t1 cp\n-\t|\t-\nLamp\tCommon\t2 cp\n") << "tsv";
    // A comment line is skipped before the CSV is recognised.
    QTest::newRow("csv after a comment") << QByteArray("# comment\nRope,Common,1 gp\n") << "csv";
    // A quoted line break inside the first record must not hide the commas that mark CSV.
    QTest::newRow("csv, quoted line break in the first record")
        << QByteArray("\"Rope,\nlong\",Common,1 cp\nLamp,Common,2 cp\n") << "csv";
}

void TestFormats::sniffing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    // formatNamed is dereferenced here too, so every expected name in sniffing_data must be one it
    // accepts.
    QCOMPARE(tables::sniffFormat(bytes), *tables::formatNamed(format));
}

// QTEST_GUILESS_MAIN builds a main that runs the tests without a GUI application. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
