// Figures for the readers of tables in other formats: the same million rows
// as a Markdown table and as a CSV checked, a roll table of 100,000 results
// read, 2,000 roll tables in one file and a refused 32 MiB array, the
// million rows exported to every format, and files of thousands of small
// tables listed. Each is a ratio to
// the same rows as a .tsv, measured in the same run; the CSV's read is also
// set against Python's csv module merely reading it.
#include "book.h"
#include "commandline.h"
#include "formats.h"
#include "timing.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace bench;

namespace {

// --check or --export through the command line inside this process, output
// to /dev/null.
double cliMs(const QStringList &args)
{
    QFile devNull(QProcess::nullDevice());
    devNull.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    return msOf([&] { cli::run(QStringList{QStringLiteral("oddmentor")} + args, devNull, devNull, err); });
}

// --check of file in a process of its own: CPU time and peak memory, what
// the machine's other work changes least. CPU time against Python's csv
// module merely reading the same rows (rowsFile, fields split by
// delimiter) and against the same rows as a .tsv; peak memory against the
// file's size.
void readingFigures(const char *name, const QString &file, const QString &tsvFile, const QString &rowsFile,
                    const char *delimiter)
{
    long peakKb = 0;
    const auto check = [&peakKb](const QString &path, bool keepPeak) {
        return [&peakKb, path, keepPeak] {
            const Usage used = programUsage(oddmentorBinary(), {QStringLiteral("--check"), path});
            if (keepPeak)
                peakKb = std::max(peakKb, used.peakKb);
            return used.cpuMs;
        };
    };
    const QByteArray prefix = QByteArray("read_") + name;
    if (!rowsFile.isEmpty())
        printRatio(prefix + "_cpu_python", interleaved(3, check(file, true), [&] {
                       return programUsage(floorCsvCommand().first(),
                                           floorCsvCommand().mid(1)
                                               + QStringList{rowsFile, QLatin1String(delimiter)})
                           .cpuMs;
                   }));
    if (file != tsvFile)
        printRatio(prefix + "_cpu_tsv", interleaved(3, check(file, true), check(tsvFile, false)));
    print((prefix + "_peak_per_file_byte").constData(),
          double(peakKb) * 1024 / double(QFileInfo(file).size()), 2);
}

// Many small tables in one file, as --list reads them in a process of its
// own: CPU time against the same tables as a .tsv, and against a file of
// half as many (2 when reading is linear in the file's size).
void manyTablesFigures(QTemporaryDir &dir)
{
    struct Shape {
        const char *name;
        int tables;
        std::function<QByteArray(int)> file; // of that many tables
    };
    const Shape shapes[] = {
        {"md_one_heading", 4000,
         [](int n) {
             QByteArray bytes = "# Loot\n\n";
             for (int i = 0; i < n; ++i)
                 bytes += "|x|\n|-|\n|" + QByteArray::number(i) + "|\n\n";
             return bytes;
         }},
        {"md_headings", 16000,
         [](int n) {
             QByteArray bytes;
             for (int i = 0; i < n; ++i)
                 bytes += "# h\n|x|\n|-|\n|" + QByteArray::number(i % 10) + "|\n";
             return bytes;
         }},
        {"json_5d1000", 2000,
         [](int n) {
             QByteArray bytes = "[";
             for (int i = 0; i < n; ++i)
                 bytes += QByteArray(i ? "," : "")
                     + R"({"formula":"5d1000","results":[{"range":[5,5000],"text":"a"}]})";
             return bytes + "]";
         }},
    };
    const auto list = [](const QString &path) {
        return [path] {
            return programUsage(oddmentorBinary(),
                                {QStringLiteral("--list"), QStringLiteral("--table"), path})
                .cpuMs;
        };
    };
    for (const Shape &shape : shapes) {
        const QString suffix = QLatin1String(shape.name).startsWith(QLatin1String("md")) ? ".md" : ".json";
        const QString whole = dir.filePath(QLatin1String(shape.name) + suffix);
        const QString half = dir.filePath(QLatin1String(shape.name) + "-half" + suffix);
        const QString tsv = dir.filePath(QLatin1String(shape.name) + ".tsv");
        writeFile(whole, shape.file(shape.tables));
        writeFile(half, shape.file(shape.tables / 2));
        QByteArray same;
        for (int i = 0; i < shape.tables; ++i)
            same += "[T" + QByteArray::number(i) + "]\n" + QByteArray::number(i) + "\tCommon\t1 cp\n";
        writeFile(tsv, same);
        const QByteArray prefix =
            "tables_" + QByteArray(shape.name) + "_list_" + QByteArray::number(shape.tables);
        printRatio(prefix + "_cpu_tsv", interleaved(3, list(whole), list(tsv)));
        printRatio(prefix + "_cpu_half", interleaved(3, list(whole), list(half)));
    }
}

void formatFigures()
{
    QTemporaryDir dir;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        writeFile(path, bytes);
        return path;
    };
    QByteArray tsv, markdown = "## Hoard\n\n| Item | Scarcity | Cost | Weight |\n|---|---|---|---|\n";
    QByteArray csv = "Item,Scarcity,Cost,Weight\n";
    tsv.reserve(30'000'000);
    markdown.reserve(40'000'000);
    csv.reserve(30'000'000);
    for (int i = 0; i < 1'000'000; ++i) {
        const QByteArray n = QByteArray::number(i), w = QByteArray::number(i % 7 + 1);
        tsv += "Item, " + n + (i % 10 ? "\tCommon\t1 cp\t" : "\tRare\t{1d20} gp\t") + w + '\n';
        markdown += "| Item, " + n + (i % 10 ? " | Common | 1 cp | " : " | Rare | {1d20} gp | ") + w + " |\n";
        csv += "\"Item, " + n + (i % 10 ? "\",Common,1 cp," : "\",Rare,{1d20} gp,") + w + '\n';
    }
    const QString tsvFile = write("million.tsv", tsv);
    const QString mdFile = write("million.md", markdown);
    const QString csvFile = write("million.csv", csv);
    readingFigures("tsv_1000000", tsvFile, tsvFile, tsvFile, "tab");
    readingFigures("csv_1000000", csvFile, tsvFile, csvFile, ",");
    readingFigures("md_1000000", mdFile, tsvFile, tsvFile, "tab");
    const auto check = [](const QString &path) {
        return [path] { return cliMs({QStringLiteral("--check"), path}); };
    };
    printRatio("tables_md_check_1000000", interleaved(3, check(mdFile), check(tsvFile)));
    printRatio("tables_csv_check_1000000", interleaved(3, check(csvFile), check(tsvFile)));
    printRatio(
        "tables_csv_read_1000000",
        interleaved(
            3,
            [&] {
                return msOf([&] { tables::parseBook(csv, QStringLiteral("million"), tables::Format::Csv); });
            },
            [&] {
                return programMs(floorCsvCommand().first(), floorCsvCommand().mid(1) + QStringList{csvFile});
            }));

    // A roll table of 100,000 results, HTML and an inline roll in each,
    // against the same results as a .tsv.
    QByteArray json = "{\"name\": \"Hoard\", \"formula\": \"1d100000\", \"results\": [\n", jsonTsv;
    for (int i = 1; i <= 100'000; ++i) {
        const QByteArray n = QByteArray::number(i);
        json += "{\"type\": 0, \"text\": \"<p>Result " + n + " [[1d6]]</p>\", \"weight\": 1, \"range\": [" + n
            + ", " + n + "], \"drawn\": false}" + (i < 100'000 ? ",\n" : "\n");
        jsonTsv += "Result " + n + " {1d6}\t\t\n";
    }
    json += "]}\n";
    const QString jsonFile = write("hoard.json", json), jsonTsvFile = write("hoard.tsv", jsonTsv);
    readingFigures("json_100000", jsonFile, jsonTsvFile, {}, "");
    printRatio("tables_json_load_100000",
               interleaved(
                   5,
                   [&] {
                       return msOf(
                           [&] { tables::parseBook(json, QStringLiteral("hoard"), tables::Format::Json); });
                   },
                   [&] { return msOf([&] { tables::parseBook(jsonTsv, QStringLiteral("hoard")); }); }));

    // 2,000 roll tables without names, each named after the file and a
    // number, against the same tables as a .tsv; and a 32 MiB array that
    // holds no table, refused: its peak memory per byte of the file.
    QByteArray manyJson = "[", manyTsv;
    for (int i = 1; i <= 2'000; ++i) {
        const QByteArray n = QByteArray::number(i);
        manyJson += "{\"results\": [{\"text\": \"a" + n + "\"}, {\"text\": \"b\", \"weight\": 2}]}"
            + (i < 2'000 ? ",\n" : "]\n");
        manyTsv += "[T" + n + "]\na" + n + "\t\t\t1\nb\t\t\t2\n";
    }
    readingFigures("json_2000_tables", write("many.json", manyJson), write("many.tsv", manyTsv), {}, "");
    const QString numbers = write("numbers.json", "[" + QByteArray("0,").repeated(16 * 1024 * 1024) + "0]\n");
    print("refused_json_32mib_peak_per_file_byte",
          double(programUsage(oddmentorBinary(), {QStringLiteral("--check"), numbers}).peakKb) * 1024
              / double(QFileInfo(numbers).size()),
          2);

    // --export of the million-row .tsv, reading included, against its
    // export as .tsv.
    const auto exportAs = [&](const char *format) {
        return [&tsvFile, format] {
            return cliMs(
                {QStringLiteral("--table"), tsvFile, QStringLiteral("--export"), QLatin1String(format)});
        };
    };
    for (const char *format : {"md", "csv", "json"})
        printRatio(QByteArray("tables_export_") + format + "_1000000",
                   interleaved(3, exportAs(format), exportAs("tsv")));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (const int status = usageOnly(argc, argv,
                                     "the other formats' readers: medians, and ratios to the same rows "
                                     "as a .tsv measured in the same run");
        status >= 0)
        return status;
    {
        QTemporaryDir dir;
        manyTablesFigures(dir);
    }
    formatFigures();
    return 0;
}
