/*
 * Runs the command-line entry point in-process and checks its exit status, standard output and
 * standard error for each combination of options. runWith feeds standard input from a "<FILE"
 * argument, puts the program's name in front of the arguments and captures standard error, while
 * runCli also captures standard output. FullDevice acts as an output that runs out of room after a
 * set number of bytes. initTestCase writes the table files into a temporary folder and points the
 * deck state folder there, and the data-driven tests refer to that folder as "@". initTestCase
 * must run before any test that reads those files, and some tests rewrite a file (wide.tsv,
 * odd.tsv, filters.tsv) before each of their rows.
 */
#include "catalogue.h"
#include "commandline.h"
#include "output.h"

#include <QtTest>

#include <map>
#include <numeric>

namespace {

// The outcome of one in-process run. status stays -1 only if cli::run never returns a value, and
// out is filled by runCli alone, because runWith may be given a device whose bytes cannot be read
// back.
struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

// An argument "<FILE" is not passed on: it makes FILE standard input,
// which is empty otherwise.
Run runWith(QIODevice &out, QStringList args)
{
    // Standard input for the run; it stays an empty buffer unless an argument names a file after
    // '<'.
    QBuffer in;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (!args[i].startsWith(QLatin1Char('<')))
            continue;
        // takeAt removes the argument so cli::run never sees it, and mid(1) drops the '<'; an
        // unreadable file leaves standard input empty, and the break means only the first such
        // argument is used.
        QFile file(args.takeAt(i).mid(1));
        if (file.open(QIODevice::ReadOnly))
            in.setData(file.readAll());
        break;
    }
    // The buffer is opened even when it holds nothing, so a read from standard input finds zero
    // bytes instead of a device that was never opened.
    in.open(QIODevice::ReadOnly);
    // Standard error is captured in memory so tests can compare whole messages, including the
    // final newline.
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    Run run;
    // The program's name goes first as argv[0]; error messages begin with it, which is what
    // arguments() checks for.
    run.status = cli::run(QStringList{QStringLiteral("oddmentor")} + args, in, out, err);
    // Decoded as UTF-8 so messages holding characters such as "→" or U+FFFD compare as QString.
    run.err = QString::fromUtf8(err.data());
    return run;
}

// Wraps runWith with an in-memory standard output and copies its bytes into the result after the
// run has returned.
Run runCli(const QStringList &args)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    Run run = runWith(out, args);
    run.out = out.data();
    return run;
}

// Accepts the first `room` bytes, then fails as a full disk does.
class FullDevice final : public QIODevice {
public:
    // The device opens itself for writing in the constructor, so cli::run can write to it at once;
    // a room of 0 makes the very first write fail.
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    // Public so that a test can check the run wrote exactly room bytes before stopping.
    qint64 written = 0;

protected:
    // The device is never read: it stands for standard output only.
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        // Accepts as much of each write as room allows; for example, with room 100 and 90 written,
        // a 30-byte write is cut to 10, and the next write gets n = 0 and fails.
        const qint64 n = std::min(size, m_room - written);
        if (n <= 0) {
            // This text is what writeErrorEndsWithStatus1 expects after "cannot write to standard
            // output: ".
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        written += n;
        return n;
    }

private:
    qint64 m_room;
};

// Opening with WriteOnly truncates a file left by an earlier test row, and comparing the byte
// count confirms the whole table reached the disk.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The fourth column is a weight, so the three bells weigh 6, 3 and 1 out of 10; the "#" line is a
// comment, and Ghost bell's empty cost prints as "--" in results.
const QByteArray WeightedTable = "# Bells\n"
                                 "Copper bell\tCommon\t2 cp\t6\n"
                                 "Silver bell\tUncommon\t3 sp\t3\n"
                                 "Ghost bell\tRare\t\t1\n";

// Three bracketed tables in one file: Loot's first row {Gems} has empty scarcity and cost and
// weight 1 and stands for a row of Gems, Opal weighs 2, and Spare is named by no other table, so
// --check reports it as not reached.
const QByteArray LootTable = "[Loot]\n"
                             "{Gems}\t\t\t1\n"
                             "Rope\tCommon\t1 sp\t3\n"
                             "[Gems]\n"
                             "Ruby\tRare\t5 gp\n"
                             "Opal\tRare\t{1d6} gp\t2\n"
                             "[Spare]\n"
                             "Nail\tCommon\t1 cp\n";

// Every row drawn once with --unique: the sum is the same whatever the order,
// 100000 + 23400 + 50 + 12.5 + 0.5 cp.
const QByteArray PurseTable = "Ruby\tRare\t1,000 gp\n"
                              "Opal\tRare\t234 GP\n"
                              "Silver ring\tCommon\t5sp\n"
                              "Chalk\tCommon\t0.25 ep\n"
                              "Crumb\tCommon\t0.5 cp\n"
                              "Pebble\tCommon\t--\n";

// Three rows alike: drawn whole, they make one group of three.
const QByteArray GemsTable = "Opal\tRare\t500 gp\n"
                             "Opal\tRare\t500 gp\n"
                             "Garnet\tUncommon\t10 gp\n"
                             "Opal\tRare\t500 gp\n"
                             "Pebble\tCommon\tnone\n";

// The lines of text output with the columns' padding shown as " | ".
QByteArrayList cellLines(const QByteArray &out)
{
    // trimmed() drops the final newline so no empty last line is returned; runs of two or more
    // spaces (text padding) and tabs (tsv) both become " | ", so text and tsv can be compared with
    // the same expected lines, while single spaces inside a cell are kept.
    QByteArrayList lines = out.trimmed().split('\n');
    for (QByteArray &line : lines)
        line = QString::fromUtf8(line)
                   .replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" | "))
                   .replace(QLatin1Char('\t'), QStringLiteral(" | "))
                   .toUtf8();
    return lines;
}

} // namespace

// Each private slot is one test, and a slot ending in _data gives the rows that QtTest runs its
// partner with, one call per row.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void routesBeforeAnyWindow_data();
    void routesBeforeAnyWindow();
    void seededRowsAreFixed_data();
    void seededRowsAreFixed();
    void categoryNames_data();
    void categoryNames();
    void jsonReadsBack_data();
    void jsonReadsBack();
    void jsonLinesAreCompactJson();
    void textColumnsLineUp();
    void wideCharactersLineUp_data();
    void wideCharactersLineUp();
    void hugeCellOverflowsItsColumn();
    void listShowsEveryCategory();
    void dumpRollsBack_data();
    void dumpRollsBack();
    void editedDumpRolls();
    void weightsHoldThroughAFile();
    void unseededRunsDiffer();
    void writeErrorEndsWithStatus1_data();
    void writeErrorEndsWithStatus1();
    void helpCoversEveryOption();
    void filtersKeepTheRightRows_data();
    void filtersKeepTheRightRows();
    void maxOutputIsExact_data();
    void maxOutputIsExact();
    void checkGrowsWithTheFile();
    void checkShowsEveryChance_data();
    void checkShowsEveryChance();
    void totalEndsEveryFormat_data();
    void totalEndsEveryFormat();
    void groupsEveryFormat_data();
    void groupsEveryFormat();
    void groupsCountWhatWasDrawn();
    void decksDealEveryCardOnce_data();
    void decksDealEveryCardOnce();
    void deckKeepsItsCardsThroughAnEdit_data();
    void deckKeepsItsCardsThroughAnEdit();
    void deckFaultsAreReported_data();
    void deckFaultsAreReported();
    void deckThatCannotBeKeptPrintsNothing();
    void countsPrintEveryRow();
    void countRowsAlikeInEveryFormat();
    void uniqueGivesACountsRowsFiltered();
    void oneBadTableCostsOnlyItself_data();
    void oneBadTableCostsOnlyItself();
    void noControlCharacterFromAFile_data();
    void noControlCharacterFromAFile();

private:
    // Every file the tests write or name lives under the temporary folder, which QTemporaryDir
    // deletes when the test object is destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestCommandLine::initTestCase()
{
    // Checked first, because every later file write relies on the folder existing.
    QVERIFY(m_dir.isValid());
    // Decks are kept in the test's folder, not the user's.
    qputenv("XDG_STATE_HOME", path(QStringLiteral("state")).toUtf8());
    // bells.tsv is read by path in several tests and through "<FILE" as standard input in others.
    writeFile(path(QStringLiteral("bells.tsv")), WeightedTable);
    writeFile(path(QStringLiteral("bad.tsv")), "Cup\tCommon\t1 cp\n\nJug\tCommon\t2 cp\tmany\n");
    // Holds only a comment line, which is read as a file with no rows.
    writeFile(path(QStringLiteral("empty.tsv")), "# nothing yet\n");
    // The second row's cost begins with an ESC byte, and the run is expected to refuse it with
    // "control character U+001B in the cost" instead of printing it.
    writeFile(path(QStringLiteral("escape.tsv")), "Cup\tCommon\t1 cp\nJug\tCommon\t\x1b[2J2 cp\n");
    writeFile(path(QStringLiteral("loot.tsv")), LootTable);
    // Builds nine tables B1 to B9: each row of B1 to B8 names the next table four times and B9's
    // row is the ten bytes "ten bytes!", so one roll of B1 expands to 4^8 = 65,536 copies, 655,360
    // bytes.
    QByteArray nest;
    for (int i = 1; i <= 9; ++i)
        nest += "[B" + QByteArray::number(i) + "]\n"
            + (i < 9 ? ("{B" + QByteArray::number(i + 1) + "}").repeated(4) : QByteArray("ten bytes!"))
            + "\tCommon\t1 cp\n";
    writeFile(path(QStringLiteral("nest.tsv")), nest);
    // One row whose cost is two dice followed by 400 references to [T], whose single row's item is
    // "0", so the cost grows into a very long run of digits before " gp".
    writeFile(path(QStringLiteral("references.tsv")),
              "x\tRare\t{1d1000}{1d100}" + QByteArray("{T}").repeated(400) + " gp\n[T]\n0\t\t\n");
    // The dice of row x are followed by 10,000 letters before " gp"; --check with a price filter
    // on this file is expected to succeed.
    writeFile(path(QStringLiteral("letters.tsv")),
              "x\tRare\t{1d1000}{1d100}" + QByteArray(10'000, 'q') + " gp\ny\tRare\t{1d6} gp\n");
    // 20,000 identical rows of 100d1000 cp, each worth between 100 and 100,000 cp.
    writeFile(path(QStringLiteral("bigdice.tsv")), QByteArray("x\tRare\t{100d1000} cp\n").repeated(20'000));
    QByteArray manyDice;
    // Each row has different dice: the count is 2 + i % 99 (2 to 100) and the sides 1000 - i / 99
    // (1000 down to 798), so i = 0 gives 2d1000 and i = 100 gives 3d999.
    for (int i = 0; i < 20'000; ++i)
        manyDice += "x\tRare\t{" + QByteArray::number(2 + i % 99) + "d" + QByteArray::number(1000 - i / 99)
            + "} cp\n";
    writeFile(path(QStringLiteral("manydice.tsv")), manyDice);
    // Row a costs at most 100 cp only when all 100 dice show 1, a chance of 1000^-100 = 10^-300,
    // which --check prints as 1.0e-298%.
    writeFile(path(QStringLiteral("tiny.tsv")), "a\tRare\t{100d1000} cp\nb\tRare\t1 cp\n");
    writeFile(path(QStringLiteral("purse.tsv")), PurseTable);
    writeFile(path(QStringLiteral("gems.tsv")), GemsTable);
    // A count reference {2d6 Gems} and a row that sets $n from 1d6 and branches on it twice;
    // checkShowsEveryChance works out its exact chances and value.
    writeFile(
        path(QStringLiteral("hoard.tsv")),
        "[Hoard]\n{2d6 Gems}\n{set $n=1d6}{if $n >= 5: Gold|Copper} ring\tCommon\t{if $n >= 5: 10 gp|1 sp}\n"
        "[Gems]\nGarnet\tUncommon\t50 gp\nOpal\tRare\t100 gp\nPearl\tRare\t{1d4*10} gp\n");
    // A roll table in JSON on 1d8 whose ranges overlap on 3 and 4, leave 6 uncovered and run past
    // 8 up to 9.
    writeFile(path(QStringLiteral("surge.json")),
              "{\"name\": \"Surge\", \"formula\": \"1d8\", \"results\": [\n"
              "{\"text\": \"Sparks\", \"range\": [1, 4]},\n{\"text\": \"Glow\", \"range\": [3, 5]},\n"
              "{\"text\": \"Frogs\", \"range\": [7, 9]}]}\n");
    // Treasure's row names Gems and Gems' row names "treasure" in lower case; the cycle message
    // reads "Treasure → Gems → Treasure", so table names match whatever their case.
    writeFile(path(QStringLiteral("cycle.tsv")),
              "[Treasure]\n{Gems}\tCommon\t1 cp\n[Gems]\n{treasure}\t\t\n");
}

// Each row is a set of arguments, the status expected, and a fragment expected in standard error
// or an empty string for a run that must succeed silently.
void TestCommandLine::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // a fragment of standard error; "" for none at all

    // "@" stands for the test's folder; "<FILE" makes FILE standard input.
    const QString ok;
    // "minerals" is one of the seven category names that the "unknown category" row lists.
    QTest::newRow("roll") << QStringList{"--roll", "minerals"} << 0 << ok;
    QTest::newRow("short options") << QStringList{"-r", "3", "-n", "5", "-s", "42", "-f", "tsv"} << 0 << ok;
    QTest::newRow("option=value") << QStringList{"--roll=7", "--count=10", "--format=json"} << 0 << ok;
    // 1,000,000 is the largest count accepted; "count too big" refuses one more.
    QTest::newRow("largest count") << QStringList{"-r", "1", "-n", "1000000", "-s", "1"} << 0 << ok;
    // 18446744073709551615 is 2^64 - 1, the largest seed; "seed 2^64" refuses one more.
    QTest::newRow("largest seed") << QStringList{"-r", "1", "-s", "18446744073709551615"} << 0 << ok;
    QTest::newRow("seed 0") << QStringList{"-r", "1", "-s", "0"} << 0 << ok;
    QTest::newRow("table") << QStringList{"--table", "@/bells.tsv", "-n", "3"} << 0 << ok;
    QTest::newRow("table on standard input")
        << QStringList{"--table", "-", "-n", "3", "<@/bells.tsv"} << 0 << ok;
    QTest::newRow("--table=-") << QStringList{"--table=-", "<@/bells.tsv"} << 0 << ok;
    QTest::newRow("repeated option, last wins") << QStringList{"-r", "1", "-n", "1", "-n", "2"} << 0 << ok;
    QTest::newRow("repeated roll") << QStringList{"-r", "gems", "-r", "2"} << 0 << ok;
    QTest::newRow("list twice") << QStringList{"-l", "--list"} << 0 << ok;
    // Window-system options such as -platform and -style, and their values, are skipped by the
    // command line instead of being reported as unknown.
    QTest::newRow("window options beside ours are ignored")
        << QStringList{"-platform", "offscreen", "-r", "1", "-style=fusion", "-reverse"} << 0 << ok;
    // A window option left without its value at the end is not an error either.
    QTest::newRow("window option without its value at the end")
        << QStringList{"-r", "1", "-platform"} << 0 << ok;
    QTest::newRow("list") << QStringList{"--list"} << 0 << ok;
    QTest::newRow("-l") << QStringList{"-l"} << 0 << ok;
    QTest::newRow("dump") << QStringList{"--dump", "common materials"} << 0 << ok;
    QTest::newRow("help") << QStringList{"--help"} << 0 << ok;
    // -h wins even over a --roll that names no category, ending with status 0.
    QTest::newRow("-h beats the rest") << QStringList{"-h", "--roll", "nowhere"} << 0 << ok;
    QTest::newRow("version") << QStringList{"--version"} << 0 << ok;
    QTest::newRow("-v") << QStringList{"-v"} << 0 << ok;

    // An unknown category is refused with status 2, and the message lists the numbers 1 to 7 and
    // the names that can be given.
    QTest::newRow("unknown category")
        << QStringList{"--roll", "gems"} << 2
        << "--roll 'gems' is not a category; give 1 to 7 or one of models-and-miniatures, finished-items, "
           "minerals, common-materials, animal-specimens, plant-specimens, other-materials";
    // A deck deals its cards without repeats, and is refused together with --unique or with a
    // price filter.
    QTest::newRow("deck with --unique") << QStringList{"-r", "1", "--deck", "a", "-u"} << 2
                                        << "--deck 'a' and --unique cannot be used together";
    QTest::newRow("deck with a filter") << QStringList{"-r", "1", "--deck", "a", "--max-cost", "1gp"} << 2
                                        << "--deck 'a' and --max-cost '1gp' cannot be used together";
    QTest::newRow("deck alone") << QStringList{"--deck", "a"} << 2
                                << "--deck 'a' needs --roll, --table or --check";
    QTest::newRow("deck with --list")
        << QStringList{"-l", "--deck", "a"} << 2 << "--deck 'a' needs --roll, --table or --check";
    // Deck names that look like paths or are empty are refused before any file is touched.
    QTest::newRow("deck named as a path")
        << QStringList{"-r", "1", "--deck", "../a"} << 2 << "--deck '../a' is not a deck's name";
    QTest::newRow("deck named by nothing")
        << QStringList{"-r", "1", "--deck", ""} << 2 << "--deck '' is not a deck's name";
    QTest::newRow("shuffle without a deck")
        << QStringList{"-r", "1", "--shuffle"} << 2 << "--shuffle needs --deck with --roll or --table";
    QTest::newRow("shuffle with --check") << QStringList{"--check", "@/bells.tsv", "--deck", "a", "--shuffle"}
                                          << 2 << "--shuffle needs --deck with --roll or --table";
    QTest::newRow("category 0") << QStringList{"-r", "0"} << 2 << "--roll '0' is not a category";
    QTest::newRow("category 8") << QStringList{"-r", "8"} << 2 << "--roll '8' is not a category";
    QTest::newRow("dump unknown") << QStringList{"--dump", "gems"} << 2 << "--dump 'gems' is not a category";
    // The bounds in this message match the largest count accepted above.
    QTest::newRow("count 0") << QStringList{"-r", "1", "-n", "0"} << 2
                             << "--count '0' is not a whole number from 1 to 1000000";
    QTest::newRow("count negative") << QStringList{"-r", "1", "--count", "-3"} << 2 << "--count '-3' is not";
    QTest::newRow("count not a number")
        << QStringList{"-r", "1", "-n", "five"} << 2 << "--count 'five' is not";
    QTest::newRow("count a fraction") << QStringList{"-r", "1", "-n", "2.5"} << 2 << "--count '2.5' is not";
    QTest::newRow("count too big") << QStringList{"-r", "1", "-n", "1000001"} << 2
                                   << "--count '1000001' is not";
    QTest::newRow("count far too big")
        << QStringList{"-r", "1", "-n", "99999999999"} << 2 << "--count '99999999999' is not";
    QTest::newRow("seed negative") << QStringList{"-r", "1", "-s", "-1"} << 2
                                   << "--seed '-1' is not a whole number from 0 to 18446744073709551615";
    QTest::newRow("seed 2^64") << QStringList{"-r", "1", "-s", "18446744073709551616"} << 2
                               << "--seed '18446744073709551616' is not";
    QTest::newRow("seed not a number")
        << QStringList{"-r", "1", "--seed", "dragon"} << 2 << "--seed 'dragon' is not";
    QTest::newRow("seed hex") << QStringList{"-r", "1", "--seed", "0x10"} << 2 << "--seed '0x10' is not";
    // Format names are compared case-sensitively ("format in capitals" is refused), while category
    // names are not, as categoryNames shows.
    QTest::newRow("unknown format") << QStringList{"-r", "1", "-f", "xml"} << 2
                                    << "--format 'xml' is not one of text, tsv, json";
    QTest::newRow("format in capitals")
        << QStringList{"-r", "1", "-f", "JSON"} << 2 << "--format 'JSON' is not";
    // Options that only shape a roll are refused when nothing is rolled.
    QTest::newRow("count alone") << QStringList{"-n", "5"} << 2 << "--count '5' needs --roll or --table";
    QTest::newRow("seed alone") << QStringList{"--seed", "7"} << 2 << "--seed '7' needs --roll or --table";
    QTest::newRow("format alone") << QStringList{"-f", "tsv"} << 2
                                  << "--format 'tsv' needs --roll or --table";
    QTest::newRow("count with list") << QStringList{"-l", "-n", "5"} << 2
                                     << "--count '5' needs --roll or --table";
    QTest::newRow("format with dump")
        << QStringList{"--dump", "1", "-f", "json"} << 2 << "--format 'json' needs --roll or --table";
    QTest::newRow("roll and list") << QStringList{"--roll", "minerals", "--list"} << 2
                                   << "--roll 'minerals' and --list cannot be used together";
    QTest::newRow("roll and dump") << QStringList{"-r", "1", "--dump", "2"} << 2
                                   << "--roll '1' and --dump '2' cannot be used together";
    // The conflict message names --roll before --table even though --table came first on the
    // command line.
    QTest::newRow("table and roll") << QStringList{"--table", "@/bells.tsv", "-r", "1"} << 2
                                    << "--roll '1' and --table '@/bells.tsv' cannot be used together";
    QTest::newRow("table and check") << QStringList{
        "--table", "@/bells.tsv", "--check",
        "@/bells.tsv"} << 2 << "--table '@/bells.tsv' and --check '@/bells.tsv' cannot be used together";
    QTest::newRow("table and dump") << QStringList{"--table", "@/bells.tsv", "--dump", "1"} << 2
                                    << "--table '@/bells.tsv' and --dump '1' cannot be used together";
    // With --roll given twice, the message quotes the last value, '2'.
    QTest::newRow("roll, table, roll") << QStringList{"-r", "1", "--table", "@/bells.tsv", "-r", "2"} << 2
                                       << "--roll '2' and --table '@/bells.tsv' cannot be used together";
    // Here "-platform" is taken as --table's value, so it is read as a file name, not as a window
    // option.
    QTest::newRow("only a window option's value")
        << QStringList{"--table", "-platform"} << 2 << "-platform: no such file";
    QTest::newRow("unknown long option")
        << QStringList{"--roll", "1", "--colour"} << 2 << "unknown option '--colour'";
    QTest::newRow("unknown short option") << QStringList{"-x"} << 2 << "unknown option '-x'";
    // Expected with its prefix and final newline, so this message must be the whole of standard
    // error.
    QTest::newRow("value missing") << QStringList{"--roll"} << 2 << "oddmentor: --roll needs a value\n";
    QTest::newRow("short option's value missing")
        << QStringList{"-l", "-r"} << 2 << "oddmentor: -r needs a value\n";
    QTest::newRow("value given to a flag")
        << QStringList{"--list=all"} << 2 << "oddmentor: --list takes no value\n";
    QTest::newRow("stray argument") << QStringList{"-r", "1", "minerals"} << 2
                                    << "unexpected argument 'minerals'";
    // "--" alone leaves no action, which is refused with "nothing to do".
    QTest::newRow("nothing to do") << QStringList{"--"} << 2 << "nothing to do";
    QTest::newRow("empty table name") << QStringList{"--table", ""} << 2 << "--table '' names no file";
    QTest::newRow("missing table") << QStringList{"--table", "@/none.tsv"} << 2 << "@/none.tsv: no such file";
    QTest::newRow("table is a folder") << QStringList{"--table", "@"} << 2 << "@: is a folder";
    QTest::newRow("bad table") << QStringList{"--table", "@/bad.tsv", "-n", "5"} << 2
                               << "@/bad.tsv:3: weight 'many' is not a whole number from 1 to 1000000";
    QTest::newRow("table without rows")
        << QStringList{"--table", "@/empty.tsv"} << 2 << "@/empty.tsv: no rows";
    // A table read from standard input is named "standard input" where a path would stand.
    QTest::newRow("bad table on standard input")
        << QStringList{"--table", "-", "<@/bad.tsv"} << 2
        << "oddmentor: standard input:3: weight 'many' is not a whole number from 1 to 1000000\n";
    QTest::newRow("nothing on standard input")
        << QStringList{"--table", "-"} << 2 << "oddmentor: standard input: no rows";
    // --pick chooses a table of the file by name; "gems" matches [Gems] whatever the case.
    QTest::newRow("pick") << QStringList{"--table", "@/loot.tsv", "--pick", "gems", "-n", "3"} << 0 << ok;
    QTest::newRow("list a file's tables") << QStringList{"-l", "--table", "@/loot.tsv"} << 0 << ok;
    QTest::newRow("unique, every row") << QStringList{"-r", "minerals", "-u", "-n", "50"} << 0 << ok;
    QTest::newRow("shop stock from a built-in table")
        << QStringList{"-r", "minerals", "--scarcity", "Rare, uncommon", "--max-cost", "10gp", "-n", "5"} << 0
        << ok;
    QTest::newRow("check") << QStringList{"--check", "@/loot.tsv"} << 0 << ok;
    QTest::newRow("export") << QStringList{"--table", "@/loot.tsv", "--export", "md"} << 0 << ok;
    QTest::newRow("export needs a table")
        << QStringList{"--export", "csv"} << 2 << "--export 'csv' needs --table";
    QTest::newRow("export to no format") << QStringList{"--table", "@/bells.tsv", "--export", "xml"} << 2
                                         << "--export 'xml' is not one of tsv, md, csv, json";
    QTest::newRow("export does not roll")
        << QStringList{"--table", "@/bells.tsv", "--export", "tsv", "-n", "2"} << 2
        << "--export 'tsv' and --count '2' cannot be used together";
    // --input-format md makes bells.tsv be read as Markdown, which finds no table in it.
    QTest::newRow("input format read as said")
        << QStringList{"--check", "@/bells.tsv", "--input-format", "md"} << 2 << "no table in the file";
    QTest::newRow("input format needs a file") << QStringList{"-r", "1", "--input-format", "csv"} << 2
                                               << "--input-format 'csv' needs --table or --check";
    QTest::newRow("check a picked table, filtered")
        << QStringList{"--check", "@/loot.tsv", "--pick", "Gems", "--min-cost", "1 gp"} << 0 << ok;
    QTest::newRow("pick without a file")
        << QStringList{"-r", "1", "--pick", "gems"} << 2 << "--pick 'gems' needs --table or --check";
    QTest::newRow("pick a table the file lacks")
        << QStringList{"--table", "@/loot.tsv", "--pick", "wands"} << 2
        << "--pick 'wands': the file has no such table; it has Loot, Gems, Spare";
    QTest::newRow("pick a built-in table") << QStringList{"--table", "@/loot.tsv", "--pick", "minerals"} << 2
                                           << "--pick 'minerals': the file has no such table";
    // The minerals table has 50 rows, so --unique can draw 50 but not 51.
    QTest::newRow("unique, more than the rows")
        << QStringList{"-r", "minerals", "-u", "-n", "51"} << 2
        << "--unique: --count 51 is more than the 50 rows of 'Minerals'";
    QTest::newRow("unique, more than pass")
        << QStringList{"-r", "minerals", "-u", "-n", "20", "--scarcity", "rare"} << 2
        << "rows of 'Minerals' that can pass the filter";
    QTest::newRow("unique alone") << QStringList{"-u"} << 2 << "--unique needs --roll or --table";
    QTest::newRow("filter alone") << QStringList{"--scarcity", "rare"} << 2
                                  << "--scarcity 'rare' needs --roll, --table or --check";
    QTest::newRow("empty scarcity") << QStringList{"-r", "1", "--scarcity", "rare,,common"} << 2
                                    << "--scarcity 'rare,,common' lists an empty scarcity";
    QTest::newRow("not an amount") << QStringList{"-r", "1", "--min-cost", "5 dollars"} << 2
                                   << "--min-cost '5 dollars' is not an amount such as 50gp, 5 sp or 12cp";
    // A filter that no row can pass is refused before anything is drawn.
    QTest::newRow("a filter nothing passes") << QStringList{"-r", "minerals", "--scarcity", "legendary"} << 2
                                             << "no row of 'Minerals' can pass --scarcity 'legendary'";
    QTest::newRow("least price above the most")
        << QStringList{"-r", "3", "--min-cost", "10gp", "--max-cost", "1gp"} << 2
        << "--min-cost '10gp' is more than --max-cost '1gp'";
    QTest::newRow("pick with list") << QStringList{"-l", "--table", "@/loot.tsv", "--pick", "gems"} << 2
                                    << "--pick 'gems' and --list cannot be used together";
    // Filtered --check succeeds even though Spare has no rare row, because Loot still has a row
    // that can pass; picking Spare on its own in the next row fails.
    QTest::newRow("check, filtered, a table nothing passes")
        << QStringList{"--check", "@/loot.tsv", "--scarcity", "rare"} << 0 << ok;
    QTest::newRow("check, filtered, the picked table nothing passes")
        << QStringList{"--check", "@/loot.tsv", "--pick", "spare", "--scarcity", "rare"} << 2
        << "no row of 'Spare' can pass --scarcity 'rare'";
    QTest::newRow("check a cycle")
        << QStringList{"--check", "@/cycle.tsv"} << 2
        << "@/cycle.tsv:4: tables roll on each other for ever: Treasure → Gems → Treasure";
    QTest::newRow("roll a cycle") << QStringList{"--table", "@/cycle.tsv"} << 2
                                  << "@/cycle.tsv:4: tables roll";
    QTest::newRow("check and roll") << QStringList{"--check", "@/loot.tsv", "-r", "1"} << 2
                                    << "cannot be used together";
    QTest::newRow("count with check")
        << QStringList{"--check", "@/loot.tsv", "-n", "2"} << 2 << "--count '2' needs --roll or --table";
    // Price filters whose weighing once ran for seconds to minutes: now a
    // result at once, or a refusal with the reason (the figures are in the
    // benchmark).
    QTest::newRow("a price of digits run past the most")
        << QStringList{"--table", "@/references.tsv", "--max-cost", "10gp"} << 2
        << "no row of 'references' can pass --max-cost '10gp'";
    QTest::newRow("a price past the filter's budget")
        << QStringList{"--table", "@/references.tsv", "--min-cost", "900gp"} << 2
        << "oddmentor: the filter takes too much work: weighing the rolled fields up to the cost of line 1 "
           "of "
           "'references' passes 64 MiB of outcomes, the most a filter weighs\n";
    // Many distinct dice, each cheap: the budget runs out on the way, and
    // the message blames no one line.
    QTest::newRow("a price filter's budget spent over many rows")
        << QStringList{"--table", "@/manydice.tsv", "--max-cost", "5gp"} << 2
        << "oddmentor: the filter takes too much work: weighing the rolled fields up to the cost of line ";
    // Letters around the dice do not keep the price filter from being weighed.
    QTest::newRow("letters around the dice")
        << QStringList{"--check", "@/letters.tsv", "--max-cost", "10gp"} << 0 << ok;
    // 5gp is 500 cp, within reach of 100d1000 cp, so the check succeeds over 20,000 rows.
    QTest::newRow("twenty thousand rows of big dice")
        << QStringList{"--check", "@/bigdice.tsv", "--max-cost", "5gp"} << 0 << ok;
    // 5sp is 50 cp, below the least a 100d1000 cp row can cost (100 cp), so no row passes.
    QTest::newRow("twenty thousand rows of big dice, a price none reaches")
        << QStringList{"--table", "@/bigdice.tsv", "--max-cost", "5sp"} << 2
        << "no row of 'bigdice' can pass --max-cost '5sp'";
    // Nine tables, each row naming the next four times: 655 KB a result.
    QTest::newRow("more output than --max-output")
        << QStringList{"--table", "@/nest.tsv", "-n", "2", "--max-output", "1M", "-f", "json"} << 2
        << "2 results of 'B1' would print more than 1048576 bytes, the most --max-output lets a run print";
    QTest::newRow("output within --max-output")
        << QStringList{"--table", "@/nest.tsv", "-n", "1", "--max-output", "1M", "-f", "json"} << 0 << ok;
    // 4K is 4096 bytes, which a thousand rows of a built-in table exceed.
    QTest::newRow("more rows than --max-output") << QStringList{"-r", "1", "-n", "1000", "--max-output", "4K"}
                                                 << 2 << "would print more than 4096 bytes";
    // The size suffixes accepted stop at G, so 1T is refused.
    QTest::newRow("--max-output that is no size")
        << QStringList{"-r", "1", "--max-output", "1T"} << 2
        << "--max-output '1T' is not a size such as 1G, 500M, 64K or 4096";
    QTest::newRow("--max-output without a roll") << QStringList{"--check", "@/loot.tsv", "--max-output", "1G"}
                                                 << 2 << "--max-output '1G' needs --roll or --table";
    // A control character inside a cell refuses the whole table, giving the file, line and code
    // point.
    QTest::newRow("table with a control character")
        << QStringList{"--table", "@/escape.tsv"} << 2
        << "oddmentor: @/escape.tsv:2: control character U+001B in the cost\n";
}

// Each row's arguments and expected error fragment have "@" replaced by the temporary folder, so
// both match the real paths.
void TestCommandLine::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, error);
    args.replaceInStrings(QStringLiteral("@"), m_dir.path());
    error.replace(QStringLiteral("@"), m_dir.path());

    const Run run = runCli(args);
    QCOMPARE(run.status, status);
    // A run that must succeed leaves standard error empty and prints something ending in a
    // newline.
    if (error.isEmpty()) {
        QCOMPARE(run.err, QString());
        QVERIFY(!run.out.isEmpty());
        QVERIFY(run.out.endsWith('\n'));
    } else {
        // Every error message starts with the program's name and a colon, which is checked before
        // the fragment.
        QVERIFY2(run.err.startsWith(QStringLiteral("oddmentor: ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        // One style for every message: lower case after the name, no full stop.
        const QString message = run.err.section(QLatin1Char('\n'), 0, 0).mid(11);
        QVERIFY2(!message.front().isUpper() && !message.endsWith(QLatin1Char('.')), qPrintable(message));
        // A refused run prints nothing to standard output.
        QCOMPARE(run.out, QByteArray());
    }
}

// Each row gives raw arguments, whether the command line should handle them before any window
// opens, and, when it should not, the table files the windows are given.
void TestCommandLine::routesBeforeAnyWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<QStringList>("files"); // table files for the windows, when they open
    QTest::newRow("no arguments") << QStringList{} << false << QStringList{};
    QTest::newRow("window system options")
        << QStringList{"-platform", "offscreen", "-reverse", "-style", "fusion"} << false << QStringList{};
    QTest::newRow("option=value form") << QStringList{"-style=fusion", "-reverse"} << false << QStringList{};
    // The value after -session is not taken as a table file.
    QTest::newRow("session restore") << QStringList{"-session", "1a2b3c"} << false << QStringList{};
    QTest::newRow("roll") << QStringList{"--roll", "1"} << true << QStringList{};
    QTest::newRow("roll after a window option")
        << QStringList{"-platform", "offscreen", "-r", "1"} << true << QStringList{};
    QTest::newRow("help") << QStringList{"-h"} << true << QStringList{};
    QTest::newRow("version") << QStringList{"--version"} << true << QStringList{};
    QTest::newRow("unknown option") << QStringList{"--colour"} << true << QStringList{};
    QTest::newRow("a table to print") << QStringList{"--table", "shop.tsv"} << true << QStringList{};
    // Plain arguments with no command-line options are opened as table files in the windows.
    QTest::newRow("table files") << QStringList{"shop.tsv", "/tmp/loot.oddt"} << false
                                 << QStringList{"shop.tsv", "/tmp/loot.oddt"};
    // Values of window options such as "fusion" and "xcb" are skipped, while "shop.tsv" and
    // "minerals" are kept as files.
    QTest::newRow("table files beside window options")
        << QStringList{"-style", "fusion", "shop.tsv", "-platform", "xcb", "-reverse", "minerals"} << false
        << QStringList{"shop.tsv", "minerals"};
    QTest::newRow("a window option's value is not a file")
        << QStringList{"-qwindowtitle", "loot.tsv"} << false << QStringList{};
    // A file name beside a command-line option sends the whole run to the command line.
    QTest::newRow("a file and an option") << QStringList{"shop.tsv", "-n", "5"} << true << QStringList{};
    QTest::newRow("an empty argument") << QStringList{""} << false << QStringList{};
}

void TestCommandLine::routesBeforeAnyWindow()
{
    QFETCH(QStringList, args);
    QFETCH(bool, commandLine);
    QFETCH(QStringList, files);
    // The QByteArrays are all built first and kept alive in bytes, so the pointers collected in
    // argv stay valid while the two functions read them.
    std::vector<QByteArray> bytes{"oddmentor"};
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    // The C-style argc and argv are passed as a program's main receives them, the program's name
    // included.
    QCOMPARE(cli::wantsCommandLine(int(argv.size()), argv.data()), commandLine);
    if (!commandLine)
        QCOMPARE(cli::tableFileArguments(int(argv.size()), argv.data()), files);
}

void TestCommandLine::seededRowsAreFixed_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("out");
    // Fixed by xoshiro256++ seeded through SplitMix64 and the roll
    // arithmetic (worked out by hand from the published algorithm): a change
    // of either shows up here.
    QTest::newRow("minerals, tsv") << QStringList{"--roll", "minerals", "-n",       "5",
                                                  "--seed", "42",       "--format", "tsv"}
                                   << QByteArray("item\tscarcity\tcost\n"
                                                 "Salt\tCommon\t1 cp\n"
                                                 "Flint\tCommon\t1 cp\n"
                                                 "Zinc dust\tRare\t6 gp\n"
                                                 "Quartz\tUncommon\t2 gp\n"
                                                 "Realgar\tRare\t8 gp\n");
    QTest::newRow("common materials, text") << QStringList{"-r", "Common Materials", "-n", "5", "-s", "1"}
                                            << QByteArray("Item            Scarcity  Cost\n"
                                                          "Cane sugar      Uncommon  2 sp\n"
                                                          "Lye soap        Common    2 cp\n"
                                                          "Stale bread     Common    1 cp\n"
                                                          "Snail shell     Common    --\n"
                                                          "Scrap of cloth  Common    --\n");
    QTest::newRow("repeated options: the last of each counts")
        << QStringList{"-r",     "2",        "-n",      "9", "-s",     "7",  "-f",       "json",
                       "--roll", "minerals", "--count", "5", "--seed", "42", "--format", "tsv"}
        << QByteArray("item\tscarcity\tcost\n"
                      "Salt\tCommon\t1 cp\n"
                      "Flint\tCommon\t1 cp\n"
                      "Zinc dust\tRare\t6 gp\n"
                      "Quartz\tUncommon\t2 gp\n"
                      "Realgar\tRare\t8 gp\n");
    QTest::newRow("weighted table on standard input, json")
        << QStringList{"--table", "-", "-n", "2", "-s", "42", "-f", "json", "<@/bells.tsv"}
        << QByteArray(
               "[\n"
               R"({"category":"stdin","cost":"3 sp","item":"Silver bell","row":2,"scarcity":"Uncommon"},)"
               "\n"
               R"({"category":"stdin","cost":"2 cp","item":"Copper bell","row":1,"scarcity":"Common"})"
               "\n]\n");
    QTest::newRow("weighted table, tsv")
        << QStringList{"--table", "@/bells.tsv", "-n", "6", "-s", "42", "-f", "tsv"}
        << QByteArray("item\tscarcity\tcost\n"
                      "Silver bell\tUncommon\t3 sp\n"
                      "Copper bell\tCommon\t2 cp\n"
                      "Ghost bell\tRare\t--\n"
                      "Silver bell\tUncommon\t3 sp\n"
                      "Silver bell\tUncommon\t3 sp\n"
                      "Copper bell\tCommon\t2 cp\n");
}

// Each expected output is exact, so any change to the rows drawn for a seed fails here.
void TestCommandLine::seededRowsAreFixed()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, out);
    args.replaceInStrings(QStringLiteral("@"), m_dir.path());
    const Run first = runCli(args);
    QCOMPARE(first.status, 0);
    QCOMPARE(first.out, out);
    // A second run with the same arguments must print the same bytes again.
    QCOMPARE(runCli(args).out, out);
}

void TestCommandLine::categoryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("category");
    QTest::newRow("number") << "4" << 4;
    QTest::newRow("caption") << "Common Materials" << 4;
    QTest::newRow("caption, lower case") << "common materials" << 4;
    QTest::newRow("caption with access key") << "&Common Materials" << 4;
    QTest::newRow("access key inside") << "M&inerals" << 3;
    QTest::newRow("short name") << "common-materials" << 4;
    QTest::newRow("short name, capitals") << "PLANT-SPECIMENS" << 6;
    QTest::newRow("first") << "models and miniatures" << 1;
    QTest::newRow("last") << "other-materials" << 7;
    QTest::newRow("unknown") << "gems" << 0;
    QTest::newRow("part of a name") << "common" << 0;
    QTest::newRow("empty") << "" << 0;
}

// categoryNamed returns 1 to 7 for a name it accepts and 0 for one it refuses.
void TestCommandLine::categoryNames()
{
    QFETCH(QString, name);
    QFETCH(int, category);
    QCOMPARE(cli::categoryNamed(name), category);
    // A refused name has nothing more to roll.
    if (category == 0)
        return;
    // Every way of naming a table rolls the same rows.
    const QStringList rest{QStringLiteral("-n"), QStringLiteral("20"), QStringLiteral("-s"),
                           QStringLiteral("3")};
    // The same seed and count with the name and with its number must print identical rows.
    QCOMPARE(runCli(QStringList{QStringLiteral("-r"), name} + rest).out,
             runCli(QStringList{QStringLiteral("-r"), QString::number(category)} + rest).out);
}

// One row per category, tagged by its short name and carrying the category's number.
void TestCommandLine::jsonReadsBack_data()
{
    QTest::addColumn<int>("category");
    for (int c = 1; c <= catalogue::CategoryCount; ++c)
        QTest::newRow(qPrintable(cli::shortName(c))) << c;
}

// Each category is rolled 500 times with its own number as the seed, and every JSON object is
// checked against the built-in row it names.
void TestCommandLine::jsonReadsBack()
{
    QFETCH(int, category);
    const catalogue::ItemTable &table = catalogue::table(category);
    const Run run =
        runCli({"-r", QString::number(category), "-n", "500", "-s", QString::number(category), "-f", "json"});
    QCOMPARE(run.status, 0);

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(doc.isArray());
    QCOMPARE(doc.array().size(), 500);
    // The caption's '&' access-key marker is removed, since the JSON category carries the caption
    // without it.
    const QString caption = QString::fromUtf8(table.caption().data()).remove(QLatin1Char('&'));
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject item = value.toObject();
        // QJsonObject returns its keys sorted, so this fixes the exact set of five fields.
        QCOMPARE(item.keys(), (QStringList{"category", "cost", "item", "row", "scarcity"}));
        QCOMPARE(item[QLatin1String("category")].toString(), caption);
        const int row = item[QLatin1String("row")].toInt();
        // Row numbers are 1-based and must lie within the table before table.row() is called with
        // them.
        QVERIFY(row >= 1 && row <= table.rowCount());
        QCOMPARE(item[QLatin1String("item")].toString().toStdString(), table.row(row).name);
        QCOMPARE(item[QLatin1String("scarcity")].toString().toStdString(), table.row(row).scarcity);
        QCOMPARE(item[QLatin1String("cost")].toString().toStdString(), table.row(row).cost);
    }
}

void TestCommandLine::jsonLinesAreCompactJson()
{
    // Each result is one object on a line, written as QJsonDocument writes
    // it compactly (members by name, its escapes), for rows with rolls and
    // without, whose text needs escaping or is not ASCII.
    // The first table is named after the file, quotes and all.
    const QString file = path(QStringLiteral("odd \"names\".tsv"));
    // The three rows cover quotes, backslashes and braces written with escapes, a rolled cost, and
    // non-ASCII text including U+2028 with an empty cost.
    writeFile(file,
              "A \"quoted\" cup\tCommon\t1 cp\n"
              "Back\\\\slash {1d6} \\{x\\}\tRare\t{2d6} gp\n"
              "Caf\u00e9 \U0001F409 / \u2028\t\u00dcncommon\t\n");
    // Sixty draws with seed 4 are enough for all three rows to appear, as the final comparison
    // asserts.
    const Run run = runCli({"--table", file, "-n", "60", "-s", "4", "-f", "json"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QList<QByteArray> lines = run.out.split('\n');
    // The output is a bracketed array with one object per line, so the first line is "[" and the
    // last two are "]" and the empty rest after the final newline.
    QCOMPARE(lines.takeFirst(), QByteArray("["));
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.takeLast(), QByteArray("]"));
    QCOMPARE(lines.size(), 60);
    QSet<int> rows;
    for (QByteArray &line : lines) {
        // Every object but the last ends with a comma, which is not part of the object's JSON.
        if (line.endsWith(','))
            line.chop(1);
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Each line must be byte for byte what Qt writes for the same object in compact form.
        QCOMPARE(line, QJsonDocument(object).toJson(QJsonDocument::Compact));
        QCOMPARE(object[QLatin1String("category")].toString(), QStringLiteral("odd \"names\""));
        rows.insert(object[QLatin1String("row")].toInt());
    }
    // The set of rows seen proves each of the three rows was both drawn and read back.
    QCOMPARE(rows, (QSet<int>{1, 2, 3}));
}

void TestCommandLine::textColumnsLineUp()
{
    // 300 seeded rows from category 1 in the default text format.
    const Run run = runCli({"-r", "1", "-n", "300", "-s", "5"});
    QCOMPARE(run.status, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), 302); // header, 300 rows, and the empty rest after the last line end
    QCOMPARE(lines.last(), QByteArray());
    const QByteArray header = lines.first();
    const qsizetype scarcityAt = header.indexOf("Scarcity");
    const qsizetype costAt = header.indexOf("Cost");
    // The header starts with "Item" and two spaces, and Scarcity comes before Cost.
    QVERIFY(header.startsWith("Item  ") && scarcityAt > 0 && costAt > scarcityAt);
    qsizetype widest = 0;
    for (const QByteArray &line : lines.mid(1, 300)) {
        // Two spaces at least before each column, and the columns start where the header's do.
        QCOMPARE(line.mid(scarcityAt - 2, 2), QByteArray("  "));
        QCOMPARE(line.mid(costAt - 2, 2), QByteArray("  "));
        // A column's first character is not a space, so no cell is padded on its left.
        QVERIFY(line.at(scarcityAt) != ' ' && line.at(costAt) != ' ');
        // Lines carry no trailing padding after the last column.
        QVERIFY(!line.endsWith(' '));
        widest = std::max(widest, line.left(scarcityAt).trimmed().size());
    }
    // The Scarcity column sits two columns past the widest item drawn, so the item column is no
    // wider than it needs to be.
    QCOMPARE(scarcityAt, widest + 2); // no wider than the widest item needs
}

void TestCommandLine::wideCharactersLineUp_data()
{
    // An item and the columns a terminal draws it in.
    QTest::addColumn<QByteArray>("item");
    // width is the number of terminal columns the item takes, which may differ from its byte or
    // code-point count.
    QTest::addColumn<int>("width");
    QTest::newRow("plain") << QByteArray("plain cup") << 9;
    QTest::newRow("accented, one code point each") << QByteArray("Caf\u00e9 cr\u00e8me") << 10;
    QTest::newRow("a combining accent") << QByteArray("Cafe\u0301 cup") << 8;
    QTest::newRow("kanji, two columns each") << QByteArray("\u65e5\u672c\u5200\u306e\u9354") << 10;
    QTest::newRow("an emoji picture") << QByteArray("\U0001F409 egg") << 6;
    QTest::newRow("full-width letters") << QByteArray("\uff23\uff35\uff30") << 6;
    QTest::newRow("a zero-width space") << QByteArray("cup\u200bboard") << 8;
}

void TestCommandLine::wideCharactersLineUp()
{
    // The text format pads by the columns a cell takes on a terminal, so
    // the scarcity column starts where its heading does on every line.
    QFETCH(QByteArray, item);
    QFETCH(int, width);
    // The first row's item is 26 characters long, so every row's scarcity column starts at column
    // 28.
    writeFile(path(QStringLiteral("wide.tsv")),
              "Long enough item name here\tRare\t1 gp\n" + item + "\tCommon\t1 cp\n");
    // -u with -n 2 draws each of the two rows once, so the wide item always appears.
    const Run run = runCli({"--table", path(QStringLiteral("wide.tsv")), "-u", "-n", "2", "-s", "1"});
    QCOMPARE(run.status, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    const qsizetype scarcityAt = lines.first().indexOf("Scarcity");
    QCOMPARE(scarcityAt, qsizetype(26 + 2));
    for (const QByteArray &line : lines)
        if (line.startsWith(item))
            QCOMPARE(line, item + QByteArray(scarcityAt - width, ' ') + "Common    1 cp");
    QVERIFY(run.out.contains(item));
}

void TestCommandLine::hugeCellOverflowsItsColumn()
{
    // One 1 MiB item among short rows: the text format once padded every
    // line to its width, writing gigabytes. Now a long cell overflows and
    // the output stays in proportion to the rows drawn, as tsv's does.
    QByteArray bytes;
    for (int i = 0; i < 99; ++i)
        bytes += "Cup " + QByteArray::number(i) + "\tCommon\t1 cp\n";
    // The item is (1 << 20) - 8 = 1,048,568 bytes of 'x'.
    bytes += QByteArray((1 << 20) - 8, 'x') + "\tRare\t9 gp\n"; // just the limit
    writeFile(path(QStringLiteral("huge.tsv")), bytes);
    const QStringList args{"--table", path(QStringLiteral("huge.tsv")), "-n", "1000", "-s", "3"};
    // The same seeded run is printed in text and in tsv so that the two sizes can be compared.
    const Run text = runCli(args + QStringList{"-f", "text"});
    const Run tsv = runCli(args + QStringList{"-f", "tsv"});
    QCOMPARE(text.status, 0);
    QVERIFY(tsv.out.count("xxxxxxxxxx\t") > 0); // the huge row was drawn
    // Text may exceed tsv only by a bounded padding per line: at most 2 × (MaxWidth + 2) bytes for
    // each of 1,001 lines.
    QVERIFY2(text.out.size() < tsv.out.size() + 1001 * 2 * (cli::Columns::MaxWidth + 2),
             qPrintable(QString::number(text.out.size())));
    // Short rows still line up under the header.
    const QList<QByteArray> lines = text.out.split('\n');
    const qsizetype scarcityAt = lines.first().indexOf("Scarcity");
    // The short "Cup" rows still put Common under the Scarcity heading despite the huge cell.
    for (const QByteArray &line : lines.mid(1))
        if (line.startsWith("Cup"))
            QCOMPARE(line.indexOf("Common"), scarcityAt);
}

void TestCommandLine::listShowsEveryCategory()
{
    // Lists the built-in categories: a header line, then one line per category.
    const Run run = runCli({"--list"});
    QCOMPARE(run.status, 0);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 1 + catalogue::CategoryCount);
    QVERIFY(lines[0].startsWith("Number"));
    for (int c = 1; c <= catalogue::CategoryCount; ++c) {
        // simplified() collapses the padding so the number is the first field, the short name the
        // second and the row count the last.
        const QList<QByteArray> fields = lines[c].simplified().split(' ');
        QCOMPARE(fields.first(), QByteArray::number(c));
        QCOMPARE(fields.at(1), cli::shortName(c).toUtf8());
        QCOMPARE(fields.last(), QByteArray::number(catalogue::table(c).rowCount()));
        QCOMPARE(cli::categoryNamed(QString::fromUtf8(fields.at(1))), c); // the name to type works
    }
    QVERIFY(lines[3].contains("  Minerals  "));
}

void TestCommandLine::dumpRollsBack_data()
{
    // The same rows as jsonReadsBack: one per category.
    jsonReadsBack_data();
}

void TestCommandLine::dumpRollsBack()
{
    QFETCH(int, category);
    const Run dump = runCli({"--dump", QString::number(category)});
    QCOMPARE(dump.status, 0);
    const QString file = path(cli::shortName(category) + QStringLiteral(".tsv"));
    // The file is named after the category's short name, which then becomes the category field in
    // JSON.
    writeFile(file, dump.out);

    // Every row weighs 1, so the same seed draws the same rows as the built-in table.
    const QStringList rest{"-n", "200", "-s", "9", "-f", "tsv"};
    // Rolling the dumped file with the same seed must print exactly what rolling the built-in
    // category prints.
    const Run fromFile = runCli(QStringList{"--table", file} + rest);
    QCOMPARE(fromFile.status, 0);
    QCOMPARE(fromFile.out, runCli(QStringList{"--roll", QString::number(category)} + rest).out);

    // In json the category is the file's name without its extension.
    const Run json = runCli({"--table", file, "-f", "json"});
    QCOMPARE(QJsonDocument::fromJson(json.out).array().at(0)[QLatin1String("category")].toString(),
             cli::shortName(category));
}

void TestCommandLine::editedDumpRolls()
{
    // Dump, add a row of the referee's own with a great weight, roll again.
    QByteArray table = runCli({"--dump", "minerals"}).out;
    // An empty cost prints as "--"; the weight 1,000,000 is the largest a weight can be.
    table += "Dragon's egg\tRare\t\t1000000\n";
    const QString file = path(QStringLiteral("mine.tsv"));
    writeFile(file, table);
    // Seed 11 fixes the 100 draws, so the count of 100 dragon's eggs is exact, not a chance.
    const Run run = runCli({"--table", file, "-n", "100", "-s", "11", "-f", "tsv"});
    QCOMPARE(run.status, 0);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 101);
    QCOMPARE(lines.count("Dragon's egg\tRare\t--"), 100); // 50 other rows weigh 1 in 1,000,050
}

void TestCommandLine::weightsHoldThroughAFile()
{
    // Bells weigh 6, 3 and 1: the counts of 100,000 draws must fit them.
    const Run run =
        runCli({"--table", path(QStringLiteral("bells.tsv")), "-n", "100000", "-s", "2", "-f", "tsv"});
    QCOMPARE(run.status, 0);
    std::map<QByteArray, int> seen;
    for (const QByteArray &line : run.out.trimmed().split('\n').mid(1))
        ++seen[line.split('\t').first()];
    // All three bells must appear among the 100,000 draws.
    QCOMPARE(int(seen.size()), 3);
    double chiSquare = 0;
    for (const auto &[name, weight] : {std::pair{"Copper bell", 6}, {"Silver bell", 3}, {"Ghost bell", 1}}) {
        // The expected counts are 60,000, 30,000 and 10,000 for weights 6, 3 and 1 out of 10.
        const double expected = 100000.0 * weight / 10;
        chiSquare += (seen[name] - expected) * (seen[name] - expected) / expected;
    }
    QVERIFY2(chiSquare < 13.82, qPrintable(QString::number(chiSquare))); // upper 0.1 % point, 2 degrees
}

void TestCommandLine::unseededRunsDiffer()
{
    // Unseeded runs draw afresh: two runs of 20 rows match with chance 78^-20.
    const Run a = runCli({"-r", "1", "-n", "20", "-f", "tsv"});
    const Run b = runCli({"-r", "1", "-n", "20", "-f", "tsv"});
    QCOMPARE(a.status, 0);
    // 21 lines: the header and 20 rows.
    QCOMPARE(a.out.count('\n'), 21);
    QVERIFY(a.out != b.out);
}

void TestCommandLine::writeErrorEndsWithStatus1_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<qint64>("room");
    // --version fails on its first write when the device has no room.
    QTest::newRow("full at once") << QStringList{"--version"} << qint64(0);
    // A million rows fill 3.5 MB part-way through the output.
    QTest::newRow("full after a few blocks")
        << QStringList{"-r", "1", "-n", "1000000", "-s", "1"} << qint64(3'500'000);
    // A short JSON run still fails when only 100 bytes fit.
    QTest::newRow("full at the last bytes")
        << QStringList{"-r", "2", "-n", "10", "-s", "1", "-f", "json"} << qint64(100);
}

void TestCommandLine::writeErrorEndsWithStatus1()
{
    QFETCH(QStringList, args);
    QFETCH(qint64, room);
    // The device accepts room bytes and then fails every write.
    FullDevice full(room);
    const Run run = runWith(full, args);
    // A write failure ends with status 1, unlike the status 2 of refused arguments.
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err,
             QStringLiteral("oddmentor: cannot write to standard output: No space left on device\n"));
    // The run wrote until the device was full and then stopped, so written equals room.
    QCOMPARE(full.written, room); // it wrote all it could, then stopped
}

void TestCommandLine::helpCoversEveryOption()
{
    const QString help = QString::fromUtf8(runCli({"--help"}).out);
    // Some fragments span a line break, since long descriptions wrap onto a new line indented
    // under the text before.
    for (const char *option : {"-r, --roll",
                               "--table FILE",
                               "'-' reads standard\n                         input",
                               "--pick NAME",
                               "-n, --count",
                               "-u, --unique",
                               "--scarcity LIST",
                               "--min-cost AMOUNT",
                               "--max-cost AMOUNT",
                               "-s, --seed",
                               "-f, --format",
                               "--max-output SIZE",
                               "--check FILE",
                               "-l, --list",
                               "--dump",
                               "-h, --help",
                               "-v, --version",
                               "--total",
                               "--group",
                               "--deck NAME",
                               "--shuffle",
                               "--strict",
                               "never\n                         read the clock"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    // A terminal's worth: no line wider than 79 columns, no section longer
    // than 24 lines.
    for (const QString &section : help.split(QStringLiteral("\n\n"))) {
        // Sections are separated by blank lines, and each must hold fewer than 24 lines.
        QVERIFY2(section.count(QLatin1Char('\n')) < 24, qPrintable(section));
        for (const QString &line : section.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 79, qPrintable(line));
    }
    // Three examples are indented lines that start with the program's name and a long option.
    QCOMPARE(help.count(QStringLiteral("\n  oddmentor --")), 3); // the examples
    // The exact version line, newline included.
    QCOMPARE(runCli({"--version"}).out, QByteArray("oddmentor 1.1.1\n"));
}

void TestCommandLine::filtersKeepTheRightRows_data()
{
    // Which rows of a small file each filter keeps, as the distinct lines of
    // 200 results; "" when the filter is refused.
    QTest::addColumn<QStringList>("filter");
    // rows is the sorted list of distinct result lines expected, header excluded.
    QTest::addColumn<QStringList>("rows");
    // error is the whole refusal message after the program's name, empty when the filter is
    // accepted.
    QTest::addColumn<QString>("error");
    const QString ok;
    // Scarcity filtering ignores case even for accented letters: "é" keeps the row whose scarcity
    // is "É".
    QTest::newRow("a capital accent, folded")
        << QStringList{"--scarcity", "é"} << QStringList{"Egg\tÉ\t--"} << ok;
    QTest::newRow("a small accent, folded")
        << QStringList{"--scarcity", "É"} << QStringList{"Egg\tÉ\t--"} << ok;
    // A scarcity containing a comma matches when the filter lists it whole.
    QTest::newRow("a scarcity holding a comma")
        << QStringList{"--scarcity", "rare, CURSED"} << QStringList{"Ring\tRare, cursed\t110 cp"} << ok;
    QTest::newRow("a list of scarcities")
        << QStringList{"--scarcity", "rare,é"} << QStringList{"Cup\tRare\t29 cp", "Egg\tÉ\t--"} << ok;
    QTest::newRow("--scarcity twice") << QStringList{"--scarcity", "Rare, cursed", "--scarcity", "rare"}
                                      << QStringList{"Cup\tRare\t29 cp", "Ring\tRare, cursed\t110 cp"} << ok;
    // A gold piece is 100 cp, so 1.1 gp is 110 cp and only the Ring is at least that.
    QTest::newRow("1.1 gp is 110 cp")
        << QStringList{"--min-cost", "1.1gp"} << QStringList{"Ring\tRare, cursed\t110 cp"} << ok;
    QTest::newRow("0.29 gp is 29 cp")
        << QStringList{"--max-cost", "0.29gp"} << QStringList{"Cup\tRare\t29 cp"} << ok;
    // An electrum piece is 50 cp, so 0.58 ep is 29 cp and only the Cup lies between the two
    // bounds.
    QTest::newRow("0.58 ep is 29 cp") << QStringList{"--min-cost", "0.58ep", "--max-cost", "0.58 ep"}
                                      << QStringList{"Cup\tRare\t29 cp"} << ok;
    // Full case folding, as Python's str.casefold() has it, and one
    // canonical form for accents.
    QTest::newRow("ß folded as ss") << QStringList{"--scarcity", "straße"} << QStringList{"Map\tSTRASSE\t--"}
                                    << ok;
    QTest::newRow("a ligature folded")
        << QStringList{"--scarcity", "FINE"} << QStringList{"Oil\tﬁne\t--"} << ok;
    QTest::newRow("a dotted capital I folded")
        << QStringList{"--scarcity", "i\u0307nce"} << QStringList{"Ink\tİnce\t1.000,5 gp"} << ok;
    QTest::newRow("an accent written apart")
        << QStringList{"--scarcity", "E\u0301"} << QStringList{"Egg\tÉ\t--"} << ok;
    // "1.000,5" is no amount: commas group only the whole digits.
    QTest::newRow("a comma after the point")
        << QStringList{"--max-cost", "2gp"} << QStringList{"Cup\tRare\t29 cp", "Ring\tRare, cursed\t110 cp"}
        << ok;
    // The message quotes both --scarcity options given.
    QTest::newRow("no scarcity of the file")
        << QStringList{"--scarcity", "cursed", "--scarcity", "x"} << QStringList{}
        << "no row of 'filters' can pass --scarcity 'cursed' --scarcity 'x'";
    QTest::newRow("an empty one in the list") << QStringList{"--scarcity", "rare,,common"} << QStringList{}
                                              << "--scarcity 'rare,,common' lists an empty scarcity";
}

void TestCommandLine::filtersKeepTheRightRows()
{
    QFETCH(QStringList, filter);
    QFETCH(QStringList, rows);
    QFETCH(QString, error);
    // Six rows: a plain price, a scarcity with a comma, accented, folded and ligature scarcities,
    // and a cost "1.000,5 gp" that is not an amount.
    writeFile(path(QStringLiteral("filters.tsv")),
              "Cup\tRare\t29 cp\nRing\tRare, cursed\t110 cp\nEgg\tÉ\t\nMap\tSTRASSE\t\nOil\tﬁne\t\n"
              "Ink\tİnce\t1.000,5 gp\n");
    // Unseeded, 200 draws, so every kept row is very likely to show among the results.
    const Run run = runCli(
        QStringList{"--table", path(QStringLiteral("filters.tsv")), "-n", "200", "-f", "tsv"} + filter);
    // A refused filter must print this exact message and status 2.
    if (!error.isEmpty()) {
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err, QStringLiteral("oddmentor: %1\n").arg(error));
        return;
    }
    QCOMPARE(run.err, QString());
    // The header is dropped and each distinct line kept once, sorted, so only which rows were
    // drawn is compared.
    QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    lines.removeDuplicates();
    lines.sort();
    QCOMPARE(lines, rows);
}

void TestCommandLine::maxOutputIsExact_data()
{
    QTest::addColumn<QStringList>("args");
    // The "@" is replaced in maxOutputIsExact, which also writes odd.tsv before running.
    const QStringList odd{"--table", "@/odd.tsv", "-n", "40", "-s", "5"};
    QTest::newRow("text") << odd;
    QTest::newRow("tsv") << odd + QStringList{"-f", "tsv"};
    QTest::newRow("json") << odd + QStringList{"-f", "json"};
    QTest::newRow("unique") << odd + QStringList{"-u", "-n", "4"};
    // A single built-in row with a seed.
    QTest::newRow("one row") << QStringList{"-r", "minerals", "-s", "1"};
    QTest::newRow("nested, json") << QStringList{"--table", "@/nest.tsv", "-n", "2", "-f", "json"};
    // Adds --total, --group and both together in each output format.
    for (const char *format : {"text", "tsv", "json"}) {
        QTest::addRow("total, %s", format) << odd + QStringList{"--total", "-f", format};
        QTest::addRow("grouped, %s", format) << odd + QStringList{"--group", "-f", format};
        QTest::addRow("grouped and totalled, %s", format)
            << odd + QStringList{"--group", "--total", "-f", format};
    }
}

void TestCommandLine::maxOutputIsExact()
{
    // A run prints within --max-output exactly as large as its output, and
    // is refused one byte below it.
    QFETCH(QStringList, args);
    // args are rewritten before odd.tsv is written, so each row runs against the same freshly
    // written file.
    args.replaceInStrings(QStringLiteral("@"), m_dir.path());
    // Rows with quotes and backslashes, full-width scarcity letters, a cell wider than any column,
    // an empty cost, and a rolled price with weight 3.
    writeFile(path(QStringLiteral("odd.tsv")),
              "Say \"hi\" a\\\\b\tＲａｒｅ\t1 gp\n"
              "A cell far wider than any column may grow, past forty\tCommon\t{1d100} cp\n"
              "Cup\tRare, cursed\t\nÉtui\tUncommon\t{2d6} sp\t3\n");
    const Run whole = runCli(args);
    QCOMPARE(whole.status, 0);
    const QString size = QString::number(whole.out.size());
    // A limit equal to the run's output size prints it unchanged and without error.
    const Run exact = runCli(args + QStringList{"--max-output", size});
    QCOMPARE(exact.err, QString());
    QCOMPARE(exact.out, whole.out);
    // One byte below, the run is refused with status 2, names that limit and prints nothing.
    const Run less = runCli(args + QStringList{"--max-output", QString::number(whole.out.size() - 1)});
    QCOMPARE(less.status, 2);
    QVERIFY2(less.err.contains(QStringLiteral("would print more than %1 bytes").arg(whole.out.size() - 1)),
             qPrintable(less.err));
    QCOMPARE(less.out, QByteArray());
}

void TestCommandLine::checkGrowsWithTheFile()
{
    // A thousand rows standing for a table of a thousand: each row of that
    // table printed once (60.9 MB when every such row reprinted it).
    QByteArray bytes = "[A]\n" + QByteArray("{T}\t\t\n").repeated(1000) + "[T]\n";
    for (int i = 0; i < 1000; ++i)
        bytes += "Row " + QByteArray::number(i) + "\tCommon\t1 cp\n";
    writeFile(path(QStringLiteral("square.tsv")), bytes);
    const Run run = runCli({"--check", path(QStringLiteral("square.tsv"))});
    QCOMPARE(run.status, 0);
    // Each of T's rows is printed once by --check, not once for each row of A that names T.
    QCOMPARE(run.out.count("Row 999 |"), 1);
    // 2,002 lines: the headings of A and T and 1,000 rows under each.
    QCOMPARE(run.out.count("\n"), 2002);
    // The output must stay under 16 times the file's size.
    QVERIFY2(run.out.size() < 16 * bytes.size(), qPrintable(QString::number(run.out.size())));
}

void TestCommandLine::checkShowsEveryChance_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");
    // With no other arguments the run checks loot.tsv: Loot's weights are 1 and 3 of 4, Gems' 1
    // and 2 of 3, and line numbers count each table's bracketed heading line.
    QTest::newRow("every table")
        << QStringList{}
        << "[Loot] line 1: 2 rows, total weight 4\n"
           "  line 2: 1/4 (25.00%)  {Gems} (stands for a whole row: its share of each chance under [Gems])\n"
           "  line 3: 3/4 (75.00%)  Rope | Common | 1 sp\n"
           "[Gems] line 4: 2 rows, total weight 3\n"
           "  line 5: 1/3 (33.33%)  Ruby | Rare | 5 gp\n"
           "  line 6: 2/3 (66.67%)  Opal | Rare | {1d6} gp\n"
           "[Spare] line 7: 1 row, total weight 1\n"
           "  line 8: 1/1 (100%)  Nail | Common | 1 cp\n"
           "Not reached from 'Loot', the table --table rolls: Spare (--pick rolls them)\n";
    // Ruby passes always, Opal when the die shows 3 or more: 1/3 against
    // 2/3 * 4/6 of Gems, so 3/7 and 4/7 of what passes. Gems is listed once,
    // under the rows picked.
    QTest::newRow("picked and filtered")
        << QStringList{"--pick", "loot", "--min-cost", "3gp"}
        << "[Loot] line 1: 2 rows, total weight 4; 1 row can pass the filter\n"
           "  line 2: 100%  {Gems} (stands for a whole row: its share of each chance under [Gems])\n"
           "  line 3: 0%  Rope | Common | 1 sp\n"
           "[Gems] line 4: 2 rows, total weight 3; 2 rows can pass the filter\n"
           "  line 5: 42.86%  Ruby | Rare | 5 gp\n"
           "  line 6: 57.14%  Opal | Rare | {1d6} gp\n"
           "Not reached from 'Loot', the table --table rolls: Spare (--pick rolls them)\n";
    // A chance of 10^-300 is not nothing, and the row beside it not certain.
    QTest::newRow("a chance past every decimal")
        << QStringList{"@/tiny.tsv", "--max-cost", "100cp"}
        << "[tiny]: 2 rows, total weight 2; 2 rows can pass the filter\n"
           "  line 1: 1.0e-298%  a | Rare | {100d1000} cp\n"
           "  line 2: 100% - 1.0e-298%  b | Rare | 1 cp\n";
    // Half the rolls draw 2d6 gems (7 on average, 7/6 of each), half a
    // ring that is gold when 1d6 shows 5 or 6. Worth 1/2 (1/3 of 1000 cp +
    // 2/3 of 10 cp) = 170 cp of ring and 7/6 (5000 + 10000 + 2500) cp of
    // gems a roll: 20586 2/3 cp.
    QTest::newRow("a hoard's exact figures")
        << QStringList{"@/hoard.tsv"}
        << "[Hoard] line 1: 2 rows, total weight 2\n"
           "  line 2: 1/2 (50.00%)  {2d6 Gems} (stands for that many whole rows of [Gems])\n"
           "  line 3: 1/2 (50.00%)  {set $n=1d6}{if $n >= 5: Gold|Copper} ring | Common | {if $n >= 5: 10 "
           "gp|1 sp}\n"
           "  line 2 {2d6 Gems}: reached 1/2 (50.00%) per roll; count 2: 1/36 (2.78%), 3: 1/18 (5.56%), "
           "4: 1/12 (8.33%), 5: 1/9 (11.11%), 6: 5/36 (13.89%), 7: 1/6 (16.67%), 8: 5/36 (13.89%), "
           "9: 1/9 (11.11%), 10: 1/12 (8.33%), 11: 1/18 (5.56%), 12: 1/36 (2.78%); mean 7\n"
           "  line 3 {1d6}: reached 1/2 (50.00%) per roll; roll 1: 1/6 (16.67%), 2: 1/6 (16.67%), "
           "3: 1/6 (16.67%), 4: 1/6 (16.67%), 5: 1/6 (16.67%), 6: 1/6 (16.67%); mean 7/2\n"
           "  line 3 {if $n >= 5: Gold|Copper}: reached 1/2 (50.00%) per roll; then 1/3 (33.33%), else 2/3 "
           "(66.67%)\n"
           "  line 3 {if $n >= 5: 10 gp|1 sp}: reached 1/2 (50.00%) per roll; then 1/3 (33.33%), else 2/3 "
           "(66.67%)\n"
           "  expected number per roll of each row:\n"
           "    line 3: 1/2 (50.00%)  {set $n=1d6}{if $n >= 5: Gold|Copper} ring | Common | {if $n >= 5: 10 "
           "gp|1 sp}\n"
           "    line 5: 7/6  Garnet | Uncommon | 50 gp\n"
           "    line 6: 7/6  Opal | Rare | 100 gp\n"
           "    line 7: 7/6  Pearl | Rare | {1d4*10} gp\n"
           "  expected value: 205 gp 8 sp 6 2/3 cp\n"
           "[Gems] line 4: 3 rows, total weight 3\n"
           "  line 5: 1/3 (33.33%)  Garnet | Uncommon | 50 gp\n"
           "  line 6: 1/3 (33.33%)  Opal | Rare | 100 gp\n"
           "  line 7: 1/3 (33.33%)  Pearl | Rare | {1d4*10} gp\n";
    // A roll table as the tabletop draws it: 6 is rolled again, 7 and 8
    // (9 is past the die) are Frogs, and 3 and 4 draw Sparks and Glow
    // together: 2 + 2 of the 7 numbers for Sparks, 2 + 1 for Glow.
    QTest::newRow("a roll table drawing results together")
        << QStringList{"@/surge.json"}
        << "[Surge] line 4: results[2] \"Frogs\" covers 7 to 9, past 1d8's 1 to 8: drawn on 7 and 8\n"
           "[Surge] line 1: 1 number of 1d8 (6) is in no result: rolled again, as the tabletop does (1 of "
           "its 8 "
           "ways)\n"
           "[Surge] line 2: results[0] \"Sparks\" and results[1] \"Glow\" drawn together on 3 and 4 of 1d8, "
           "as "
           "the rows of [Surge (results 0 + 1)]\n"
           "[Surge] line 2: results[0] \"Sparks\" is drawn with chance 4/7 (57.14%)\n"
           "[Surge] line 3: results[1] \"Glow\" is drawn with chance 3/7 (42.86%)\n"
           "[Surge] line 4: results[2] \"Frogs\" is drawn with chance 2/7 (28.57%)\n"
           "[Surge] line 1: 4 rows, total weight 7\n"
           "  line 2: 2/7 (28.57%)  Sparks |  | --\n"
           "  line 3: 1/7 (14.29%)  Glow |  | --\n"
           "  line 4: 2/7 (28.57%)  Frogs |  | --\n"
           "  line 2: 2/7 (28.57%)  {2 unique Surge (results 0 + 1)} (stands for that many whole rows of "
           "[Surge "
           "(results 0 + 1)])\n"
           "  line 2 {2 unique Surge (results 0 + 1)}: reached 2/7 (28.57%) per roll; count 2: 1 (100%); "
           "mean 2\n"
           "  expected number per roll of each row:\n"
           "    line 2: 2/7 (28.57%)  Sparks |  | --\n"
           "    line 3: 1/7 (14.29%)  Glow |  | --\n"
           "    line 4: 2/7 (28.57%)  Frogs |  | --\n"
           "    line 2: 2/7 (28.57%)  Sparks |  | --\n"
           "    line 3: 2/7 (28.57%)  Glow |  | --\n"
           "[Surge (results 0 + 1)] line 2: results[0] \"Sparks\" and results[1] \"Glow\", drawn together on "
           "3 "
           "and 4 of 1d8\n"
           "[Surge (results 0 + 1)] line 2: 2 rows, total weight 2\n"
           "  line 2: 1/2 (50.00%)  Sparks |  | --\n"
           "  line 3: 1/2 (50.00%)  Glow |  | --\n";
}

void TestCommandLine::checkShowsEveryChance()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    // The loot file unless the arguments name another.
    if (!args.value(0).startsWith(QLatin1Char('@')))
        args.prepend(QStringLiteral("@/loot.tsv"));
    // After the loot file is prepended as needed, "@" is replaced in every argument.
    args.replaceInStrings(QStringLiteral("@"), m_dir.path());
    // --check goes first, followed by the file and any filter options of the row.
    const Run run = runCli(QStringList{"--check"} + args);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(QString::fromUtf8(run.out), out);
}

void TestCommandLine::countsPrintEveryRow()
{
    // Each result of a line that is only {3 Gems} is three rows, each a
    // gem with its own price, in every format.
    writeFile(path(QStringLiteral("three.tsv")), "{3 Gems}\n[Gems]\nOpal\tRare\t{1d6} gp\n");
    // 200 results of three Opal rows each give 600 Opal mentions in every format.
    for (const char *format : {"tsv", "json", "text"}) {
        const Run run =
            runCli({"--table", path(QStringLiteral("three.tsv")), "-n", "200", "-s", "4", "-f", format});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.count("Opal"), 600);
    }
    // --min-cost 7gp is above the 6 gp a 1d6 gp opal can reach, so no gem passes and the run ends
    // with status 0 and no Opal lines.
    const Run none = runCli({"--table", path(QStringLiteral("three.tsv")), "-n", "5", "--min-cost", "7gp"});
    QCOMPARE(none.status, 0);
    QCOMPARE(none.out.count("Opal"), 0); // no gem passes: the results are empty, not drawn for ever
}

void TestCommandLine::countRowsAlikeInEveryFormat()
{
    // A table of counts whose own rows roll: each such row printed as it
    // came up, in JSON and text as in TSV, not its first roll again.
    writeFile(path(QStringLiteral("sacks.tsv")),
              "{1d6*10} gp in a sack\tCommon\t{1d6*10} gp\n{2 Gems}\n[Gems]\nOpal\tRare\t{1d6} gp\n");
    // The list ends with "-f", so each format name is appended as its value.
    const QStringList args{"--table", path(QStringLiteral("sacks.tsv")), "-n", "40", "-s", "7", "-f"};
    const Run tsv = runCli(args + QStringList{"tsv"});
    const Run json = runCli(args + QStringList{"json"});
    const Run text = runCli(args + QStringList{"text"});
    QCOMPARE(tsv.status, 0);
    // Starts with the tsv header, so the list rebuilt from JSON compares line for line with the
    // tsv output.
    QStringList fromJson{"item\tscarcity\tcost"};
    for (const QJsonValue &v : QJsonDocument::fromJson(json.out).array()) {
        const QJsonObject o = v.toObject();
        fromJson << o.value("item").toString() + '\t' + o.value("scarcity").toString() + '\t'
                + o.value("cost").toString();
    }
    const QStringList lines = QString::fromUtf8(tsv.out).split('\n', Qt::SkipEmptyParts);
    // The same seed prints the same rolled rows in JSON as in tsv, each with its own rolled cost.
    QCOMPARE(fromJson, lines);
    // More than six distinct lines, header included, shows the sacks were rolled anew for each
    // result.
    QVERIFY(QSet<QString>(lines.begin(), lines.end()).size() > 6); // the sacks differ from roll to roll
    // Each item appears in the text output followed by at least two spaces of padding.
    for (const QString &line : lines.mid(1))
        QVERIFY2(text.out.contains(line.section('\t', 0, 0).toUtf8() + "  "), qPrintable(line));
}

void TestCommandLine::uniqueGivesACountsRowsFiltered()
{
    // Without repeats, a count line drawn once still gives its rows one by
    // one, each passing the filter on its own, never one line of them all.
    writeFile(path(QStringLiteral("once.tsv")),
              "{3 Gems}\nRope\tCommon\t1 sp\n[Gems]\nOpal\tRare\t{1d6} gp\nJet\tRare\t2 gp\n");
    // Twenty seeds, with --max-cost 3gp excluding opals that roll 4 to 6 gp.
    for (int seed = 1; seed <= 20; ++seed) {
        const Run run = runCli({"--table", path(QStringLiteral("once.tsv")), "-u", "-n", "2", "-s",
                                QString::number(seed), "-f", "tsv", "--max-cost", "3gp"});
        QCOMPARE(run.status, 0);
        // The header and the empty rest after the final newline are dropped, leaving only result
        // lines.
        const QList<QByteArray> lines = run.out.split('\n').mid(1, run.out.count('\n') - 1);
        // Drawing both rows of the file without repeats always gives Rope once.
        QCOMPARE(lines.count("Rope\tCommon\t1 sp"), 1);
        // One Rope plus up to three gems from {3 Gems}, fewer when a gem fails the filter.
        QVERIFY(lines.size() >= 1 && lines.size() <= 4);
        // Opals must cost 1 to 3 gp, and Jet 2 gp.
        static const QRegularExpression gem(QStringLiteral("^(Opal\tRare\t[123]|Jet\tRare\t2) gp$"));
        for (const QByteArray &line : lines)
            QVERIFY2(line.startsWith("Rope") || gem.match(QString::fromUtf8(line)).hasMatch(), line);
    }
}

// Runs the tests with a QCoreApplication, so no GUI application object exists during the runs.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

void TestCommandLine::totalEndsEveryFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("extra");
    // For json, last is the compact JSON of the final array element instead.
    QTest::addColumn<QByteArray>("last"); // the last line, text and tsv cells apart by " | "

    // The purse sums to 123,463 cp, which is 1,234 gp 6 sp 3 cp; Pebble's "--" counts as the one
    // result without a price.
    QTest::newRow("text") << "text" << QStringList{}
                          << QByteArray("Total: 1,234 gp 6 sp 3 cp, 6 results, 1 without a price");
    QTest::newRow("tsv") << "tsv" << QStringList{}
                         << QByteArray("Total of 6 results, 1 without a price |  | 1,234 gp 6 sp 3 cp");
    // In JSON the copper sum is a string, which can hold a fraction such as "0.5".
    QTest::newRow("json") << "json" << QStringList{}
                          << QByteArray(R"({"copper":"123463","results":6,"total":"1,234 gp 6 sp 3 cp",)"
                                        R"("withoutPrice":1})");
    // 13 cp as a limit keeps Chalk (0.25 ep = 12.5 cp) and Crumb (0.5 cp), which total 13 cp, or 1
    // sp 3 cp.
    QTest::newRow("text, cheap only") << "text" << QStringList{"--max-cost", "13 cp", "-n", "2"}
                                      << QByteArray("Total: 1 sp 3 cp, 2 results");
    // Only the 0.5 cp Crumb costs at most 1 cp.
    QTest::newRow("json, fractions")
        << "json" << QStringList{"--max-cost", "1 cp", "-n", "1"}
        << QByteArray(R"({"copper":"0.5","results":1,"total":"0.5 cp","withoutPrice":0})");
}

// The sum of every row of a table drawn once each, in every format.
void TestCommandLine::totalEndsEveryFormat()
{
    QFETCH(QString, format);
    QFETCH(QStringList, extra);
    QFETCH(QByteArray, last);
    // -u -n 6 draws each row of the purse once, so the total does not depend on the seed.
    const QStringList args =
        QStringList{"--table", path("purse.tsv"), "-u", "-n", "6", "-s", "3", "-f", format} + extra;
    const Run plain = runCli(args);
    const Run totalled = runCli(args + QStringList{"--total"});
    QCOMPARE(totalled.status, 0);
    QCOMPARE(totalled.err, QString());
    if (format == QLatin1String("json")) {
        // Still one JSON array: the results, then the total.
        const QJsonArray array = QJsonDocument::fromJson(totalled.out).array();
        // The totalled array holds one more element than the plain one.
        QCOMPARE(array.size(), QJsonDocument::fromJson(plain.out).array().size() + 1);
        QCOMPARE(QJsonDocument(array.last().toObject()).toJson(QJsonDocument::Compact), last);
        return;
    }
    // The results as before, then one line.
    QVERIFY(totalled.out.startsWith(plain.out));
    // Exactly one line follows the results: the total.
    QCOMPARE(cellLines(totalled.out.mid(plain.out.size())), QByteArrayList{last});
}

void TestCommandLine::groupsEveryFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArrayList>("lines"); // sorted, cells apart by " | "

    // Three opals at 500 gp and a 10 gp garnet total 1,510 gp; Pebble's "none" is the result
    // without a price.
    QTest::newRow("text") << "text"
                          << QByteArrayList{"Garnet | Uncommon | 10 gp", "Item | Scarcity | Cost",
                                            "Opal \xc3\x97"
                                            "3 | Rare | 500 gp",
                                            "Pebble | Common | none",
                                            "Total: 1,510 gp, 5 results, 1 without a price"};
    // tsv adds a count column, and the total's count is 5, the results drawn.
    QTest::newRow("tsv") << "tsv"
                         << QByteArrayList{"Garnet | Uncommon | 10 gp | 1", "Opal | Rare | 500 gp | 3",
                                           "Pebble | Common | none | 1",
                                           "Total of 5 results, 1 without a price |  | 1,510 gp | 5",
                                           "item | scarcity | cost | count"};
    // Opal's object is left out of the expected lines because its row number depends on which of
    // its three rows came first.
    QTest::newRow("json")
        << "json"
        << QByteArrayList{
               R"({"category":"gems","cost":"10 gp","count":1,"item":"Garnet","row":3,"scarcity":"Uncommon"})",
               R"({"category":"gems","cost":"none","count":1,"item":"Pebble","row":5,"scarcity":"Common"})",
               R"({"copper":"151000","results":5,"total":"1,510 gp","withoutPrice":1})"};
}

// Identical results once with their count, the total counting all of them.
void TestCommandLine::groupsEveryFormat()
{
    QFETCH(QString, format);
    QFETCH(QByteArrayList, lines);
    // -u -n 5 draws all five rows of gems.tsv once, so the groups are fixed whatever the seed.
    const Run run =
        runCli({"--table", path("gems.tsv"), "-u", "-n", "5", "-f", format, "--group", "--total"});
    QCOMPARE(run.status, 0);
    QByteArrayList got;
    if (format == QLatin1String("json")) {
        // Opal's group is checked for a count of 3 and then skipped, and the remaining objects are
        // compared as compact JSON.
        for (const QJsonValue v : QJsonDocument::fromJson(run.out).array()) {
            // The opals' row is whichever of their three came first.
            if (v.toObject().value(QLatin1String("item")) == QLatin1String("Opal")) {
                QCOMPARE(v.toObject().value(QLatin1String("count")).toInt(), 3);
                continue;
            }
            got << QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
        }
    } else {
        // Text and tsv lines are split into cells the same way.
        got = cellLines(run.out);
        // The header first and the total last, the groups between.
        QVERIFY(got.front().startsWith("item") || got.front().startsWith("Item"));
        QVERIFY(got.back().startsWith("Total"));
    }
    // Sorted so the groups compare whatever order they were printed in.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, lines);
}

// Grouped, a seeded run prints how often each result came up in the same
// run printed whole, in the order each first came.
void TestCommandLine::groupsCountWhatWasDrawn()
{
    // 2,000 seeded draws printed as JSON, once whole and once grouped.
    const QStringList args{"--table", path("loot.tsv"), "-n", "2000", "-s", "7", "-f", "json"};
    QList<QPair<QJsonObject, int>> expected;
    for (const QJsonValue v : QJsonDocument::fromJson(runCli(args).out).array()) {
        QJsonObject o = v.toObject();
        // The row number is removed so results are matched on category, item, scarcity and cost.
        o.remove(QLatin1String("row"));
        // A linear search keeps each result's first appearance in order, which is the order the
        // grouped run must print.
        const auto at =
            std::find_if(expected.begin(), expected.end(), [&](const auto &e) { return e.first == o; });
        if (at == expected.end())
            expected.append({o, 1});
        else
            ++at->second;
    }
    QList<QPair<QJsonObject, int>> grouped;
    for (const QJsonValue v : QJsonDocument::fromJson(runCli(args + QStringList{"--group"}).out).array()) {
        QJsonObject o = v.toObject();
        o.remove(QLatin1String("row"));
        // take() removes count so the rest of the object compares with the ungrouped objects.
        const int count = o.take(QLatin1String("count")).toInt();
        grouped.append({o, count});
    }
    QVERIFY(expected.size() > 5); // the opals' rolled prices make several groups
    // Both the order of the groups and their counts must match what the whole run drew.
    QCOMPARE(grouped, expected);
}

namespace {

// The items a run printed as tsv, one per result.
QByteArrayList itemsOf(const QByteArray &tsv)
{
    // Skips the tsv header and the empty line after the last newline, keeping the first cell of
    // each line.
    QByteArrayList items;
    for (const QByteArray &line : tsv.split('\n').mid(1))
        if (!line.isEmpty())
            items << line.split('\t').front();
    return items;
}

// "3/7", the chance --check --deck prints for left of all cards, reduced.
QByteArray fraction(qint64 left, qint64 all)
{
    // No cards left prints the whole chance as "0 (0%)".
    if (left == 0)
        return "0 (0%)";
    // Reduced by the greatest common divisor: 6 left of 10 becomes "3/5 ("; the trailing " ("
    // keeps "3/5" from also matching "3/50".
    const qint64 d = std::gcd(left, all);
    return QByteArray::number(left / d) + '/' + QByteArray::number(all / d) + " (";
}

} // namespace

void TestCommandLine::decksDealEveryCardOnce_data()
{
    // The arguments that name the table, without --deck.
    QTest::addColumn<QStringList>("table");    // --roll or --table and its value
    QTest::addColumn<QByteArrayList>("cards"); // every card of the deck, as items
    QTest::addColumn<int>("perRun");

    // Twenty faces of weight 1, so the deck holds twenty different cards.
    QByteArray d20;
    QByteArrayList faces;
    for (int i = 1; i <= 20; ++i) {
        d20 += "Face " + QByteArray::number(i) + "\tCommon\t" + QByteArray::number(i) + " cp\n";
        faces << "Face " + QByteArray::number(i);
    }
    writeFile(path(QStringLiteral("d20.tsv")), d20);
    // One card a run takes twenty runs a deck.
    QTest::newRow("d20, one a run") << QStringList{"--table", path("d20.tsv")} << faces << 1;
    QTest::newRow("d20, three a run, across the shuffle")
        << QStringList{"--table", path("d20.tsv")} << faces << 3;
    // Weights 6, 3 and 1 become that many copies of each bell in a ten-card deck.
    const QByteArrayList bells{"Copper bell", "Copper bell", "Copper bell", "Copper bell", "Copper bell",
                               "Copper bell", "Silver bell", "Silver bell", "Silver bell", "Ghost bell"};
    QTest::newRow("weighted 6, 3, 1") << QStringList{"--table", path("bells.tsv")} << bells << 4;
    // Three rows alike give three Opal cards among five.
    QTest::newRow("rows written alike") << QStringList{"--table", path("gems.tsv")}
                                        << QByteArrayList{"Opal", "Opal", "Garnet", "Opal", "Pebble"} << 2;
    QByteArrayList minerals;
    // Category 3 is minerals; every row's name becomes one card.
    const catalogue::ItemTable &table = catalogue::table(3);
    for (int r = 1; r <= table.rowCount(); ++r)
        minerals << QByteArray(table.row(r).name.data(), qsizetype(table.row(r).name.size()));
    // Seven a run over fifty cards makes some runs deal across a reshuffle.
    QTest::newRow("built in") << QStringList{"--roll", "minerals"} << minerals << 7;
}

void TestCommandLine::decksDealEveryCardOnce()
{
    QFETCH(QStringList, table);
    QFETCH(QByteArrayList, cards);
    QFETCH(int, perRun);
    // Built from the data tag, with every character outside a-z and 0-9 replaced by '-': "d20, one
    // a run" gives "every-d20--one-a-run", a deck name the program accepts.
    const QString deck = QStringLiteral("every-%1")
                             .arg(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("[^a-z0-9]")), QStringLiteral("-"));
    // The number of cards in one whole deck.
    const qint64 all = cards.size();
    // Sorted to compare with each sorted round of dealt cards.
    std::sort(cards.begin(), cards.end());

    // Three whole decks dealt run by run: each deck's cards are the
    // table's, and before each run --check tells the chances the cards
    // dealt so far leave.
    QByteArrayList dealt;
    // Runs continue until three whole decks are dealt; the last run may deal past that.
    for (int run = 0; dealt.size() < 3 * all; ++run) {
        // Only file tables are checked, since --check needs a file.
        if (table.front() == QLatin1String("--table")) {
            const Run check = runCli({"--check", table.back(), "--deck", deck});
            QCOMPARE(check.status, 0);
            // The cards dealt from the deck in use, counting from the last reshuffle.
            const qint64 inRound = dealt.size() % all;
            const QByteArrayList round = dealt.mid(dealt.size() - inRound);
            const QByteArrayList lines = check.out.split('\n');
            // The first line of --check tells how many cards are left out of the whole deck and
            // how many times the deck has been reshuffled.
            QVERIFY2(lines.front().contains(QByteArray::number(all - inRound) + " of "
                                            + QByteArray::number(all) + " cards left, shuffled back "
                                            + QByteArray::number(dealt.size() / all)),
                     lines.front());
            // The cards left of each item, summed over rows written alike.
            static const QRegularExpression row(
                QStringLiteral("^  line \\d+: (.*)  (\\d+) of \\d+ left  (.*?) \\| "));
            std::map<QByteArray, qint64> left;
            // Skips the heading line and the empty rest after the final newline.
            for (const QByteArray &line : lines.mid(1, lines.size() - 2)) {
                const QRegularExpressionMatch m = row.match(QString::fromUtf8(line));
                QVERIFY2(m.hasMatch(), line);
                const qint64 n = m.captured(2).toLongLong();
                // Each row's chance begins with its cards left over the deck's cards left,
                // reduced.
                QVERIFY2(m.captured(1).toUtf8().startsWith(fraction(n, all - inRound)), line);
                left[m.captured(3).toUtf8()] += n;
            }
            // Cards left per item equal its copies in the deck minus those dealt this round,
            // summed over rows written alike.
            for (const QByteArray &card : cards)
                QCOMPARE(left[card], cards.count(card) - round.count(card));
        }
        // Unseeded runs deal from the deck's saved state, which is what carries the deal from one
        // run to the next.
        const Run r = runCli(table + QStringList{"--deck", deck, "-n", QString::number(perRun), "-f", "tsv"});
        QCOMPARE(r.status, 0);
        dealt += itemsOf(r.out);
    }
    // Each consecutive block of a whole deck's size holds every card exactly once.
    for (qint64 round = 0; round < 3; ++round) {
        QByteArrayList these = dealt.mid(round * all, all);
        std::sort(these.begin(), these.end());
        QCOMPARE(these, cards);
    }
}

void TestCommandLine::deckKeepsItsCardsThroughAnEdit_data()
{
    // Five seeds give different first deals to carry through the edit.
    QTest::addColumn<quint64>("seed");
    for (quint64 seed : {1, 2, 3, 4, 5})
        QTest::addRow("seed %llu", seed) << seed;
}

void TestCommandLine::deckKeepsItsCardsThroughAnEdit()
{
    QFETCH(quint64, seed);
    const QString file = path(QStringLiteral("edited-%1.tsv").arg(seed));
    const QString deck = QStringLiteral("edited-%1").arg(seed);
    // The first line --check prints for this deck, up to the counts.
    const QByteArray header = "Deck '" + deck.toUtf8() + "' of [edited-" + QByteArray::number(seed) + "]: ";
    // A weighs 3, B 1, C 2: a deck of six cards.
    writeFile(file, "A\tCommon\t1 cp\t3\nB\tRare\t2 cp\nC\tRare\t3 cp\t2\n");
    // Three cards are dealt from the deck before the file is edited.
    const Run first =
        runCli({"--table", file, "--deck", deck, "-n", "3", "-s", QString::number(seed), "-f", "tsv"});
    QCOMPARE(first.status, 0);
    const QByteArrayList dealt = itemsOf(first.out);

    // B goes, C drops to one card, D comes in with two, A moves down: the
    // cards dealt of A and C stay dealt, C's no more than it now has.
    writeFile(file, "# edited\nC\tRare\t3 cp\nD\tCommon\t4 cp\t2\nA\tCommon\t1 cp\t3\n");
    // Cards left: A keeps 3 minus its dealt cards, C has 1 unless one was dealt, and D's 2 are
    // new; dealing A, B, C, for example, leaves a = 2 and c = 0, so all = 4.
    const qint64 a = 3 - dealt.count("A"), c = 1 - std::min<qint64>(1, dealt.count("C")), all = a + c + 2;
    const Run check = runCli({"--check", file, "--deck", deck});
    QCOMPARE(check.status, 0);
    const QByteArrayList lines = check.out.split('\n');
    // The edit does not count as a reshuffle.
    QCOMPARE(lines[0], header + QByteArray::number(all) + " of 6 cards left, shuffled back 0 times");
    QVERIFY2(lines[1].startsWith("  line 2: " + fraction(c, all)), lines[1]);
    QVERIFY2(lines[1].contains(QByteArray::number(c) + " of 1 left  C | Rare | 3 cp"), lines[1]);
    QVERIFY2(lines[2].startsWith("  line 3: " + fraction(2, all)), lines[2]);
    QVERIFY2(lines[3].startsWith("  line 4: " + fraction(a, all)), lines[3]);

    // The rest of the deck deals exactly the cards left, then all go back.
    const Run rest = runCli({"--table", file, "--deck", deck, "-n", QString::number(all), "-f", "tsv"});
    QCOMPARE(rest.status, 0);
    const QByteArrayList next = itemsOf(rest.out);
    QCOMPARE(next.count("A"), a);
    QCOMPARE(next.count("C"), c);
    QCOMPARE(next.count("D"), 2);
    // After the deck is empty all six cards are back, counted as one reshuffle with "time" in the
    // singular.
    QCOMPARE(runCli({"--check", file, "--deck", deck}).out.split('\n').front(),
             header + "6 of 6 cards left, shuffled back 1 time");
}

void TestCommandLine::deckFaultsAreReported_data()
{
    QTest::addColumn<QString>("deck");
    // The error is a fragment of standard error.
    QTest::addColumn<QByteArray>("file"); // the deck's file; "/" makes it a folder, which cannot be read
    QTest::addColumn<QString>("error");

    QTest::newRow("not a deck") << "faulty-0" << QByteArray("Copper bell\n")
                                << "faulty-0.deck:1: not a deck of this program";
    QTest::newRow("empty") << "faulty-1" << QByteArray() << "faulty-1.deck:1: not a deck of this program";
    // The file stops after the shuffle count, without a final newline.
    QTest::newRow("cut short") << "faulty-2" << QByteArray("Oddmentor deck 1\nshuffles 0")
                               << "faulty-2.deck: cut short";
    QTest::newRow("bad row") << "faulty-3" << QByteArray("Oddmentor deck 1\nshuffles 0\nabc 1\n")
                             << "faulty-3.deck:3: not a row's key and the cards dealt of it";
    // For a folder only the file's name and colon are asserted.
    QTest::newRow("a folder") << "faulty-4" << QByteArray("/") << "faulty-4.deck: ";
}

void TestCommandLine::deckFaultsAreReported()
{
    QFETCH(QString, deck);
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    // Decks live under the state folder that initTestCase points XDG_STATE_HOME at.
    const QString folder = path(QStringLiteral("state/Quillhollow/Oddmentor/decks"));
    QVERIFY(QDir().mkpath(folder));
    // The deck's file is its name with ".deck" appended.
    const QString at = folder + QLatin1Char('/') + deck + QStringLiteral(".deck");
    if (file == "/")
        QVERIFY(QDir().mkpath(at));
    else
        writeFile(at, file);

    // Refused before any output, the file as it was; --shuffle starts afresh.
    const Run refused = runCli({"--table", path("bells.tsv"), "--deck", deck});
    // A deck file that cannot be read refuses the run with status 2 before any result is printed.
    QCOMPARE(refused.status, 2);
    QVERIFY(refused.out.isEmpty());
    QVERIFY2(refused.err.contains(error) && refused.err.contains(QLatin1String("--shuffle starts it afresh")),
             qPrintable(refused.err));
    // The folder is removed so that --shuffle can then write the deck as a file.
    if (file == "/") {
        QVERIFY(QDir(at).removeRecursively());
    } else {
        // The refused run left the deck's file exactly as written.
        QFile kept(at);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), file);
    }
    // --shuffle replaces the faulty deck, and the default single draw deals one card.
    const Run afresh = runCli({"--table", path("bells.tsv"), "--deck", deck, "--shuffle", "-f", "tsv"});
    QCOMPARE(afresh.status, 0);
    // The bells deck holds ten cards, one of them now dealt.
    QCOMPARE(runCli({"--check", path("bells.tsv"), "--deck", deck}).out.split('\n').front(),
             "Deck '" + deck.toUtf8() + "' of [bells]: 9 of 10 cards left, shuffled back 0 times");
}

void TestCommandLine::deckThatCannotBeKeptPrintsNothing()
{
    // The decks folder is a file, so the deck cannot be written.
    const QString state = path(QStringLiteral("blocked"));
    QVERIFY(QDir().mkpath(state + QStringLiteral("/Quillhollow/Oddmentor")));
    // A file stands where the decks folder must be created.
    writeFile(state + QStringLiteral("/Quillhollow/Oddmentor/decks"), "in the way\n");
    qputenv("XDG_STATE_HOME", state.toUtf8());
    const Run r = runCli({"--roll", "minerals", "--deck", "kept", "-n", "3"});
    // The state folder is restored before any assertion, so a failure here leaves later tests
    // reading decks from the shared folder.
    qputenv("XDG_STATE_HOME", path(QStringLiteral("state")).toUtf8());
    // A deck that cannot be saved ends with status 1, and nothing is printed for the run.
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith(QLatin1String("oddmentor: --deck 'kept': cannot keep the deck in ")),
             qPrintable(r.err));
}

// A note with one bad table among good ones: the good ones roll, list, check
// and export, the bad one named on standard error; --strict refuses it all.
void TestCommandLine::oneBadTableCostsOnlyItself_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out"); // what standard output begins with; "" for nothing

    const QString file = path(QStringLiteral("note.md"));
    writeFile(file,
              "## Gems\n\n| d4 | Gem |\n|---|---|\n| 1-4 | Opal |\n\n"
              "## Bad\n\n| d6 | Thing |\n|---|---|\n| 1-2 | a |\n\n"
              "## Trinkets\n\n| Item |\n|---|\n| {Gems} |\n");
    // --check reports the bad table and ends with status 1 while printing the good ones.
    QTest::newRow("check") << QStringList{"--check", file} << 1 << QByteArray("[Gems] line 3: 1 row");
    QTest::newRow("check a good table")
        << QStringList{"--check", file, "--pick", "Trinkets"} << 1 << QByteArray("[Trinkets] line 15: 1 row");
    // Rolling the file uses its first good table, Gems.
    QTest::newRow("roll the first good table")
        << QStringList{"--table", file, "-s", "1"} << 0 << QByteArray("Item  Scarcity  Cost\nOpal");
    QTest::newRow("roll a good table") << QStringList{"--table", file, "--pick", "Trinkets", "-f", "tsv"} << 0
                                       << QByteArray("item\tscarcity\tcost\nOpal\t\t--\n");
    QTest::newRow("list") << QStringList{"--list", "--table", file} << 0 << QByteArray("Table");
    // Opal covers four numbers of d4, so it is exported with weight 4.
    QTest::newRow("export a good table") << QStringList{"--export", "tsv", "--table", file, "--pick", "Gems"}
                                         << 0 << QByteArray("[Gems]\nOpal\t\t\t4\n");
    // Picking the bad table, or --strict, refuses the run with status 2 and prints nothing.
    QTest::newRow("pick the bad table") << QStringList{"--table", file, "--pick", "Bad"} << 2 << QByteArray();
    QTest::newRow("strict check") << QStringList{"--check", file, "--strict"} << 2 << QByteArray();
    QTest::newRow("strict roll") << QStringList{"--table", file, "--strict"} << 2 << QByteArray();
}

void TestCommandLine::oneBadTableCostsOnlyItself()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    const Run run = runCli(args);
    QCOMPARE(run.status, status);
    // An expected output of "" means nothing may be printed; otherwise output must start with the
    // given bytes.
    QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out), run.out.constData());
    const QString file = path(QStringLiteral("note.md"));
    QVERIFY2(run.err.startsWith(QStringLiteral("oddmentor: %1:9: table 'Bad' not read: numbers 3 to 6 of d6 "
                                               "are in no row\n")
                                    .arg(file)),
             qPrintable(run.err));
    // A refused run adds one line of its own after the warning.
    QCOMPARE(run.err.count(QLatin1Char('\n')), status == 2 ? 2 : 1);
}

void TestCommandLine::noControlCharacterFromAFile_data()
{
    QTest::addColumn<QString>("name"); // of the file
    QTest::addColumn<QByteArray>("bytes");
    // "{}" in the arguments is replaced by the file's full path.
    QTest::addColumn<QStringList>("args"); // "{}" stands for the file
    // A fragment that must appear in standard output or error.
    QTest::addColumn<QString>("shown");    // what standard output or error holds instead

    // A heading holding an ESC byte, with the table under it.
    const QByteArray heading = "# Loot \x1B[31mred\n\n| Item |\n|---|\n| Rope |\n";
    // Names are shown with each control character replaced by U+FFFD.
    const QString loot = QStringLiteral("Loot \uFFFD[31mred");
    QTest::newRow("heading, --list") << "h.md" << heading << QStringList{"--list", "--table", "{}"} << loot;
    QTest::newRow("heading, --check")
        << "h.md" << heading << QStringList{"--check", "{}"} << "[" + loot + "]";
    QTest::newRow("heading, json roll")
        << "h.md" << heading << QStringList{"--table", "{}", "-f", "json"} << "\"" + loot + "\"";
    QTest::newRow("heading, --pick names the tables")
        << "h.md" << heading << QStringList{"--table", "{}", "--pick", "Gold"} << "it has " + loot;
    // The second table's heading holds two control characters, both replaced in the name of the
    // table not read.
    QTest::newRow("heading over a table not read")
        << "b.md"
        << QByteArray("# Good\n\n| Item |\n|---|\n| Rope |\n\n# B\x1B]0;x\x07\n\n| d6 | Thing |\n"
                      "|---|---|\n| 1-2 | a |\n")
        << QStringList{"--check", "{}"} << QStringLiteral("table 'B\uFFFD]0;x\uFFFD' not read");
    // The name holds U+001B and the C1 character U+009B, both replaced in names.
    const QByteArray json = R"({"name":"N\u001b[31mX\u009b","results":[{"range":[1,1],"text":"a"}]})";
    QTest::newRow("roll table's name, --list")
        << "n.json" << json << QStringList{"--list", "--table", "{}"} << QStringLiteral("N\uFFFD[31mX\uFFFD");
    QTest::newRow("roll table's name, --check")
        << "n.json" << json << QStringList{"--check", "{}"} << QStringLiteral("[N\uFFFD[31mX\uFFFD]");
    QTest::newRow("roll table's formula quoted")
        << "f.json" << QByteArray(R"({"formula":"1d\u001b[2J","results":[{"range":[1,1],"text":"a"}]})")
        << QStringList{"--table", "{}"} << QStringLiteral("formula '1d\uFFFD[2J'");
    // A control character in a result's text refuses the table instead of being replaced.
    QTest::newRow("roll table's text")
        << "t.json" << QByteArray(R"({"results":[{"range":[1,1],"text":"a\u001b[31m"}]})")
        << QStringList{"--table", "{}"} << QStringLiteral("control character U+001B");
    // The entity &#27; in a Markdown cell is read as U+001B and refused like the raw byte.
    QTest::newRow("entity in a Markdown cell")
        << "e.md" << QByteArray("| Item |\n|---|\n| R &#27;[31m |\n") << QStringList{"--table", "{}"}
        << QStringLiteral("control character U+001B");
    QTest::newRow("CSV title row") << "c.csv" << QByteArray("Loot \x1B[31m,,\nItem,Cost\nRope,1 cp\n")
                                   << QStringList{"--check", "{}"}
                                   << QStringLiteral("control character U+001B");
    // The file's own name holds an ESC byte; the table's name derived from it is shown with the
    // byte replaced.
    QTest::newRow("the file's name") << "\x1B[31mx.tsv" << QByteArray("Rope\tCommon\t1 cp\n")
                                     << QStringList{"--list", "--table", "{}"}
                                     << QStringLiteral("\uFFFD[31mx");
}

// Nothing the command line prints carries a control character that a
// file holds, in a name, a quoted line or a result, to the terminal: names
// have it replaced, cells are refused for it.
void TestCommandLine::noControlCharacterFromAFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, args);
    QFETCH(QString, shown);
    // Each row's file is written into the temporary folder under its own name.
    const QString file = path(name);
    writeFile(file, bytes);
    args.replaceInStrings(QStringLiteral("{}"), file);
    const Run run = runCli(args);
    // Standard output and standard error are both checked.
    const QByteArray printed = run.out + run.err.toUtf8();
    // The file's own name, as it was given, is the only one left.
    const QByteArray outside = QByteArray(printed).replace(file.toUtf8(), "");
    for (qsizetype i = 0; i < outside.size(); ++i) {
        // Flags C0 controls other than newline and tab, DEL, and C1 controls, whose UTF-8 form is
        // 0xC2 followed by a byte up to 0x9F.
        const auto c = static_cast<unsigned char>(outside[i]);
        const bool c1 =
            c == 0xC2 && i + 1 < outside.size() && static_cast<unsigned char>(outside[i + 1]) <= 0x9F;
        QVERIFY2(
            !((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F || c1),
            qPrintable(QStringLiteral("byte %1 at %2 of: %3").arg(c).arg(i).arg(QString::fromUtf8(printed))));
    }
    // The file's text must still appear, in its replaced or refused form.
    QVERIFY2(QString::fromUtf8(printed).contains(shown), printed.constData());
}
