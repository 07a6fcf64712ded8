#include "commandline.h"
#include "window.h"

#include <QCoreApplication>
#ifdef ODDMENTOR_WINDOW_MODULE
#include <QFileInfo>
#include <QLibrary>
#endif

#include <cstdio>

namespace {

#ifdef ODDMENTOR_WINDOW_MODULE
// The windows live in a module the program loads only when one opens, so
// the command line starts with Qt Core alone. The module is found relative
// to the program's own file, never to the current folder.
int openWindows(int &argc, char **argv, const QStringList &tableFiles)
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QLibrary module(QFileInfo(program).absolutePath() + QLatin1String("/" ODDMENTOR_WINDOW_MODULE));
    using Open = decltype(&oddmentor_open_windows);
    const auto open = reinterpret_cast<Open>(module.resolve(ODDMENTOR_OPEN_WINDOWS_SYMBOL));
    if (!open) {
        std::fprintf(stderr, "oddmentor: cannot open the windows: %s\n",
                     module.errorString().toLocal8Bit().constData());
        return 1;
    }
    return open(argc, argv, tableFiles);
}
#else
int openWindows(int &argc, char **argv, const QStringList &tableFiles)
{
    return oddmentor_open_windows(argc, argv, tableFiles);
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    // Decided before any GUI object exists: the command line must run over
    // ssh, in cron and with no display at all.
    if (cli::wantsCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        return cli::runOnStandardStreams(argc, argv);
    }

    // Read before the windows' QApplication takes its own options out of argv.
    const QStringList tableFiles = cli::tableFileArguments(argc, argv);
    return openWindows(argc, argv, tableFiles);
}
