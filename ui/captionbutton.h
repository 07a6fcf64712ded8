#pragma once

#include <QPushButton>

namespace ui {

// A push button whose caption wraps onto several lines when it is wider than
// the button, as the narrow category buttons need. text() stays the caption.
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // The largest point size, from the current font's down, at which the
    // wrapped caption fits inside the button.
    qreal fittingPointSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect captionRect() const { return rect().adjusted(3, 2, -3, -2); }
    int captionFlags() const;
};

} // namespace ui
