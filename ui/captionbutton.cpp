#include "captionbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace ui {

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
