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

// Left, top, width and height of a control, in twips.
struct TwipRect {
    int left, top, width, height;
};

inline QRect twipRect(const QWidget *w, const TwipRect &r)
{
    const qreal dpi = w->logicalDpiX();
    return {twipsToPixels(r.left, dpi), twipsToPixels(r.top, dpi), twipsToPixels(r.width, dpi),
            twipsToPixels(r.height, dpi)};
}

// Places a control at its twip position inside its parent.
inline void place(QWidget *w, const TwipRect &r)
{
    w->setGeometry(twipRect(w, r));
}

} // namespace ui
