#include "commandline.h"

#include "appinfo.h"
#include "catalogue.h"
#include "output.h"
#include "randomsource.h"
#include "tablefile.h"
#include "weighted.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>

namespace cli {
namespace {

constexpr int MaxCount = 1'000'000;

const char HelpText[] = R"(Usage: oddmentor                 start the program's windows
       oddmentor --roll CATEGORY [--count N] [--seed S] [--format FORMAT]
       oddmentor --table FILE [--count N] [--seed S] [--format FORMAT]
       oddmentor --list
       oddmentor --dump CATEGORY

Rolls random ordinary items for the referee of a tabletop role-playing game
from the same seven tables as the program's buttons, and prints them on
standard output. None of these options opens a window or needs a display.

Options:
  -r, --roll CATEGORY   roll on a built-in table: its number (1 to 7), its
                        caption in any case ("Common Materials") or its short
                        name ("common-materials"); --list shows them all
      --table FILE      roll on a table file of your own instead; '-' reads it
                        from standard input
  -n, --count N         how many items, 1 to 1000000 (default 1)
  -s, --seed S          a whole number from 0 to 18446744073709551615: the same
                        seed, table and count print the same rows on every run
                        and every machine, and a seeded run never reads the
                        clock. Without it, each run is seeded from the time of
                        day as the program's buttons are
  -f, --format FORMAT   text (aligned columns, the default), tsv or json
  -l, --list            list the seven categories: number, short name, caption
                        and number of rows
      --dump CATEGORY   print a built-in table in the table-file format
  -h, --help            show this help
  -v, --version         show the version

An option given more than once takes its last value.

A table file is UTF-8 text with one row per line and the fields item,
scarcity, cost and an optional weight separated by tabs. A weight is a whole
number from 1 to 1000000 (default 1) and gives the row that many chances.
Blank lines and lines starting with '#' (after any spaces or tabs) are
skipped; an empty cost prints as "--". Control characters other than the tabs
are refused. A file holds at most 1000000 rows and 64 MiB.

Examples:
  oddmentor --roll minerals --count 5
  oddmentor --dump minerals > mine.tsv && oddmentor --table mine.tsv -n 10 -f json

Exit status: 0 on success, 1 when standard output cannot be written, 2 for
bad arguments or a bad table file (nothing is printed on standard output then).
)";

struct Request {
    enum class Mode { Help, Version, List, Dump, Roll, Table } mode = Mode::Help;
    int category = 0;
    QString tablePath;
    int count = 1;
    std::optional<quint64> seed;
    Format format = Format::Text;
};

// A message for standard error when the arguments make no sense.
struct UsageError {
    QString message;
};

QString quoted(const QString &value)
{
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString shortNames()
{
    QStringList names;
    for (int c = 1; c <= catalogue::CategoryCount; ++c)
        names << shortName(c);
    return names.join(QStringLiteral(", "));
}

// QGuiApplication's own options (-platform, -style fusion, -reverse...).
// Alone they start the windows as before; beside a command-line option they
// are accepted and ignored, since they mean nothing without a window.
enum class WindowOption { None, Flag, WithValue };

WindowOption windowOption(std::string_view arg)
{
    static constexpr std::string_view withValue[] = {"-platform",
                                                     "-platformpluginpath",
                                                     "-platformtheme",
                                                     "-plugin",
                                                     "-qwindowgeometry",
                                                     "-qwindowicon",
                                                     "-qwindowtitle",
                                                     "-display",
                                                     "-geometry",
                                                     "-style",
                                                     "-stylesheet",
                                                     "-session",
                                                     "-name",
                                                     "-title"};
    static constexpr std::string_view flags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    if (std::find(std::begin(withValue), std::end(withValue), arg) != std::end(withValue))
        return WindowOption::WithValue;
    if (std::find(std::begin(flags), std::end(flags), arg) != std::end(flags))
        return WindowOption::Flag;
    // QApplication also takes "-style=fusion" for "-style fusion".
    if (arg.starts_with("-style=") || arg.starts_with("-qmljsdebugger="))
        return WindowOption::Flag;
    return WindowOption::None;
}

// The arguments without the window system's options and their values. The
// value of one of ours is kept as it is, even one that looks like them.
QStringList withoutWindowOptions(const QStringList &arguments, const QList<QCommandLineOption> &options)
{
    QStringList takeValue;
    for (const QCommandLineOption &o : options)
        if (!o.valueName().isEmpty())
            for (const QString &name : o.names())
                takeValue << dashed(name);

    QStringList kept = arguments.mid(0, 1);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--")) {
            kept += arguments.mid(i);
            break;
        }
        const WindowOption kind = windowOption(arg.toStdString());
        if (kind == WindowOption::WithValue)
            ++i;
        if (kind != WindowOption::None)
            continue;
        kept << arg;
        if (takeValue.contains(arg) && i + 1 < arguments.size())
            kept << arguments[++i];
    }
    return kept;
}

// QCommandLineParser's own messages ("Missing value after '--roll'.") in
// the style of ours.
QString parserError(const QString &text)
{
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    if (const auto m = missing.match(text); m.hasMatch())
        return m.captured(1) + QStringLiteral(" needs a value");
    if (const auto m = unexpected.match(text); m.hasMatch())
        return m.captured(1) + QStringLiteral(" takes no value");
    QString message = text;
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    if (!message.isEmpty())
        message[0] = message[0].toLower();
    return message;
}

std::variant<Request, UsageError> parse(const QStringList &arguments)
{
    const QCommandLineOption roll(QStringList{QStringLiteral("r"), QStringLiteral("roll")}, QString(),
                                  QStringLiteral("category"));
    const QCommandLineOption table(QStringLiteral("table"), QString(), QStringLiteral("file"));
    const QCommandLineOption count(QStringList{QStringLiteral("n"), QStringLiteral("count")}, QString(),
                                   QStringLiteral("N"));
    const QCommandLineOption seed(QStringList{QStringLiteral("s"), QStringLiteral("seed")}, QString(),
                                  QStringLiteral("S"));
    const QCommandLineOption format(QStringList{QStringLiteral("f"), QStringLiteral("format")}, QString(),
                                    QStringLiteral("format"));
    const QCommandLineOption list(QStringList{QStringLiteral("l"), QStringLiteral("list")});
    const QCommandLineOption dump(QStringLiteral("dump"), QString(), QStringLiteral("category"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});

    const QList<QCommandLineOption> options{roll, table, count, seed, format, list, dump, help, version};
    QCommandLineParser parser;
    parser.addOptions(options);
    if (!parser.parse(withoutWindowOptions(arguments, options))) {
        if (!parser.unknownOptionNames().isEmpty())
            return UsageError{
                QStringLiteral("unknown option %1").arg(quoted(dashed(parser.unknownOptionNames().first())))};
        return UsageError{parserError(parser.errorText())};
    }
    if (!parser.positionalArguments().isEmpty())
        return UsageError{
            QStringLiteral("unexpected argument %1").arg(quoted(parser.positionalArguments().first()))};

    Request request;
    if (parser.isSet(help))
        return request;
    if (parser.isSet(version)) {
        request.mode = Request::Mode::Version;
        return request;
    }

    // An option and its value as a message shows them: --count '0'.
    const auto shown = [&](const QCommandLineOption &option) {
        const QString name = QStringLiteral("--") + option.names().last();
        return option.valueName().isEmpty() ? name : name + QLatin1Char(' ') + quoted(parser.value(option));
    };

    // An option given more than once takes its last value, as GNU tools do,
    // so a script can add to a command line without editing it.
    QList<const QCommandLineOption *> modes;
    for (const QCommandLineOption *o : {&roll, &table, &list, &dump})
        if (parser.isSet(*o))
            modes << o;
    if (modes.size() > 1)
        return UsageError{
            QStringLiteral("%1 and %2 cannot be used together").arg(shown(*modes[0]), shown(*modes[1]))};

    const bool rolls = parser.isSet(roll) || parser.isSet(table);
    for (const QCommandLineOption *o : {&count, &seed, &format})
        if (parser.isSet(*o) && !rolls)
            return UsageError{QStringLiteral("%1 needs --roll or --table").arg(shown(*o))};

    if (modes.isEmpty())
        return UsageError{QStringLiteral("nothing to do")};

    if (parser.isSet(list)) {
        request.mode = Request::Mode::List;
        return request;
    }
    if (parser.isSet(roll) || parser.isSet(dump)) {
        const QCommandLineOption &given = parser.isSet(roll) ? roll : dump;
        request.mode = parser.isSet(roll) ? Request::Mode::Roll : Request::Mode::Dump;
        request.category = categoryNamed(parser.value(given));
        if (request.category == 0)
            return UsageError{QStringLiteral("%1 is not a category; give 1 to 7 or one of %2")
                                  .arg(shown(given), shortNames())};
    }
    if (parser.isSet(table)) {
        // "-" is standard input, as GNU tools have it.
        request.mode = Request::Mode::Table;
        request.tablePath = parser.value(table);
        if (request.tablePath.isEmpty())
            return UsageError{QStringLiteral("%1 names no file").arg(shown(table))};
    }
    if (parser.isSet(count)) {
        bool ok = false;
        request.count = parser.value(count).toInt(&ok);
        if (!isDigits(parser.value(count)) || !ok || request.count < 1 || request.count > MaxCount)
            return UsageError{QStringLiteral("%1 is not a whole number from 1 to 1000000").arg(shown(count))};
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        request.seed = parser.value(seed).toULongLong(&ok);
        if (!isDigits(parser.value(seed)) || !ok)
            return UsageError{
                QStringLiteral("%1 is not a whole number from 0 to 18446744073709551615").arg(shown(seed))};
    }
    if (parser.isSet(format)) {
        const QString name = parser.value(format);
        if (name == QLatin1String("text"))
            request.format = Format::Text;
        else if (name == QLatin1String("tsv"))
            request.format = Format::Tsv;
        else if (name == QLatin1String("json"))
            request.format = Format::Json;
        else
            return UsageError{QStringLiteral("%1 is not one of text, tsv, json").arg(shown(format))};
    }
    return request;
}

QByteArray versionLine()
{
    return "oddmentor " + QByteArray::number(product::AppInfo::Major) + '.'
        + QByteArray::number(product::AppInfo::Minor) + '.' + QByteArray::number(product::AppInfo::Revision)
        + '\n';
}

void writeList(BlockWriter &out)
{
    std::vector<std::vector<QByteArray>> lines{{"Number", "Name", "Caption", "Rows"}};
    for (int c = 1; c <= catalogue::CategoryCount; ++c) {
        const RollTable table = builtInTable(c);
        lines.push_back({QByteArray::number(c), shortName(c).toUtf8(), table.category.toUtf8(),
                         QByteArray::number(qsizetype(table.rows.size()))});
    }
    Columns columns;
    for (const auto &cells : lines)
        columns.widen(cells);
    for (const auto &cells : lines)
        out.write(columns.line(cells));
}

std::vector<int> draw(const RollTable &table, int count, std::optional<quint64> seed)
{
    std::vector<std::uint32_t> weights;
    weights.reserve(table.rows.size());
    for (const TableRow &row : table.rows)
        weights.push_back(row.weight);
    const roller::WeightedRows rows(weights);

    // Unseeded, the source starts from the system's entropy and is reseeded
    // from the time of day, as a click on a category button does.
    std::optional<roller::Xoshiro256> source;
    if (seed) {
        source.emplace(*seed);
    } else {
        source.emplace();
        source->reseed(float(roller::SystemClock().secondsSinceMidnight()));
    }
    return roller::drawRows(*source, rows, count);
}

} // namespace

QString shortName(int category)
{
    const std::string_view caption = catalogue::table(category).caption();
    return QString::fromUtf8(caption.data(), qsizetype(caption.size()))
        .remove(QLatin1Char('&'))
        .toLower()
        .replace(QLatin1Char(' '), QLatin1Char('-'));
}

int categoryNamed(const QString &text)
{
    if (isDigits(text)) {
        const int number = text.toInt();
        return number >= 1 && number <= catalogue::CategoryCount ? number : 0;
    }
    const QString key =
        QString(text).remove(QLatin1Char('&')).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    for (int c = 1; c <= catalogue::CategoryCount; ++c)
        if (key == shortName(c))
            return c;
    return 0;
}

bool wantsCommandLine(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        const WindowOption kind = windowOption(argv[i]);
        if (kind == WindowOption::None)
            return true;
        if (kind == WindowOption::WithValue)
            ++i;
    }
    return false;
}

int run(const QStringList &arguments, QIODevice &in, QIODevice &out, QIODevice &err)
{
    const auto parsed = parse(arguments);
    if (const auto *usage = std::get_if<UsageError>(&parsed)) {
        err.write("oddmentor: " + usage->message.toUtf8()
                  + "\nTry 'oddmentor --help' for more information.\n");
        return BadUsage;
    }
    const Request &request = std::get<Request>(parsed);

    // Everything that can be refused is refused before the first byte of
    // output, so a failed run prints nothing on standard output.
    RollTable table;
    if (request.mode == Request::Mode::Roll) {
        table = builtInTable(request.category);
    } else if (request.mode == Request::Mode::Table) {
        const bool fromInput = request.tablePath == QLatin1String("-");
        TableResult read = fromInput ? readTable(in) : readTableFile(request.tablePath);
        if (!read.ok()) {
            const QString file = fromInput ? QStringLiteral("standard input") : request.tablePath;
            const QString where = read.line > 0 ? QStringLiteral("%1:%2").arg(file).arg(read.line) : file;
            err.write("oddmentor: " + where.toUtf8() + ": " + read.error.toUtf8() + '\n');
            return BadUsage;
        }
        table.category =
            fromInput ? QStringLiteral("stdin") : QFileInfo(request.tablePath).completeBaseName();
        table.rows = std::move(read.rows);
    }

    BlockWriter writer(out);
    switch (request.mode) {
    case Request::Mode::Help: writer.write(HelpText); break;
    case Request::Mode::Version: writer.write(versionLine()); break;
    case Request::Mode::List: writeList(writer); break;
    case Request::Mode::Dump: writer.write(dumpTable(request.category)); break;
    case Request::Mode::Roll:
    case Request::Mode::Table:
        writeRolls(writer, table, draw(table, request.count, request.seed), request.format);
        break;
    }
    if (!writer.finish()) {
        err.write("oddmentor: cannot write to standard output: " + writer.errorString().toUtf8() + '\n');
        return WriteFailed;
    }
    return Success;
}

int runOnStandardStreams(const QStringList &arguments)
{
    QFile in;
    QFile out;
    QFile err;
    // Unbuffered: the block writer already hands over a megabyte at a time,
    // and a table is read in large pieces.
    in.open(0, QIODevice::ReadOnly | QIODevice::Unbuffered);
    out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(2, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return run(arguments, in, out, err);
}

} // namespace cli
