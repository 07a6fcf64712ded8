// Feeds a table file to "--table -" and rolls twenty results from it, seeded,
// in each format. A file the table reader refuses is refused by the command
// line with its message and nothing on standard output; any other file rolls.
// JSON parses back into the results, each one from the row it names (a row
// without rolls exactly as written, a row with rolls with its text around
// them); TSV and the aligned text show the same results, and the text pads
// its columns no wider than the column width limit. With --unique no row
// comes up twice, and --check weighs every file the reader accepts, printing
// no more than a fixed multiple of the file and the built-in tables it may
// list. A filtered roll (a scarcity of the file in capitals, a price range)
// gives only results that pass, the scarcity matched the Unicode way.
// Grouped and totalled, the same run counts every result once and sums to
// what its results add up to one by one.
#include "book.h"
#include "clirun.h"
#include "draw.h"
#include "formats.h"
#include "fuzzcheck.h"
#include "output.h"
#include "total.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstdint>
#include <map>
#include <set>

namespace {

using tables::Book;
using tables::Field;
using tables::Part;
using tables::Row;

constexpr int Count = 20;
using Result = std::array<QByteArray, 3>; // item, scarcity, cost

fuzz::CliRun roll(const QByteArray &file, const char *format, int count = Count, bool unique = false)
{
    QStringList arguments{QStringLiteral("oddmentor"), QStringLiteral("--table"), QStringLiteral("-"),
                          QStringLiteral("-n"),        QString::number(count),    QStringLiteral("--seed"),
                          QStringLiteral("1"),         QStringLiteral("-f"),      QLatin1String(format)};
    if (unique)
        arguments << QStringLiteral("--unique");
    return fuzz::runCli(arguments, file);
}

// Whether text could be what field rolls to: the whole of a field without
// rolls; otherwise its written pieces in order, the first one leading and
// the last one closing the text.
bool couldBe(const Field &field, const QByteArray &text)
{
    if (field.isPlain())
        return text == field.plainText();
    qsizetype at = 0;
    for (std::size_t p = 0; p < field.parts.size(); ++p) {
        const Part &part = field.parts[p];
        if (part.kind != Part::Kind::Text)
            continue;
        const qsizetype found = p == 0 ? (text.startsWith(part.text) ? 0 : -1) : text.indexOf(part.text, at);
        if (found < 0)
            return false;
        at = found + part.text.size();
        if (p + 1 == field.parts.size() && !text.endsWith(part.text))
            return false;
    }
    return true;
}

bool couldBe(const Row &row, const Result &r)
{
    return couldBe(row.item, r[0]) && couldBe(row.scarcity, r[1]) && couldBe(row.cost, r[2]);
}

// Whether r could come from row, following rows that stand for rows of
// other tables to the rows they lead to.
bool comesFrom(const Book &book, const Row &row, const Result &r, std::set<int> &seen)
{
    if (row.standsFor < 0)
        return couldBe(row, r);
    if (!seen.insert(row.standsFor).second)
        return false;
    for (const Row &next : book.tables()[std::size_t(row.standsFor)].rows)
        if (comesFrom(book, next, r, seen))
            return true;
    return false;
}

// The results of the JSON output, checked against the table they came from,
// and the row of the table each one names.
std::vector<Result> readJson(const Book &book, const QByteArray &out, std::vector<int> *rows = nullptr)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(out, &error);
    fuzz::check(error.error == QJsonParseError::NoError && json.isArray(), "JSON output does not parse", out);
    const QJsonArray array = json.array();
    const tables::Table &table = book.tables().front();
    // A table of counts gives any number of rows a result, each from the
    // table its count draws on.
    const bool several = table.severalRows && !rows;
    fuzz::check(several || array.size() == (rows ? std::min<qsizetype>(Count, table.rows.size()) : Count),
                "JSON holds another number of results", out);
    std::vector<Result> results;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        for (const char *key : {"item", "scarcity", "cost", "category"})
            fuzz::check(object.value(QLatin1String(key)).isString(), "a JSON result lacks a field", out);
        fuzz::check(object.value(QLatin1String("category")).toString() == table.name,
                    "JSON names another table", out);
        const int row = object.value(QLatin1String("row")).toInt();
        if (several) {
            results.push_back({object.value(QLatin1String("item")).toString().toUtf8(),
                               object.value(QLatin1String("scarcity")).toString().toUtf8(),
                               object.value(QLatin1String("cost")).toString().toUtf8()});
            continue;
        }
        fuzz::check(row >= 1 && row <= int(table.rows.size()), "a JSON result from no row", out);
        if (rows)
            rows->push_back(row);
        results.push_back({object.value(QLatin1String("item")).toString().toUtf8(),
                           object.value(QLatin1String("scarcity")).toString().toUtf8(),
                           object.value(QLatin1String("cost")).toString().toUtf8()});
        std::set<int> seen;
        fuzz::check(comesFrom(book, table.rows[std::size_t(row - 1)], results.back(), seen),
                    "a result that its row cannot give", results.back()[0]);
    }
    return results;
}

void checkTsv(const std::vector<Result> &results, const QByteArray &out)
{
    QList<QByteArray> lines = out.split('\n');
    fuzz::check(lines.size() == qsizetype(results.size()) + 2 && lines.last().isEmpty(),
                "TSV holds another number of lines", out);
    fuzz::check(lines.first() == "item\tscarcity\tcost", "TSV without its header", out);
    for (int i = 0; i < int(results.size()); ++i) {
        const QByteArray &line = lines[i + 1];
        fuzz::check(line
                        == results[std::size_t(i)][0] + '\t' + results[std::size_t(i)][1] + '\t'
                            + results[std::size_t(i)][2],
                    "TSV shows other results than JSON", line);
    }
}

void checkText(std::vector<Result> results, const QByteArray &out)
{
    results.insert(results.begin(), Result{"Item", "Scarcity", "Cost"});
    std::array<qsizetype, 2> widths{};
    for (const Result &r : results)
        for (std::size_t c = 0; c < widths.size(); ++c)
            widths[c] = std::min(cli::Columns::MaxWidth, std::max(widths[c], cli::columns(r[c])));
    QByteArray expected;
    for (const Result &r : results) {
        for (std::size_t c = 0; c < widths.size(); ++c)
            expected += r[c] + QByteArray(std::max<qsizetype>(widths[c] - cli::columns(r[c]), 0) + 2, ' ');
        expected += r[2] + '\n';
    }
    fuzz::check(out == expected, "text does not show the results of JSON in aligned columns", out);
}

// A scarcity as a reader would match it: trimmed, in one canonical form,
// and fully case-folded ("STRASSE" is "straße", "FINE" is "ﬁne").
QString caseless(const QString &text)
{
    return text.trimmed()
        .normalized(QString::NormalizationForm_D)
        .toUpper()
        .toLower()
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C);
}

// Rolls through a filter made from the file; every result passes it.
void checkFiltered(const Book &book, const QByteArray &file)
{
    const Row &first = book.tables().front().rows.front();
    QStringList arguments{
        QStringLiteral("oddmentor"),  QStringLiteral("--table"), QStringLiteral("-"),
        QStringLiteral("-n"),         QString::number(Count),    QStringLiteral("--seed"),
        QStringLiteral("2"),          QStringLiteral("-f"),      QStringLiteral("json"),
        QStringLiteral("--min-cost"), QStringLiteral("1cp"),     QStringLiteral("--max-cost"),
        QStringLiteral("0.5pp")};
    QString wanted;
    if (first.scarcity.isPlain() && !first.scarcity.text.trimmed().isEmpty()
        && !first.scarcity.text.contains(',')) {
        wanted = QString::fromUtf8(first.scarcity.text).toUpper();
        arguments << QStringLiteral("--scarcity") << wanted;
    }
    const fuzz::CliRun run = fuzz::runCli(arguments, file);
    if (run.status != cli::Success) {
        // Refused with a reason: nothing passes, or too much work to weigh.
        fuzz::check(run.status == cli::BadUsage && run.out.isEmpty() && run.err.startsWith("oddmentor: "),
                    "a filtered roll failed without its reason", run.err);
        return;
    }
    const QJsonArray array = QJsonDocument::fromJson(run.out).array();
    fuzz::check(book.tables().front().severalRows || array.size() == Count,
                "a filtered roll gave another number of results", run.out);
    const auto least = tables::copperValue("1 cp"), most = tables::copperValue("5 gp");
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        const QString scarcity = object.value(QLatin1String("scarcity")).toString();
        if (!wanted.isEmpty())
            fuzz::check(caseless(scarcity) == caseless(wanted), "a filtered result of another scarcity",
                        scarcity.toUtf8());
        const auto cost = tables::copperValue(object.value(QLatin1String("cost")).toString().toUtf8());
        fuzz::check(cost && *cost >= *least && *cost <= *most, "a filtered result outside its prices",
                    object.value(QLatin1String("cost")).toString().toUtf8());
    }
}

// --group --total against the same seeded run printed whole: every result
// counted in the group of its fields, and the sum the results' one by one.
void checkGroupedTotal(const QByteArray &file, const std::vector<Result> &results)
{
    tables::Total oneByOne;
    std::map<Result, qint64> counts;
    for (const Result &r : results) {
        oneByOne.add(r[2]);
        ++counts[r];
    }
    const QStringList grouped{
        QStringLiteral("oddmentor"), QStringLiteral("--table"), QStringLiteral("-"),
        QStringLiteral("-n"),        QString::number(Count),    QStringLiteral("--seed"),
        QStringLiteral("1"),         QStringLiteral("-f"),      QStringLiteral("json"),
        QStringLiteral("--group"),   QStringLiteral("--total")};
    const fuzz::CliRun run = fuzz::runCli(grouped, file);
    fuzz::check(run.status == cli::Success, "--group --total refused a file that rolls", run.err);
    QJsonArray array = QJsonDocument::fromJson(run.out).array();
    const QJsonObject total = array.last().toObject();
    array.removeLast();
    std::map<Result, qint64> seen;
    for (const QJsonValue &value : array) {
        const QJsonObject o = value.toObject();
        const Result r{o.value(QLatin1String("item")).toString().toUtf8(),
                       o.value(QLatin1String("scarcity")).toString().toUtf8(),
                       o.value(QLatin1String("cost")).toString().toUtf8()};
        // Added up: fields that are not UTF-8 may read back alike.
        seen[r] += o.value(QLatin1String("count")).toInteger();
    }
    fuzz::check(seen == counts, "--group miscounted the results", run.out);
    const tables::Copper sum = oneByOne.copper();
    const QByteArray copper = (sum.whole.isEmpty() ? QByteArray("0") : sum.whole)
        + (sum.fraction.isEmpty() ? QByteArray() : "." + sum.fraction);
    fuzz::check(total.value(QLatin1String("copper")).toString().toUtf8() == copper
                    && total.value(QLatin1String("results")).toInteger() == qint64(results.size())
                    && total.value(QLatin1String("withoutPrice")).toInteger() == oneByOne.withoutPrice(),
                "--total differs from the results added one by one", run.out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > fuzz::MaxInput)
        return -1;
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    // "--table -" reads the content to decide its format.
    const tables::Loaded loaded = tables::parseBook(file, QStringLiteral("stdin"), tables::Format::Sniff);

    // A file read in part warns of each table not read, and of nothing else.
    QByteArray warned;
    if (loaded.ok())
        for (const QString &line : loaded.refusals(QStringLiteral("standard input")))
            warned += "oddmentor: " + line.toUtf8() + '\n';
    std::vector<Result> results;
    for (const char *format : {"json", "tsv", "text"}) {
        const fuzz::CliRun run = roll(file, format);
        if (!loaded.ok()) {
            fuzz::check(run.status == cli::BadUsage, "a refused file did not end with status 2", run.out);
            fuzz::check(run.out.isEmpty(), "a refused file printed on standard output", run.out);
            fuzz::check(run.err.startsWith("oddmentor: standard input"), "a refusal without its message",
                        run.err);
            continue;
        }
        fuzz::check(run.status == cli::Success, "a file the reader accepts was refused", run.err);
        fuzz::check(run.err == warned, "a successful run wrote to standard error", run.err);
        if (results.empty())
            results = readJson(*loaded.book, run.out);
        else if (format == std::string_view("tsv"))
            checkTsv(results, run.out);
        else
            checkText(results, run.out);
    }
    if (!loaded.ok())
        return 0;

    // Without repeats: as many results as the table allows, no row twice.
    const std::size_t rowCount = loaded.book->tables().front().rows.size();
    const fuzz::CliRun unique = roll(file, "json", int(std::min<std::size_t>(Count, rowCount)), true);
    fuzz::check(unique.status == cli::Success, "--unique refused a count the table allows", unique.err);
    if (loaded.book->tables().front().severalRows) {
        // A count line drawn once gives its rows, from the table it counts.
        readJson(*loaded.book, unique.out);
    } else {
        std::vector<int> rows;
        readJson(*loaded.book, unique.out, &rows);
        fuzz::check(std::set<int>(rows.begin(), rows.end()).size() == rows.size(), "--unique repeated a row",
                    unique.out);
    }

    // Every table of the file, weighed, in proportion to the file: each row
    // once, with its chance, and the built-in tables (24 KB) once at most.
    const fuzz::CliRun check =
        fuzz::runCli({QStringLiteral("oddmentor"), QStringLiteral("--check"), QStringLiteral("-")}, file);
    // A file read in part: --check names the tables not read and ends with 1.
    const int checked = loaded.refused.empty() ? cli::Success : cli::TablesRefused;
    fuzz::check(check.status == checked && check.err == warned && check.out.startsWith('['),
                "--check failed on a file the reader accepts", check.err);
    fuzz::check(check.out.size() <= 64 * file.size() + 64 * 1024,
                "--check printed more than the file warrants", QByteArray::number(check.out.size()));

    checkFiltered(*loaded.book, file);
    checkGroupedTotal(file, results);
    return 0;
}
