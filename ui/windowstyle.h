// The main window's own colours and the drawing rules that keep its controls
// readable on the dark green whatever the desktop's theme.
#pragma once

#include <QPalette>
#include <QProxyStyle>

namespace ui {

// A complete palette, every role in every colour group: the window looks the
// same under a light, dark or high-contrast desktop, with the classic light
// controls it was designed with. The controls on the green set their own
// text and background colours on top of it.
QPalette windowPalette();

// The window's controls drawn by the desktop's style, with two changes:
// the keyboard focus frame is a solid line in the control's own text colour,
// which by design stands out on the control's background (the toolkit's
// frame is a faint tint of the highlight colour, and a push button shows its
// focus only by a tinted outline), and a radio button leaves a
// narrow gap after its circle so "1 Item" stays clear of the next option,
// which starts just where this one's text ends.
class WindowStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

} // namespace ui
