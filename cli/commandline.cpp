/*
 * Turns the command line into a Request and prints what it asks for: help, the version, a list, a
 * dump, a check, an export or rolled results. run() refuses everything it can refuse before the
 * first byte reaches standard output. In order, it loads the built-in or file book, picks the
 * table, chooses the scarcities, weighs the draws, loads and fits the deck, measures the output
 * against --max-output and saves the dealt deck. Only then does one BlockWriter write the output.
 * Every pass over the results starts from a copy of one generator, so measuring, dealing and
 * printing all see the same results. wantsCommandLine and tableFileArguments read the raw argv to
 * choose between the windows and the command line, skipping the window system's own options and
 * their values.
 */
#include "commandline.h"

#include "appinfo.h"
#include "book.h"
#include "catalogue.h"
#include "checkfile.h"
#include "deckshelf.h"
#include "draw.h"
#include "export.h"
#include "formats.h"
#include "output.h"
#include "randomsource.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <variant>

namespace cli {
namespace {

using checking::counted;

// The top of --count, 1 to 1000000 as the help text states.
constexpr int MaxCount = 1'000'000;
// The most one run prints unless --max-output says otherwise: a file handed
// over by someone else cannot make a run write without end.
constexpr qint64 DefaultMaxOutput = qint64(1) << 30;

// Bytes as --max-output gives them: digits, then K, M or G for 1024, 1024^2
// or 1024^3; 0 when text is no such size or past 1 TiB.
qint64 byteCount(const QString &text)
{
    // The unit is 1 << 10 per step of its index: K gives 1024, M 1024^2, G 1024^3.
    static const QString units = QStringLiteral("KMG");
    QString digits = text.trimmed();
    qint64 unit = 1;
    // The suffix may be in either case. "64k" gives a unit of 1024 with digits "64", so 65536
    // bytes. A suffix such as "T" stays in the digits and fails the digit test below.
    if (const qsizetype at = digits.isEmpty() ? -1 : units.indexOf(digits.back().toUpper()); at >= 0) {
        unit = qint64(1) << (10 * (at + 1));
        digits.chop(1);
    }
    if (digits.isEmpty() || digits.size() > 13)
        return 0;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    const qint64 value = digits.toLongLong() * unit;
    // 1 << 40 is 1 TiB: "1024G" is exactly that and passes, "1025G" gives 0.
    return value > (qint64(1) << 40) ? 0 : value;
}

// Printed as it stands for --help.
const char HelpText[] = R"(Usage: oddmentor [FILE...]        open the windows, with your table files
       oddmentor --roll CATEGORY [-n N] [-u] [-s S] [-f FORMAT] [filters]
       oddmentor --table FILE [--pick NAME] [-n N] [-u] [-s S] [-f FORMAT]
       oddmentor --check FILE [--pick NAME] [--strict] [filters]
       oddmentor (--roll CATEGORY | --table FILE | --check FILE) --deck NAME
       oddmentor --export FORMAT --table FILE [--pick NAME]
       oddmentor --list [--table FILE]
       oddmentor --dump CATEGORY

Rolls random ordinary items for the referee of a tabletop role-playing game
from the same seven tables as the program's buttons, or from tables of your
own, and prints them on standard output. None of these options opens a
window or needs a display.

Options:
  -r, --roll CATEGORY    roll on a built-in table: 1 to 7, its caption in any
                         case or its short name (--list shows them)
      --table FILE       roll on a table file of your own; '-' reads standard
                         input
      --pick NAME        with --table or --check: which table of the file
  -n, --count N          how many items, 1 to 1000000 (default 1)
  -u, --unique           never the same row of the table twice in one run
      --scarcity LIST    keep only these scarcities ("rare,common"), any case
      --min-cost AMOUNT  keep only items priced at least AMOUNT ("50gp",
                         "5 sp"; 1 pp = 10 gp = 20 ep = 100 sp = 1000 cp)
      --max-cost AMOUNT  keep only items priced at most AMOUNT
  -s, --seed S           0 to 18446744073709551615: the same seed, table and
                         count print the same rows on every machine and never
                         read the clock (unseeded: the time of day)
  -f, --format FORMAT    text (aligned columns, the default), tsv or json
      --max-output SIZE  refuse to print more than SIZE bytes (default 1G)
      --check FILE       check a table file and print every row's exact chance
  -l, --list             list the seven categories; with --table, the file's
                         tables
      --dump CATEGORY    print a built-in table in the table-file format
  -h, --help             show this help
  -v, --version          show the version

An option given more than once takes its last value; --scarcity adds.

Sums, with --roll or --table:
      --total            end with the sum of every price, exact, in gold,
                         silver and copper: "Total: 1,234 gp 5 sp, 12
                         results, 2 without a price"
      --group            print identical results once, with their count
                         ("Opal ×3"), each price the price of one

Decks, with --roll, --table or --check:
      --deck NAME        deal rows like cards from the deck kept under NAME
                         from run to run: a row of weight w is w cards, none
                         comes twice until every card is dealt, then they
                         all go back in; with --check, the exact chances of
                         the next card
      --shuffle          with --deck: put every card back before dealing

Table files: UTF-8 text, one row per line, the fields item, scarcity, cost
and an optional weight (1 to 1000000, default 1) separated by tabs. A line
'[Name]' starts another table. Inside any field, {2d6}, {d20}, {1d4+1},
{2d6*10} roll dice and {Name} rolls on another table of the file or a
built-in one; \{ \} \\ stand for the characters. A row that is just {Name}
with no scarcity or cost stands for a whole row of that table. Lines starting
with '#' are comments. 'man 6 oddmentor' tells the rest.

Other formats: Markdown pipe tables (.md), CSV from a spreadsheet (.csv) and
virtual-tabletop roll tables (.json) are tables too; a roll column such as
d100 with ranges 01-05 gives exact weights.
      --input-format F   read the FILE of --table or --check as tsv, md, csv
                         or json (default: by its suffix, else its content)
      --export FORMAT    with --table: write the table as tsv, md, csv or
                         json, rows standing for others flat, exact to the
                         chance

A file's tables are read one by one: one that cannot be read is named on
standard error with its line and why, and the others are read (--check then
exits 1).
      --strict           with --table or --check: refuse the whole file then

Examples:
  oddmentor --roll minerals --count 5
  oddmentor -r minerals --scarcity rare --max-cost 10gp -n 3
  oddmentor --dump minerals > mine.tsv
  oddmentor --table mine.tsv -n 10 -f json

Exit status: 0 on success, 1 when standard output or a deck cannot be
written or when --check found tables it could not read, 2 for bad arguments,
a bad table file (no table of it read, or any table with --strict) or a deck
file that cannot be read (nothing is printed on standard output then).
)";

// What parse() has checked and run() acts on. mode starts at Help, which is what --help returns
// unchanged.
struct Request {
    enum class Mode { Help, Version, List, Dump, Roll, Table, Check, Export } mode = Mode::Help;
    // 1-based; 0 unless --roll or --dump named one. run() takes category - 1 as the built-in
    // table's index.
    int category = 0;
    QString tablePath; // --table or --check; also --list --table
    QString pick;
    bool strict = false; // --strict: a table that cannot be read refuses the file
    int count = 1;
    bool unique = false;
    QString deck; // --deck NAME; empty for none
    bool shuffle = false;
    Summary summary;        // --total, --group
    // minCost and maxCost are set by parse(); the scarcities are filled by chooseScarcities() once
    // the book is read.
    tables::Filter filter;  // its scarcities set once the table is read
    QStringList scarcities; // --scarcity values as given
    QString filterText;     // the filter options as given, for messages
    std::optional<quint64> seed;
    // 1 << 30 bytes, the "1G" of the help text.
    qint64 maxOutput = DefaultMaxOutput;
    Format format = Format::Text;
    tables::Format inputFormat = tables::Format::Sniff; // Sniff: by the file's suffix, else its content
    tables::Format exportFormat = tables::Format::Tsv;
};

// A message for standard error when the arguments make no sense.
struct UsageError {
    QString message;
};

QString quoted(const QString &value)
{
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// A one-letter name takes one dash and any other takes two: "n" gives "-n", "count" gives
// "--count".
QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Only the digits 0 to 9. This rejects "+5", " 5" and "-1", which toInt and toULongLong might
// take.
bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The short name of each category, in category order, for the message about an unknown category.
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

// WithValue options also swallow the argument after them, as Qt reads them.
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
    // Every spelling of each of our options that takes a value, "-n" and "--count" alike, so the
    // argument after it is kept even when it looks like a window option.
    QStringList takeValue;
    for (const QCommandLineOption &o : options)
        if (!o.valueName().isEmpty())
            for (const QString &name : o.names())
                takeValue << dashed(name);

    // The program name is kept as the first argument, as QCommandLineParser expects.
    QStringList kept = arguments.mid(0, 1);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // After "--" everything passes through untouched, so a file named "-style" can still be
        // given.
        if (arg == QLatin1String("--")) {
            kept += arguments.mid(i);
            break;
        }
        const WindowOption kind = windowOption(arg.toStdString());
        // The window option's value is dropped with it.
        if (kind == WindowOption::WithValue)
            ++i;
        if (kind != WindowOption::None)
            continue;
        kept << arg;
        // For example, "--table -platform" keeps "-platform" as the file's name instead of
        // dropping it as Qt's option.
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
    // "Missing value after '--roll'." becomes "--roll needs a value".
    if (const auto m = missing.match(text); m.hasMatch())
        return m.captured(1) + QStringLiteral(" needs a value");
    if (const auto m = unexpected.match(text); m.hasMatch())
        return m.captured(1) + QStringLiteral(" takes no value");
    // Any other message loses its final period and starts in lower case, to follow "oddmentor: ".
    QString message = text;
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    if (!message.isEmpty())
        message[0] = message[0].toLower();
    return message;
}

std::variant<Request, UsageError> parse(const QStringList &arguments)
{
    // No description is given, since the help text is written out whole in HelpText.
    const auto valued = [](QStringList names, const char *value) {
        return QCommandLineOption(names, QString(), QLatin1String(value));
    };
    const QCommandLineOption roll = valued({QStringLiteral("r"), QStringLiteral("roll")}, "category");
    const QCommandLineOption table = valued({QStringLiteral("table")}, "file");
    const QCommandLineOption pick = valued({QStringLiteral("pick")}, "name");
    const QCommandLineOption count = valued({QStringLiteral("n"), QStringLiteral("count")}, "N");
    const QCommandLineOption unique(QStringList{QStringLiteral("u"), QStringLiteral("unique")});
    const QCommandLineOption scarcity = valued({QStringLiteral("scarcity")}, "list");
    const QCommandLineOption minCost = valued({QStringLiteral("min-cost")}, "amount");
    const QCommandLineOption maxCost = valued({QStringLiteral("max-cost")}, "amount");
    const QCommandLineOption total(QStringList{QStringLiteral("total")});
    const QCommandLineOption group(QStringList{QStringLiteral("group")});
    const QCommandLineOption seed = valued({QStringLiteral("s"), QStringLiteral("seed")}, "S");
    const QCommandLineOption maxOutput = valued({QStringLiteral("max-output")}, "size");
    const QCommandLineOption format = valued({QStringLiteral("f"), QStringLiteral("format")}, "format");
    const QCommandLineOption check = valued({QStringLiteral("check")}, "file");
    const QCommandLineOption list(QStringList{QStringLiteral("l"), QStringLiteral("list")});
    const QCommandLineOption dump = valued({QStringLiteral("dump")}, "category");
    const QCommandLineOption inputFormat = valued({QStringLiteral("input-format")}, "format");
    const QCommandLineOption exportTo = valued({QStringLiteral("export")}, "format");
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption deck = valued({QStringLiteral("deck")}, "name");
    const QCommandLineOption shuffle(QStringList{QStringLiteral("shuffle")});
    const QCommandLineOption strict(QStringList{QStringLiteral("strict")});

    const QList<QCommandLineOption> options{roll,    table,   pick,        count,     unique, scarcity,
                                            minCost, maxCost, seed,        maxOutput, format, check,
                                            list,    dump,    inputFormat, exportTo,  help,   version,
                                            total,   group,   deck,        shuffle,   strict};
    QCommandLineParser parser;
    parser.addOptions(options);
    if (!parser.parse(withoutWindowOptions(arguments, options))) {
        // Only the first unknown option is reported, with the dashes dashed() gives it: "unknown
        // option '--frobnicate'".
        if (!parser.unknownOptionNames().isEmpty())
            return UsageError{
                QStringLiteral("unknown option %1").arg(quoted(dashed(parser.unknownOptionNames().first())))};
        return UsageError{parserError(parser.errorText())};
    }
    // The command line takes files only as the value of an option; a bare name is refused here.
    // (wantsCommandLine sends a run with no dashed option to the windows instead.)
    if (!parser.positionalArguments().isEmpty())
        return UsageError{
            QStringLiteral("unexpected argument %1").arg(quoted(parser.positionalArguments().first()))};

    Request request;
    // --help wins over every other option once the arguments parse.
    if (parser.isSet(help))
        return request;
    if (parser.isSet(version)) {
        request.mode = Request::Mode::Version;
        return request;
    }

    // An option and its value as a message shows them: --count '0'.
    const auto shown = [&](const QCommandLineOption &option) {
        // The last name is the long one, since each option lists its short name first: "-n 0" is
        // shown as "--count '0'".
        const QString name = QStringLiteral("--") + option.names().last();
        return option.valueName().isEmpty() ? name : name + QLatin1Char(' ') + quoted(parser.value(option));
    };

    // An option given more than once takes its last value, as GNU tools do,
    // so a script can add to a command line without editing it. --list
    // goes with --table: it lists the file's tables.
    QList<const QCommandLineOption *> modes;
    // At most one mode may be given. With two, the message names the first two in this list's
    // order: "--roll 'x' and --check 'y'".
    for (const QCommandLineOption *o : {&roll, &table, &check, &list, &dump})
        if (parser.isSet(*o) && !(o == &table && parser.isSet(list)))
            modes << o;
    if (modes.size() > 1)
        return UsageError{
            QStringLiteral("%1 and %2 cannot be used together").arg(shown(*modes[0]), shown(*modes[1]))};

    if (parser.isSet(exportTo)) {
        // --export writes the table as it is, so it refuses every option that only matters when
        // rolling.
        if (!parser.isSet(table) || parser.isSet(list))
            return UsageError{QStringLiteral("%1 needs --table").arg(shown(exportTo))};
        for (const QCommandLineOption *o :
             {&count, &seed, &format, &unique, &scarcity, &minCost, &maxCost, &maxOutput, &total, &group})
            if (parser.isSet(*o))
                return UsageError{
                    QStringLiteral("%1 and %2 cannot be used together").arg(shown(exportTo), shown(*o))};
    }
    if (parser.isSet(inputFormat) && !parser.isSet(table) && !parser.isSet(check))
        return UsageError{QStringLiteral("%1 needs --table or --check").arg(shown(inputFormat))};
    // Both format options take the same four names; an unknown name is refused by its option.
    for (auto [option, to] :
         {std::pair{&inputFormat, &request.inputFormat}, std::pair{&exportTo, &request.exportFormat}})
        if (parser.isSet(*option)) {
            const auto named = tables::formatNamed(parser.value(*option));
            if (!named)
                return UsageError{QStringLiteral("%1 is not one of tsv, md, csv, json").arg(shown(*option))};
            *to = *named;
        }

    // True only when the run prints rolled results.
    const bool rolls =
        (parser.isSet(roll) || parser.isSet(table)) && !parser.isSet(list) && !parser.isSet(exportTo);
    // These options shape rolled results only, so they are refused anywhere else.
    for (const QCommandLineOption *o : {&count, &seed, &format, &unique, &maxOutput, &total, &group})
        if (parser.isSet(*o) && !rolls)
            return UsageError{QStringLiteral("%1 needs --roll or --table").arg(shown(*o))};
    // The filters also apply to --check, which weighs only the rows that pass.
    for (const QCommandLineOption *o : {&scarcity, &minCost, &maxCost})
        if (parser.isSet(*o) && !rolls && !parser.isSet(check))
            return UsageError{QStringLiteral("%1 needs --roll, --table or --check").arg(shown(*o))};
    if (parser.isSet(pick) && !parser.isSet(table) && !parser.isSet(check))
        return UsageError{QStringLiteral("%1 needs --table or --check").arg(shown(pick))};
    if (parser.isSet(pick) && parser.isSet(list))
        return UsageError{QStringLiteral("%1 and --list cannot be used together").arg(shown(pick))};
    // A deck deals every row of its table, so it takes no filter, and
    // never repeats a card by itself.
    if (parser.isSet(deck)) {
        if (!rolls && !parser.isSet(check))
            return UsageError{QStringLiteral("%1 needs --roll, --table or --check").arg(shown(deck))};
        for (const QCommandLineOption *o : {&unique, &scarcity, &minCost, &maxCost})
            if (parser.isSet(*o))
                return UsageError{
                    QStringLiteral("%1 and %2 cannot be used together").arg(shown(deck), shown(*o))};
        // isName also keeps the name usable as the deck's file on the shelf; the message states
        // its rules.
        if (!session::DeckShelf::isName(parser.value(deck)))
            return UsageError{QStringLiteral("%1 is not a deck's name: letters, digits, '-', '_' and '.', "
                                             "not first, at most 100")
                                  .arg(shown(deck))};
        request.deck = parser.value(deck);
    }
    // A check never deals, so --shuffle with --check is refused as well.
    if (parser.isSet(shuffle) && (!parser.isSet(deck) || !rolls))
        return UsageError{QStringLiteral("--shuffle needs --deck with --roll or --table")};
    request.shuffle = parser.isSet(shuffle);

    // Placed after the pairing checks, so "--count 5" alone is told it needs --roll or --table
    // rather than "nothing to do".
    if (modes.isEmpty())
        return UsageError{QStringLiteral("nothing to do")};

    // The modes check leaves only one of --table and --check set, so tablePath comes from
    // whichever is given.
    for (const QCommandLineOption *o : {&table, &check})
        if (parser.isSet(*o)) {
            // "-" is standard input, as GNU tools have it.
            request.tablePath = parser.value(*o);
            if (request.tablePath.isEmpty())
                return UsageError{QStringLiteral("%1 names no file").arg(shown(*o))};
        }
    // --strict is refused unless a table file is being read.
    if (parser.isSet(strict) && request.tablePath.isEmpty())
        return UsageError{QStringLiteral("--strict needs --table or --check")};
    request.strict = parser.isSet(strict);
    request.pick = parser.value(pick);
    if (parser.isSet(pick) && request.pick.isEmpty())
        return UsageError{QStringLiteral("%1 names no table").arg(shown(pick))};

    // --list returns before any category is read; with --table it lists that file's tables.
    if (parser.isSet(list)) {
        request.mode = Request::Mode::List;
        return request;
    }
    // Only one mode survives the modes check, so at most one of these three branches sets the
    // mode.
    if (parser.isSet(check))
        request.mode = Request::Mode::Check;
    if (parser.isSet(table))
        request.mode = parser.isSet(exportTo) ? Request::Mode::Export : Request::Mode::Table;
    if (parser.isSet(roll) || parser.isSet(dump)) {
        const QCommandLineOption &given = parser.isSet(roll) ? roll : dump;
        request.mode = parser.isSet(roll) ? Request::Mode::Roll : Request::Mode::Dump;
        // categoryNamed gives 0 for text that names no category.
        request.category = categoryNamed(parser.value(given));
        if (request.category == 0)
            return UsageError{QStringLiteral("%1 is not a category; give 1 to 7 or one of %2")
                                  .arg(shown(given), shortNames())};
    }
    if (parser.isSet(count)) {
        bool ok = false;
        request.count = parser.value(count).toInt(&ok);
        // isDigits comes first in the test, so "+3" or " 3" is refused even where toInt would read
        // it.
        if (!isDigits(parser.value(count)) || !ok || request.count < 1 || request.count > MaxCount)
            return UsageError{QStringLiteral("%1 is not a whole number from 1 to 1000000").arg(shown(count))};
    }
    request.unique = parser.isSet(unique);
    // In the order --total, then --group.
    request.summary = {parser.isSet(total), parser.isSet(group)};
    // Each --scarcity adds; a value is matched against the file once it is
    // read, since "Rare, cursed" may be one scarcity or two.
    for (const QString &value : parser.values(scarcity)) {
        if (value.trimmed().isEmpty())
            return UsageError{QStringLiteral("--scarcity %1 names no scarcity").arg(quoted(value))};
        request.scarcities << value;
    }
    // copperValue gives an empty optional for text it cannot read, and that is refused. A readable
    // amount of zero is kept.
    for (auto [option, bound] :
         {std::pair{&minCost, &request.filter.minCost}, std::pair{&maxCost, &request.filter.maxCost}})
        if (parser.isSet(*option)) {
            *bound = tables::copperValue(parser.value(*option).toUtf8());
            if (!*bound)
                return UsageError{
                    QStringLiteral("%1 is not an amount such as 50gp, 5 sp or 12cp").arg(shown(*option))};
        }
    // filterText repeats the filters as given, for a message saying that nothing passes them.
    for (const QString &value : request.scarcities)
        request.filterText += QStringLiteral(" --scarcity ") + quoted(value);
    for (const QCommandLineOption *o : {&minCost, &maxCost})
        if (parser.isSet(*o))
            request.filterText += QLatin1Char(' ') + shown(*o);
    // A range that no price can fall in is refused before any file is read.
    if (request.filter.minCost && request.filter.maxCost && *request.filter.minCost > *request.filter.maxCost)
        return UsageError{QStringLiteral("%1 is more than %2").arg(shown(minCost), shown(maxCost))};
    if (parser.isSet(maxOutput)) {
        // byteCount gives 0 for anything it cannot read, so a size of 0 is refused too.
        request.maxOutput = byteCount(parser.value(maxOutput));
        if (request.maxOutput <= 0)
            return UsageError{
                QStringLiteral("%1 is not a size such as 1G, 500M, 64K or 4096").arg(shown(maxOutput))};
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        // toULongLong covers the whole 64-bit range; isDigits refuses a sign and spaces.
        request.seed = parser.value(seed).toULongLong(&ok);
        if (!isDigits(parser.value(seed)) || !ok)
            return UsageError{
                QStringLiteral("%1 is not a whole number from 0 to 18446744073709551615").arg(shown(seed))};
    }
    if (parser.isSet(format)) {
        // Only these exact lower-case names are accepted.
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

// Every line is built first and widens the columns, so the header and every row line up when
// written.
void writeList(BlockWriter &out)
{
    const std::vector<QByteArray> header{"Number", "Name", "Caption", "Rows"};
    Columns columns;
    columns.widen({header[0], header[1], header[2], header[3]});
    std::vector<std::vector<QByteArray>> lines;
    for (int c = 1; c <= catalogue::CategoryCount; ++c) {
        const catalogue::ItemTable &table = catalogue::table(c);
        const std::string_view caption = table.caption();
        // The caption is shown without its '&' characters.
        lines.push_back({QByteArray::number(c), shortName(c).toUtf8(),
                         QByteArray(caption.data(), qsizetype(caption.size())).replace("&", ""),
                         QByteArray::number(table.rowCount())});
        columns.widen({lines.back()[0], lines.back()[1], lines.back()[2], lines.back()[3]});
    }
    columns.write(out, {header[0], header[1], header[2], header[3]});
    for (const auto &l : lines)
        columns.write(out, {l[0], l[1], l[2], l[3]});
}

// The tables of a file: name, rows and line, the first one marked.
void writeBookList(BlockWriter &out, const tables::Book &book)
{
    // Two passes, as in writeList: widen over all lines, then write. Only the first
    // fileTableCount() tables are listed, and a table with no line of its own shows "-".
    Columns columns;
    std::vector<std::array<QByteArray, 3>> lines{{"Table", "Rows", "Line"}};
    for (int t = 0; t < book.fileTableCount(); ++t) {
        const tables::Table &table = book.tables()[std::size_t(t)];
        lines.push_back({table.name.toUtf8() + (t == 0 ? " (first)" : ""),
                         QByteArray::number(qsizetype(table.rows.size())),
                         table.line > 0 ? QByteArray::number(table.line) : QByteArray("-")});
    }
    for (const auto &l : lines)
        columns.widen({l[0], l[1], l[2]});
    for (const auto &l : lines)
        columns.write(out, {l[0], l[1], l[2]});
}

// The scarcities the --scarcity values choose. A value that some row of
// the book gives as it is written ("Rare, cursed") is one scarcity;
// another is a list separated by commas ("rare,uncommon").
std::optional<QString> chooseScarcities(const QStringList &values, const tables::Book &book,
                                        QList<QByteArray> &chosen)
{
    // Gives a message to refuse with, or nullopt when the scarcities were chosen; no values leave
    // chosen empty, which means no scarcity filter.
    if (values.isEmpty())
        return std::nullopt;
    // The folded text of every plain scarcity or item field, in any table, that contains a comma:
    // the only texts that could be a single scarcity with a comma in it.
    QSet<QByteArray> written;
    for (const tables::Table &table : book.tables())
        for (const tables::Row &row : table.rows)
            for (const tables::Field *field :
                 {&row.scarcity, &row.item}) // an item may be rolled into a scarcity
                if (field->isPlain() && field->text.contains(','))
                    written.insert(tables::foldedScarcity(field->text));
    for (const QString &value : values) {
        const QByteArray whole = tables::foldedScarcity(value.toUtf8());
        // With a row whose scarcity is "Rare, cursed", the value "rare, cursed" is one scarcity.
        // "rare,uncommon" matches no such text and is split into "rare" and "uncommon".
        if (written.contains(whole)) {
            chosen << whole;
            continue;
        }
        for (const QString &name : value.split(QLatin1Char(','))) {
            // An empty piece, as in "rare,,common", is refused rather than left to match nothing.
            if (name.trimmed().isEmpty())
                return QStringLiteral("--scarcity %1 lists an empty scarcity").arg(quoted(value));
            chosen << tables::foldedScarcity(name.toUtf8());
        }
    }
    return std::nullopt;
}

} // namespace

QString shortName(int category)
{
    return tables::shortName(category);
}

int categoryNamed(const QString &text)
{
    return tables::categoryNamed(text);
}

// Any dashed argument other than a window option means a command-line run; a bare file name does
// not, so "oddmentor a.tsv" opens the windows. "-" alone counts as dashed.
bool wantsCommandLine(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        const WindowOption kind = windowOption(argv[i]);
        if (kind == WindowOption::None && argv[i][0] == '-')
            return true;
        if (kind == WindowOption::WithValue)
            ++i;
    }
    return false;
}

QStringList tableFileArguments(int argc, const char *const *argv)
{
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        // Window options and their values are skipped, so the value of "-style fusion" is not
        // taken for a file.
        const WindowOption kind = windowOption(argv[i]);
        // As the command line takes a file name: by its bytes, whatever
        // they are (QFile::decodeName would drop a leading U+FEFF).
        if (kind == WindowOption::None && argv[i][0] != '\0')
            files << tables::pathFromBytes(argv[i]);
        if (kind == WindowOption::WithValue)
            ++i;
    }
    return files;
}

// Draws count results as a run prints them: with --unique no row comes up
// twice, and a table drawn without replacement repeats no row until every
// row that can pass has come up. Stops early once enough() says so.
static void drawResults(tables::Draw &draw, roller::RandomSource &source, int count, bool unique,
                        const std::function<void(const tables::Result &)> &take,
                        const std::function<bool()> &enough)
{
    // With --unique, the draw's own unique() deals every result.
    if (unique) {
        draw.unique(source, count, take);
        return;
    }
    // A draw that gives several rows at once prints each row as a result of its own, so count
    // bounds the draws, not the lines printed.
    if (draw.table().severalRows && !draw.table().noRepeats) {
        // Each result gives its rows, each printed as a result of its own.
        std::vector<tables::RowResult> rows;
        tables::Result view;
        for (int i = 0; i < count && !enough(); ++i) {
            draw.nextRows(source, rows);
            for (const tables::RowResult &r : rows) {
                tables::viewRow(r, view);
                take(view);
            }
        }
        return;
    }
    // Rounds of unique draws, each at most the rows that can pass. With 4 such rows and count 10
    // the rounds are 4, 4 and 2, and enough() is asked only between rounds.
    if (draw.table().noRepeats) {
        for (int left = count; left > 0 && !enough(); left -= draw.rowsThatCanPass())
            draw.unique(source, std::min(left, draw.rowsThatCanPass()), take);
        return;
    }
    tables::Result result;
    for (int i = 0; i < count && !enough(); ++i) {
        draw.next(source, result);
        take(result);
    }
}

// --check --deck: the exact chance of each row of the table being the next
// card, as --check writes a row's chance, with the row's cards still in.
static void writeDeckCheck(BlockWriter &out, const session::Deck &deck, bool isNew, const QString &name,
                           const tables::Book &book, int rolled)
{
    // Heading: the deck's name, whether it is new, its table, the cards left of all cards and how
    // often it was shuffled back.
    const tables::Table &table = book.tables()[std::size_t(rolled)];
    out.write(QStringLiteral("Deck '%1'%2 of [%3]: %4 of %5 cards left, shuffled back %6\n")
                  .arg(name, isNew ? QStringLiteral(" (new)") : QString(), table.name)
                  .arg(deck.left())
                  .arg(deck.cards())
                  .arg(counted(deck.shuffles(), "time", "times"))
                  .toUtf8());
    for (int r = 1; r <= deck.rowCount(); ++r) {
        const tables::Row &row = table.rows[std::size_t(r - 1)];
        // The fraction is reduced by the gcd: 2 cards of a row with 6 left in the deck gives
        // common 2, so 1/3.
        const std::uint64_t left = deck.left(r), common = std::gcd(left, deck.left());
        out.write(row.line > 0 ? "  line " : "  row ");
        out.write(QByteArray::number(row.line > 0 ? row.line : r));
        out.write(": ");
        // A row with no cards left prints as "0 (0%)".
        if (left == 0) {
            out.write("0 (0%)");
        } else {
            tables::Chance chance;
            chance.numerator = left / common;
            chance.denominator = deck.left() / common;
            chance.value = (long double)left / (long double)deck.left();
            out.write(chance.text() + " (" + chance.percent() + ')');
        }
        // A row of weight w holds w cards, so this shows how many of them are still in the deck.
        out.write("  " + QByteArray::number(left) + " of " + QByteArray::number(row.weight) + " left  ");
        out.write(tables::sourceText(row.item));
        // A row with standsFor < 0 stands for no other table and shows its scarcity and cost; a
        // row standing for a table shows only its item.
        if (row.standsFor < 0)
            out.write(" | " + tables::sourceText(row.scarcity) + " | " + tables::sourceText(row.cost));
        out.write("\n");
    }
}

// Returns the exit status: Success, BadUsage, WriteFailed or TablesRefused.
int run(const QStringList &arguments, QIODevice &in, QIODevice &out, QIODevice &err)
{
    const auto parsed = parse(arguments);
    // The usage message is stripped of control characters and followed by the pointer to --help.
    if (const auto *usage = std::get_if<UsageError>(&parsed)) {
        err.write("oddmentor: " + tables::withoutControls(usage->message).toUtf8()
                  + "\nTry 'oddmentor --help' for more information.\n");
        return BadUsage;
    }
    const Request &request = std::get<Request>(parsed);
    // A message may quote a file: no control character of it reaches the
    // terminal.
    const auto refuse = [&](const QString &message) {
        // Every refusal goes to standard error and returns BadUsage.
        err.write("oddmentor: " + tables::bytesOfPath(tables::withoutControls(message)) + '\n');
        return BadUsage;
    };

    // Everything that can be refused is refused before the first byte of
    // output, so a failed run prints nothing on standard output.
    std::shared_ptr<const tables::Book> book = tables::builtInBook();
    // For --roll this is the category's table; modes without a category leave -1, which the file
    // branch or the guard below handles.
    int rolled = request.category - 1; // the built-in tables come in category order
    bool partlyRead = false;           // some tables of the file were not read
    QString category;
    if (!request.tablePath.isEmpty()) {
        // "-" reads the table from the in device.
        const bool fromInput = request.tablePath == QLatin1String("-");
        const tables::Loaded loaded = fromInput
            ? tables::readBook(in, QStringLiteral("stdin"), request.inputFormat)
            : tables::readBookFile(request.tablePath, request.inputFormat);
        const QString shownPath = fromInput ? QStringLiteral("standard input") : request.tablePath;
        if (!loaded.ok())
            return refuse(loaded.message(shownPath));
        // The tables that were not read, named before anything else is
        // printed; with --strict the file is refused for them.
        for (const QString &line : loaded.refusals(shownPath))
            err.write("oddmentor: " + tables::bytesOfPath(tables::withoutControls(line)) + '\n');
        if (request.strict && !loaded.refused.empty())
            return refuse(QStringLiteral("--strict: %1 not read")
                              .arg(counted(qsizetype(loaded.refused.size()), "table", "tables")));
        partlyRead = !loaded.refused.empty();
        book = loaded.book;
        // Without --pick, the file's first table is rolled.
        rolled = 0;
        if (!request.pick.isEmpty()) {
            // find() may give a table past the file's own (rolled >= fileTableCount()), which
            // --pick treats as absent.
            rolled = book->find(request.pick);
            const auto gone = std::find_if(loaded.refused.begin(), loaded.refused.end(), [&](const auto &r) {
                return tables::nameKey(r.name) == tables::nameKey(request.pick);
            });
            // A name that matches a refused table gets the reason and its line, not the list of
            // the file's tables.
            if (gone != loaded.refused.end() && (rolled < 0 || rolled >= book->fileTableCount()))
                return refuse(QStringLiteral("--pick '%1': table '%2' was not read (line %3)")
                                  .arg(request.pick, gone->name)
                                  .arg(gone->line));
            if (rolled < 0 || rolled >= book->fileTableCount()) {
                QStringList names;
                for (int t = 0; t < book->fileTableCount(); ++t)
                    names << book->tables()[std::size_t(t)].name;
                return refuse(QStringLiteral("--pick '%1': the file has no such table; it has %2")
                                  .arg(request.pick, names.join(QStringLiteral(", "))));
            }
        }
    }
    if (rolled >= 0)
        category = book->tables()[std::size_t(rolled)].name;

    // A copy of the request's filter, given the scarcities chosen against this book.
    tables::Filter filter = request.filter;
    if (const std::optional<QString> why = chooseScarcities(request.scarcities, *book, filter.scarcities))
        return refuse(*why);

    std::vector<tables::Draw> draws;
    if (request.mode == Request::Mode::Roll || request.mode == Request::Mode::Table
        || request.mode == Request::Mode::Check) {
        // --check without --pick weighs every table of the file.
        const bool all = request.mode == Request::Mode::Check && request.pick.isEmpty();
        // When the draw last added has nothing that passes, the filter options as given are
        // appended, so the message shows what kept every row out.
        if (const QString why = checking::weighTables(book, rolled, all, filter, draws); !why.isEmpty())
            return refuse(why + (draws.back().nothingPasses() ? request.filterText : QString()));
    }
    // More unique results than rows that can pass could never be dealt; for example --count 5
    // against 3 such rows is refused here.
    if (request.unique && request.count > draws.front().rowsThatCanPass()) {
        const tables::Draw &d = draws.front();
        return refuse(QStringLiteral("--unique: --count %1 is more than the %2 rows of '%3'%4")
                          .arg(request.count)
                          .arg(d.rowsThatCanPass())
                          .arg(d.table().name,
                               filter.isEmpty() ? QString() : QStringLiteral(" that can pass the filter")));
    }

    // The deck, fitted to the table as it reads now. One that cannot be
    // read is refused rather than started afresh, unless --shuffle asks so.
    const session::DeckShelf shelf(session::standardDecksFolder());
    std::optional<session::Deck> deck;
    bool newDeck = false;
    if (!request.deck.isEmpty()) {
        session::ShelvedDeck shelved = shelf.load(request.deck);
        // A deck file that cannot be read is refused, unless --shuffle asks for a fresh deck.
        if (!shelved.error.isEmpty() && !request.shuffle)
            return refuse(QStringLiteral("--deck '%1': %2; --shuffle starts it afresh")
                              .arg(request.deck, shelved.error));
        newDeck = !shelved.exists;
        deck = shelved.error.isEmpty() ? std::move(shelved.deck) : session::Deck();
        // Fitted before any dealing, so a table edited since the deck was last kept deals from its
        // current rows.
        deck->fit(book->tables()[std::size_t(rolled)]);
        if (request.shuffle)
            deck->shuffleBack();
    }
    // Every pass of draw() resets it from deck, so after the last pass it holds the deck with this
    // run's cards dealt.
    session::Deck dealt; // the deck once the run's cards are dealt

    // A run that would print more than --max-output is refused before it
    // prints. The table's longest result bounds most runs at once; past
    // that the results are rolled once, from the same start as the run
    // itself, to count the bytes they print.
    roller::Xoshiro256 start = request.seed ? roller::Xoshiro256(*request.seed) : roller::Xoshiro256();
    if (!request.seed)
        start.reseed(float(roller::SystemClock().secondsSinceMidnight()));
    // Unseeded, the source starts from the system's entropy and is
    // reseeded from the time of day, as a click on a category button
    // does. Each pass over the results starts from a copy of it.
    const auto draw = [&](const std::function<void(const tables::Result &)> &take,
                          const std::function<bool()> &enough) {
        // A copy, so each pass yields exactly the results of every other.
        roller::Xoshiro256 source = start;
        if (!deck) {
            drawResults(draws.front(), source, request.count, request.unique, take, enough);
            return;
        }
        // Taken fresh from deck, so one pass's dealing does not carry into the next.
        dealt = *deck;
        session::DeckRows rows(book, rolled, dealt);
        tables::Result result;
        for (int i = 0; i < request.count && !enough(); ++i) {
            rows.deal(source, result);
            take(result);
        }
    };
    // The results as printed: a full pass that never stops early.
    const Results results = [&](const std::function<void(const tables::Result &)> &take) {
        draw(take, [] { return false; });
    };
    const auto tooMuch = [&] {
        return refuse(QStringLiteral("%1 of '%2' would print more than %3 bytes, the most "
                                     "--max-output lets a run print; ask for fewer or raise it")
                          .arg(counted(request.count, "result", "results"), category)
                          .arg(request.maxOutput));
    };
    if (request.mode == Request::Mode::Roll || request.mode == Request::Mode::Table) {
        // A generous bound on a line's size. If count lines plus two, each at most twice the
        // longest result plus perLine, fit under --max-output, nothing is measured. Otherwise the
        // run is measured by one of the branches below; --count 1000000 gives 1000002 lines.
        const qint64 perLine = 2 * category.toUtf8().size() + 2 * Columns::MaxWidth + 96;
        const qint64 lines = request.count + 2;
        // A total or a grouping changes what is printed, so the whole output is written into a
        // ByteCounter that stops at --max-output; a false finish() means it went over.
        if (lines * (2 * draws.front().table().longest + perLine) > request.maxOutput
            && (request.summary.total || request.summary.group)) {
            // Grouped or totalled, the output is counted by writing it
            // once to nowhere.
            ByteCounter counter(request.maxOutput);
            BlockWriter measure(counter);
            writeRolls(measure, category, rolled, request.format, results, request.summary);
            if (!measure.finish())
                return tooMuch();
        } else if (lines * (2 * draws.front().table().longest + perLine) > request.maxOutput) {
            // Otherwise the results are sized one by one, and the pass stops as soon as the lower
            // bound passes the limit.
            OutputSize size(category, request.format);
            const auto measure = [&](const tables::Result &r) { size.add(r); };
            draw(measure, [&] { return size.atLeast() > request.maxOutput; });
            if (size.atLeast() > request.maxOutput || size.total() > request.maxOutput)
                return tooMuch();
        }
    }

    QByteArray exported;
    if (request.mode == Request::Mode::Export) {
        QString why;
        // exportTable reports a failure through why, which is refused before anything is written.
        exported = tables::exportTable(book, rolled, request.exportFormat, why);
        if (!why.isEmpty())
            return refuse(QStringLiteral("--export: %1").arg(why));
    }

    // The deck is kept as dealt before a result is printed: a run cut short
    // never deals its cards again.
    if (deck && request.mode != Request::Mode::Check) {
        // A silent full pass, so dealt holds the deck after this run's cards.
        draw([](const tables::Result &) {}, [] { return false; });
        const QString about = QStringLiteral("--deck %1: '%2'").arg(request.deck, category);
        // A deck that cannot be kept ends the run with WriteFailed before anything is printed.
        if (const QString why = shelf.save(request.deck, dealt, about); !why.isEmpty()) {
            err.write("oddmentor: --deck '" + request.deck.toUtf8() + "': cannot keep the deck in "
                      + tables::bytesOfPath(QDir::toNativeSeparators(shelf.pathOf(request.deck))) + ": "
                      + why.toUtf8() + '\n');
            return WriteFailed;
        }
    }

    // One writer for every mode; finish() reports a failed write at the end.
    BlockWriter writer(out);
    switch (request.mode) {
    case Request::Mode::Help: writer.write(HelpText); break;
    case Request::Mode::Version: writer.write(versionLine()); break;
    case Request::Mode::List:
        if (request.tablePath.isEmpty())
            writeList(writer);
        else
            writeBookList(writer, *book);
        break;
    case Request::Mode::Dump: writer.write(dumpTable(request.category)); break;
    case Request::Mode::Check:
        // With --deck, --check shows the next card's chances in place of the table's figures.
        if (deck)
            writeDeckCheck(writer, *deck, newDeck, request.deck, *book, rolled);
        else
            checking::writeCheck(writer, draws, *book, filter);
        break;
    case Request::Mode::Export: writer.write(exported); break;
    case Request::Mode::Roll:
    case Request::Mode::Table:
        writeRolls(writer, category, rolled, request.format, results, request.summary);
        break;
    }
    if (!writer.finish()) {
        err.write("oddmentor: cannot write to standard output: " + writer.errorString().toUtf8() + '\n');
        return WriteFailed;
    }
    // A --check of a partly read file exits TablesRefused even when everything was written.
    return request.mode == Request::Mode::Check && partlyRead ? TablesRefused : Success;
}

int runOnStandardStreams(int argc, char **argv)
{
    // On Unix the arguments are bytes, and a file name need not be UTF-8:
    // it is carried through as it is. Windows gives them as UTF-16.
#ifdef Q_OS_UNIX
    QStringList arguments;
    // On Unix each argument is taken by its bytes, so a file name that is not UTF-8 still names
    // the same file.
    for (int i = 0; i < argc; ++i)
        arguments << tables::pathFromBytes(argv[i]);
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    const QStringList arguments = QCoreApplication::arguments();
#endif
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
