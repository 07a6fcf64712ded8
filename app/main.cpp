#include "commandline.h"
#include "frmsplash.h"
#include "platform.h"
#include "producttexts.h"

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

    // Read before QApplication takes its own options out of argv.
    const QStringList tableFiles = cli::tableFileArguments(argc, argv);
    // The tables folder lives in the data folder these name.
    QCoreApplication::setOrganizationName(QLatin1String(product::BrandName));
    QCoreApplication::setApplicationName(QLatin1String(product::ProductName));
    QApplication app(argc, argv);

    auto *splash = new ui::frmSplash;
    splash->setTableFiles(tableFiles);
    splash->show();
    return app.exec();
}
