// Window layouts are given in twips (1/1440 inch): converting with the
// screen's logical DPI keeps them the intended physical size.
#pragma once

#include <QRect>
#include <QWidget>
#include <cmath>

namespace ui {

inline int twipsToPixels(int twips, qreal logicalDpi)
{
    return int(std::lround(twips * logicalDpi / 1440.0));
}

inline QRect twipRect(const QWidget *w, int left, int top, int width, int height)
{
    const qreal dpi = w->logicalDpiX();
    return {twipsToPixels(left, dpi), twipsToPixels(top, dpi), twipsToPixels(width, dpi),
            twipsToPixels(height, dpi)};
}

} // namespace ui
