#include "panerows.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <utility>

namespace ui {
namespace {

// Whole rows that fit in the pane's view, below the document's top margin
// and above its bottom one. Every row is one line of the pane's font.
int rowsInView(const QPlainTextEdit *pane)
{
    const int rowHeight = std::max(1, pane->fontMetrics().lineSpacing());
    const int margin = qCeil(pane->document()->documentMargin());
    return std::max(1, (pane->viewport()->height() - 2 * margin - 1) / rowHeight);
}

QString field(const QPlainTextEdit *pane, int row)
{
    QString text = pane->document()->findBlockByNumber(row).text().trimmed();
    if (text.isEmpty())
        return QStringLiteral("blank.");
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

} // namespace

PaneRows::PaneRows(QPlainTextEdit *item, QPlainTextEdit *scarcity, QPlainTextEdit *cost, QObject *parent)
    : QObject(parent), m_panes{item, scarcity, cost}
{
    for (QPlainTextEdit *pane : m_panes) {
        pane->setLineWrapMode(QPlainTextEdit::NoWrap);
        pane->setCenterOnScroll(true);
        // A scroll bar, the wheel or setValue() report through the bar; the
        // keyboard and the cursor following an edit scroll the view with the
        // bar's signals blocked, and only the repaint request tells.
        connect(pane->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, pane] { follow(pane); });
        connect(pane->verticalScrollBar(), &QScrollBar::rangeChanged, this, &PaneRows::shareRange);
        connect(pane, &QPlainTextEdit::updateRequest, this, [this, pane](const QRect &, int dy) {
            if (dy != 0)
                follow(pane);
        });
        connect(pane, &QPlainTextEdit::cursorPositionChanged, this, &PaneRows::describeCursorRows);
        connect(pane, &QPlainTextEdit::cursorPositionChanged, this, [this, pane] { leaveRow(pane); });
        pane->installEventFilter(this);
        connect(pane, &QPlainTextEdit::textChanged, this, &PaneRows::describeCursorRows);
    }
    describeCursorRows();
}

void PaneRows::follow(QPlainTextEdit *leader)
{
    if (m_following)
        return;
    m_following = true;
    const int top = leader->verticalScrollBar()->value();
    for (QPlainTextEdit *pane : m_panes)
        if (pane != leader)
            pane->verticalScrollBar()->setValue(top);
    showLeftEdgeWithoutCursor();
    m_following = false;
}

void PaneRows::showLeftEdgeWithoutCursor()
{
    for (QPlainTextEdit *pane : m_panes) {
        if (pane->horizontalScrollBar()->value() == 0)
            continue; // nothing to do, and the cursor's place costs a layout
        const QRect cursor = pane->cursorRect();
        if (cursor.bottom() < 0 || cursor.top() >= pane->viewport()->height())
            pane->horizontalScrollBar()->setValue(0);
    }
}

void PaneRows::leaveRow(QPlainTextEdit *pane)
{
    // The cursor gone to another row: the pane shows the start of its rows
    // again, as far as the cursor lets it.
    const int row = pane->textCursor().blockNumber();
    const auto i = std::size_t(std::find(m_panes.begin(), m_panes.end(), pane) - m_panes.begin());
    if (std::exchange(m_cursorRows[i], row) == row || pane->horizontalScrollBar()->value() == 0)
        return;
    pane->horizontalScrollBar()->setValue(0);
    pane->ensureCursorVisible();
}

bool PaneRows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        static_cast<QPlainTextEdit *>(watched)->horizontalScrollBar()->setValue(0);
    return QObject::eventFilter(watched, event);
}

int PaneRows::lastTopRow() const
{
    int top = 0;
    for (const QPlainTextEdit *pane : m_panes)
        top = std::max(top, pane->document()->lineCount() - rowsInView(pane));
    return top;
}

void PaneRows::shareRange()
{
    // A pane left to itself may scroll until its last row is at the top,
    // which would show nothing but blank space; each one stops where the
    // longest pane's last row reaches the bottom, or at its own last row.
    if (m_sharing)
        return;
    m_sharing = true;
    const int top = lastTopRow();
    for (QPlainTextEdit *pane : m_panes)
        pane->verticalScrollBar()->setMaximum(std::min(top, std::max(0, pane->document()->lineCount() - 1)));
    m_sharing = false;
}

void PaneRows::showLastRows()
{
    shareRange();
    const int top = lastTopRow();
    m_following = true;
    for (QPlainTextEdit *pane : m_panes)
        pane->verticalScrollBar()->setValue(top);
    showLeftEdgeWithoutCursor();
    m_following = false;
}

QString PaneRows::describeRow(int row) const
{
    return QStringLiteral("Row %1. Item: %2 Scarcity: %3 Cost: %4")
        .arg(row + 1)
        .arg(field(m_panes[0], row), field(m_panes[1], row), field(m_panes[2], row));
}

void PaneRows::describeCursorRows()
{
    for (QPlainTextEdit *pane : m_panes)
        pane->setAccessibleDescription(describeRow(pane->textCursor().blockNumber()));
}

} // namespace ui
