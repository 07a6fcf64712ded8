// What every benchmark shares: medians, wall times, resident memory, one
// "name: value" line per figure, and figures taken as ratios to a floor
// measured in the same run, interleaved so the machine's other work hits
// both alike.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bench {

// The start of a benchmark that takes no arguments: with none, -1 (go on);
// otherwise prints its usage, one line per figure as `what` names them, and
// gives the exit status: 0 for --help or -h, 2 for anything else.
int usageOnly(int argc, char *argv[], const char *what);

double median(std::vector<double> values);
double percentile(std::vector<double> values, double p);
double msOf(const std::function<void()> &work);

// A line of /proc/self/status in kilobytes: "VmRSS:" now, "VmHWM:" at its peak.
long statusKb(const char *key);
long rssKb();

void print(const char *name, double value, int decimals = 3);
void writeFile(const QString &path, const QByteArray &bytes);

// Wall time of one run of a program, start to exit, its output to /dev/null.
double programMs(const QString &program, const QStringList &args);

// CPU time (user and system) and peak resident size of one run of a
// program, its output to /dev/null: on a machine busy with other work the
// CPU time moves far less than the wall time.
struct Usage {
    double cpuMs = 0;
    long peakKb = 0;
};
Usage programUsage(const QString &program, const QStringList &args);

// A figure against its floor: runs pairs of (work, floor), alternating which
// goes first, and keeps the medians of each and of the ratios pair by pair.
struct Ratio {
    double ms;
    double floorMs;
    double ratio;
};
Ratio interleaved(int pairs, const std::function<double()> &work, const std::function<double()> &floor);

// Prints NAME_ms, NAME_floor_ms and NAME_ratio.
void printRatio(const QByteArray &name, const Ratio &r);

// The programs the floors are: built beside the benchmarks, the Python one
// run through python3.
QString oddmentorBinary();
QString floorDrawBinary();
QString floorStartBinary();
QStringList floorCsvCommand(); // python3 and the script

} // namespace bench
