// Figures for the command line and the table language: a million items
// printed, start-up, tables whose rows roll dice, a million-row file read,
// checked and drawn without repeats, and the price filters. Each is a ratio
// to its floor, measured in the same run: a plain C++ program drawing from
// the same table with an alias table (draws and output), a Qt Core program
// printing one line (start-up), Python's csv module reading the same rows
// (reading), and the same roll without its filter (filters).
#include "book.h"
#include "commandline.h"
#include "draw.h"
#include "formats.h"
#include "randomsource.h"
#include "timing.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace bench;

namespace {

QStringList operator+(const char *first, const QStringList &rest)
{
    return QStringList{QLatin1String(first)} + rest;
}

// Runs the command line inside this process, output to /dev/null.
class InProcess {
public:
    InProcess()
    {
        m_devNull.setFileName(QProcess::nullDevice());
        m_devNull.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
        m_err.open(QIODevice::WriteOnly);
    }
    double ms(const QStringList &args)
    {
        return msOf([&] { cli::run("oddmentor" + args, m_devNull, m_devNull, m_err); });
    }
    QByteArray output(const QStringList &args)
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        cli::run("oddmentor" + args, m_devNull, out, m_err);
        return out.data();
    }

private:
    QFile m_devNull;
    QBuffer m_err;
};

double perSecond(double ms)
{
    return 1e6 / (ms / 1000);
}

// A million items to /dev/null through the program end to end and through
// the library alone, against the plain program drawing from the same table;
// the program's start against a bare Qt Core program's.
void commandLineFigures(const QTemporaryDir &dir)
{
    InProcess cli;
    const QString table = dir.filePath(QStringLiteral("minerals.tsv"));
    writeFile(table, cli.output({QStringLiteral("--dump"), QStringLiteral("1")}));
    const QStringList million{QStringLiteral("--roll"),  QStringLiteral("1"),  QStringLiteral("-n"),
                              QStringLiteral("1000000"), QStringLiteral("-s"), QStringLiteral("1")};
    const auto floor = [&] { return programMs(floorDrawBinary(), {table, QStringLiteral("1000000")}); };
    for (const char *format : {"text", "tsv", "json"}) {
        const Ratio r = interleaved(
            5,
            [&] {
                return programMs(oddmentorBinary(),
                                 million + QStringList{QStringLiteral("-f"), QLatin1String(format)});
            },
            floor);
        std::printf("cli_items_per_s_%s: %.0f\ncli_items_%s_ratio: %.2f\n", format, perSecond(r.ms), format,
                    r.ratio);
    }
    const Ratio library = interleaved(
        5, [&] { return cli.ms(million); }, floor);
    std::printf("cli_library_items_per_s: %.0f\ncli_library_ratio: %.2f\nfloor_draw_items_per_s: %.0f\n",
                perSecond(library.ms), library.ratio, perSecond(library.floorMs));

    // A weighted table of 432 rows in every format, and a field of four
    // dice against the plain program rolling the same dice.
    QByteArray weighted;
    for (int i = 0; i < 432; ++i)
        weighted += "Item " + QByteArray::number(i) + "\tCommon\t" + QByteArray::number(i % 50 + 1) + " gp\t"
            + QByteArray::number(i % 9 + 1) + '\n';
    const QString weightedFile = dir.filePath(QStringLiteral("weighted.tsv"));
    writeFile(weightedFile, weighted);
    const auto drawn = [](const QString &file, const char *format) {
        return [file, format] {
            return programMs(oddmentorBinary(),
                             {QStringLiteral("--table"), file, QStringLiteral("-n"),
                              QStringLiteral("1000000"), QStringLiteral("-s"), QStringLiteral("1"),
                              QStringLiteral("-f"), QLatin1String(format)});
        };
    };
    for (const char *format : {"text", "tsv", "json"})
        printRatio(QByteArray("cli_weighted_432_") + format, interleaved(5, drawn(weightedFile, format), [&] {
                       return programMs(floorDrawBinary(), {weightedFile, QStringLiteral("1000000")});
                   }));
    const QString diceFile = dir.filePath(QStringLiteral("dice.tsv"));
    writeFile(diceFile, "Dice\tCommon\t{4d6} gp\n");
    printRatio("cli_dice_4d6", interleaved(5, drawn(diceFile, "tsv"), [] {
                   return programMs(floorDrawBinary(),
                                    {QStringLiteral("--dice"), QStringLiteral("4"), QStringLiteral("6"),
                                     QStringLiteral("1000000")});
               }));

    const auto start = [] { return programMs(floorStartBinary(), {}); };
    printRatio("cli_roll_1",
               interleaved(
                   21,
                   [] {
                       return programMs(oddmentorBinary(),
                                        {QStringLiteral("--roll"), QStringLiteral("1"), QStringLiteral("-n"),
                                         QStringLiteral("1")});
                   },
                   start));
    printRatio("cli_version",
               interleaved(
                   21, [] { return programMs(oddmentorBinary(), {QStringLiteral("--version")}); }, start));
}

// The table language: a million results from rows that roll dice and a
// built-in table; a million-row file read, checked and drawn without
// repeats.
void tableFigures(const QTemporaryDir &dir)
{
    InProcess cli;
    QByteArray rolling;
    for (int i = 0; i < 1000; ++i)
        rolling += "Sack " + QByteArray::number(i) + " of {1d6} {minerals}\tCommon\t{2d6} gp\n";
    const QString rollingFile = dir.filePath(QStringLiteral("rolling.tsv"));
    writeFile(rollingFile, rolling);
    for (const char *format : {"tsv", "text"}) {
        const Ratio r = interleaved(
            5,
            [&] {
                return cli.ms({QStringLiteral("--table"), rollingFile, QStringLiteral("-n"),
                               QStringLiteral("1000000"), QStringLiteral("-s"), QStringLiteral("1"),
                               QStringLiteral("-f"), QLatin1String(format)});
            },
            [&] {
                return programMs(floorDrawBinary(), {rollingFile, QStringLiteral("1000000")});
            });
        std::printf("tables_rolling_results_per_s_%s: %.0f\ntables_rolling_%s_ratio: %.2f\n", format,
                    perSecond(r.ms), format, r.ratio);
    }

    // A hoard: coins a variable prices, gems by a count of whole rows, art
    // by a count that may be 0, a choice, and a condition on a roll that
    // now and then gives a magic item. A million results, and its --check.
    const QString hoardFile = dir.filePath(QStringLiteral("hoard.tsv"));
    writeFile(
        hoardFile,
        "[Hoard]\n{$gp=2d6*100} gold pieces\tCommon\t{$gp} gp\t3\n{1d4 Gems}\t\t\t3\n{1d4-1 Art}\t\t\t2\n"
        "{set $d=1d20}{if $d >= 18: {Magic}|a chest of {$c=2d6*10} gp}\t{if $d >= 18: Rare|Common}\t"
        "{if $d >= 18: 500 gp|{$c} gp}\n"
        "[Gems]\nAzurite\tUncommon\t10 gp\t4\nPearl\tRare\t100 gp\t2\n{Garnet|Jade} of a deep "
        "colour\tRare\t100 gp\n"
        "[Art]\nSilver ewer\tUncommon\t25 gp\t3\n{2:Gold|Silver} ring\tRare\t250 gp\n"
        "[Magic]\nPotion of healing\tCommon\t50 gp\t4\n+1 {longsword|shield}\tUncommon\t500 gp\n");
    std::vector<double> hoard;
    for (int i = 0; i < 5; ++i)
        hoard.push_back(
            cli.ms({QStringLiteral("--table"), hoardFile, QStringLiteral("-n"), QStringLiteral("1000000"),
                    QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("tsv")}));
    std::printf("tables_hoard_results_per_s: %.0f\n", perSecond(median(hoard)));
    std::vector<double> hoardCheck;
    for (int i = 0; i < 21; ++i)
        hoardCheck.push_back(cli.ms({QStringLiteral("--check"), hoardFile}));
    print("tables_hoard_check_ms", median(hoardCheck));

    QByteArray million;
    million.reserve(30'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        million += "Item " + QByteArray::number(i) + (i % 10 ? "\tCommon\t1 cp\t" : "\tRare\t{1d20} gp\t")
            + QByteArray::number(i % 7 + 1) + '\n';
    const QString millionFile = dir.filePath(QStringLiteral("million.tsv"));
    writeFile(millionFile, million);
    const auto python = [&] {
        return programMs(floorCsvCommand().first(),
                         floorCsvCommand().mid(1) + QStringList{millionFile, QStringLiteral("tab")});
    };
    printRatio(
        "tables_load_1000000",
        interleaved(
            3, [&] { return msOf([&] { tables::parseBook(million, QStringLiteral("million")); }); }, python));
    printRatio("tables_check_1000000",
               interleaved(
                   3,
                   [&] {
                       return cli.ms({QStringLiteral("--check"), millionFile});
                   },
                   python));

    // The draws alone, without reading the file or writing the rows.
    const auto book = tables::parseBook(million, QStringLiteral("million")).book;
    std::vector<double> draws;
    for (int i = 0; i < 3; ++i)
        draws.push_back(msOf([&] {
            tables::Draw draw(book, 0);
            roller::Xoshiro256 source(1);
            long sum = 0;
            draw.unique(source, 1'000'000, [&](const tables::Result &r) { sum += r.row; });
            if (sum != 500'000'500'000)
                std::printf("unique draws repeated a row\n");
        }));
    print("tables_unique_draw_ms_1000000", median(draws));
    printRatio("tables_unique_1000000",
               interleaved(
                   3,
                   [&] {
                       return cli.ms({QStringLiteral("--table"), millionFile, QStringLiteral("-u"),
                                      QStringLiteral("-n"), QStringLiteral("1000000"), QStringLiteral("-f"),
                                      QStringLiteral("tsv")});
                   },
                   [&] {
                       return programMs(floorDrawBinary(), {millionFile, QStringLiteral("1000000")});
                   }));
}

// The filter and output figures, by name: each file made once, run through
// the program against the same run without its filter, and once more in a
// process of its own here so that its peak memory is its own.
struct FilterCase {
    const char *name;
    std::function<QByteArray()> file;
    QStringList args;      // after "--table FILE" or "--check FILE"
    QStringList floorArgs; // the same run unfiltered; empty: no floor applies
    bool check;
};

QByteArray referencesFile(int n)
{
    return "x\tRare\t{1d1000}{1d100}" + QByteArray("{T}").repeated(n) + " gp\n[T]\n0\t\t\n";
}

QByteArray millionReferences()
{
    QByteArray rows;
    rows.reserve(40'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        rows += "Sack " + QByteArray::number(i) + " of {minerals}\tCommon\t1 cp\n";
    return rows;
}

std::vector<FilterCase> filterCases()
{
    const auto repeat = [](const char *row, int n) { return QByteArray(row).repeated(n); };
    const QStringList one{QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-s"),
                          QStringLiteral("1")};
    const QStringList ten{QStringLiteral("--max-cost"), QStringLiteral("10gp")};
    return {
        // 100 rows that roll alike: the work of one (13.7 s when each row did it).
        {"filter_alike_rows_100", [=] { return repeat("x\tRare\t{1d1000}{1d100} gp\n", 100); },
         one + QStringList{QStringLiteral("--max-cost"), QStringLiteral("200gp")}, one, false},
        // Digits that run past the most a price may cost end the weighing (22.7 s at 400).
        {"filter_references_400", [] { return referencesFile(400); }, one + ten, one, false},
        // A literal no price can hold adds nothing to weigh (4.4 s and 1.3 GB).
        {"filter_letters_10000",
         [] { return "x\tRare\t{1d1000}{1d100}" + QByteArray(10'000, 'q') + " gp\n"; }, one + ten, one,
         false},
        // 20,000 rows of 100 dice of 1000 sides, checked (minutes before).
        {"filter_big_dice_check_20000", [=] { return repeat("x\tRare\t{100d1000} cp\n", 20'000); },
         QStringList{QStringLiteral("--max-cost"), QStringLiteral("5gp")}, QStringList{}, true},
        // The budget reached: refused with its reason.
        {"filter_budget_refusal", [] { return referencesFile(100); },
         one + QStringList{QStringLiteral("--min-cost"), QStringLiteral("900gp")}, one, false},
        // A run that would print more than 1 GiB, refused before it prints.
        {"output_cap_refusal",
         [] {
             QByteArray nest;
             for (int i = 1; i <= 9; ++i)
                 nest += "[B" + QByteArray::number(i) + "]\n"
                     + (i < 9 ? ("{B" + QByteArray::number(i + 1) + "}").repeated(4)
                              : QByteArray("ten bytes!"))
                     + "\tCommon\t1 cp\n";
             return nest;
         },
         QStringList{QStringLiteral("-n"), QStringLiteral("2000"), QStringLiteral("-f"),
                     QStringLiteral("json")},
         QStringList{}, false},
        // A million rows, each naming a built-in table (5 s when every name was
        // looked up afresh); --list keeps only the load.
        {"tables_load_references_1000000", millionReferences, QStringList{QStringLiteral("--list")},
         QStringList{}, false},
    };
}

QStringList caseArgs(const FilterCase &c, const QString &path, const QStringList &rest)
{
    return QStringList{c.check ? QStringLiteral("--check") : QStringLiteral("--table"), path} + rest;
}

// In a process of its own: one run of a case, its time (NAME_once_ms) and
// peak memory.
int filterChild(int index)
{
    const std::vector<FilterCase> cases = filterCases();
    const FilterCase &c = cases.at(std::size_t(index));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("case.tsv"));
    writeFile(path, c.file());
    QFile devNull(QProcess::nullDevice());
    devNull.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    const long before = statusKb("VmHWM:");
    int status = 0;
    const double ms =
        msOf([&] { status = cli::run("oddmentor" + caseArgs(c, path, c.args), devNull, devNull, err); });
    std::printf("%s_once_ms: %.3f\n", c.name, ms);
    std::printf("%s_peak_kb: %ld (status %d%s%s)\n", c.name, statusKb("VmHWM:") - before, status,
                err.data().isEmpty() ? "" : ": ", err.data().trimmed().left(120).constData());
    std::fflush(stdout);
    return 0;
}

void filterFigures(const QTemporaryDir &dir)
{
    const std::vector<FilterCase> cases = filterCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--filter-case"), QString::number(i)});
        child.waitForFinished(-1);

        const FilterCase &c = cases[i];
        const QString path = dir.filePath(QStringLiteral("case%1.tsv").arg(i));
        writeFile(path, c.file());
        const QByteArray name(c.name);
        if (c.check) // the floor: the same file checked without the filter
            printRatio(name,
                       interleaved(
                           3, [&] { return programMs(oddmentorBinary(), caseArgs(c, path, c.args)); },
                           [&] { return programMs(oddmentorBinary(), caseArgs(c, path, {})); }));
        else if (!c.floorArgs.isEmpty())
            printRatio(name,
                       interleaved(
                           3, [&] { return programMs(oddmentorBinary(), caseArgs(c, path, c.args)); },
                           [&] { return programMs(oddmentorBinary(), caseArgs(c, path, c.floorArgs)); }));
    }
    // Names at load against a plain million-row file, also listed.
    QByteArray plain;
    plain.reserve(30'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        plain += "Sack " + QByteArray::number(i) + " of stones\tCommon\t1 cp\n";
    const QString references = dir.filePath(QStringLiteral("references.tsv"));
    const QString flat = dir.filePath(QStringLiteral("plain.tsv"));
    writeFile(references, millionReferences());
    writeFile(flat, plain);
    printRatio("tables_load_references_1000000",
               interleaved(
                   3,
                   [&] {
                       return programMs(oddmentorBinary(),
                                        {QStringLiteral("--list"), QStringLiteral("--table"), references});
                   },
                   [&] {
                       return programMs(oddmentorBinary(),
                                        {QStringLiteral("--list"), QStringLiteral("--table"), flat});
                   }));

    // --check of a file whose thousand rows stand for a table of a thousand:
    // bytes printed for each byte of the file (3,400 when every such row
    // reprinted the table).
    QByteArray square = "[A]\n" + QByteArray("{T}\t\t\n").repeated(1000) + "[T]\n";
    for (int i = 0; i < 1000; ++i)
        square += "Row " + QByteArray::number(i) + "\tCommon\t1 cp\n";
    const QString squareFile = dir.filePath(QStringLiteral("square.tsv"));
    writeFile(squareFile, square);
    InProcess cli;
    print("check_bytes_per_file_byte",
          double(cli.output({QStringLiteral("--check"), squareFile}).size()) / double(square.size()), 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--filter-case" && argc > 2)
        return filterChild(std::atoi(argv[2]));
    if (mode == "--help" || mode == "-h") {
        std::printf("Usage: %s [--cli|--tables|--filters]\n"
                    "Prints one \"name: value\" line per figure: medians, and ratios to floors measured\n"
                    "in the same run. With no mode, every group.\n\n"
                    "  --cli      a million items printed, and start-up\n"
                    "  --tables   the table language: rolling rows, a million-row file\n"
                    "  --filters  price filters, the output cap and names at load\n",
                    argv[0]);
        return 0;
    }
    QTemporaryDir dir;
    if (mode.isEmpty() || mode == "--cli")
        commandLineFigures(dir);
    if (mode.isEmpty() || mode == "--tables")
        tableFigures(dir);
    if (mode.isEmpty() || mode == "--filters")
        filterFigures(dir);
    if (!mode.isEmpty() && mode != "--cli" && mode != "--tables" && mode != "--filters") {
        std::fprintf(stderr, "%s: unknown mode '%s'; try --help\n", argv[0], mode.constData());
        return 2;
    }
    return 0;
}
