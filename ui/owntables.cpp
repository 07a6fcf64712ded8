#include "owntables.h"

#include "appinfo.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <algorithm>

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

// A menu text that shows every character as it is.
QString escaped(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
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

// Makes the watcher's paths of one kind exactly wanted.
void watchOnly(QFileSystemWatcher &watcher, const QStringList &watched, const QStringList &wanted)
{
    QStringList gone, added;
    for (const QString &path : watched)
        if (!wanted.contains(path))
            gone << path;
    for (const QString &path : wanted)
        if (!watched.contains(path))
            added << path;
    if (!gone.isEmpty())
        watcher.removePaths(gone);
    if (!added.isEmpty())
        watcher.addPaths(added); // a path that cannot be watched is still read on its folder's changes
}

} // namespace

OwnTables::OwnTables(QMainWindow *window, const Platform &platform, Roll roll)
    : QObject(window),
      m_window(window),
      m_dialogs(platform.dialogs),
      m_tablesFolder(platform.tables),
      m_folder(absoluteFolder(platform.tables.path())),
      m_roll(std::move(roll)),
      m_menu(new QMenu(QStringLiteral("&Tables"), window))
{
    m_menu->setObjectName(QStringLiteral("tablesmen"));
    m_separator = m_menu->addSeparator();
    QAction *open = m_menu->addAction(QStringLiteral("&Open Table File..."));
    open->setObjectName(QStringLiteral("opentablemen"));
    m_showFolder = m_menu->addAction(QStringLiteral("Show Tables &Folder"));
    m_showFolder->setObjectName(QStringLiteral("tablesfoldermen"));
    m_showFolder->setEnabled(!m_folder.isEmpty());
    connect(open, &QAction::triggered, this, &OwnTables::openFromDialog);
    connect(m_showFolder, &QAction::triggered, this, &OwnTables::showFolder);

    // Files dropped anywhere on the window, the panes included: a pane
    // would otherwise take a dropped file's name as text.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    for (QPlainTextEdit *pane : window->findChildren<QPlainTextEdit *>())
        pane->viewport()->installEventFilter(this);

    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &OwnTables::settle);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString &path) { changed(path, false); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString &path) { changed(path, true); });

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
    for (const QString &given : paths) {
        const QString path = absoluteClean(given);
        File *file = find(path);
        if (!file) {
            m_files.emplace_back(path, false);
            file = &m_files.back();
        }
        request(*file);
    }
    updateWatches();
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
    m_pool.start([this, path = file.path, reading = file.reading] {
        Read read;
        read.loaded = tables::readBookFile(path);
        read.missing = !read.loaded.ok() && !QFileInfo::exists(path);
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
    const bool first = !file->read;
    file->read = true;

    QString warning;
    if (read.missing || read.loaded.ok())
        withdrawWarning(path);
    if (read.missing && file->inFolder) {
        const bool hadTables = bool(file->book);
        release(std::move(file->book));
        m_files.erase(m_files.begin() + (file - m_files.data()));
        if (hadTables)
            rebuildMenu();
    } else if (read.missing && !first) {
        // Removed from disk: its entries go quietly. It comes back if a
        // file of that name appears again.
        file->fault.clear();
        if (file->book) {
            release(std::move(file->book));
            rebuildMenu();
        }
    } else if (read.loaded.ok()) {
        release(std::exchange(file->book, std::move(read.loaded.book)));
        file->fault.clear();
        rebuildMenu();
    } else {
        const QString fault = read.loaded.message(QDir::toNativeSeparators(path));
        if (fault != file->fault) {
            file->fault = fault;
            warning = QStringLiteral("A table file could not be read:\n\n") + fault + QStringLiteral("\n\n")
                + (file->book
                       ? QStringLiteral("Its tables as they last read well keep rolling until the file "
                                        "reads well again.")
                       : QStringLiteral("It is read again as soon as it changes."));
        }
    }
    updateWatches();
    emit fileRead(path);
    // Last: the box waits for the referee while other files may change.
    if (!warning.isEmpty())
        warn(warning, path);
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
    const QSet<QString> dirs = std::exchange(m_changedDirs, {});
    const QStringList watched = m_watcher.files();
    for (File &file : m_files) {
        // A file replaced by a rename, as most editors save, is no longer
        // watched; a file gone since it was read must go.
        bool reread = files.contains(file.path);
        if (!reread && dirs.contains(folderOf(file.path)))
            reread = QFileInfo::exists(file.path) ? !watched.contains(file.path) : bool(file.book);
        if (reread)
            request(file);
    }
    if (!dirs.isEmpty())
        scanFolder();
    updateWatches();
}

void OwnTables::scanFolder()
{
    if (m_folder.isEmpty())
        return;
    QStringList onDisk;
    const QDir dir(m_folder);
    if (dir.exists())
        for (const QString &name : dir.entryList(TableFilePatterns, QDir::Files))
            onDisk << absoluteClean(dir.filePath(name));

    // Files gone from the folder go quietly.
    const auto gone = [&](const File &f) { return f.inFolder && !onDisk.contains(f.path); };
    bool lostTables = false;
    for (File &file : m_files) {
        if (!gone(file))
            continue;
        withdrawWarning(file.path);
        if (file.book) {
            lostTables = true;
            release(std::move(file.book));
        }
    }
    std::erase_if(m_files, gone);

    bool added = false;
    for (const QString &path : onDisk) {
        if (!find(path)) {
            m_files.emplace_back(path, true);
            added = true;
        }
    }
    if (added) {
        sortFiles();
        for (File &file : m_files)
            if (file.inFolder && !file.reading)
                request(file);
    }
    if (lostTables)
        rebuildMenu();
}

void OwnTables::sortFiles()
{
    // The folder's files first, by name, so that their numbers in the menu
    // are the same from one start to the next; then the others as opened.
    std::stable_sort(m_files.begin(), m_files.end(), [](const File &a, const File &b) {
        if (a.inFolder != b.inFolder)
            return a.inFolder;
        if (!a.inFolder)
            return false;
        const int c = QFileInfo(a.path).fileName().compare(QFileInfo(b.path).fileName(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.path < b.path;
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
        // A folder that is not there yet is watched for through the nearest
        // folder above it that is.
        QString dir = m_folder;
        while (!QFileInfo(dir).isDir() && folderOf(dir) != dir)
            dir = folderOf(dir);
        dirs << dir;
    }
    files.removeDuplicates();
    dirs.removeDuplicates();
    watchOnly(m_watcher, m_watcher.files(), files);
    watchOnly(m_watcher, m_watcher.directories(), dirs);
}

void OwnTables::rebuildMenu()
{
    struct Entry {
        QString name, key, fileName; // key: the name as names are matched
        const File *file;
        int table;
    };
    std::vector<Entry> entries;
    QHash<QString, int> readings;               // entries by key: more than one read alike
    QHash<QString, QSet<QString>> sameFileName; // key and file name: the files they come from
    for (const File &file : m_files) {
        if (!file.book)
            continue;
        const QString fileName = QFileInfo(file.path).fileName();
        for (int t = 0; t < file.book->fileTableCount(); ++t) {
            const QString &name = file.book->tables()[std::size_t(t)].name;
            entries.push_back({name, tables::nameKey(name), fileName, &file, t});
            ++readings[entries.back().key];
            sameFileName[entries.back().key + QLatin1Char('/') + fileName].insert(file.path);
        }
    }

    // Later, not now: the menu may be open on them.
    for (QAction *old : std::as_const(m_entries)) {
        m_menu->removeAction(old);
        old->deleteLater();
    }
    m_entries.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        const bool alike = readings.value(e.key) > 1;
        // The file is named on its first table when it has several, and
        // wherever two entries would read alike; by its whole path where
        // two alike entries come from files of the same name.
        QString column;
        if (alike || (e.table == 0 && e.file->book->fileTableCount() > 1))
            column = e.fileName;
        if (alike && sameFileName.value(e.key + QLatin1Char('/') + e.fileName).size() > 1)
            column = QDir::toNativeSeparators(e.file->path);
        const int number = int(i) + 1;
        QString text =
            (number <= 9 ? QStringLiteral("&%1 ") : QStringLiteral("%1 ")).arg(number) + escaped(e.name);
        if (!column.isEmpty())
            text += QLatin1Char('\t') + escaped(column);

        auto *action = new QAction(text, m_menu);
        action->setObjectName(QStringLiteral("tablemen%1").arg(number));
        connect(action, &QAction::triggered, this, [this, path = e.file->path, table = e.table] {
            // The book of the file now: the menu is rebuilt whenever it changes.
            if (const File *file = find(path); file && file->book) {
                tables::TableRows rows(file->book, table);
                m_roll(rows);
            }
        });
        m_entries << action;
    }
    m_menu->insertActions(m_separator, m_entries);

    // With no table of the referee's own, the menu bar is File and Help alone.
    QMenuBar *bar = m_window->menuBar();
    const bool shown = bar->actions().contains(m_menu->menuAction());
    if (!entries.empty() && !shown) {
        const auto *help = m_window->findChild<QMenu *>(QStringLiteral("helpmen"));
        bar->insertMenu(help ? help->menuAction() : nullptr, m_menu);
    } else if (entries.empty() && shown) {
        bar->removeAction(m_menu->menuAction());
    }
}

void OwnTables::warn(const QString &text, const QString &path)
{
    if (!path.isEmpty())
        withdrawWarning(path);
    m_warnings.append({path, text});
    // One box at a time: faults found while one is open wait their turn.
    if (m_warning)
        return;
    m_warning = true;
    while (!m_warnings.isEmpty())
        m_dialogs.warning(m_window, QLatin1String(product::AppInfo::Title), m_warnings.takeFirst().text);
    m_warning = false;
}

void OwnTables::withdrawWarning(const QString &path)
{
    m_warnings.removeIf([&path](const Warning &w) { return w.path == path; });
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
        warn(QStringLiteral("The tables folder %1 could not be made.")
                 .arg(QDir::toNativeSeparators(m_folder)));
        return;
    }
    updateWatches();
    if (!m_tablesFolder.show(m_folder))
        warn(QStringLiteral("No file manager could be started to show the tables folder %1.")
                 .arg(QDir::toNativeSeparators(m_folder)));
}

bool OwnTables::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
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

} // namespace ui
