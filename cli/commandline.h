// cli/: the program's command-line face: rolls from the same tables through
// the same roller and prints to standard output, with no window and no
// display. Qt Core only; includes formats/, tables/ and what lies below.
// Entry points: wantsCommandLine and runOnStandardStreams here; the output
// formats in output.h.
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace cli {

// Exit statuses.
inline constexpr int Success = 0;
inline constexpr int WriteFailed = 1;
inline constexpr int TablesRefused = 1; // --check of a file some of whose tables were not read
inline constexpr int BadUsage = 2;

// Whether the arguments (argv[0] first) ask for the command line rather
// than the windows. Any option does, except the window system's own
// options (-platform, -session, -style and the like), which the command
// line accepts and ignores. Arguments that are not options are table files
// for the windows.
bool wantsCommandLine(int argc, const char *const *argv);

// The table files among arguments that open the windows: every argument
// but the window system's options and their values.
QStringList tableFileArguments(int argc, const char *const *argv);

// Runs the command line for arguments (the program name first), reading a
// table from in for "--table -", writing results to out and messages to
// err; returns the exit status. A seeded run never reads the clock.
int run(const QStringList &arguments, QIODevice &in, QIODevice &out, QIODevice &err);

// run() on the process's arguments, standard output and standard error.
int runOnStandardStreams(int argc, char **argv);

// The category number, 1 to 7, that text names: the number itself, the
// caption in any case with or without its '&', or the short name; 0 if none.
int categoryNamed(const QString &text);

// "common-materials" for "&Common Materials".
QString shortName(int category);

} // namespace cli
