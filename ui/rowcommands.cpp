/*
 * Provides the row commands as actions that work anywhere in the window and in each pane's context
 * menu. Each command asks RowEdits for the rows touched by the last-focused pane's cursor or
 * selection. It then either hands those rows back to RowEdits to change, or puts them on the
 * clipboard. The context menu first makes its pane the current one, so its commands act on the
 * pane that was clicked.
 */
#include "rowcommands.h"

#include "clipboardformats.h"
#include "resultpane.h"
#include "rowedits.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTextBlock>

#include <algorithm>

namespace ui {
namespace {

QString withKey(const QString &text, QKeySequence::StandardKey key)
{
    // The tab splits the entry into its text and a shortcut column on the right, where the key is
    // shown in the platform's own spelling.
    return text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

// The rows the cursor or selection of the pane last in focus touches; none
// for the cursor alone on the empty last row, where the next roll goes.
CopiedRows touched(const RowEdits &edits)
{
    const auto [first, last] = edits.touchedRows();
    CopiedRows rows;
    // Only the first row is checked: a selection that starts higher and reaches the empty last row
    // still copies, and includes that empty row.
    if (first == edits.rowCount() - 1 && edits.row(first) == RowFields{})
        return rows;
    for (int row = first; row <= last; ++row) {
        rows.fields.push_back(edits.row(row));
        rows.origins.push_back(edits.origin(row));
    }
    return rows;
}

} // namespace

RowCommands::RowCommands(QWidget *window, RowEdits *edits, const std::array<ResultPane *, 3> &panes)
    : QObject(window), m_edits(edits)
{
    for (ResultPane *pane : panes) {
        // Without the custom policy the pane would show its own menu, and the
        // customContextMenuRequested signal would never be sent.
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        // A scroll area gives the position in its viewport's coordinates.
        connect(pane, &QWidget::customContextMenuRequested, this,
                [this, pane](const QPoint &at) { showContextMenu(pane, pane->viewport()->mapToGlobal(at)); });
    }
    const auto action = [&](const char *name, const QString &text, const QList<QKeySequence> &keys,
                            void (RowCommands::*slot)()) {
        // windowAction gives each action a window-wide shortcut context, so its keys work in any
        // pane and outside the panes too.
        QAction *a = windowAction(window, this, name, text, keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    using K = QKeySequence;
    m_copyRows = action("copyrowsmen", QStringLiteral("Copy Ro&ws"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
                        &RowCommands::copyRows);
    m_copyMarkdown = action("copymarkdownmen", QStringLiteral("Copy Rows as &Markdown"),
                            {K(Qt::CTRL | Qt::ALT | Qt::Key_C)}, &RowCommands::copyRowsAsMarkdown);
    m_rerollRows = action("rerollmen", QStringLiteral("Rer&oll Rows"), {K(Qt::CTRL | Qt::Key_R)},
                          &RowCommands::rerollRows);
    m_insertRow = action("insertrowmen", QStringLiteral("&Insert Row"),
                         {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Return)}, &RowCommands::insertRow);
    m_deleteRows = action("deleterowsmen", QStringLiteral("D&elete Rows"),
                          {K(Qt::CTRL | Qt::SHIFT | Qt::Key_K)}, &RowCommands::deleteRows);
    m_insertTotal = action("inserttotalmen", QStringLiteral("Insert Tota&l Row"), {K(Qt::CTRL | Qt::Key_T)},
                           &RowCommands::insertTotalRow);
    // Group Rows has no key, so it is reached only through the context menu.
    m_groupRows = action("grouprowsmen", QStringLiteral("&Group Rows"), {}, &RowCommands::groupRows);
}

void RowCommands::copyRows()
{
    // The panes paste them back as whole rows, each with its table.
    if (const CopiedRows rows = touched(*m_edits); !rows.fields.empty())
        QGuiApplication::clipboard()->setMimeData(rowsMimeData(rows));
}

void RowCommands::copyRowsAsMarkdown()
{
    if (const CopiedRows rows = touched(*m_edits); !rows.fields.empty())
        QGuiApplication::clipboard()->setText(rowsAsMarkdown(rows.fields));
}

void RowCommands::rerollRows()
{
    const auto [first, last] = m_edits->touchedRows();
    m_edits->rerollRows(first, last);
}

void RowCommands::insertRow()
{
    // The new empty row goes above the first touched row and takes its number, so the cursor is
    // placed at that row's start in the current pane.
    const int row = m_edits->touchedRows().first;
    m_edits->insertRow(row);
    ResultPane *pane = m_edits->current();
    QTextCursor cursor(pane->document());
    cursor.setPosition(pane->document()->findBlockByNumber(row).position());
    pane->setTextCursor(cursor);
}

void RowCommands::deleteRows()
{
    const auto [first, last] = m_edits->touchedRows();
    m_edits->deleteRows(first, last);
}

void RowCommands::insertTotalRow()
{
    const auto [first, last] = m_edits->touchedRows();
    std::vector<RowLines> rows;
    for (int row = first; row <= last; ++row)
        rows.push_back(m_edits->row(row));
    // Below the rows, but above the empty last row the next roll starts on.
    const bool emptyLast = last == m_edits->rowCount() - 1
        && std::all_of(rows.back().begin(), rows.back().end(), [](const QString &l) { return l.isEmpty(); });
    // For example, with six rows, rows 3 to 5 touched and row 5 empty, the total goes in at 5,
    // above the empty row; if row 5 held text, it would go in at 6.
    m_edits->insertFilledRow(emptyLast ? last : last + 1, totalRow(rows));
}

void RowCommands::groupRows()
{
    const auto [first, last] = m_edits->touchedRows();
    m_edits->groupRows(first, last);
}

void RowCommands::showContextMenu(ResultPane *pane, const QPoint &at)
{
    // touchedRows reads the current pane, so a right-click on a pane that never had the focus
    // still acts on its rows.
    m_edits->setCurrent(pane);
    const bool selected = pane->textCursor().hasSelection();
    QMenu menu(pane);
    menu.setObjectName(QStringLiteral("paneMenu"));
    menu.addAction(m_edits->undoAction());
    menu.addAction(m_edits->redoAction());
    menu.addSeparator();
    QAction *cut = menu.addAction(withKey(QStringLiteral("Cu&t"), QKeySequence::Cut), this, [this, pane] {
        // The UserEdit tells RowEdits before the text changes, so the cut is recorded as one
        // undoable step. A change that nothing announced makes RowEdits start its history again.
        const RowEdits::UserEdit edit(m_edits, pane);
        pane->cut();
    });
    cut->setEnabled(selected);
    // Copy and Select All leave the text as it is, so they need no UserEdit.
    menu.addAction(withKey(QStringLiteral("&Copy"), QKeySequence::Copy), pane, &QPlainTextEdit::copy)
        ->setEnabled(selected);
    menu.addAction(withKey(QStringLiteral("&Paste"), QKeySequence::Paste), pane, &QPlainTextEdit::paste)
        ->setEnabled(pane->canPaste());
    menu.addAction(QStringLiteral("&Delete"), this,
                   [this, pane] {
                       const RowEdits::UserEdit edit(m_edits, pane);
                       pane->textCursor().removeSelectedText();
                   })
        ->setEnabled(selected);
    menu.addSeparator();
    menu.addAction(withKey(QStringLiteral("Select &All"), QKeySequence::SelectAll), pane,
                   &QPlainTextEdit::selectAll);
    menu.addSeparator();
    menu.addActions({m_copyRows, m_copyMarkdown, m_rerollRows, m_insertRow, m_deleteRows});
    menu.addSeparator();
    menu.addActions({m_insertTotal, m_groupRows});
    // exec blocks until the menu closes, so the stack-held menu and its lambdas outlive any action
    // that is chosen.
    menu.exec(at);
}

} // namespace ui
