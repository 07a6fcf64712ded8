#include "commandline.h"
#include "frmsplash.h"

#include <QApplication>
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // Decided before any GUI object exists: the command line must run over
    // ssh, in cron and with no display at all.
    if (cli::wantsCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        return cli::runOnStandardStreams(QCoreApplication::arguments());
    }

    QApplication app(argc, argv);

    auto *splash = new ui::frmSplash;
    splash->show();
    return app.exec();
}
