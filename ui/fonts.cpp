#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace ui {

namespace {

// The family name the carried hand-drawn face of this weight registers
// under. The two files do not agree on it ("Cabin Sketch" for the regular
// face, "CabinSketch" for the bold one), so it is read back from the font
// database rather than written down here. Each face is registered the first
// time it is asked for: the splash needs only the bold one, and every face
// costs start-up time.
QString carriedFamily(bool bold)
{
    static QString families[2];
    QString &family = families[bold];
    if (family.isNull()) {
        const int id =
            QFontDatabase::addApplicationFont(bold ? QStringLiteral(":/fonts/CabinSketch-Bold.ttf")
                                                   : QStringLiteral(":/fonts/CabinSketch-Regular.ttf"));
        const QStringList registered = QFontDatabase::applicationFontFamilies(id);
        family = registered.isEmpty() ? QStringLiteral("") : registered.first();
    }
    return family;
}

} // namespace

QFont decorativeFont(qreal pointSize, bool bold)
{
    QFont font;
    // Qt tries the families in order and never falls back to a plain sans
    // while one of them is present; the carried face always is.
    font.setFamilies(QStringList{QStringLiteral("ChickenScratch"), carriedFamily(bold)});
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
