// The Tables menu: Find Table..., an entry for each table of the referee's
// own files, a submenu for each folder below the tables folder, a line for
// each file that is at fault, and the commands Open Table File..., Show
// Tables Folder, Decks (a submenu for each table: Deal Without Repeats,
// Shuffle Back and the cards left), How It Was Read (a file's --check, for
// each file; a file's own submenu has it too) and, while a file opened from
// elsewhere is loaded, Close File. It is in the menu bar, before Help, only while it has an entry or a
// fault to show, and it never grows past the screen's height.
#pragma once

#include "book.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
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
    QString folder;                     // below the tables folder, "a/b"; empty for none
    bool closable = false;              // opened from elsewhere rather than found in the tables folder
};

// A table's deck as the Decks submenu shows it.
struct DeckState {
    bool on = false; // its rolls are dealt without repeats
    QString fault;   // why its deck cannot be read; empty for none
    quint64 left = 0, cards = 0;
    int shuffles = 0; // shuffled back by itself, every card dealt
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
    QAction *findAction() const { return m_find; }
    QMenu *decksMenu() const { return m_decks; }
    QMenu *howReadMenu() const { return m_howRead; }

    // Where the Decks submenu learns a table's deck from, as it opens.
    using DeckStateOf = std::function<DeckState(const QString &path, int table)>;
    void setDeckState(DeckStateOf state) { m_deckState = std::move(state); }

    // Shows why the decks cannot be kept, as the Decks submenu's last
    // line; an empty fault takes the line away.
    void setDeckFault(const QString &fault);

    // Lists the tables and faults of files, in their order, and puts the
    // menu in the menu bar or takes it out.
    void rebuild(const std::vector<ListedFile> &files);

signals:
    // The entry of the table numbered table of the file at path was chosen.
    void tableChosen(const QString &path, int table);
    // The fault line of the file at path was chosen.
    void faultChosen(const QString &path);
    // Close File was chosen for the file at path.
    void closeChosen(const QString &path);
    // Deal Without Repeats was checked (on) or unchecked for a table.
    void dealChosen(const QString &path, int table, bool on);
    // Shuffle Back was chosen for a table.
    void shuffleChosen(const QString &path, int table);
    // How It Was Read was chosen for the file at path.
    void howReadChosen(const QString &path);

private:
    struct Folder;
    struct Line;
    // The lines of a menu for folder: its subfolders' submenus, then its
    // files' tables, each file a submenu of its own where the lines would
    // not fit in capacity, and ranges of lines as submenus where even those
    // would not. Made with parent as the menu they go into.
    QList<QAction *> layOut(const Folder &folder, QMenu *parent, int capacity, const QString &taken);
    // lines numbered in a menu of capacity lines, as they are or in
    // submenus of ranges of them.
    QList<QAction *> fit(std::vector<Line> lines, QMenu *parent, int capacity, const QString &taken);
    QMenu *submenu(QMenu *parent, const char *name, int number);
    // The lines a menu holds without growing past the screen, less reserved.
    int capacity(int reserved) const;
    // The Decks submenu: a submenu for each table with Deal Without
    // Repeats, Shuffle Back and the cards left.
    void buildDecks(const std::vector<ListedFile> &files);
    QMenu *deckMenu(const QString &path, int table);
    // The How It Was Read submenu: an entry for each file read or at fault.
    void buildHowRead(const std::vector<ListedFile> &files);
    QAction *howReadAction(const QString &path, QObject *parent);

    QMainWindow *m_window;
    QMenu *m_menu;
    QAction *m_separator;
    QAction *m_open;
    QAction *m_showFolder;
    QAction *m_find;
    QMenu *m_close;       // a submenu of the files Close File takes out
    QMenu *m_decks;       // a submenu of every table's deck
    QMenu *m_howRead;     // a submenu of every file, each showing how it was read
    QAction *m_deckFault; // why the decks cannot be kept, while they cannot
    DeckStateOf m_deckState;
    QList<QObject *> m_built; // the entries, submenus and faults of the menu
    int m_tables = 0;         // the table entries made so far in a rebuild
    int m_submenus = 0;       // the submenus made so far in a rebuild
};

} // namespace ui
