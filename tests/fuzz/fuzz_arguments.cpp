// Feeds the command line arbitrary arguments: one per line of the input, or
// one per NUL-separated piece when the input holds a NUL. Standard input
// holds a small shop table with dice, references and weights, so "--table -"
// reaches the options that roll, filter, pick and check. Whatever the
// arguments, a run either succeeds quietly on standard error or is refused
// with one message and nothing on standard output; JSON output parses.
#include "clirun.h"
#include "fuzzcheck.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cstdint>

namespace {

const QByteArray Shop = "# A shop\n"
                        "[Stock]\n"
                        "{minerals}\t\t\t3\n"
                        "{gems}\t\t\t1\n"
                        "{1d4+1} torches\tCommon\t{1d6} cp\t2\n"
                        "Lantern\tCommon\t5 gp\n"
                        "A pouch of {gems}\tUncommon\t{2d6*10} gp\n"
                        "[Gems]\n"
                        "Agate\tUncommon\t{2d6} gp\t4\n"
                        "Diamond\tRare\t{d1000+500} gp\n"
                        "[Unused]\n"
                        "Dust\tCommon\t\n";

// Whether argument holds a number from 1001 to 1000000, which as a count
// only repeats what a thousand results do: a million JSON results take
// minutes under the sanitizers. Larger numbers stay, since counts refuse
// them and seeds take them.
bool costlyCount(const QString &argument)
{
    static const QRegularExpression number(QStringLiteral("0*([0-9]+)"));
    for (auto it = number.globalMatch(argument); it.hasNext();) {
        const QString digits = it.next().captured(1);
        if (digits.size() <= 7 && digits.toInt() > 1000 && digits.toInt() <= 1'000'000)
            return true;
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
    for (const QByteArray &piece : bytes.split(bytes.contains('\0') ? '\0' : '\n'))
        arguments << QString::fromUtf8(piece);
    // A path could name a device or a huge file anywhere on the machine;
    // names in the current folder and "-" are enough to reach every path
    // through the reader.
    for (const QString &argument : arguments)
        if (argument.contains(QLatin1Char('/')) || costlyCount(argument))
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
