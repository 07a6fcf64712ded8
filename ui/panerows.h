// The three result panes read across as one table: row k of the Item,
// Scarcity and Cost panes belong together and are drawn side by side.
#pragma once

#include <QObject>

#include <array>

class QPlainTextEdit;

namespace ui {

// Keeps the panes' rows level whatever moves one of them, and tells a screen
// reader the whole row the cursor is on.
//
// Every row is one line: a pane that wrapped a long row onto several lines
// would push its later rows below their neighbours, and a plain text box lays
// out and scrolls each pane on its own, so a wrapped row cannot be matched by
// taller rows next to it. A long row scrolls sideways with the cursor instead,
// and the pane goes back to the left edge once the cursor is out of view or
// the focus leaves it, so the other rows never stay hidden to the left.
// With rows of one height, the top row decides everything: whenever one pane
// scrolls, by keyboard, typing, the cursor following an edit, scroll bar,
// wheel or resize, the others take the same top row. All panes scroll as far
// as the longest one needs to show its last row at the bottom; a pane with
// fewer rows goes on past its end, showing blank space below its last row
// rather than sliding its rows up. (A pane can go no further than its last
// row at the top: only a pane a whole view of rows shorter than another
// falls out of step, and only while the view is below its end.) When the
// cursor leaves a long row, the pane goes back to the left edge too.
class PaneRows : public QObject {
    Q_OBJECT
public:
    PaneRows(QPlainTextEdit *item, QPlainTextEdit *scarcity, QPlainTextEdit *cost, QObject *parent = nullptr);

    // Scrolls all panes together so that the last row of the longest one is
    // the bottom row in view, as after a roll.
    void showLastRows();

    // The whole row read across, for the pane's accessible description.
    QString describeRow(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QPlainTextEdit *leader);
    int lastTopRow() const;
    void shareRange();
    void showLeftEdgeWithoutCursor();
    void describeCursorRows();
    void leaveRow(QPlainTextEdit *pane);

    std::array<QPlainTextEdit *, 3> m_panes; // Item, Scarcity, Cost
    std::array<int, 3> m_cursorRows{};       // the row each pane's cursor was last on
    bool m_following = false;
    bool m_sharing = false;
};

} // namespace ui
