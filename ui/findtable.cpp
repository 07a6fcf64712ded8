/*
 * A popup frame whose line edit keeps the focus while a list view below it shows the tables that
 * match the typed text. Every change to the field runs narrow(). narrow() asks the TableFinder for
 * matching entry numbers, keeps them in m_shown and rebuilds the list's strings in the same order,
 * so a list row maps straight back to an entry. The field's event filter passes navigation keys to
 * the list and turns Enter into choose(), which hides the popup and emits the entry number.
 */
#include "findtable.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QStringListModel>
#include <QVBoxLayout>

namespace ui {

FindTable::FindTable(QWidget *window)
    : QFrame(window, Qt::Popup),
      m_window(window),
      m_field(new QLineEdit(this)),
      m_list(new QListView(this)),
      m_model(new QStringListModel(this))
{
    setObjectName(QStringLiteral("findTable"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    m_field->setObjectName(QStringLiteral("findTableField"));
    m_field->setPlaceholderText(QStringLiteral("Table, file or folder"));
    m_field->setClearButtonEnabled(true);
    m_list->setObjectName(QStringLiteral("findTableList"));
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true); // a thousand rows laid out at once
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus); // the keys stay in the field
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_field);
    layout->addWidget(m_list);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &FindTable::narrow);
    connect(m_list, &QListView::activated, this, &FindTable::choose);
}

void FindTable::setEntries(std::vector<TableFinder::Entry> entries)
{
    m_finder.setEntries(std::move(entries));
    // Re-runs the current text so m_shown never holds numbers of entries that are gone.
    narrow(m_field->text());
}

void FindTable::popup()
{
    m_field->clear();
    narrow({});
    // Across the top of the window's panes, two thirds of its width.
    const int width = std::max(m_window->width() * 2 / 3, 240);
    const auto *main = qobject_cast<QMainWindow *>(m_window);
    const int top = main ? main->menuBar()->height() : 0;
    const int row = m_list->fontMetrics().height() + 4;
    resize(width, m_field->sizeHint().height() + 12 * row + 16);
    // A Qt::Popup is a top-level window, so the centred point below the menu bar is mapped to
    // screen coordinates.
    move(m_window->mapToGlobal(QPoint((m_window->width() - width) / 2, top)));
    show();
    m_field->setFocus(Qt::PopupFocusReason);
}

void FindTable::narrow(const QString &text)
{
    m_shown = m_finder.match(text);
    QStringList lines;
    lines.reserve(m_shown.size());
    for (const int i : std::as_const(m_shown)) {
        const TableFinder::Entry &e = m_finder.entries()[std::size_t(i)];
        // An entry with folder "Loot" and file "gems.txt" is listed as its name, a spaced em dash,
        // then "Loot/gems.txt".
        const QString where = e.folder.isEmpty() ? e.file : e.folder + QLatin1Char('/') + e.file;
        lines << e.name + QStringLiteral("  \u2014  ") + where;
    }
    m_model->setStringList(lines);
    // Starting on the first match lets Enter roll it without any move.
    if (!lines.isEmpty())
        m_list->setCurrentIndex(m_model->index(0));
}

void FindTable::choose()
{
    const int row = m_list->currentIndex().row();
    // An empty list has no current index, whose row is -1.
    if (row < 0 || row >= m_shown.size())
        return;
    // Hidden before the signal, so the popup is closed whatever the connected slot goes on to do.
    hide();
    emit chosen(m_shown[row]);
}

bool FindTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // The list's own keys, the field keeping the focus.
        QKeyEvent copy(key->type(), key->key(), key->modifiers());
        QCoreApplication::sendEvent(m_list, &copy);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: choose(); return true;
    case Qt::Key_Escape: hide(); return true;
    // Every other key goes on to the field for typing.
    default: return false;
    }
}

} // namespace ui
