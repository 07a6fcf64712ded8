// The three result panes edited as one table of rows: every edit keeps the
// panes at the same number of lines, and one history takes back any change.
// The row commands (rowcommands.h) work on the rows through it.
#pragma once

#include "resultpane.h"
#include "roller.h"
#include "roworigin.h"
#include "rowtotals.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>

#include <array>
#include <deque>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

class QAction;
class QTextDocument;

namespace ui {

// An action named name on window, owned by owner, whose keys work wherever
// the focus is in window.
QAction *windowAction(QWidget *window, QObject *owner, const char *name, const QString &text,
                      const QList<QKeySequence> &keys);

// Keeps the panes one table of rows. A pane tells RowEdits before each user
// action that may change its text, which keeps the rows around the cursor;
// once the document reports the change, the text it replaced is known, the
// other two panes add or join the same rows, and all of it becomes one step
// of the window's history. Each row remembers the table it was rolled from
// as a two-byte number, for Reroll.
class RowEdits final : public QObject, public PaneWatcher {
    Q_OBJECT
public:
    // Rolls count rows from origin into panes; false when the table is gone.
    using Reroll = std::function<bool(const RowOrigin &origin, int count, roller::ResultPanes &panes)>;
    // Rolls a batch into panes.
    using Roll = std::function<void(roller::ResultPanes &panes)>;

    // panes: Item, Scarcity, Cost. The history's keys work wherever the
    // focus is in window.
    RowEdits(QWidget *window, const std::array<ResultPane *, 3> &panes, Reroll reroll);
    ~RowEdits() override;

    // A roll appended below the rows, as one step; its rows remember origin.
    void roll(const RowOrigin &origin, const Roll &roll);
    // Lines appended to the panes as one step, the shorter ones padded with
    // empty lines so that rows stay level. CR LF or LF end a line.
    void append(const QString &item, const QString &scarcity, const QString &cost);
    // Empties the panes as one step.
    void clear();

    void undo();
    void redo();
    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }

    // The rows the cursor or selection of the pane last in focus touches.
    std::pair<int, int> touchedRows() const;
    // The pane last in focus, which the row commands work on.
    ResultPane *current() const { return m_current; }
    void setCurrent(ResultPane *pane);
    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }

    int rowCount() const { return int(m_origins.size()); }
    // The three panes' lines of row: Item, Scarcity, Cost.
    std::array<QString, 3> row(int row) const;

    // The table row was rolled from; a default RowOrigin for a typed row.
    RowOrigin origin(int row) const;
    // Each row's origin, for the session journal: 0 for a typed row, else
    // 1 + an index into sources().
    const std::vector<quint16> &originIds() const { return m_origins; }
    const std::vector<RowOrigin> &sources() const { return m_sources; }
    // Puts texts in the panes (rows ended by '\n') with each row's origin,
    // as originIds() and sources() give them, in place of all they hold, as
    // one step.
    void replaceAll(const std::array<QString, 3> &texts, const std::vector<RowOrigin> &sources,
                    const std::vector<quint16> &origins);

    // Row edits, each one step. Each of the rows from first to last that a
    // roll made, and whose text nobody has changed since, is rolled again
    // from its table.
    void rerollRows(int first, int last);
    // Rows inserted above row, each with its three fields (one line each)
    // and the table it came from.
    void pasteRows(int row, const std::vector<std::array<QString, 3>> &fields,
                   const std::vector<RowOrigin> &origins);
    // An empty row above row.
    void insertRow(int row);
    void deleteRows(int first, int last) override;
    // A row holding lines, above row or below the last (row == rowCount()).
    void insertFilledRow(int row, const RowLines &lines);
    // The rows from first to last that are alike merged into one each,
    // with their count (rowtotals.h); a merged row of rolled rows of one
    // table rerolls its count of draws.
    void groupRows(int first, int last);

    // Whole rows on the clipboard, with the table each came from.
    QMimeData *rowsData(int first, int last) const override;
    bool holdsRows(const QMimeData *source) const override;
    int pasteRowsFrom(const QMimeData *source, int row) override;

    // A pane's user action that may edit its text, from start to end, is one
    // step; the pane last in focus is the one the row commands work on.
    void editStarts(ResultPane *pane) override;
    void editEnds() override;
    void paneFocused(ResultPane *pane) override { setCurrent(pane); }

    // Open while a command edits a pane as a user action would: what it
    // changes is one step.
    class UserEdit {
    public:
        UserEdit(RowEdits *edits, ResultPane *pane);
        ~UserEdit();
        UserEdit(const UserEdit &) = delete;
        UserEdit &operator=(const UserEdit &) = delete;

    private:
        RowEdits *m_edits;
    };

signals:
    // The panes' text or the rows' origins changed.
    void rowsChanged();

private:
    // One change, kept as what is not in the panes now: applying it swaps
    // length characters at pos (or rows at row) with other, so the same
    // call takes a change back and does it again, and a roll on the undo
    // side costs no copy of its text.
    struct TextSwap {
        int pane;
        int pos;
        int length;
        QString other;
        bool whole = false; // all the pane holds, replaced at once (a reroll)
    };
    struct OriginSwap {
        int row;
        int length;
        std::vector<quint16> other;
    };
    // A pane as it left the screen: Clear parks the documents whole.
    struct Parked {
        QTextDocument *document = nullptr;
        QTextCursor cursor;
        int vertical = 0;
        int horizontal = 0;
    };
    struct DocSwap {
        std::array<Parked, 3> panes;
        std::vector<quint16> origins;
    };
    using Change = std::variant<TextSwap, OriginSwap, DocSwap>;
    struct Step {
        std::vector<Change> changes;
        int pane = -1;       // the pane typed in, whose cursor an undo puts back
        bool typing = false; // text typed within one row: later typing next to it joins
    };
    // What a pane held around its cursor just before the user edits it.
    struct Before {
        int pane = -1;
        bool selection = false;
        int from = 0;
        QString text;
    };
    struct Pending {
        int pane = -1;
        bool muddled = false; // more than one change reported at once
        int pos = 0;
        int removed = 0;
        int added = 0;
    };

    int indexOf(const QPlainTextEdit *pane) const;
    QTextDocument *doc(int pane) const;
    void watch(QTextDocument *document, int pane);
    void aboutToEdit(ResultPane *pane);
    void changed(int pane);
    void followingChange(int pane);
    bool mergeTyping(int pane, int pos, const QString &removed, int added);
    void joinRows(Step &step, int except, int row, int count);
    void insertRows(Step &step, int except, int row, int count);
    void removeRows(Step &step, int except, int row, int count);
    void setOrigins(Step &step, int row, int length, std::vector<quint16> origins);
    void markTyped(Step &step, int first, int last);
    void apply(Step &step, TextSwap swap);
    void swap(Change &change);
    void swapDocuments(DocSwap &parked);
    void push(Step step);
    void discard(Step &step);
    void reset();
    void appendTexts(Step &step, const std::array<QString, 3> &texts);
    quint16 originId(const RowOrigin &origin);
    // The rows from row on, count of them, replaced by groups of them.
    void replaceByGroups(Step &step, int row, int count, const std::vector<RowGroup> &groups,
                         const std::vector<quint16> &origins);
    // The origin of row k of what rolled's table drew: rolled, or the
    // table the roller says rerolls that row alone.
    quint16 originIdOf(const RowOrigin &rolled, const roller::StringPanes &drawn, std::size_t k);
    // count draws of source rolled again: their rows, each with the origin
    // that rerolls it alone, and how many rows each draw gave.
    struct Redrawn {
        std::vector<RowLines> rows;
        std::vector<quint16> origins;
        std::vector<int> draws;
    };
    // False when the table is gone.
    bool redraw(const RowOrigin &source, int count, Redrawn &out);
    void showChange(const Step &step);
    void showRowStarts();
    void updateActions();

    std::array<ResultPane *, 3> m_panes;
    Reroll m_reroll;
    ResultPane *m_current;          // the pane the row commands work on
    std::vector<quint16> m_origins; // per row: 0 typed, else 1 + an index into m_sources
    std::vector<RowOrigin> m_sources;
    std::deque<Step> m_steps;
    std::size_t m_done = 0; // steps applied; the rest are undone, for redo
    Before m_before;
    Pending m_pending;
    int m_applying = 0;     // changes made here, not by the user
    int m_group = 0;        // UserEdits open
    bool m_grouped = false; // the open user action has made its step
    QAction *m_undo;
    QAction *m_redo;
};

} // namespace ui
