// The Tables menu: an entry for each table of the referee's own files, a
// line for each file that is at fault, and the commands Open Table File...
// and Show Tables Folder. It is in the menu bar, before Help, only while it
// has an entry or a fault to show.
#pragma once

#include "book.h"

#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class QAction;
class QMainWindow;
class QMenu;

namespace ui {

// A table file as the menu lists it.
struct ListedFile {
    QString path;                       // absolute and clean
    const tables::Book *book = nullptr; // as last read well; null for none
    QString fault;                      // "file:line: reason"; empty for none
};

class TablesMenu final : public QObject {
    Q_OBJECT
public:
    // The menu belongs to window; Show Tables Folder is enabled while there
    // is a tables folder.
    TablesMenu(QMainWindow *window, bool hasFolder, QObject *parent = nullptr);

    QMenu *menu() const { return m_menu; }
    QAction *openAction() const { return m_open; }
    QAction *showFolderAction() const { return m_showFolder; }

    // Lists the tables and faults of files, in their order, and puts the
    // menu in the menu bar or takes it out.
    void rebuild(const std::vector<ListedFile> &files);

signals:
    // The entry of the table numbered table of the file at path was chosen.
    void tableChosen(const QString &path, int table);
    // The fault line of the file at path was chosen.
    void faultChosen(const QString &path);

private:
    QMainWindow *m_window;
    QMenu *m_menu;
    QAction *m_separator;
    QAction *m_open;
    QAction *m_showFolder;
    QList<QObject *> m_built; // the entries, submenus and faults of the menu
};

} // namespace ui
