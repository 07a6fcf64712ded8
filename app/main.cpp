#include "frmsplash.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    auto *splash = new ui::frmSplash;
    splash->show();
    return app.exec();
}
