// Feeds the command line arbitrary arguments: one per line of the input, or
// one per NUL-separated piece when the input holds a NUL. Standard input
// holds a shop (the README's, with a few more rows: references in the
// scarcity, escapes, negative dice), so "--table -" reaches the options that
// roll, filter, pick and check. Whatever the arguments, a run either
// succeeds with nothing on standard error or is refused with one message
// and nothing on standard output; JSON output parses. Arguments that open
// the windows instead must give table files that are arguments and not
// options.
#include "book.h"
#include "clirun.h"
#include "formats.h"
#include "fuzzcheck.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const QByteArray Shop = "# A travelling merchant: whole rows of built-in tables by weight, gems with\n"
                        "# dice in their prices, and quantities rolled per result.\n"
                        "[Stock]\n"
                        "{minerals}\t\t\t3\n"
                        "{Finished Items}\t\t\t1\n"
                        "A pouch of {Gems}\tUncommon\t{2d6*10} gp\t2\n"
                        "{1d4+1} torches\tCommon\t{1d4} cp\n"
                        "{Gems} and {d20-10} \\{odd\\} coins\t{Rarity}\t{3d6} sp\n"
                        "\n"
                        "[Gems]\n"
                        "Garnet\tUncommon\t50 gp\t2\n"
                        "Opal\tRare\t{1d6*100} gp\n"
                        "{Cut gems}\t\t\t3\n"
                        "\n"
                        "[Cut gems]\n"
                        "Cut ruby\tRare\t{2d10*25} gp\n"
                        "Cut jet\tUncommon\t{d100} gp\t4\n"
                        "\n"
                        "[Rarity]\n"
                        "Common\t\t\t5\n"
                        "Rare\t\t\n";

// Whether an argument holds a number from 1001 to 1000000, which as a count
// only repeats what a thousand results do: a million JSON results take
// minutes under the sanitizers. Seeds and larger numbers, which counts
// refuse, are left alone.
bool costlyCount(const QStringList &arguments)
{
    static const QRegularExpression number(QStringLiteral("0*([0-9]+)"));
    static const QRegularExpression seed(QStringLiteral("^(-s|--seed)(=?[0-9]*)$"));
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (seed.match(arguments[i]).hasMatch() || seed.match(arguments[i - 1]).hasMatch())
            continue;
        for (auto it = number.globalMatch(arguments[i]); it.hasNext();) {
            const QString digits = it.next().captured(1);
            if (digits.size() <= 7 && digits.toInt() > 1000 && digits.toInt() <= 1'000'000)
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList arguments{QStringLiteral("oddmentor")};
    const QList<QByteArray> pieces = bytes.split(bytes.contains('\0') ? '\0' : '\n');
    for (const QByteArray &piece : pieces)
        arguments << tables::pathFromBytes(piece); // as the program takes its arguments on Unix

    // Where main sends them: to the command line, or to the windows with
    // table files, each one of the arguments and none an option.
    std::vector<const char *> argv{"oddmentor"};
    for (const QByteArray &piece : pieces)
        argv.push_back(piece.constData());
    if (!cli::wantsCommandLine(int(argv.size()), argv.data())) {
        for (const QString &file : cli::tableFileArguments(int(argv.size()), argv.data())) {
            fuzz::check(!file.startsWith(QLatin1Char('-')), "an option taken for a table file",
                        file.toUtf8());
            fuzz::check(std::any_of(pieces.begin(), pieces.end(),
                                    [&](const QByteArray &p) { return tables::pathFromBytes(p) == file; }),
                        "a table file that is no argument", file.toUtf8());
        }
        return 0;
    }
    // A path could name a device or a huge file anywhere on the machine;
    // names in the current folder and "-" are enough to reach every path
    // through the reader.
    if (costlyCount(arguments))
        return -1;
    for (const QString &argument : arguments)
        if (argument.contains(QLatin1Char('/')))
            return -1;

    const fuzz::CliRun run = fuzz::runCli(arguments, Shop);
    const QByteArray shown = arguments.join(QLatin1Char(' ')).toUtf8();
    // Writing to memory cannot fail, so a run succeeds or is refused.
    fuzz::check(run.status == cli::Success || run.status == cli::BadUsage, "an unexpected exit status",
                shown);
    if (run.status == cli::BadUsage) {
        fuzz::check(run.out.isEmpty(), "a refused run printed on standard output", shown);
        fuzz::check(run.err.startsWith("oddmentor: ") && run.err.endsWith('\n'),
                    "a refusal without its message", run.err);
        return 0;
    }
    fuzz::check(run.err.isEmpty(), "a successful run wrote to standard error", run.err);
    fuzz::check(!run.out.isEmpty(), "a successful run printed nothing", shown);
    if (run.out.startsWith("[\n{")) {
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(run.out, &error);
        fuzz::check(error.error == QJsonParseError::NoError && json.isArray(), "JSON output does not parse",
                    shown);
    }
    return 0;
}
