// A result pane: one of the three plain text boxes, Item, Scarcity and
// Cost, whose lines are the rows of one table.
#pragma once

#include <QPlainTextEdit>
#include <QPointF>

namespace ui {

class RowCommands;
class RowEdits;

// A plain text box that tells its RowEdits before it changes its text, so
// that what an edit removes is known, and that keeps every row on one line
// (Shift+Return and pasted line or paragraph separators break rows as
// Return does). Its context menu is that of its RowCommands.
class ResultPane final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ResultPane(QWidget *parent = nullptr);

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
    void insertFromMimeData(const QMimeData *source) override;
    void focusInEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class RowCommands;
    friend class RowEdits;
    void copyFromOtherPane(QDropEvent *event);

    RowEdits *m_edits = nullptr;
    RowCommands *m_commands = nullptr;
    bool m_mayDrag = false; // the left button went down inside the selection
    QPointF m_pressedAt;
};

} // namespace ui
