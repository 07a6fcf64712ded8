#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace ui {

namespace {

// Each face is registered the first time it is asked for: the splash needs
// only the bold one, and every face costs start-up time.
void installFace(bool bold)
{
    static bool installed[2] = {false, false};
    if (installed[bold])
        return;
    installed[bold] = true;
    QFontDatabase::addApplicationFont(bold ? QStringLiteral(":/fonts/CabinSketch-Bold.ttf")
                                           : QStringLiteral(":/fonts/CabinSketch-Regular.ttf"));
}

} // namespace

QFont decorativeFont(qreal pointSize, bool bold)
{
    installFace(bold);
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
