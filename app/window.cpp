/*
 * Refuses to start without a display, names the organization and application, then creates the
 * QApplication, hands the table files to a splash window and runs the event loop, whose result is
 * the exit status.
 */
#include "window.h"

#include "frmsplash.h"
#include "platform.h"
#include "producttexts.h"

#include <QApplication>

#include <cstdio>

int oddmentor_open_windows(int &argc, char **argv, const QStringList &tableFiles)
{
    // An empty message means a display is there; otherwise the message is printed and 1 returned
    // before any QApplication is built.
    if (const QString missing = ui::missingDisplay(argc, argv); !missing.isEmpty()) {
        std::fputs(missing.toLocal8Bit().constData(), stderr);
        return 1;
    }

    // The tables folder lives in the data folder these name.
    QCoreApplication::setOrganizationName(QLatin1String(product::BrandName));
    // Set before the QApplication exists, so the data folder already has these names.
    QCoreApplication::setApplicationName(QLatin1String(product::ProductName));
    QApplication app(argc, argv);

    auto *splash = new ui::frmSplash;
    splash->setTableFiles(tableFiles);
    splash->show();
    return app.exec();
}
