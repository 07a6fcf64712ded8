/*
 * Builds a fixed palette and a proxy style that changes a few of the desktop style's metrics and
 * drawing. windowPalette fills each listed role for the active, inactive and disabled groups
 * through one local setter. WindowStyle passes everything to the base style except the radio label
 * gap and the focus frame. drawControl reuses drawPrimitive, so a focused push button gets the
 * same frame and the same keyboard-only rule as other controls.
 */
#include "windowstyle.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace ui {

QPalette windowPalette()
{
    const QColor black(0, 0, 0), white(255, 255, 255), face(239, 239, 239), grey(190, 190, 190);
    QPalette palette;
    // Inactive always takes the active colour, so the window keeps its look when it loses focus.
    const auto set = [&palette](QPalette::ColorRole role, const QColor &active, const QColor &disabled) {
        palette.setColor(QPalette::Active, role, active);
        palette.setColor(QPalette::Inactive, role, active);
        palette.setColor(QPalette::Disabled, role, disabled);
    };
    set(QPalette::WindowText, black, grey);
    set(QPalette::Window, face, face);
    set(QPalette::Button, face, face);
    set(QPalette::ButtonText, black, grey);
    set(QPalette::Light, white, white);
    set(QPalette::Midlight, QColor(202, 202, 202), QColor(202, 202, 202));
    set(QPalette::Mid, QColor(184, 184, 184), QColor(184, 184, 184));
    set(QPalette::Dark, QColor(159, 159, 159), QColor(190, 190, 190));
    set(QPalette::Shadow, QColor(118, 118, 118), QColor(177, 177, 177));
    set(QPalette::Base, white, face);
    set(QPalette::AlternateBase, QColor(247, 247, 247), QColor(247, 247, 247));
    set(QPalette::Text, black, grey);
    set(QPalette::BrightText, white, white);
    set(QPalette::PlaceholderText, QColor(0, 0, 0, 128), QColor(0, 0, 0, 128));
    set(QPalette::Highlight, QColor(48, 140, 198), QColor(145, 145, 145));
    set(QPalette::HighlightedText, white, white);
    set(QPalette::Link, QColor(0, 0, 255), QColor(0, 0, 255));
    set(QPalette::LinkVisited, QColor(255, 0, 255), QColor(255, 0, 255));
    set(QPalette::ToolTipBase, QColor(255, 255, 220), QColor(255, 255, 220));
    set(QPalette::ToolTipText, black, black);
    return palette;
}

int WindowStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // Every other metric comes from the base style.
    if (metric == PM_RadioButtonLabelSpacing)
        return 3;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void WindowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    // Other primitives, and a focus frame with no widget to take a colour from, are drawn by the
    // base style unchanged.
    if (element != PE_FrameFocusRect || !widget) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Shown once the keyboard has moved the focus, as the toolkit does.
    if (!(option->state & State_KeyboardFocusChange))
        return;
    // Saving and restoring keeps this pen, brush and render hint from leaking into the caller's
    // later drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(option->palette.color(widget->foregroundRole()), 1));
    painter->setBrush(Qt::NoBrush);
    // A 1-pixel pen draws one pixel past the width and height, so shrinking by one keeps the frame
    // inside option->rect: a 20x10 rect gives a 20x10 frame.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void WindowStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    // The button is drawn first so the frame lies on top of it.
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton && (option->state & State_HasFocus)) {
        QStyleOptionFocusRect focus;
        // Copies state and palette into the focus option, so drawPrimitive's keyboard-focus check
        // still sees the button's state; only the rect is replaced.
        focus.QStyleOption::operator=(*option);
        focus.rect = subElementRect(SE_PushButtonFocusRect, option, widget);
        drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}

} // namespace ui
