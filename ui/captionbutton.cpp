#include "captionbutton.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace ui {
namespace {

// How long an access-key press shows the button pressed before it clicks,
// as long as the toolkit's own animated click.
constexpr int PressedLookMs = 100;

bool isEnter(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The same key event with Space in place of Enter.
QKeyEvent asSpace(const QKeyEvent *event)
{
    return QKeyEvent(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), event->isAutoRepeat(),
                     ushort(event->count()));
}

} // namespace

int CaptionButton::captionFlags() const
{
    return Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
}

qreal CaptionButton::fittingPointSize() const
{
    const QRect available = captionRect();
    QFont f = font();
    qreal size = f.pointSizeF();
    for (; size > 6.0; size -= 0.5) {
        f.setPointSizeF(size);
        const QRect needed = QFontMetrics(f).boundingRect(available, captionFlags(), text());
        if (needed.width() <= available.width() && needed.height() <= available.height())
            break;
    }
    return size;
}

bool CaptionButton::event(QEvent *event)
{
    // The toolkit's animated click drops or merges a press that comes while
    // the previous one still shows: a held key or a macro pad would lose
    // rolls. An ambiguous key only moves the focus, as before.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        pressByShortcut();
        return true;
    }
    return QPushButton::event(event);
}

void CaptionButton::pressByShortcut()
{
    // A press still showing clicks now, so the new one gets a look of its own.
    if (m_shortcutPress.isActive())
        release();
    setDown(true);
    repaint();
    m_shortcutPress.start(PressedLookMs, this);
}

void CaptionButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_shortcutPress.timerId()) {
        QPushButton::timerEvent(event);
        return;
    }
    release();
}

void CaptionButton::release()
{
    m_shortcutPress.stop();
    // click() leaves the button up without repainting it.
    setDown(false);
    click();
}

void CaptionButton::keyPressEvent(QKeyEvent *event)
{
    if (!isEnter(event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    QKeyEvent space = asSpace(event);
    QPushButton::keyPressEvent(&space);
    event->setAccepted(space.isAccepted());
}

void CaptionButton::keyReleaseEvent(QKeyEvent *event)
{
    if (!isEnter(event)) {
        QPushButton::keyReleaseEvent(event);
        return;
    }
    QKeyEvent space = asSpace(event);
    QPushButton::keyReleaseEvent(&space);
    event->setAccepted(space.isAccepted());
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    int flags = captionFlags();
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    painter.drawItemText(captionRect(), flags, option.palette, isEnabled(), text(), QPalette::ButtonText);
}

} // namespace ui
