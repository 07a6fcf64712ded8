#include "tablesmenu.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QStyle>

#include <algorithm>

namespace ui {
namespace {

const QString Title = QStringLiteral("&Tables");
// The mark of a file that is at fault, on its entries and the menu's title.
const QString Mark = QStringLiteral(" \u26A0");

// The access key of the n-th entry (from 1) of a menu: 1 to 9, then the
// letters the menu's commands do not use; a plain number once they run out.
QString numbered(int n, const QString &taken)
{
    QString keys = QStringLiteral("123456789");
    for (char c = 'A'; c <= 'Z'; ++c)
        if (!taken.contains(QLatin1Char(c)))
            keys += QLatin1Char(c);
    return n <= keys.size() ? QStringLiteral("&") + keys[n - 1] : QString::number(n);
}

// The access key a caption marks with '&', upper case; none for none.
QString accessKeyOf(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
        ++i;
    }
    return {};
}

// A menu text that shows every character as it is.
QString escaped(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

TablesMenu::TablesMenu(QMainWindow *window, bool hasFolder, QObject *parent)
    : QObject(parent), m_window(window), m_menu(new QMenu(Title, window))
{
    m_menu->setObjectName(QStringLiteral("tablesmen"));
    m_menu->setToolTipsVisible(true); // a fault's whole text
    m_separator = m_menu->addSeparator();
    m_open = m_menu->addAction(QStringLiteral("&Open Table File..."));
    m_open->setObjectName(QStringLiteral("opentablemen"));
    // Ctrl+O works while the menu is out of the menu bar as well.
    m_open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    window->addAction(m_open);
    m_showFolder = m_menu->addAction(QStringLiteral("Show Tables &Folder"));
    m_showFolder->setObjectName(QStringLiteral("tablesfoldermen"));
    m_showFolder->setEnabled(hasFolder);
}

void TablesMenu::rebuild(const std::vector<ListedFile> &files)
{
    struct Entry {
        QString name, key, fileName; // key: the name as names are matched
        const ListedFile *file;
        int table;
    };
    std::vector<Entry> entries;
    QHash<QString, int> readings;               // entries by key: more than one read alike
    QHash<QString, QSet<QString>> sameFileName; // key and file name: the files they come from
    QStringList faults;
    bool severalTables = false;
    for (const ListedFile &file : files) {
        if (!file.fault.isEmpty())
            faults << file.fault;
        if (!file.book)
            continue;
        const QString fileName = QFileInfo(file.path).fileName();
        severalTables = severalTables || file.book->fileTableCount() > 1;
        for (int t = 0; t < file.book->fileTableCount(); ++t) {
            const QString &name = file.book->tables()[std::size_t(t)].name;
            entries.push_back({name, tables::nameKey(name), fileName, &file, t});
            ++readings[entries.back().key];
            sameFileName[entries.back().key + QLatin1Char('/') + fileName].insert(file.path);
        }
    }

    // The access keys the menu's own commands use are not given to entries.
    const QString taken = accessKeyOf(m_open->text()) + accessKeyOf(m_showFolder->text());
    const auto layOut = [&](bool grouped) {
        // Later, not now: the menu may be open on them.
        for (QObject *old : std::as_const(m_built)) {
            if (auto *submenu = qobject_cast<QMenu *>(old))
                m_menu->removeAction(submenu->menuAction());
            else
                m_menu->removeAction(static_cast<QAction *>(old));
            old->deleteLater();
        }
        m_built.clear();
        QList<QAction *> actions;
        int number = 0;   // the entry's number among all tables
        int position = 0; // the entry's place in the top menu
        QMenu *submenu = nullptr;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry &e = entries[i];
            const bool several = e.file->book->fileTableCount() > 1;
            const QString mark = e.file->fault.isEmpty() ? QString() : Mark;
            ++number;
            QString text;
            if (grouped && several) {
                // A file of several tables is a submenu of its own.
                if (e.table == 0) {
                    submenu = new QMenu(
                        numbered(++position, taken) + QLatin1Char(' ') + escaped(e.fileName) + mark, m_menu);
                    submenu->setObjectName(QStringLiteral("tablefilemen%1").arg(position));
                    m_built << submenu;
                    actions << submenu->menuAction();
                }
                text = numbered(e.table + 1, {}) + QLatin1Char(' ') + escaped(e.name);
            } else {
                const bool alike = readings.value(e.key) > 1;
                // The file is named on its first table when it has several,
                // and wherever two entries would read alike; by its whole
                // path where two alike entries come from files of the same
                // name.
                QString column;
                if (alike || (e.table == 0 && several))
                    column = e.fileName;
                if (alike && sameFileName.value(e.key + QLatin1Char('/') + e.fileName).size() > 1)
                    column = QDir::toNativeSeparators(e.file->path);
                text = numbered(++position, taken) + QLatin1Char(' ') + escaped(e.name) + mark;
                if (!column.isEmpty())
                    text += QLatin1Char('\t') + escaped(column);
            }
            auto *action = new QAction(text, m_menu);
            action->setObjectName(QStringLiteral("tablemen%1").arg(number));
            connect(action, &QAction::triggered, this,
                    [this, path = e.file->path, table = e.table] { emit tableChosen(path, table); });
            m_built << action;
            if (grouped && several)
                submenu->addAction(action);
            else
                actions << action;
        }
        if (!faults.isEmpty()) {
            auto *line = new QAction(m_menu);
            line->setSeparator(true);
            m_built << line;
            actions << line;
        }
        // What is wrong with each file, in the words of --table; chosen,
        // the whole of it in a box. Too wide for the menu, the file keeps
        // its name and line, and the folder and the end of the reason go.
        const int widest = m_window->screen()->availableGeometry().width() / 2;
        const QFontMetrics metrics = m_menu->fontMetrics();
        int shownFaults = 0;
        for (const ListedFile &file : files) {
            if (file.fault.isEmpty())
                continue;
            const QString where = QDir::toNativeSeparators(file.path);
            QString shown = file.fault;
            if (metrics.horizontalAdvance(Mark + shown) > widest) {
                if (shown.startsWith(where))
                    shown = QStringLiteral("\u2026") + QDir::separator() + QFileInfo(file.path).fileName()
                        + shown.mid(where.size());
                shown = metrics.elidedText(shown, Qt::ElideRight, widest);
            }
            auto *action = new QAction(Mark.trimmed() + QLatin1Char(' ') + escaped(shown), m_menu);
            action->setToolTip(file.fault);
            action->setObjectName(QStringLiteral("tablefaultmen%1").arg(++shownFaults));
            connect(action, &QAction::triggered, this, [this, path = file.path] { emit faultChosen(path); });
            m_built << action;
            actions << action;
        }
        m_menu->insertActions(m_separator, actions);
    };
    layOut(false);
    // Too tall for the screen, a file of several tables is a submenu. The
    // toolkit would fit the menu on the screen by breaking it into columns
    // or scrolling it, so its height is counted from its entries.
    if (severalTables) {
        m_menu->ensurePolished();
        const int entryHeight = m_menu->fontMetrics().height()
            + 2 * m_menu->style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, m_menu) + 6;
        if (qsizetype(entryHeight) * m_menu->actions().size()
            > m_window->screen()->availableGeometry().height())
            layOut(true);
    }
    m_menu->setTitle(faults.isEmpty() ? Title : Title + Mark);

    // With no table of the referee's own, nor a fault to tell of, the menu
    // bar is File and Help alone.
    QMenuBar *bar = m_window->menuBar();
    const bool shown = bar->actions().contains(m_menu->menuAction());
    const bool wanted = !entries.empty() || !faults.isEmpty();
    if (wanted && !shown) {
        const auto *help = m_window->findChild<QMenu *>(QStringLiteral("helpmen"));
        bar->insertMenu(help ? help->menuAction() : nullptr, m_menu);
    } else if (!wanted && shown) {
        bar->removeAction(m_menu->menuAction());
    }
}

} // namespace ui
