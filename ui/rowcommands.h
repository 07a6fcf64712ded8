// The row commands on the rows the cursor or selection of the pane last in
// focus touches: copy them, as tab-separated text or as Markdown, roll them
// again, insert an empty row above them, delete them, sum them in a row
// below them, merge the ones alike. They are on the
// window's keys and in the panes' context menu.
#pragma once

#include <QObject>

#include <array>

class QAction;
class QPoint;

namespace ui {

class ResultPane;
class RowEdits;

class RowCommands final : public QObject {
    Q_OBJECT
public:
    // The commands' keys work wherever the focus is in window.
    RowCommands(QWidget *window, RowEdits *edits, const std::array<ResultPane *, 3> &panes);

    void copyRows();
    void copyRowsAsMarkdown();
    void rerollRows();
    void insertRow();
    void deleteRows();
    void insertTotalRow();
    void groupRows();

private:
    // The pane's context menu: the history, the pane's own text commands
    // and the row commands.
    void showContextMenu(ResultPane *pane, const QPoint &at);

    RowEdits *m_edits;
    QAction *m_copyRows;
    QAction *m_copyMarkdown;
    QAction *m_rerollRows;
    QAction *m_insertRow;
    QAction *m_deleteRows;
    QAction *m_insertTotal;
    QAction *m_groupRows;
};

} // namespace ui
