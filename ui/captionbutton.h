#pragma once

#include <QBasicTimer>
#include <QPushButton>

namespace ui {

// A push button whose caption wraps onto several lines when it is wider than
// the button, as the narrow category buttons need. text() stays the caption.
//
// Enter presses it as Space does, and every press of its access key clicks
// it once, however fast the presses come.
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // The largest point size, from the current font's down, at which the
    // wrapped caption fits inside the button.
    qreal fittingPointSize() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect captionRect() const { return rect().adjusted(3, 2, -3, -2); }
    int captionFlags() const;
    void pressByShortcut();
    void release();

    QBasicTimer m_shortcutPress; // the pressed look of the last access-key press
};

} // namespace ui
