/*
 * Decodes the built-in icon once, on first use, then returns it.
 */
#include "icon.h"

#include "icons/oddmentor.xpm"

namespace ui {

QPixmap programIcon()
{
    static const QPixmap icon(oddmentor_xpm);
    return icon;
}

} // namespace ui
