/*
 * Tests the table reader against bytes in memory, real files, a pipe and the catalogue dumps.
 * Every load goes through plain(), which turns the first table of a loaded book into byte-array
 * rows next to the reported error and line. Each test then checks one TableResult. The data
 * functions pair each input with its expected rows, an error fragment and a line number. The cases
 * cover parsing, file and pipe failures, the 64 MiB limit, a round trip of every catalogue
 * category, and seeded random input whose accepted rows must be well formed.
 */
#include "book.h"
#include "catalogue.h"
#include "formats.h"
#include "output.h"

#include <QtTest>

#include <csignal>
#include <random>
#include <thread>

#include <unistd.h>

namespace {

// The first table of a file as plain rows, as a file without rolls has them.
struct PlainRow {
    QByteArray item, scarcity, cost;
    // The weight is 1 when the fourth field is missing or empty, as the "good" and "empty last
    // field" cases expect.
    std::uint32_t weight;
};
// An empty error means success. The line is 0 on success and for whole-file errors such as "no
// rows" or the size limit; otherwise it is the 1-based line at fault, so "two fields" reports 3.
struct TableResult {
    std::vector<PlainRow> rows;
    QString error;
    int line = 0;
    bool ok() const { return error.isEmpty(); }
};

TableResult plain(const tables::Loaded &loaded)
{
    // Error and line are copied even on failure, but the book is read only when loading succeeded,
    // so a failed load leaves rows empty. Only the first table is taken.
    TableResult result{{}, loaded.error, loaded.line};
    if (loaded.ok())
        for (const tables::Row &r : loaded.book->tables().front().rows)
            result.rows.push_back({r.item.plainText(), r.scarcity.plainText(), r.cost.plainText(), r.weight});
    return result;
}

TableResult parseTable(const QByteArray &bytes)
{
    return plain(tables::parseBook(bytes, QStringLiteral("table")));
}

// A row as "item|scarcity|cost|weight", for comparing in one go.
QStringList rowsOf(const TableResult &result)
{
    QStringList rows;
    for (const PlainRow &r : result.rows)
        rows << QString::fromUtf8(r.item + '|' + r.scarcity + '|' + r.cost + '|'
                                  + QByteArray::number(r.weight));
    return rows;
}

// Each row is "a\tb\tc\n", six bytes, hence the reserve. A million rows is 6,000,000 bytes, far
// under 64 MiB, so only the row-count limit is tested.
QByteArray rowLines(int count)
{
    QByteArray bytes;
    bytes.reserve(count * 6);
    for (int i = 0; i < count; ++i)
        bytes += "a\tb\tc\n";
    return bytes;
}

// The first row has no weight, so it gets weight 1. The last row has an empty cost, which the
// "good" case expects to come back as "--". The comment and blank lines yield no rows.
const QByteArray GoodTable = "# A small table\n"
                             "Copper bell\tCommon\t2 cp\n"
                             "\n"
                             "Silver bell\tUncommon\t3 sp\t5\n"
                             "Ghost's whisper\tRare\t\t20\n";

} // namespace

class TestTableFile : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void readFile_data();
    void readFile();
    void unreadableFile();
    void oversizedFile();
    void readsAPipe_data();
    void readsAPipe();
    void dumpReadsBack_data();
    void dumpReadsBack();
    void neverCrashes_data();
    void neverCrashes();
};

// An empty error string means the input must load. An empty row list with no error means only the
// row count is checked, against the number of line ends.
void TestTableFile::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("error");

    QTest::newRow("good") << GoodTable
                          << QStringList{"Copper bell|Common|2 cp|1", "Silver bell|Uncommon|3 sp|5",
                                         "Ghost's whisper|Rare|--|20"}
                          << 0 << QString();
    QTest::newRow("byte-order mark and CR LF")
        << QByteArray("\xEF\xBB\xBFTin cup\tCommon\t1 cp\r\n# note\r\n\r\nTin jug\tCommon\t2 cp\t3\r\n")
        << QStringList{"Tin cup|Common|1 cp|1", "Tin jug|Common|2 cp|3"} << 0 << QString();
    QTest::newRow("no line end at the end")
        << QByteArray("Cup\tCommon\t1 cp") << QStringList{"Cup|Common|1 cp|1"} << 0 << QString();
    QTest::newRow("spaces around fields, blank lines of spaces and tabs")
        << QByteArray("  \t \n Cup \t Common \t 1 cp \t 7 \n") << QStringList{"Cup|Common|1 cp|7"} << 0
        << QString();
    QTest::newRow("indented comments") << QByteArray("  # a note\n\t# another\nCup\tCommon\t1 cp\n")
                                       << QStringList{"Cup|Common|1 cp|1"} << 0 << QString();
    QTest::newRow("CR LF without a last line end")
        << QByteArray("Cup\tCommon\t1 cp\r") << QStringList{"Cup|Common|1 cp|1"} << 0 << QString();
    QTest::newRow("empty last field keeps weight 1")
        << QByteArray("Cup\tCommon\t1 cp\t\n") << QStringList{"Cup|Common|1 cp|1"} << 0 << QString();
    QTest::newRow("UTF-8 text") << QByteArray("Éclat de quartz\tRare\t5 po\t1000000\n")
                                << QStringList{"Éclat de quartz|Rare|5 po|1000000"} << 0 << QString();
    QTest::newRow("leading zeros in a weight")
        << QByteArray("Cup\tCommon\t1 cp\t00000012\nJug\tCommon\t2 cp\t0001000000\n")
        << QStringList{"Cup|Common|1 cp|12", "Jug|Common|2 cp|1000000"} << 0 << QString();
    QTest::newRow("a million rows") << rowLines(1'000'000) << QStringList() << 0 << QString();

    QTest::newRow("empty file") << QByteArray() << QStringList() << 0 << "no rows";
    QTest::newRow("only comments") << QByteArray("# one\n\n# two\n") << QStringList() << 0 << "no rows";
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << QStringList() << 0 << "no rows";
    QTest::newRow("two fields") << QByteArray("a\tb\tc\n# x\nCup\tCommon\n") << QStringList() << 3
                                << "2 tab-separated fields";
    QTest::newRow("one field") << QByteArray("Cup Common 1 cp\n") << QStringList() << 1
                               << "1 tab-separated field where";
    QTest::newRow("five fields") << QByteArray("a\tb\tc\nCup\tCommon\t1 cp\t1\t2\n") << QStringList() << 2
                                 << "5 tab-separated fields";
    QTest::newRow("old Mac line ends")
        << QByteArray("# bells\rCup\tCommon\t1 cp\rJug\tCommon\t2 cp\r") << QStringList() << 1
        << "a carriage return inside the line (old Mac line ends?)";
    QTest::newRow("CR CR LF") << QByteArray("a\tb\tc\r\nCup\tCommon\t1 cp\r\r\n") << QStringList() << 2
                              << "a carriage return inside the line";
    // QByteArrayLiteral keeps the embedded NUL; building from a plain char pointer would stop at
    // it.
    QTest::newRow("NUL in the item") << QByteArrayLiteral("a\tb\tc\nCu\0p\tCommon\t1 cp\n") << QStringList()
                                     << 2 << "control character U+0000 in the item";
    QTest::newRow("escape sequence in the cost") << QByteArray("Cup\tCommon\t\x1b[31m1 cp\n") << QStringList()
                                                 << 1 << "control character U+001B in the cost";
    QTest::newRow("DEL in the scarcity") << QByteArray("Cup\tCom\x7Fmon\t1 cp\n") << QStringList() << 1
                                         << "control character U+007F in the scarcity";
    QTest::newRow("form feed after the weight") << QByteArray("Cup\tCommon\t1 cp\t5\f\n") << QStringList()
                                                << 1 << "control character U+000C in the weight";
    QTest::newRow("C1 control (NEL)") << QByteArray("Cup\xC2\x85\tCommon\t1 cp\n") << QStringList() << 1
                                      << "control character U+0085 in the item";
    QTest::newRow("control character in a comment") << QByteArray("a\tb\tc\n  # ring \x07\n") << QStringList()
                                                    << 2 << "control character U+0007 in a comment";
    QTest::newRow("byte-order mark of a second file")
        << QByteArray("\xEF\xBB\xBF"
                      "a\tb\tc\n\xEF\xBB\xBF"
                      "Cup\tCommon\t1 cp\n")
        << QStringList() << 2 << "a byte-order mark (U+FEFF) in the item";
    QTest::newRow("two byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                        "Cup\tCommon\t1 cp\n")
                                          << QStringList() << 1 << "a byte-order mark (U+FEFF) in the item";
    QTest::newRow("empty item") << QByteArray("\tCommon\t1 cp\n") << QStringList() << 1
                                << "the item is empty";
    QTest::newRow("item of spaces") << QByteArray("   \tCommon\t1 cp\n") << QStringList() << 1
                                    << "the item is empty";
    for (const char *weight :
         {"0", "1000001", "abc", "-1", "1.5", "+2", "99999999999999999999", "1 2", "00001000001"})
        QTest::newRow(qPrintable(QStringLiteral("weight %1").arg(QLatin1String(weight))))
            << QByteArray("a\tb\tc\nCup\tCommon\t1 cp\t") + weight + '\n'
            << QStringList() << 2
            << QStringLiteral("weight '%1' is not a whole number from 1 to 1000000")
                   .arg(QLatin1String(weight));
    QTest::newRow("Latin-1 byte") << QByteArray("a\tb\tc\nCaf\xE9\tCommon\t1 cp\n") << QStringList() << 2
                                  << "not UTF-8";
    QTest::newRow("overlong UTF-8") << QByteArray("\xC0\xAF\tCommon\t1 cp\n") << QStringList() << 1
                                    << "not UTF-8";
    QTest::newRow("UTF-8 cut short at the end")
        << QByteArray("a\tb\tc\n\xE2\x82") << QStringList() << 2 << "not UTF-8";
    // The length 12 is given because the bytes contain NULs.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                          "a\0\t\0b\0\t\0c\0",
                                          12)
                            << QStringList() << 1 << "not UTF-8";
    QTest::newRow("a million and one rows")
        << rowLines(1'000'001) << QStringList() << 1'000'001 << "more than 1000000 rows";
    QTest::newRow("over 64 MiB") << QByteArray(tables::MaxTableBytes + 1, '#') << QStringList() << 0
                                 << "larger than 64 MiB";
}

void TestTableFile::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(int, line);
    QFETCH(QString, error);

    const TableResult result = parseTable(bytes);
    // An empty fragment is contained in any error, so the next check is what proves that a success
    // case succeeded.
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    QCOMPARE(result.ok(), error.isEmpty());
    QCOMPARE(result.line, line);
    if (!result.ok())
        QVERIFY(result.rows.empty());
    else if (rows.isEmpty()) // the big table: every row read
        QCOMPARE(int(result.rows.size()), int(bytes.count('\n')));
    else
        QCOMPARE(rowsOf(result), rows);
}

void TestTableFile::readFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("good file") << "good.tsv" << QString();
    QTest::newRow("missing") << "missing.tsv"
                             << "no such file";
    QTest::newRow("folder") << "folder"
                            << "is a folder";
}

void TestTableFile::readFile()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    // The folder and good.tsv are made for every row; missing.tsv is never created.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QFile good(dir.filePath(QStringLiteral("good.tsv")));
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write(GoodTable);
    good.close();

    const TableResult result = plain(tables::readBookFile(dir.filePath(name)));
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    // GoodTable holds three rows.
    QCOMPARE(result.rows.size(), error.isEmpty() ? std::size_t(3) : std::size_t(0));
}

void TestTableFile::unreadableFile()
{
    // Root ignores the permission bits, so the read would succeed.
    if (::geteuid() == 0)
        QSKIP("root reads every file");
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("locked.tsv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(GoodTable);
    file.close();
    // Leaving only the owner's write bit takes away read permission.
    QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    QVERIFY(tables::readBookFile(file.fileName()).error.startsWith(QStringLiteral("cannot be read")));
}

void TestTableFile::oversizedFile()
{
    // A sparse file: refused by its size, without reading 64 MiB.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("huge.tsv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(tables::MaxTableBytes + 1));
    file.close();
    // The whole message is compared here, not a fragment.
    QCOMPARE(tables::readBookFile(file.fileName()).error, QStringLiteral("file is larger than 64 MiB"));
}

void TestTableFile::readsAPipe_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QString>("error");
    QTest::newRow("a byte at a time") << GoodTable << 1 << QString();
    // The reader must give up once it has passed the limit while the writer still has bytes to
    // send.
    QTest::newRow("a pipe that goes on")
        << QByteArray(tables::MaxTableBytes + 100'000, '#') << 65536 << "file is larger than 64 MiB";
}

void TestTableFile::readsAPipe()
{
    // "--table -" at the end of a pipe: the bytes come in pieces, and the
    // reader may stop before the writer has done.
    QFETCH(QByteArray, bytes);
    QFETCH(int, piece);
    QFETCH(QString, error);
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    // Once the reader closes its end, write fails with -1 instead of killing the process, and the
    // writer's loop breaks.
    std::signal(SIGPIPE, SIG_IGN);
    // A pipe holds only a bounded amount, so writing from the test thread could block before
    // anything is read.
    std::thread writer([&] {
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            if (::write(ends[1], bytes.constData() + at,
                        size_t(std::min<qsizetype>(piece, bytes.size() - at)))
                < 0)
                break;
        ::close(ends[1]);
    });
    TableResult result;
    {
        // QFile::open on a descriptor does not close it by default, so the read end is closed by
        // hand after this scope.
        QFile in;
        // Unbuffered makes each read reach the pipe as the bytes come in.
        QVERIFY(in.open(ends[0], QIODevice::ReadOnly | QIODevice::Unbuffered));
        result = plain(tables::readBook(in, QStringLiteral("stdin")));
    }
    ::close(ends[0]);
    // Joining after closing the read end means a writer blocked in write is released with an
    // error.
    writer.join();
    QCOMPARE(result.error, error);
    QCOMPARE(result.rows.size(), error.isEmpty() ? std::size_t(3) : std::size_t(0));
}

void TestTableFile::dumpReadsBack_data()
{
    QTest::addColumn<int>("category");
    // Categories are numbered from 1 to CategoryCount.
    for (int c = 1; c <= catalogue::CategoryCount; ++c)
        QTest::newRow(qPrintable(QString::number(c))) << c;
}

void TestTableFile::dumpReadsBack()
{
    QFETCH(int, category);
    const catalogue::ItemTable &table = catalogue::table(category);
    const QByteArray dump = cli::dumpTable(category);
    // The dump opens with a comment line: "# ", the caption with every '&' removed, then a comma.
    QVERIFY(dump.startsWith("# " + QByteArray(table.caption().data()).replace("&", "") + ","));

    const TableResult result = parseTable(dump);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(int(result.rows.size()), table.rowCount());
    // table.row() counts from 1 while the parsed rows count from 0.
    for (int k = 1; k <= table.rowCount(); ++k) {
        const PlainRow &row = result.rows[std::size_t(k - 1)];
        QCOMPARE(row.item.toStdString(), table.row(k).name);
        QCOMPARE(row.scarcity.toStdString(), table.row(k).scarcity);
        QCOMPARE(row.cost.toStdString(), table.row(k).cost);
        // Every dumped row must read back with weight 1.
        QCOMPARE(row.weight, 1u);
    }
}

void TestTableFile::neverCrashes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A fixed seed gives the same generated cases on every run.
    std::mt19937 random(20261212);
    const auto byte = [&] { return char(random() & 0xFF); };
    for (int i = 0; i < 40; ++i) {
        // Each noise input is 0 to 399 bytes long.
        QByteArray noise(int(random() % 400), '\0');
        for (char &c : noise)
            c = byte();
        QTest::newRow(qPrintable(QStringLiteral("random bytes %1").arg(i))) << noise;
    }
    for (int i = 0; i < 40; ++i) {
        QByteArray mutated = GoodTable;
        for (int edits = int(random() % 6) + 1; edits > 0; --edits) {
            // GoodTable is never empty, so the modulo always gives an index inside it.
            const int at = int(random() % std::uint32_t(mutated.size()));
            static const char special[] = {'\t', '\n', '\r', '#', ' ', '\xFF', '\xC3', '0', '9', '\0'};
            // Half the edits write a random byte; the other half write one of the bytes the parser
            // treats specially, or an invalid UTF-8 byte.
            mutated[at] = random() % 2 ? byte() : special[random() % sizeof special];
        }
        QTest::newRow(qPrintable(QStringLiteral("mutated %1").arg(i))) << mutated;
    }
    // The prefixes have lengths 0, 3, 6 and so on, so many end mid-field or mid-line.
    for (int cut = 0; cut <= GoodTable.size(); cut += 3)
        QTest::newRow(qPrintable(QStringLiteral("cut at %1").arg(cut))) << GoodTable.left(cut);
    QTest::newRow("only tabs") << QByteArray(1000, '\t');
    QTest::newRow("only line ends") << QByteArray(1000, '\n');
    QTest::newRow("lone continuation bytes") << QByteArray(64, '\x80');
}

void TestTableFile::neverCrashes()
{
    QFETCH(QByteArray, bytes);
    const TableResult result = parseTable(bytes);
    if (!result.ok()) {
        QVERIFY(result.rows.empty());
        // The line is 0 for whole-file errors and at most one past the count of line ends, for a
        // last line with no line end.
        QVERIFY(result.line >= 0 && result.line <= bytes.count('\n') + 1);
        return;
    }
    // Whatever was read is well formed: the output relies on it.
    QVERIFY(!result.rows.empty());
    for (const PlainRow &row : result.rows) {
        QVERIFY(!row.item.isEmpty());
        QVERIFY(!row.cost.isEmpty());
        QVERIFY(row.weight >= 1 && row.weight <= tables::MaxWeight);
        // Scarcity may be empty and is not checked for that, but like the other fields it must be
        // valid UTF-8 with no control bytes.
        for (const QByteArray &field : {row.item, row.scarcity, row.cost}) {
            QVERIFY(field.isValidUtf8());
            for (const char c : field) // not even a tab or a line end: nothing reaches a terminal raw
                QVERIFY(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        }
    }
}

// The tests need no application object, so none is made.
QTEST_APPLESS_MAIN(TestTableFile)
#include "tst_tablefile.moc"
