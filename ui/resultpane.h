// A result pane: one of the three plain text boxes, Item, Scarcity and
// Cost, whose lines are the rows of one table.
#pragma once

#include <QPlainTextEdit>
#include <QPointF>

#include <optional>
#include <utility>

namespace ui {

class ResultPane;

// Told by a pane before its text changes and when it takes the focus, so
// that what an edit removes is known (RowEdits keeps the panes level so).
class PaneWatcher {
public:
    virtual void editStarts(ResultPane *pane) = 0;
    virtual void editEnds() = 0;
    virtual void paneFocused(ResultPane *pane) = 0;
    // Whole rows, first to last, for the clipboard or a drag.
    virtual QMimeData *rowsData(int first, int last) const = 0;
    // Whether pasting source inserts whole rows; inserts them above row,
    // as one step, and tells how many.
    virtual bool holdsRows(const QMimeData *source) const = 0;
    virtual int pasteRowsFrom(const QMimeData *source, int row) = 0;
    virtual void deleteRows(int first, int last) = 0;

protected:
    ~PaneWatcher() = default;
};

// A plain text box that tells its watcher before it changes its text and
// that keeps every row on one line (Shift+Return and pasted line or
// paragraph separators break rows as Return does). A selection of whole
// rows, from a row's start to a later row's start, is copied, cut and
// dragged as rows with all three fields; rows pasted or dropped go in whole,
// above the row at the cursor.
class ResultPane final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ResultPane(QWidget *parent = nullptr);
    void setWatcher(PaneWatcher *watcher) { m_watcher = watcher; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    class Editing;
    void copyFromOtherPane(QDropEvent *event);
    // The rows from first to last when the selection is of whole rows.
    std::optional<std::pair<int, int>> wholeRows() const;
    bool dropRows(QDropEvent *event);

    PaneWatcher *m_watcher = nullptr;
    bool m_mayDrag = false; // the left button went down inside the selection
    QPointF m_pressedAt;
};

} // namespace ui
