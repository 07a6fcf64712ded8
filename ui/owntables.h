// The referee's own tables in the main window: table files given at start,
// dropped on the window or opened from the Tables menu, and every table file
// in the tables folder and its subfolders, MostDepth deep. Each file is read
// off the UI thread, watched, and
// read again once it has settled after a change on disk. The Tables menu
// (tablesmenu.h) lists the tables of every file read and what is wrong with
// a file that breaks.
#pragma once

#include "book.h"
#include "platform.h"
#include "roller.h"
#include "tabledecks.h"
#include "tablesmenu.h"

#include <QDeadlineTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QMainWindow;
class QMenu;

namespace ui {

class FindTable;
class TablesMenu;

class OwnTables final : public QObject {
    Q_OBJECT
public:
    // Receives the rows of the table chosen from the menu, to roll a batch,
    // with the file's absolute path and the table's name.
    using Roll = std::function<void(roller::RowSource &rows, const QString &file, const QString &table)>;

    // The menu goes into window's menu bar before its Help menu, and the
    // Help menu gets the entry "Your Own Tables"; files dropped anywhere on
    // window are loaded.
    OwnTables(QMainWindow *window, const Platform &platform, Roll roll);
    ~OwnTables() override;

    // Loads table files, each once; a file already loaded is read again.
    // Files that cannot be read are listed in one box once all are read:
    // the files given at start with the tables folder's, or those of one
    // drop or Open Table File.
    void open(const QStringList &paths);

    // Hands roll the rows of the table named table in the file at path as
    // it reads now, dealt from its deck while Deal Without Repeats is on
    // (the deck kept once roll is done); false, and nothing rolled, once
    // the file or the table is gone or its deck cannot be read.
    bool rollOn(const QString &path, const QString &table,
                const std::function<void(roller::RowSource &)> &roll);

    // The Tables menu, in the menu bar only while it has a table or a fault
    // to show.
    QMenu *menu() const;

    // How long a file must stay unchanged before it is read again, so that
    // a save in several steps is read once, whole.
    static constexpr int SettleMs = 100;
    // How long a file that read badly after a change must then stay
    // unchanged before its fault is shown: a file still being copied in, a
    // piece at a time, reads badly until its last piece is there.
    static constexpr int FaultSettleMs = 1000;
    // How many folders deep below the tables folder files load, each folder
    // a submenu of the Tables menu.
    static constexpr int MostDepth = 4;
    // The most of a file's --check that How It Was Read shows: the
    // refusals and inferred readings come first, and a million rows' worth
    // would take the window seconds to lay out.
    static constexpr qsizetype MostShownBytes = qsizetype(1) << 21;

    // Takes the file at path, opened rather than found in the tables
    // folder, out of the Tables menu; nothing for any other.
    void close(const QString &path);

signals:
    // A read of the file at path has been taken in, well or not.
    void fileRead(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What tells one state of a file on disk from another without reading it.
    struct Stamp {
        bool exists = false;
        quint64 device = 0, inode = 0;
        qint64 size = 0, modified = 0;
        bool operator==(const Stamp &) const = default;
    };
    struct File {
        File(const QString &absolutePath, bool fromFolder) : path(absolutePath), inFolder(fromFolder) {}
        QString path;                             // absolute and clean
        bool inFolder = false;                    // found in the tables folder rather than opened
        QString folder;                           // below the tables folder, "a/b"; empty for none
        bool read = false;                        // read at least once: a removed file then goes quietly
        std::shared_ptr<const tables::Book> book; // as last read well; null for none
        Stamp stamp;                              // the file as last read
        QString fault;                            // shown in the menu while it lasts: "file:line: reason"
        bool partial = false;                     // the fault tells of tables not read beside those read
        QString pendingFault;                     // read after a change, shown if the file then stays
        QDeadlineTimer pendingUntil;              // as it is until then
        quint64 reading = 0;                      // the latest read asked for
        int batch = 0;                            // the files whose faults share a box; 0 for none
    };
    struct Read {
        tables::Loaded loaded;
        Stamp stamp;
        bool missing = false;
        bool unsettled = false; // written to while it was read
    };
    struct Batch {
        int waiting = 0;   // reads not yet taken in
        bool open = false; // still taking files, as at start-up
        QStringList paths; // the files read
    };

    static Stamp stampOf(const QString &path);
    File *find(const QString &path);
    void request(File &file);
    void finished(const QString &path, quint64 reading, Read read);
    void release(std::shared_ptr<const tables::Book> book);
    void changed(const QString &path, bool directory);
    void settle();
    void confirmFaults();
    void scanFolder();
    void drop(File &file);
    void sortFiles();
    void updateWatches();
    void rebuildMenu(); // soon
    void rebuildMenuNow();
    void rollTable(const QString &path, int table);
    int newBatch();
    void leaveBatch(File &file);
    void closeBatch(int id);
    // The box about the files at paths still at fault; empty for none.
    QString faultText(const QStringList &paths) const;
    // Shows a box over the window, or queues it while another is open or
    // the window is not yet shown; text is asked for when the box opens,
    // so no box tells of a past state, and an empty text shows none.
    // A closable file's fault offers Close File beside OK.
    void box(std::function<QString()> text, const QString &closable = {});
    void showBoxes();
    void openFromDialog();
    void showFolder();
    void showHelp();
    void findTable();
    bool rollOn(const std::shared_ptr<const tables::Book> &book, const QString &path, int table,
                const std::function<void(roller::RowSource &)> &roll);
    DeckState deckState(const QString &path, int table);
    void setDealing(const QString &path, int table, bool on);
    void shuffleBack(const QString &path, int table);
    // Reads the file at path again, off the UI thread, and shows what
    // --check prints for it in a window of its own.
    void showHowRead(const QString &path);

    QMainWindow *m_window;
    Dialogs &m_dialogs;
    TablesFolder &m_tablesFolder;
    const QString m_folder; // the tables folder, absolute; empty for none
    Roll m_roll;
    session::TableDecks m_decks; // the decks of tables dealt without repeats
    TablesMenu *m_menu;
    std::vector<File> m_files;   // the folder's files by folder and name, then the others as opened
    QStringList m_subfolders;    // the tables folder's subfolders, as last looked at
    FindTable *m_find = nullptr; // made when first asked for
    std::vector<std::pair<QString, QString>> m_findTables; // Find Table's entries: file and table name
    bool m_rebuildQueued = false;
    bool m_findStale = true; // the menu changed since they were made
    QFileSystemWatcher m_watcher;
    QHash<QString, Stamp> m_watched; // each watched path as it was when watched
    QTimer m_settle, m_confirm;
    QSet<QString> m_changedFiles, m_changedDirs;
    std::map<int, Batch> m_batches;
    int m_batchIds = 0;
    int m_startBatch = 0; // taking the files named at start; 0 once they are in
    struct Box {
        std::function<QString()> text;
        QString closable; // the file Close File would take out; empty for none
    };
    QList<Box> m_boxes; // waiting for the window or the open box
    bool m_boxOpen = false;
    quint64 m_reads = 0;
    QThreadPool m_pool; // last, so it is gone (its reads done) before the rest
};

// The Help menu's message on the referee's own tables; folder is the
// tables folder, empty for none.
QString yourOwnTablesText(const QString &folder);

} // namespace ui
