// Clear, and the one step that takes it back.
#pragma once

#include <QObject>
#include <QTextCursor>

#include <array>

class QAction;
class QPlainTextEdit;
class QTextDocument;
class QWidget;

namespace ui {

// Empties the panes at once and keeps what they held, so that Undo (Ctrl+Z)
// right after, wherever the focus is in the window, brings all of them back
// as they were, text, cursor and scroll position, and Redo (Ctrl+Shift+Z)
// clears them again. Any other change to a pane, typing or a roll, ends that
// chance; typing keeps each pane's own undo. Nothing is written anywhere.
//
// Clear gives each pane a new empty document and keeps the old one whole, so
// clearing and taking it back cost the same at any length, and a pane that
// comes back keeps its own undo history too.
class ClearUndo : public QObject {
    Q_OBJECT
public:
    ClearUndo(QWidget *window, const std::array<QPlainTextEdit *, 3> &panes);
    ~ClearUndo() override;

    void clear();
    void undo();
    void redo();
    bool canUndo() const { return m_state == State::Cleared; }
    bool canRedo() const { return m_state == State::Restored; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State { None, Cleared, Restored };
    // A pane as it was when it left the screen.
    struct Kept {
        QTextDocument *document = nullptr;
        QTextCursor cursor;
        int vertical = 0;
        int horizontal = 0;
    };

    void swapAll();
    void forget();
    void setState(State state);

    std::array<QPlainTextEdit *, 3> m_panes; // in the order Clear empties them
    std::array<Kept, 3> m_kept;              // the other side of the last swap
    State m_state = State::None;
    bool m_swapping = false;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
};

} // namespace ui
