#include "owntables.h"

#include "appinfo.h"
#include "checkfile.h"
#include "findtable.h"
#include "formats.h"
#include "tablerows.h"
#include "tablesmenu.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace ui {

namespace {

// The files of the tables folder that load; editors' backups and swap
// files end otherwise or are hidden.
const QStringList TableFilePatterns = tables::tableFilePatterns();

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The tables folder, absolute; empty when there is none.
QString absoluteFolder(const QString &folder)
{
    return folder.isEmpty() ? QString() : absoluteClean(folder);
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What the menu and the boxes tell of a file some of whose tables were not
// read: how many were, then its tables in the file's order, read or not,
// one to a line, in the words of --check. A file of many tables lists those
// not read first, and counts the rest, lest a box be taller than the
// screen. Empty when every table was read.
QString partlyRead(const tables::Loaded &loaded, const QString &file)
{
    if (loaded.refused.empty())
        return {};
    struct Entry {
        int line;
        bool read;
        QString text;
    };
    std::vector<Entry> entries;
    const tables::Book &book = *loaded.book;
    for (int t = 0; t < book.fileTableCount(); ++t) {
        const tables::Table &table = book.tables()[std::size_t(t)];
        const QString where =
            table.line > 0 ? QStringLiteral("%1:%2: ").arg(file).arg(table.line) : file + ": ";
        entries.push_back({table.line, true, where + QStringLiteral("table '%1' read").arg(table.name)});
    }
    const QStringList refusals = loaded.refusals(file);
    for (qsizetype i = 0; i < refusals.size(); ++i)
        entries.push_back({loaded.refused[std::size_t(i)].line, false, refusals[i]});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.line < b.line; });
    constexpr std::size_t MostListed = 12;
    if (entries.size() > MostListed)
        std::stable_partition(entries.begin(), entries.end(), [](const Entry &e) { return !e.read; });
    QStringList lines{
        QStringLiteral("%1: %2 of %3 tables read").arg(file).arg(book.fileTableCount()).arg(entries.size())};
    for (std::size_t i = 0; i < std::min(entries.size(), MostListed); ++i)
        lines << entries[i].text;
    if (entries.size() > MostListed)
        lines << QStringLiteral("and %1 more.").arg(entries.size() - MostListed);
    return lines.join(QLatin1Char('\n'));
}

// The local files among dropped data; none for anything else.
QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (data && data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

// The table files of folder and of its subfolders down to depth folders
// below it, and those subfolders. Hidden folders, as version control's and
// editors' are, are left out.
void listFolder(const QString &folder, int depth, QStringList &files, QStringList &folders)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList(TableFilePatterns, QDir::Files))
        files << absoluteClean(dir.filePath(name));
    if (depth == 0)
        return;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        folders << absoluteClean(dir.filePath(name));
        listFolder(folders.last(), depth - 1, files, folders);
    }
}

// What a deck's file says it is for.
QString aboutDeck(const QString &path, const QString &table)
{
    return QStringLiteral("%1 [%2]").arg(path, table);
}

} // namespace

OwnTables::OwnTables(QMainWindow *window, const Platform &platform, Roll roll)
    : QObject(window),
      m_window(window),
      m_dialogs(platform.dialogs),
      m_tablesFolder(platform.tables),
      m_folder(absoluteFolder(platform.tables.path())),
      m_roll(std::move(roll)),
      m_decks(platform.decks, this), // a child, so tests find it
      m_menu(new TablesMenu(window, !m_folder.isEmpty(), this))
{
    connect(m_menu->openAction(), &QAction::triggered, this, &OwnTables::openFromDialog);
    connect(m_menu->showFolderAction(), &QAction::triggered, this, &OwnTables::showFolder);
    connect(m_menu, &TablesMenu::tableChosen, this, &OwnTables::rollTable);
    connect(m_menu, &TablesMenu::faultChosen, this, [this](const QString &path) {
        const File *file = find(path);
        box([this, path] { return faultText({path}); }, file && !file->inFolder ? path : QString());
    });
    connect(m_menu, &TablesMenu::closeChosen, this, &OwnTables::close);
    connect(m_menu, &TablesMenu::dealChosen, this, &OwnTables::setDealing);
    connect(m_menu, &TablesMenu::shuffleChosen, this, &OwnTables::shuffleBack);
    connect(m_menu, &TablesMenu::howReadChosen, this, &OwnTables::showHowRead);
    m_menu->setDeckState([this](const QString &path, int table) { return deckState(path, table); });
    connect(&m_decks, &session::TableDecks::faultChanged, m_menu, &TablesMenu::setDeckFault);
    connect(m_menu->findAction(), &QAction::triggered, this, &OwnTables::findTable);

    // The way in for a referee with no table yet: the Help menu tells of
    // table files and the tables folder.
    if (auto *help = window->findChild<QMenu *>(QStringLiteral("helpmen"))) {
        QAction *yours = help->addAction(QStringLiteral("&Your Own Tables"));
        yours->setObjectName(QStringLiteral("yourtablesmen"));
        connect(yours, &QAction::triggered, this, &OwnTables::showHelp);
    }

    // Files dropped anywhere on the window, the panes included: a pane
    // would otherwise take a dropped file's name as text.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    for (QPlainTextEdit *pane : window->findChildren<QPlainTextEdit *>()) {
        pane->viewport()->installEventFilter(this);
        pane->installEventFilter(this); // Find Table's key before the pane's own
    }

    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &OwnTables::settle);
    m_confirm.setSingleShot(true);
    connect(&m_confirm, &QTimer::timeout, this, &OwnTables::confirmFaults);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString &path) { changed(path, false); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString &path) { changed(path, true); });

    // The tables folder's files and those named at start, opened before the
    // event loop runs again, share one box for all their faults.
    m_startBatch = newBatch();
    m_batches[m_startBatch].open = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const int id = std::exchange(m_startBatch, 0);
            m_batches[id].open = false;
            if (m_batches[id].waiting == 0)
                closeBatch(id);
        },
        Qt::QueuedConnection);
    scanFolder();
    updateWatches();
}

OwnTables::~OwnTables()
{
    // Reads still waiting are not needed; one under way finishes first.
    m_pool.clear();
    m_pool.waitForDone();
}

void OwnTables::open(const QStringList &paths)
{
    if (paths.isEmpty())
        return; // as at every start with no files named
    const int batch = m_startBatch ? m_startBatch : newBatch();
    for (const QString &given : paths) {
        const QString path = absoluteClean(given);
        File *file = find(path);
        if (!file) {
            m_files.emplace_back(path, false);
            file = &m_files.back();
        }
        if (!file->batch) {
            file->batch = batch;
            ++m_batches[batch].waiting;
        }
        request(*file);
    }
    if (batch != m_startBatch && m_batches[batch].waiting == 0)
        m_batches.erase(batch); // each file already waited for by another box
    updateWatches();
}

QMenu *OwnTables::menu() const
{
    return m_menu->menu();
}

bool OwnTables::rollOn(const QString &path, const QString &table,
                       const std::function<void(roller::RowSource &)> &roll)
{
    const File *file = find(path);
    if (!file || !file->book)
        return false;
    const QString key = tables::nameKey(table);
    for (int t = 0; t < file->book->fileTableCount(); ++t)
        if (tables::nameKey(file->book->tables()[std::size_t(t)].name) == key)
            return rollOn(file->book, path, t, roll);
    // A row drawn from a built-in table by a count of the file's rolls on
    // the built-in table as the file's book holds it.
    const int builtIn = file->book->find(table);
    if (builtIn < file->book->fileTableCount())
        return false;
    return rollOn(file->book, path, builtIn, roll);
}

bool OwnTables::rollOn(const std::shared_ptr<const tables::Book> &book, const QString &path, int table,
                       const std::function<void(roller::RowSource &)> &roll)
{
    const QString name = book->tables()[std::size_t(table)].name;
    const QString deckName = session::DeckShelf::nameFor(path, name);
    session::ShelvedDeck &shelved = m_decks.find(deckName, book, table);
    if (!shelved.exists) {
        tables::TableRows rows(book, table);
        roll(rows);
        return true;
    }
    // A deck that cannot be read deals nothing, rather than start afresh
    // unasked: Shuffle Back does that.
    if (!shelved.error.isEmpty()) {
        box([name, error = shelved.error] {
            return QStringLiteral("The deck of %1 cannot be read, so nothing was dealt: %2\n\n"
                                  "Shuffle Back starts it afresh.")
                .arg(name, error);
        });
        return false;
    }
    session::DeckRows rows(book, table, shelved.deck);
    roll(rows);
    m_decks.changed(deckName, aboutDeck(path, name));
    return true;
}

DeckState OwnTables::deckState(const QString &path, int table)
{
    DeckState state;
    const File *file = find(path);
    if (!file || !file->book || table >= file->book->fileTableCount())
        return state;
    const session::ShelvedDeck &shelved = m_decks.find(
        session::DeckShelf::nameFor(path, file->book->tables()[std::size_t(table)].name), file->book, table);
    state.on = shelved.exists;
    state.fault = shelved.error;
    if (state.on && state.fault.isEmpty()) {
        state.left = shelved.deck.left();
        state.cards = shelved.deck.cards();
        state.shuffles = shelved.deck.shuffles();
    }
    return state;
}

void OwnTables::setDealing(const QString &path, int table, bool on)
{
    const File *file = find(path);
    if (!file || !file->book || table >= file->book->fileTableCount())
        return;
    const QString deckName = session::DeckShelf::nameFor(path, file->book->tables()[std::size_t(table)].name);
    if (!on)
        m_decks.remove(deckName);
    else if (!m_decks.find(deckName, file->book, table).exists)
        shuffleBack(path, table);
}

void OwnTables::shuffleBack(const QString &path, int table)
{
    const File *file = find(path);
    if (!file || !file->book || table >= file->book->fileTableCount())
        return;
    const QString &name = file->book->tables()[std::size_t(table)].name;
    // A deck that cannot be read starts afresh: the referee asked for it.
    m_decks.shuffleBack(session::DeckShelf::nameFor(path, name), file->book, table, aboutDeck(path, name));
}

OwnTables::Stamp OwnTables::stampOf(const QString &path)
{
    Stamp stamp;
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(tables::bytesOfPath(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
#ifdef Q_OS_DARWIN
    stamp.modified = qint64(info.st_mtimespec.tv_sec) * 1000000000 + info.st_mtimespec.tv_nsec;
#else
    stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
#else
    const QFileInfo info(path);
    stamp.exists = info.exists();
    stamp.size = info.size();
    stamp.modified = info.lastModified().toMSecsSinceEpoch();
    stamp.inode = quint64(info.birthTime().toMSecsSinceEpoch());
#endif
    return stamp;
}

OwnTables::File *OwnTables::find(const QString &path)
{
    const auto at =
        std::find_if(m_files.begin(), m_files.end(), [&](const File &f) { return f.path == path; });
    return at == m_files.end() ? nullptr : &*at;
}

void OwnTables::request(File &file)
{
    file.reading = ++m_reads;
    file.stamp = stampOf(file.path); // a change from here on is read again
    m_pool.start([this, path = file.path, reading = file.reading] {
        Read read;
        const Stamp before = stampOf(path);
        read.loaded = tables::readBookFile(path);
        read.stamp = stampOf(path);
        read.missing = !read.loaded.ok() && !read.stamp.exists;
        read.unsettled = read.stamp.exists && read.stamp != before;
        QMetaObject::invokeMethod(
            this,
            [this, path, reading, read = std::move(read)]() mutable {
                finished(path, reading, std::move(read));
            },
            Qt::QueuedConnection);
    });
}

void OwnTables::finished(const QString &path, quint64 reading, Read read)
{
    File *file = find(path);
    if (!file || file->reading != reading) {
        // Dropped meanwhile, or read again since: its book goes the way
        // every book goes, off the UI thread.
        release(std::move(read.loaded.book));
        return;
    }
    if (read.unsettled) {
        // Written to while it was read: read again once it has settled.
        release(std::move(read.loaded.book));
        changed(path, false);
        return;
    }
    const bool first = !file->read;
    file->read = true;
    file->stamp = read.stamp;
    file->pendingFault.clear();

    bool menuChanged = false;
    if (read.missing && file->inFolder) {
        drop(*file);
        file = nullptr;
        menuChanged = true;
    } else if (read.missing && !first) {
        // Removed from disk: its entries go quietly. It comes back if a
        // file of that name appears again.
        menuChanged = file->book || !file->fault.isEmpty();
        file->fault.clear();
        file->partial = false;
        release(std::move(file->book));
    } else if (read.loaded.ok()) {
        // The tables of it that could not be read are its fault, told
        // beside the entries of those that could.
        const QString fault = partlyRead(read.loaded, native(path));
        release(std::exchange(file->book, std::move(read.loaded.book)));
        file->fault = fault;
        file->partial = !fault.isEmpty();
        menuChanged = true;
    } else {
        const QString fault = read.loaded.message(native(path));
        if (file->batch) {
            // Asked for by the referee, who is told in one box: at once.
            menuChanged = fault != file->fault;
            file->fault = fault;
            file->partial = false;
        } else if (fault != file->fault) {
            // After a change on disk the file may still be being written.
            file->pendingFault = fault;
            file->pendingUntil = QDeadlineTimer(FaultSettleMs);
            if (!m_confirm.isActive())
                m_confirm.start(FaultSettleMs);
        }
    }
    if (file)
        leaveBatch(*file);
    if (menuChanged)
        rebuildMenu();
    updateWatches();
    emit fileRead(path);
}

void OwnTables::release(std::shared_ptr<const tables::Book> book)
{
    // Freeing a book of a million rows takes the better part of a second:
    // the last reference goes on a worker, away from the window.
    if (book)
        m_pool.start([book = std::move(book)]() mutable { book.reset(); });
}

void OwnTables::changed(const QString &path, bool directory)
{
    (directory ? m_changedDirs : m_changedFiles).insert(path);
    m_settle.start();
}

void OwnTables::settle()
{
    const QSet<QString> files = std::exchange(m_changedFiles, {});
    const bool folders = !std::exchange(m_changedDirs, {}).isEmpty();
    // A file replaced by a rename, as most editors save, or in a folder
    // that was itself replaced, is told apart by what stat() says of it.
    for (File &file : m_files)
        if (files.contains(file.path) || (folders && stampOf(file.path) != file.stamp))
            request(file);
    if (folders)
        scanFolder();
    updateWatches();
}

void OwnTables::confirmFaults()
{
    // A fault stands once its file has stayed as it was read; a file that
    // changed meanwhile is read again, and that read decides.
    bool menuChanged = false;
    qint64 next = -1;
    for (File &file : m_files) {
        if (file.pendingFault.isEmpty())
            continue;
        if (!file.pendingUntil.hasExpired()) {
            const qint64 left = file.pendingUntil.remainingTime();
            next = next < 0 ? left : std::min(next, left);
        } else if (stampOf(file.path) == file.stamp) {
            file.fault = std::exchange(file.pendingFault, {});
            file.partial = false;
            menuChanged = true;
        } else {
            file.pendingFault.clear();
            request(file);
        }
    }
    if (next >= 0)
        m_confirm.start(int(next) + 1);
    if (menuChanged)
        rebuildMenu();
}

void OwnTables::scanFolder()
{
    if (m_folder.isEmpty())
        return;
    // What the folder at the path holds now: it may have been renamed,
    // replaced or removed since the last look.
    QStringList onDisk;
    m_subfolders.clear();
    if (QFileInfo(m_folder).isDir())
        listFolder(m_folder, MostDepth, onDisk, m_subfolders);

    // Files gone from the folder go quietly.
    bool lost = false;
    for (std::size_t i = m_files.size(); i-- > 0;) {
        if (m_files[i].inFolder && !onDisk.contains(m_files[i].path)) {
            lost = lost || m_files[i].book || !m_files[i].fault.isEmpty();
            drop(m_files[i]);
        }
    }

    bool added = false;
    for (const QString &path : onDisk) {
        if (!find(path)) {
            m_files.emplace_back(path, true);
            const QString folder = QDir(m_folder).relativeFilePath(folderOf(path));
            m_files.back().folder = folder == QLatin1String(".") ? QString() : folder;
            added = true;
        }
    }
    if (added) {
        sortFiles();
        for (File &file : m_files) {
            if (file.inFolder && !file.reading) {
                if (m_startBatch) {
                    file.batch = m_startBatch;
                    ++m_batches[m_startBatch].waiting;
                }
                request(file);
            }
        }
    }
    if (lost)
        rebuildMenu();
}

void OwnTables::drop(File &file)
{
    leaveBatch(file);
    release(std::move(file.book));
    m_files.erase(m_files.begin() + (&file - m_files.data()));
}

void OwnTables::sortFiles()
{
    // The folder's files first, as the menu lists them: in each folder its
    // subfolders by name, then its files by name, so that their numbers in
    // the menu are the same from one start to the next; then the others as
    // opened.
    const auto steps = [](const File &file) {
        QStringList out = file.folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return out << QFileInfo(file.path).fileName();
    };
    std::stable_sort(m_files.begin(), m_files.end(), [&](const File &a, const File &b) {
        if (a.inFolder != b.inFolder)
            return a.inFolder;
        if (!a.inFolder)
            return false;
        const QStringList x = steps(a), y = steps(b);
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
            const bool xFolder = i + 1 < x.size(), yFolder = i + 1 < y.size();
            if (xFolder != yFolder)
                return xFolder;
            if (const int c = x[i].compare(y[i], Qt::CaseInsensitive); c != 0)
                return c < 0;
        }
        return a.path < b.path;
    });
}

void OwnTables::updateWatches()
{
    QStringList files, dirs;
    for (const File &file : m_files) {
        const QFileInfo info(file.path);
        if (info.exists() && !info.isDir())
            files << file.path;
        dirs << folderOf(file.path);
    }
    if (!m_folder.isEmpty()) {
        // The folder and the folder above it, where it may be renamed,
        // replaced or removed; a folder that is not there yet is watched
        // for through the nearest folder above it that is.
        QString dir = m_folder;
        if (QFileInfo(dir).isDir())
            dirs << dir << m_subfolders;
        do
            dir = folderOf(dir);
        while (!QFileInfo(dir).isDir() && folderOf(dir) != dir);
        dirs << dir;
    }
    files.removeDuplicates();
    dirs.removeDuplicates();

    // A watch follows what was at the path when it was set: a path whose
    // file or folder has since been replaced is watched anew.
    QStringList gone, added;
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    const QStringList wanted = files + dirs;
    QHash<QString, Stamp> now;
    for (const QString &path : wanted)
        now.insert(path, stampOf(path));
    for (const QString &path : watched) {
        const Stamp was = m_watched.value(path);
        const Stamp is = now.value(path);
        if (!wanted.contains(path) || was.inode != is.inode || was.device != is.device)
            gone << path;
    }
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    const QStringList still = m_watcher.files() + m_watcher.directories();
    for (const QString &path : wanted)
        if (!still.contains(path))
            added << path;
    if (!added.isEmpty())
        m_watcher.addPaths(added); // a path that cannot be watched is still read on its folder's changes
    m_watched = now;
}

void OwnTables::rebuildMenu()
{
    // Once for all the reads taken in together, as a library of hundreds
    // of files is at start, not once a file.
    if (std::exchange(m_rebuildQueued, true))
        return;
    QMetaObject::invokeMethod(this, &OwnTables::rebuildMenuNow, Qt::QueuedConnection);
}

void OwnTables::rebuildMenuNow()
{
    m_rebuildQueued = false;
    std::vector<ListedFile> files;
    files.reserve(m_files.size());
    for (const File &file : m_files)
        files.push_back({file.path, file.book.get(), file.fault, file.folder, !file.inFolder});
    m_menu->rebuild(files);
    m_findStale = true;
}

void OwnTables::rollTable(const QString &path, int table)
{
    // The book of the file now: the menu is rebuilt whenever it changes.
    if (const File *file = find(path); file && file->book && table < file->book->fileTableCount()) {
        const QString name = file->book->tables()[std::size_t(table)].name;
        rollOn(file->book, path, table, [&](roller::RowSource &rows) { m_roll(rows, path, name); });
    }
}

int OwnTables::newBatch()
{
    m_batches[++m_batchIds] = {};
    return m_batchIds;
}

void OwnTables::leaveBatch(File &file)
{
    const int id = std::exchange(file.batch, 0);
    const auto at = m_batches.find(id);
    if (at == m_batches.end())
        return;
    at->second.paths << file.path;
    if (--at->second.waiting == 0 && !at->second.open)
        closeBatch(id);
}

void OwnTables::closeBatch(int id)
{
    const QStringList paths = m_batches[id].paths;
    m_batches.erase(id);
    box([this, paths] { return faultText(paths); });
}

QString OwnTables::faultText(const QStringList &paths) const
{
    // In the order of the menu.
    QStringList faults;
    bool keptTables = false, partial = false;
    for (const File &file : m_files) {
        if (!file.fault.isEmpty() && paths.contains(file.path)) {
            faults << file.fault;
            keptTables = keptTables || file.book;
            partial = file.partial;
        }
    }
    if (faults.isEmpty())
        return {};
    if (faults.size() == 1 && partial)
        return QStringLiteral("Some tables of a table file could not be read:\n\n") + faults.first()
            + QStringLiteral(
                   "\n\nThe tables read are in the Tables menu. The file is read again as soon as it "
                   "changes.");
    if (faults.size() == 1)
        return QStringLiteral("A table file could not be read:\n\n") + faults.first() + QStringLiteral("\n\n")
            + (keptTables ? QStringLiteral("Its tables as they last read well keep rolling until the file "
                                           "reads well again.")
                          : QStringLiteral("It is read again as soon as it changes."));
    // A box taller than the screen would hide its OK button: past a dozen,
    // the rest are counted, and the Tables menu lists them all. A blank line
    // parts one file's fault from the next, which may wrap.
    constexpr qsizetype MostListed = 12;
    QString text = QStringLiteral("%1 table files could not be read:\n\n").arg(faults.size())
        + faults.first(std::min(faults.size(), MostListed)).join(QLatin1String("\n\n"));
    if (faults.size() > MostListed)
        text += QStringLiteral("\n\nand %1 more.").arg(faults.size() - MostListed);
    return text
        + QStringLiteral("\n\nEach is read again as soon as it changes; until it reads well, the Tables "
                         "menu tells what is wrong with it.");
}

void OwnTables::box(std::function<QString()> text, const QString &closable)
{
    // Never from inside the work on the files: a box runs the event loop,
    // and reads taken in meanwhile change them.
    m_boxes.append({std::move(text), closable});
    QMetaObject::invokeMethod(this, &OwnTables::showBoxes, Qt::QueuedConnection);
}

void OwnTables::showBoxes()
{
    // One box at a time, over the window once it is on the screen.
    if (m_boxOpen || !m_window->isVisible())
        return;
    m_boxOpen = true;
    while (!m_boxes.isEmpty()) {
        const Box next = m_boxes.takeFirst();
        const QString text = next.text();
        if (text.isEmpty())
            continue;
        const QString title = QLatin1String(product::AppInfo::Title);
        if (next.closable.isEmpty())
            m_dialogs.warning(m_window, title, text);
        else if (m_dialogs.choose(m_window, title, text, {QStringLiteral("&Close File")}) == 0)
            close(next.closable);
    }
    m_boxOpen = false;
}

void OwnTables::close(const QString &path)
{
    File *file = find(path);
    if (!file || file->inFolder)
        return;
    drop(*file);
    rebuildMenu();
    updateWatches();
}

void OwnTables::showHowRead(const QString &path)
{
    // As --check reads the file now, which is what the menu follows.
    m_pool.start([this, path] {
        QByteArray text = checking::howItWasRead(tables::readBookFile(path), native(path));
        if (text.size() > MostShownBytes) {
            const qsizetype end = text.lastIndexOf('\n', MostShownBytes - 1) + 1;
            const qsizetype more = text.count('\n') - text.first(end).count('\n');
            text.truncate(end);
            text += QStringLiteral("\u2026 and %1 more lines: oddmentor --check prints them all.\n")
                        .arg(more)
                        .toUtf8();
        }
        QMetaObject::invokeMethod(
            this,
            [this, path, text = std::move(text)] {
                m_dialogs.showText(m_window,
                                   QStringLiteral("How It Was Read: %1").arg(QFileInfo(path).fileName()),
                                   QString::fromUtf8(text));
            },
            Qt::QueuedConnection);
    });
}

void OwnTables::findTable()
{
    if (!m_find) {
        m_find = new FindTable(m_window);
        connect(m_find, &FindTable::chosen, this, [this](int entry) {
            // By name, as a reroll finds its table: the file may have
            // changed since the list was made.
            const auto &found = m_findTables.at(std::size_t(entry));
            const QString &path = found.first;
            const QString &name = found.second;
            rollOn(path, name, [&](roller::RowSource &rows) { m_roll(rows, path, name); });
        });
    }
    // Every table of the menu, in its order, while the menu stays as it is.
    if (m_findStale) {
        m_findStale = false;
        m_findTables.clear();
        std::vector<TableFinder::Entry> entries;
        for (const File &file : m_files) {
            if (!file.book)
                continue;
            const QString fileName = QFileInfo(file.path).fileName();
            for (int t = 0; t < file.book->fileTableCount(); ++t) {
                entries.push_back({file.book->tables()[std::size_t(t)].name, fileName, file.folder});
                m_findTables.emplace_back(file.path, file.book->tables()[std::size_t(t)].name);
            }
        }
        m_find->setEntries(std::move(entries));
    }
    m_find->popup();
}

void OwnTables::openFromDialog()
{
    const QString start = QFileInfo(m_folder).isDir() ? m_folder : QDir::homePath();
    open(m_dialogs.openFiles(
        m_window, QStringLiteral("Open Table File"), start,
        QStringLiteral("Table files (%1);;All files (*)").arg(TableFilePatterns.join(QLatin1Char(' ')))));
}

void OwnTables::showFolder()
{
    if (!QDir().mkpath(m_folder)) {
        box([folder = native(m_folder)] {
            return QStringLiteral("The tables folder %1 could not be made.").arg(folder);
        });
        return;
    }
    updateWatches();
    m_tablesFolder.show(m_folder, this, [this](const QString &error) {
        if (error.isEmpty())
            return;
        box([error, folder = native(m_folder)] {
            return QStringLiteral("The tables folder could not be shown in a file manager.\n\n%1\n\nThe "
                                  "folder is %2")
                .arg(error, folder);
        });
    });
}

void OwnTables::showHelp()
{
    QStringList buttons{m_menu->openAction()->text()};
    if (m_menu->showFolderAction()->isEnabled())
        buttons << m_menu->showFolderAction()->text();
    const int chosen = m_dialogs.choose(m_window, QLatin1String(product::AppInfo::Title),
                                        yourOwnTablesText(m_folder), buttons);
    if (chosen == 0)
        openFromDialog();
    else if (chosen == 1)
        showFolder();
}

bool OwnTables::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // A pane would take Ctrl+K as deleting to the end of the line.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (m_menu->findAction()->isEnabled()
            && m_menu->findAction()->shortcut().matches(QKeySequence(key->keyCombination()))
                == QKeySequence::ExactMatch)
            return true;
        break;
    }
    case QEvent::Show:
        // Boxes that waited for the window open over it once it is there.
        if (watched == m_window && !m_boxes.isEmpty())
            QMetaObject::invokeMethod(this, &OwnTables::showBoxes, Qt::QueuedConnection);
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (localFiles(drag->mimeData()).isEmpty())
            break;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList files = localFiles(drop->mimeData());
        if (files.isEmpty())
            break;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        open(files);
        return true;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

QString yourOwnTablesText(const QString &folder)
{
    QString text = QStringLiteral(
        "Your own tables roll here too. A table file is plain text with one row per line: the item, "
        "its scarcity, its cost and, if you like, a weight, separated by tabs. A line [Name] starts "
        "another table in the same file.\n\n"
        "Open a file with Open Table File..., drop it on the window, or name it when starting. ");
    if (folder.isEmpty())
        text += QStringLiteral("Each of its tables becomes an entry of the Tables menu, which appears "
                               "between File and Help.");
    else
        text +=
            QStringLiteral("To have it at every start, keep it in the tables folder, where every .tsv, "
                           ".oddt, .md, .markdown, .csv and .json file loads and follows its edits:\n\n%1\n\n"
                           "Each table becomes an entry of the Tables menu, which appears between File "
                           "and Help.")
                .arg(native(folder));
    return text;
}

} // namespace ui
