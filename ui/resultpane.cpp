#include "resultpane.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>

namespace ui {
namespace {

// The pane a drag came from: its viewport, or the pane itself.
ResultPane *paneOf(QObject *source)
{
    for (QObject *o = source; o; o = o->parent())
        if (auto *pane = qobject_cast<ResultPane *>(o))
            return pane;
    return nullptr;
}

} // namespace

// Tells the watcher, for as long as it lives, that the pane's text may change.
class ResultPane::Editing {
public:
    explicit Editing(ResultPane *pane) : m_watcher(pane->m_watcher)
    {
        if (m_watcher)
            m_watcher->editStarts(pane);
    }
    ~Editing()
    {
        if (m_watcher)
            m_watcher->editEnds();
    }
    Editing(const Editing &) = delete;
    Editing &operator=(const Editing &) = delete;

private:
    PaneWatcher *m_watcher;
};

ResultPane::ResultPane(QWidget *parent) : QPlainTextEdit(parent) {}

bool ResultPane::event(QEvent *event)
{
    // Undo and Redo belong to the window's one history, not the pane's.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
            || key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
            event->ignore();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void ResultPane::keyPressEvent(QKeyEvent *event)
{
    // Shift+F10 opens the context menu, as the Menu key does.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QPoint at = cursorRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport(), &menu);
        return;
    }
    const Editing edit(this);
    // Shift+Return would break the line inside the row: it breaks the row.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers().testFlag(Qt::ShiftModifier)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), quint16(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ResultPane::inputMethodEvent(QInputMethodEvent *event)
{
    const Editing edit(this);
    QPlainTextEdit::inputMethodEvent(event);
}

void ResultPane::dragEnterEvent(QDragEnterEvent *event)
{
    QPlainTextEdit::dragEnterEvent(event);
    copyFromOtherPane(event);
}

void ResultPane::dragMoveEvent(QDragMoveEvent *event)
{
    QPlainTextEdit::dragMoveEvent(event);
    copyFromOtherPane(event);
}

void ResultPane::copyFromOtherPane(QDropEvent *event)
{
    // Text dragged from another pane is copied: taken out of its own pane
    // after the drop, it would leave that pane in a way no step records.
    // The drag's source is the pane's viewport; the X server's drag takes
    // the action from the last move as well as from the drop.
    const ResultPane *from = paneOf(event->source());
    if (from && from != this && event->isAccepted())
        event->setDropAction(Qt::CopyAction);
}

std::optional<std::pair<int, int>> ResultPane::wholeRows() const
{
    const QTextCursor cursor = textCursor();
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    const QTextBlock end = document()->findBlock(cursor.selectionEnd());
    if (!cursor.hasSelection() || cursor.selectionStart() != first.position()
        || cursor.selectionEnd() != end.position() || end.blockNumber() == first.blockNumber())
        return std::nullopt;
    return std::pair{first.blockNumber(), end.blockNumber() - 1};
}

QMimeData *ResultPane::createMimeDataFromSelection() const
{
    const std::optional<std::pair<int, int>> rows = wholeRows();
    if (!m_watcher || !rows)
        return QPlainTextEdit::createMimeDataFromSelection();
    return m_watcher->rowsData(rows->first, rows->second);
}

bool ResultPane::dropRows(QDropEvent *event)
{
    if (!m_watcher || !m_watcher->holdsRows(event->mimeData()))
        return false;
    QTextCursor at = cursorForPosition(event->position().toPoint());
    // Whole rows dragged from a pane of this window move unless Ctrl copies
    // them; the move is made here, so the pane they came from is told they
    // were copied, and takes nothing out after the drop.
    ResultPane *from = paneOf(event->source());
    std::pair<int, int> moved{-1, -1};
    if (from && from->m_watcher == m_watcher && !event->modifiers().testFlag(Qt::ControlModifier))
        moved = from->wholeRows().value_or(moved);
    {
        const Editing edit(this);
        if (moved.first >= 0) {
            if (at.blockNumber() >= moved.first && at.blockNumber() <= moved.second + 1) {
                event->setDropAction(Qt::CopyAction);
                event->accept();
                return true; // dropped onto themselves
            }
            m_watcher->deleteRows(moved.first, moved.second);
        }
        const int row = at.blockNumber();
        const int count = m_watcher->pasteRowsFrom(event->mimeData(), row);
        QTextCursor cursor(document());
        cursor.setPosition(document()->findBlockByNumber(row + count).position());
        setTextCursor(cursor);
    }
    QDragLeaveEvent leave; // the pane's own drop handling, done with
    QPlainTextEdit::dragLeaveEvent(&leave);
    event->setDropAction(from == this && moved.first >= 0 ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    return true;
}

void ResultPane::dropEvent(QDropEvent *event)
{
    if (dropRows(event))
        return;
    const QTextCursor selection = textCursor();
    QTextCursor at = cursorForPosition(event->position().toPoint());
    if (paneOf(event->source()) == this && event->dropAction() == Qt::MoveAction && selection.hasSelection()
        && (at.position() <= selection.selectionStart() || at.position() >= selection.selectionEnd())) {
        // Text moved within the pane is cut, then pasted where it is
        // dropped: the toolkit does both in one change, which tells neither
        // what was cut nor where, so they are made here, as one step.
        {
            const Editing edit(this);
            QTextCursor(selection).removeSelectedText();
            setTextCursor(at);
            insertFromMimeData(event->mimeData());
        }
        QDragLeaveEvent leave; // the pane's own drop handling, done with
        QPlainTextEdit::dragLeaveEvent(&leave);
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    {
        const Editing edit(this);
        QPlainTextEdit::dropEvent(event);
    }
    copyFromOtherPane(event);
}

void ResultPane::mousePressEvent(QMouseEvent *event)
{
    // A press inside the selection may start dragging it out.
    const QTextCursor cursor = textCursor();
    const int at = cursorForPosition(event->position().toPoint()).position();
    m_mayDrag = event->button() == Qt::LeftButton && cursor.hasSelection() && at >= cursor.selectionStart()
        && at <= cursor.selectionEnd();
    m_pressedAt = event->position();
    QPlainTextEdit::mousePressEvent(event);
}

void ResultPane::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_mayDrag || !event->buttons().testFlag(Qt::LeftButton)) {
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    {
        // The move that starts a drag returns once the text is dropped; text
        // moved into another program is taken out of the pane before that,
        // and is one step with its rows.
        const Editing edit(this);
        QPlainTextEdit::mouseMoveEvent(event);
    }
    if (!QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) {
        // The drag took the button's release: the pane ends its press here,
        // or its scrolling timer would start the drag again, and again.
        QMouseEvent release(QEvent::MouseButtonRelease, m_pressedAt, viewport()->mapToGlobal(m_pressedAt),
                            Qt::LeftButton, Qt::NoButton, event->modifiers());
        mouseReleaseEvent(&release);
    }
}

void ResultPane::mouseReleaseEvent(QMouseEvent *event)
{
    m_mayDrag = false;
    QPlainTextEdit::mouseReleaseEvent(event);
}

void ResultPane::insertFromMimeData(const QMimeData *source)
{
    if (m_watcher && m_watcher->holdsRows(source)) {
        // Whole rows go in above the cursor's row, over the selection.
        const Editing edit(this);
        QTextCursor cursor = textCursor();
        cursor.removeSelectedText();
        const int row = cursor.blockNumber();
        const int count = m_watcher->pasteRowsFrom(source, row);
        cursor.setPosition(document()->findBlockByNumber(row + count).position());
        setTextCursor(cursor);
        return;
    }
    if (!source || !source->hasText())
        return;
    // Every kind of line end starts a row of its own.
    QString text = source->text().replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar &c : text)
        if (c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('\n');
    QMimeData plain;
    plain.setText(text);
    const Editing edit(this);
    QPlainTextEdit::insertFromMimeData(&plain);
}

void ResultPane::focusInEvent(QFocusEvent *event)
{
    if (m_watcher)
        m_watcher->paneFocused(this);
    QPlainTextEdit::focusInEvent(event);
}

} // namespace ui
