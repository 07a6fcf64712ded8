#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace ui {

void installFonts()
{
    static const bool installed = [] {
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/CabinSketch-Regular.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/CabinSketch-Bold.ttf"));
        return true;
    }();
    Q_UNUSED(installed);
}

QFont decorativeFont(qreal pointSize, bool bold)
{
    installFonts();
    QFont font;
    // Qt tries the families in order and never falls back to a plain sans
    // while one of them is present; Cabin Sketch always is.
    font.setFamilies(QStringList{QStringLiteral("ChickenScratch"), QStringLiteral("Cabin Sketch")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont arialFont(qreal pointSize, bool bold)
{
    QFont font;
    font.setFamilies(QStringList{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace ui
