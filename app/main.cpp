#include "commandline.h"
#include "frmsplash.h"
#include "platform.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Decided before any GUI object exists: the command line must run over
    // ssh, in cron and with no display at all.
    if (cli::wantsCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        return cli::runOnStandardStreams(argc, argv);
    }

    if (const QString missing = ui::missingDisplay(argc, argv); !missing.isEmpty()) {
        std::fputs(missing.toLocal8Bit().constData(), stderr);
        return 1;
    }

    QApplication app(argc, argv);

    auto *splash = new ui::frmSplash;
    splash->show();
    return app.exec();
}
