// Find Table: a small popup over the main window with a field and the list
// of every table of the referee's own, narrowed as the referee types (see
// tablefinder.h). Up and Down choose, Enter rolls the one chosen, Escape
// closes it.
#pragma once

#include "tablefinder.h"

#include <QFrame>

class QLineEdit;
class QListView;
class QStringListModel;

namespace ui {

class FindTable final : public QFrame {
    Q_OBJECT
public:
    // A popup over window, hidden until popup().
    explicit FindTable(QWidget *window);

    // The tables to list, in the Tables menu's order.
    void setEntries(std::vector<TableFinder::Entry> entries);
    // Opens over the window with the field empty and every table listed.
    void popup();

signals:
    // The entry numbered entry of those set was chosen with Enter or a click.
    void chosen(int entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void narrow(const QString &text);
    void choose();

    QWidget *m_window;
    TableFinder m_finder;
    QLineEdit *m_field;
    QListView *m_list;
    QStringListModel *m_model;
    QList<int> m_shown; // the entries listed, in order
};

} // namespace ui
