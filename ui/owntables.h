// The referee's own tables in the main window: table files given at start,
// dropped on the window or opened from the Tables menu, and every table file
// in the tables folder. Each file is read off the UI thread, watched, and
// read again once it has settled after a change on disk. The Tables menu
// lists the tables of every file read; it is in the menu bar only while
// there is one.
#pragma once

#include "book.h"
#include "platform.h"
#include "roller.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QMimeData;

namespace ui {

class OwnTables final : public QObject {
    Q_OBJECT
public:
    // Receives the rows of the table chosen from the menu, to roll a batch,
    // with the file's absolute path and the table's name.
    using Roll = std::function<void(roller::RowSource &rows, const QString &file, const QString &table)>;

    // The menu goes into window's menu bar before its Help menu; files
    // dropped anywhere on window are loaded.
    OwnTables(QMainWindow *window, const Platform &platform, Roll roll);
    ~OwnTables() override;

    // Loads table files, each once; a file already loaded is read again.
    void open(const QStringList &paths);

    // The rows of the table named table in the file at path as it reads
    // now; null once the file or the table is gone.
    std::unique_ptr<roller::RowSource> rowsOf(const QString &path, const QString &table) const;

    // The Tables menu, in the menu bar only while a table is loaded.
    QMenu *menu() const { return m_menu; }

    // How long a file must stay unchanged before it is read again, so that
    // a save in several steps is read once, whole.
    static constexpr int SettleMs = 100;

signals:
    // A read of the file at path has been taken in, well or not.
    void fileRead(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct File {
        File(const QString &absolutePath, bool fromFolder) : path(absolutePath), inFolder(fromFolder) {}
        QString path;                             // absolute and clean
        bool inFolder = false;                    // found in the tables folder rather than opened
        bool read = false;                        // read at least once: a removed file then goes quietly
        std::shared_ptr<const tables::Book> book; // as last read well; null for none
        QString fault;                            // the warning shown for it, while that fault lasts
        quint64 reading = 0;                      // the latest read asked for
    };
    struct Read {
        tables::Loaded loaded;
        bool missing = false;
    };

    File *find(const QString &path);
    void request(File &file);
    void finished(const QString &path, quint64 reading, Read read);
    void release(std::shared_ptr<const tables::Book> book);
    void changed(const QString &path, bool directory);
    void settle();
    void scanFolder();
    void sortFiles();
    void updateWatches();
    void rebuildMenu();
    // Shows a warning, or queues it while another box is open. A queued
    // warning about a file is replaced by a newer one about it and withdrawn
    // once the file reads well or goes, so no box tells of a past state.
    void warn(const QString &text, const QString &path = {});
    void withdrawWarning(const QString &path);
    void openFromDialog();
    void showFolder();

    QMainWindow *m_window;
    Dialogs &m_dialogs;
    TablesFolder &m_tablesFolder;
    const QString m_folder; // the tables folder, absolute; empty for none
    Roll m_roll;
    QMenu *m_menu;
    QAction *m_separator;
    QAction *m_showFolder;
    QList<QAction *> m_entries;
    std::vector<File> m_files; // the folder's files by name, then the others as opened
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QSet<QString> m_changedFiles, m_changedDirs;
    struct Warning {
        QString path; // the file it is about; empty for none
        QString text;
    };
    QList<Warning> m_warnings; // waiting for the open box to close
    bool m_warning = false;    // a warning box is open
    quint64 m_reads = 0;
    QThreadPool m_pool; // last, so it is gone (its reads done) before the rest
};

} // namespace ui
