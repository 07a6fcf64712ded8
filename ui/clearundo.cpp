#include "clearundo.h"

#include <QAction>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

namespace ui {
namespace {

// An empty document set up as the pane's own was.
QTextDocument *emptyLike(const QTextDocument *model, QObject *owner)
{
    auto *document = new QTextDocument(owner);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(model->defaultFont());
    document->setDefaultTextOption(model->defaultTextOption());
    document->setDocumentMargin(model->documentMargin());
    return document;
}

} // namespace

ClearUndo::ClearUndo(QWidget *window, const std::array<QPlainTextEdit *, 3> &panes)
    : QObject(window), m_panes(panes)
{
    m_undo = new QAction(this);
    m_undo->setObjectName(QStringLiteral("undoClear"));
    m_undo->setShortcuts(QKeySequence::Undo);
    m_redo = new QAction(this);
    m_redo->setObjectName(QStringLiteral("redoClear"));
    m_redo->setShortcuts(QKeySequence::Redo);
    for (QAction *action : {m_undo, m_redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        window->addAction(action);
    }
    connect(m_undo, &QAction::triggered, this, &ClearUndo::undo);
    connect(m_redo, &QAction::triggered, this, &ClearUndo::redo);

    for (QPlainTextEdit *pane : m_panes) {
        pane->installEventFilter(this);
        // Any change but the swap itself ends what Ctrl+Z can bring back;
        // with nothing kept, a keystroke or a roll costs nothing here.
        connect(pane, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_swapping && m_state != State::None)
                forget();
        });
    }
}

ClearUndo::~ClearUndo()
{
    forget();
}

void ClearUndo::clear()
{
    forget();
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        m_kept[i].document = emptyLike(m_panes[i]->document(), this);
    swapAll();
    setState(State::Cleared);
}

void ClearUndo::undo()
{
    if (!canUndo())
        return;
    swapAll();
    setState(State::Restored);
}

void ClearUndo::redo()
{
    if (!canRedo())
        return;
    swapAll();
    setState(State::Cleared);
}

void ClearUndo::swapAll()
{
    m_swapping = true;
    // Read every pane before changing any: the panes scroll together.
    std::array<Kept, 3> shown;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        const QPlainTextEdit *pane = m_panes[i];
        shown[i] = {pane->document(), pane->textCursor(), pane->verticalScrollBar()->value(),
                    pane->horizontalScrollBar()->value()};
    }
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        QPlainTextEdit *pane = m_panes[i];
        // The pane's own first document is deleted when it gets another one
        // unless something else owns it; what is shown belongs to the pane.
        shown[i].document->setParent(this);
        m_kept[i].document->setParent(pane);
        pane->setDocument(m_kept[i].document);
        if (!m_kept[i].cursor.isNull())
            pane->setTextCursor(m_kept[i].cursor);
    }
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        m_panes[i]->verticalScrollBar()->setValue(m_kept[i].vertical);
        m_panes[i]->horizontalScrollBar()->setValue(m_kept[i].horizontal);
    }
    m_kept = shown;
    m_swapping = false;
}

void ClearUndo::forget()
{
    for (Kept &kept : m_kept) {
        QTextDocument *document = kept.document;
        kept = Kept{};
        delete document;
    }
    setState(State::None);
}

void ClearUndo::setState(State state)
{
    m_state = state;
    m_undo->setEnabled(canUndo());
    m_redo->setEnabled(canRedo());
}

bool ClearUndo::eventFilter(QObject *watched, QEvent *event)
{
    // A pane claims Undo and Redo for its own history; right after Clear
    // they belong to the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((canUndo() && key->matches(QKeySequence::Undo))
            || (canRedo() && key->matches(QKeySequence::Redo))) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
