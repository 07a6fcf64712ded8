// The window's session kept in a journal as the panes change, and the File
// menu's entries that open a kept session again.
#pragma once

#include "journal.h"

#include <QObject>
#include <QTimer>

#include <array>

class QAction;
class QEvent;
class QMenu;
class QPlainTextEdit;

namespace ui {

class RowEdits;

// Within Delay of any change to the panes or their rows' origins, reads
// them and hands them to the journal, whose thread writes them; Quit hands
// over the last changes and waits for the write. Adds above the File menu's
// last entry: Reopen Last Session, the Recent Sessions submenu, and, while
// the journal cannot write, a disabled line that says why.
class SessionKeeper final : public QObject {
    Q_OBJECT
public:
    static constexpr int Delay = 200; // ms

    // panes: Item, Scarcity, Cost, whose rows edits keeps; file: window's
    // File menu.
    SessionKeeper(QWidget *window, QMenu *file, RowEdits *edits, const std::array<QPlainTextEdit *, 3> &panes,
                  session::Store &store, const session::Clock &clock);

    // What the panes hold now, as the journal keeps it.
    session::Panes panes() const;
    // Puts a kept session in the panes as one step of the window's history;
    // false when its journal holds none.
    bool reopen(const QString &name);
    // Hands the panes to the journal now, if they changed since; the number
    // the journal reports them kept with, or 0.
    quint64 keepNow();
    void setDelay(int ms) { m_delay.setInterval(ms); }
    session::Journal &journal() { return m_journal; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    session::Panes read(bool rawText) const;
    void keepAndWait();
    void fillMenu();
    void showKept(quint64 number, const QString &error);

    RowEdits *m_edits;
    std::array<QPlainTextEdit *, 3> m_panes;
    session::Store &m_store;
    session::Journal m_journal;
    QTimer m_delay;
    QTimer m_retry;
    bool m_changed = false;
    QAction *m_reopen;
    QMenu *m_recent;
    QAction *m_fault;
};

} // namespace ui
