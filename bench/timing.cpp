/*
 * Shared helpers for benchmarks: they handle arguments, take medians and percentiles of samples,
 * time callables and child processes, read memory figures from /proc/self/status, and print one
 * flushed "name: value" line per figure. The caller's work and floor closures usually wrap msOf,
 * programMs or programUsage, and interleaved passes them back to back. printRatio then reports
 * interleaved's three medians.
 */
#include "timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

int usageOnly(int argc, char *argv[], const char *what)
{
    // With no arguments the benchmark goes on; any argument at all prints the usage.
    if (argc < 2)
        return -1;
    std::printf("Usage: %s\nPrints one \"name: value\" line per figure of %s.\n", argv[0], what);
    // Only --help or -h exits with 0; any other argument is treated as a misuse and exits with 2.
    return std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ? 0 : 2;
}

double median(std::vector<double> values)
{
    // -1 marks an empty sample set rather than a figure.
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An odd count takes the middle value; an even count averages the two middles, so {1, 3, 5, 9}
    // gives (3 + 5) / 2 = 4.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // The index is p times the count, truncated and clamped to the last element: with 10 values, p
    // = 0.95 gives index 9 and p = 1 also gives index 9, the maximum.
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

double msOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    // Nanoseconds to milliseconds.
    return double(timer.nsecsElapsed()) / 1e6;
}

long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The first line starting with the key wins; after the key, the first word is parsed, so
    // "VmRSS:   12345 kB" gives 12345.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

long rssKb()
{
    return statusKb("VmRSS:");
}

void print(const char *name, double value, int decimals)
{
    std::printf("%s: %.*f\n", name, decimals, value);
    // Each figure reaches a pipe as soon as it is printed.
    std::fflush(stdout);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed open or a short write is only reported, and the benchmark goes on.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::printf("cannot write %s\n", qPrintable(path));
}

double programMs(const QString &program, const QStringList &args)
{
    QProcess child;
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    // The timed span includes process creation as well as the run itself.
    const double ms = msOf([&] {
        child.start(program, args);
        child.waitForFinished(-1);
    });
    // A crash or a failed start is reported, but its time is still returned.
    if (child.exitStatus() != QProcess::NormalExit || child.error() == QProcess::FailedToStart)
        std::printf("failed: %s %s\n", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))));
    return ms;
}

Usage programUsage(const QString &program, const QStringList &args)
{
    // Spawned and waited for by hand: wait4 gives this one child's usage.
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString &arg : args)
        words.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Usage usage;
    // posix_spawn does not search PATH, so program must be a path to the binary.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage used{};
        // Usage is filled only on a normal exit; otherwise both fields stay zero.
        if (wait4(pid, &status, 0, &used) == pid && WIFEXITED(status)) {
            // For example, 1 s 200000 µs of user time plus 50000 µs of system time gives 1000 +
            // 250 = 1250 ms.
            usage.cpuMs = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3
                + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
            usage.peakKb = used.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    // A zero peak is how a failed spawn, wait or abnormal exit shows here.
    if (usage.peakKb == 0)
        std::printf("failed: %s %s\n", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))));
    return usage;
}

Ratio interleaved(int pairs, const std::function<double()> &work, const std::function<double()> &floor)
{
    std::vector<double> works, floors, ratios;
    for (int i = 0; i < pairs; ++i) {
        double w, f;
        // Odd pairs run the floor first, so any advantage of going first or second falls on both
        // alike.
        if (i % 2) {
            f = floor();
            w = work();
        } else {
            w = work();
            f = floor();
        }
        works.push_back(w);
        floors.push_back(f);
        // The ratio is taken within each pair, so both sides of it share that moment's load on the
        // machine.
        ratios.push_back(w / f);
    }
    return {median(works), median(floors), median(ratios)};
}

void printRatio(const QByteArray &name, const Ratio &r)
{
    std::printf("%s_ms: %.3f\n%s_floor_ms: %.3f\n%s_ratio: %.2f\n", name.constData(), r.ms, name.constData(),
                r.floorMs, name.constData(), r.ratio);
    std::fflush(stdout);
}

QString oddmentorBinary()
{
    // The path is fixed at build time.
    return QStringLiteral(ODDMENTOR_BINARY);
}

QString floorDrawBinary()
{
    return QStringLiteral(FLOOR_DRAW_BINARY);
}

QString floorStartBinary()
{
    return QStringLiteral(FLOOR_START_BINARY);
}

QStringList floorCsvCommand()
{
    return {QStringLiteral(PYTHON3_EXECUTABLE), QStringLiteral(FLOOR_CSV_SCRIPT)};
}

} // namespace bench
