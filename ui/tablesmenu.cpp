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
#include <memory>

namespace ui {
namespace {

const QString Title = QStringLiteral("&Tables");
// The mark of a file that is at fault, on its entries and the menu's title.
const QString Mark = QStringLiteral(" \u26A0");
// A file's own submenu ends in this entry, whose key its tables leave to it.
const QString HowRead = QStringLiteral("How It Was &Read\u2026");
const QString HowReadKey = QStringLiteral("R");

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

struct TablesMenu::Folder {
    QString name;
    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<const ListedFile *> files; // those with tables
    bool faulty = false;                   // a file in it or below is at fault

    Folder *child(const QString &childName)
    {
        for (const auto &f : folders)
            if (f->name == childName)
                return f.get();
        folders.push_back(std::make_unique<Folder>());
        folders.back()->name = childName;
        return folders.back().get();
    }
    bool empty() const
    {
        return files.empty()
            && std::all_of(folders.begin(), folders.end(), [](const auto &f) { return f->empty(); });
    }
};

struct TablesMenu::Line {
    QString text;    // escaped, with any mark and column, without its number
    QString label;   // the name alone, for the title of a range
    QAction *action; // the entry, or a submenu's own action
};

TablesMenu::TablesMenu(QMainWindow *window, bool hasFolder, QObject *parent)
    : QObject(parent), m_window(window), m_menu(new QMenu(Title, window))
{
    m_menu->setObjectName(QStringLiteral("tablesmen"));
    m_menu->setToolTipsVisible(true); // a fault's whole text
    m_find = m_menu->addAction(QStringLiteral("F&ind Table..."));
    m_find->setObjectName(QStringLiteral("findtablemen"));
    m_find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    m_menu->addSeparator();
    m_separator = m_menu->addSeparator();
    m_open = m_menu->addAction(QStringLiteral("&Open Table File..."));
    m_open->setObjectName(QStringLiteral("opentablemen"));
    // Ctrl+O works while the menu is out of the menu bar as well.
    m_open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    window->addAction(m_open);
    m_showFolder = m_menu->addAction(QStringLiteral("Show Tables &Folder"));
    m_showFolder->setObjectName(QStringLiteral("tablesfoldermen"));
    m_showFolder->setEnabled(hasFolder);
    m_close = new QMenu(QStringLiteral("&Close File"), m_menu);
    m_close->setObjectName(QStringLiteral("closefilemen"));
    // After the commands that are always there, before Close File.
    m_decks = new QMenu(QStringLiteral("&Decks"), m_menu);
    m_decks->setObjectName(QStringLiteral("decksmen"));
    m_menu->addMenu(m_decks)->setVisible(false);
    m_howRead = new QMenu(QStringLiteral("How It Was &Read"), m_menu);
    m_howRead->setObjectName(QStringLiteral("howreadmen"));
    m_menu->addMenu(m_howRead)->setVisible(false);
    m_deckFault = new QAction(m_menu);
    m_deckFault->setObjectName(QStringLiteral("deckfaultmen"));
    m_deckFault->setEnabled(false);
    m_deckFault->setVisible(false);
}

void TablesMenu::setDeckFault(const QString &fault)
{
    m_deckFault->setText(QStringLiteral("Decks not kept: ") + fault);
    m_deckFault->setVisible(!fault.isEmpty());
}

QMenu *TablesMenu::deckMenu(const QString &path, int table)
{
    auto *menu = new QMenu(m_decks);
    menu->setObjectName(QStringLiteral("deckmen%1").arg(++m_submenus));
    QAction *deal = menu->addAction(QStringLiteral("Deal &Without Repeats"));
    deal->setObjectName(QStringLiteral("dealmen"));
    deal->setCheckable(true);
    QAction *shuffle = menu->addAction(QStringLiteral("&Shuffle Back"));
    shuffle->setObjectName(QStringLiteral("shufflemen"));
    QAction *left = menu->addAction(QString());
    left->setObjectName(QStringLiteral("cardsleftmen"));
    left->setEnabled(false);
    connect(deal, &QAction::triggered, this,
            [this, path, table](bool on) { emit dealChosen(path, table, on); });
    connect(shuffle, &QAction::triggered, this, [this, path, table] { emit shuffleChosen(path, table); });
    // Read as it opens: every roll changes the cards left.
    connect(menu, &QMenu::aboutToShow, this, [this, path, table, deal, shuffle, left] {
        const DeckState state = m_deckState ? m_deckState(path, table) : DeckState();
        deal->setChecked(state.on);
        shuffle->setEnabled(state.on);
        left->setVisible(state.on);
        if (!state.fault.isEmpty())
            left->setText(QStringLiteral("The deck cannot be read"));
        else if (state.shuffles > 0)
            left->setText(QStringLiteral("%1 of %2 cards left, shuffled back %3")
                              .arg(state.left)
                              .arg(state.cards)
                              .arg(state.shuffles == 1 ? QStringLiteral("once")
                                                       : QStringLiteral("%1 times").arg(state.shuffles)));
        else
            left->setText(QStringLiteral("%1 of %2 cards left").arg(state.left).arg(state.cards));
        left->setToolTip(state.fault);
    });
    return menu;
}

void TablesMenu::buildDecks(const std::vector<ListedFile> &files)
{
    for (QAction *old : m_decks->actions()) {
        m_decks->removeAction(old);
        if (old != m_deckFault)
            old->deleteLater();
    }
    QHash<QString, int> names; // tables by name: more than one alike names its file
    for (const ListedFile &file : files)
        for (int t = 0; file.book && t < file.book->fileTableCount(); ++t)
            ++names[tables::nameKey(file.book->tables()[std::size_t(t)].name)];
    std::vector<Line> lines;
    for (const ListedFile &file : files) {
        for (int t = 0; file.book && t < file.book->fileTableCount(); ++t) {
            const QString &name = file.book->tables()[std::size_t(t)].name;
            QMenu *menu = deckMenu(file.path, t);
            QString text = escaped(name);
            if (names.value(tables::nameKey(name)) > 1)
                text += QLatin1Char('\t') + escaped(QDir::toNativeSeparators(file.path));
            lines.push_back({text, name, menu->menuAction()});
        }
    }
    const bool any = !lines.empty();
    m_decks->addActions(fit(std::move(lines), m_decks, capacity(1), {}));
    m_decks->addAction(m_deckFault);
    m_decks->menuAction()->setVisible(any);
}

QAction *TablesMenu::howReadAction(const QString &path, QObject *parent)
{
    auto *action = new QAction(parent);
    connect(action, &QAction::triggered, this, [this, path] { emit howReadChosen(path); });
    return action;
}

void TablesMenu::buildHowRead(const std::vector<ListedFile> &files)
{
    for (QAction *old : m_howRead->actions()) {
        m_howRead->removeAction(old);
        old->deleteLater();
    }
    // By name; by path where two files share one.
    QHash<QString, int> names;
    for (const ListedFile &file : files)
        ++names[QFileInfo(file.path).fileName()];
    std::vector<Line> lines;
    for (const ListedFile &file : files) {
        if (!file.book && file.fault.isEmpty())
            continue; // not read yet
        const QString name = QFileInfo(file.path).fileName();
        const QString shown = names.value(name) > 1 ? QDir::toNativeSeparators(file.path) : name;
        QAction *action = howReadAction(file.path, m_howRead);
        action->setObjectName(QStringLiteral("howreadmen%1").arg(lines.size() + 1));
        lines.push_back({escaped(shown) + (file.fault.isEmpty() ? QString() : Mark), shown, action});
    }
    const bool any = !lines.empty();
    m_howRead->addActions(fit(std::move(lines), m_howRead, capacity(0), {}));
    m_howRead->menuAction()->setVisible(any);
}

int TablesMenu::capacity(int reserved) const
{
    // The toolkit would fit a taller menu on the screen by breaking it into
    // columns or scrolling it, so its height is counted from its lines.
    m_menu->ensurePolished();
    const int line =
        std::max(m_menu->actionGeometry(m_open).height(),
                 m_menu->fontMetrics().height()
                     + 2 * m_menu->style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, m_menu));
    const int frame = 2
        * (m_menu->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, m_menu)
           + m_menu->style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, m_menu));
    const int height = m_window->screen()->availableGeometry().height() - frame - reserved;
    // One line spare; at least a few, so that ranges of ranges still end.
    return std::max(3, height / std::max(1, line) - 1);
}

QMenu *TablesMenu::submenu(QMenu *parent, const char *name, int number)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QLatin1String(name) + QString::number(number));
    menu->setToolTipsVisible(true);
    if (parent == m_menu)
        m_built << menu;
    return menu;
}

QList<QAction *> TablesMenu::layOut(const Folder &folder, QMenu *parent, int capacity, const QString &taken)
{
    const int inner = this->capacity(0);
    std::size_t count = 0;
    for (const auto &f : folder.folders)
        count += f->empty() ? 0 : 1;
    QHash<QString, int> readings;               // entries by key: more than one read alike
    QHash<QString, QSet<QString>> sameFileName; // key and file name: the files they come from
    for (const ListedFile *file : folder.files) {
        const QString fileName = QFileInfo(file->path).fileName();
        for (int t = 0; t < file->book->fileTableCount(); ++t) {
            const QString key = tables::nameKey(file->book->tables()[std::size_t(t)].name);
            ++readings[key];
            sameFileName[key + QLatin1Char('/') + fileName].insert(file->path);
            ++count;
        }
    }
    // Too tall for the screen, a file of several tables is a submenu.
    const bool grouped = count > std::size_t(capacity);

    std::vector<Line> lines;
    for (const auto &f : folder.folders) {
        if (f->empty())
            continue;
        QMenu *menu = submenu(parent, "tablefoldermen", ++m_submenus);
        menu->addActions(layOut(*f, menu, inner, {}));
        lines.push_back({escaped(f->name) + (f->faulty ? Mark : QString()), f->name, menu->menuAction()});
    }
    for (const ListedFile *file : folder.files) {
        const QString fileName = QFileInfo(file->path).fileName();
        const QString mark = file->fault.isEmpty() ? QString() : Mark;
        const int tableCount = file->book->fileTableCount();
        QMenu *fileMenu = nullptr;
        if (grouped && tableCount > 1) {
            fileMenu = submenu(parent, "tablefilemen", ++m_submenus);
            lines.push_back({escaped(fileName) + mark, fileName, fileMenu->menuAction()});
        }
        for (int t = 0; t < tableCount; ++t) {
            const QString &name = file->book->tables()[std::size_t(t)].name;
            const QString key = tables::nameKey(name);
            auto *action = new QAction(fileMenu ? static_cast<QObject *>(fileMenu) : parent);
            action->setObjectName(QStringLiteral("tablemen%1").arg(++m_tables));
            connect(action, &QAction::triggered, this,
                    [this, path = file->path, t] { emit tableChosen(path, t); });
            if (parent == m_menu && !fileMenu)
                m_built << action;
            if (fileMenu) {
                action->setText(numbered(t + 1, HowReadKey) + QLatin1Char(' ') + escaped(name));
                fileMenu->addAction(action);
                continue;
            }
            // The file is named on its first table when it has several, and
            // wherever two entries would read alike; by its whole path where
            // two alike entries come from files of the same name.
            const bool alike = readings.value(key) > 1;
            QString column;
            if (alike || (t == 0 && tableCount > 1))
                column = fileName;
            if (alike && sameFileName.value(key + QLatin1Char('/') + fileName).size() > 1)
                column = QDir::toNativeSeparators(file->path);
            QString text = escaped(name) + mark;
            if (!column.isEmpty())
                text += QLatin1Char('\t') + escaped(column);
            lines.push_back({text, name, action});
        }
        if (fileMenu) {
            // Its tables, then how they were read.
            fileMenu->addSeparator();
            QAction *howRead = howReadAction(file->path, fileMenu);
            howRead->setObjectName(QStringLiteral("howreadfilemen"));
            howRead->setText(HowRead);
            fileMenu->addAction(howRead);
        }
    }
    return fit(std::move(lines), parent, capacity, taken);
}

QList<QAction *> TablesMenu::fit(std::vector<Line> lines, QMenu *parent, int capacity, const QString &taken)
{
    if (lines.size() > std::size_t(capacity)) {
        // Ranges of lines, each a submenu that fits, as few as fill the menu;
        // ranges of ranges past that.
        std::size_t span = std::size_t(capacity);
        while ((lines.size() + span - 1) / span > std::size_t(capacity))
            span *= std::size_t(capacity);
        const std::size_t ranges = (lines.size() + span - 1) / span;
        const int inner = this->capacity(0);
        std::vector<Line> outer;
        for (std::size_t r = 0, from = 0; r < ranges; ++r) {
            const std::size_t to = lines.size() * (r + 1) / ranges;
            QMenu *menu = submenu(parent, "tablerangemen", ++m_submenus);
            std::vector<Line> part(lines.begin() + qsizetype(from), lines.begin() + qsizetype(to));
            const QString label = part.front().label + QStringLiteral(" \u2013 ") + part.back().label;
            menu->addActions(fit(std::move(part), menu, inner, {}));
            outer.push_back({escaped(label), label, menu->menuAction()});
            from = to;
        }
        lines = std::move(outer);
    }
    QList<QAction *> actions;
    int n = 0;
    for (const Line &line : lines) {
        line.action->setText(numbered(++n, taken) + QLatin1Char(' ') + line.text);
        actions << line.action;
    }
    return actions;
}

void TablesMenu::rebuild(const std::vector<ListedFile> &files)
{
    // Later, not now: the menu may be open on them.
    for (QObject *old : std::as_const(m_built)) {
        if (auto *submenu = qobject_cast<QMenu *>(old))
            m_menu->removeAction(submenu->menuAction());
        else
            m_menu->removeAction(static_cast<QAction *>(old));
        old->deleteLater();
    }
    m_built.clear();
    m_menu->removeAction(m_close->menuAction());
    for (QAction *close : m_close->actions()) {
        m_close->removeAction(close);
        close->deleteLater(); // the one chosen may still be at work
    }
    m_tables = 0;
    m_submenus = 0;
    buildDecks(files);
    buildHowRead(files);

    // The folders below the tables folder, as the files name them.
    Folder root;
    QStringList faults;
    std::vector<const ListedFile *> closable;
    for (const ListedFile &file : files) {
        Folder *folder = &root;
        const bool faulty = !file.fault.isEmpty();
        for (const QString &name : file.folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            folder = folder->child(name);
            folder->faulty = folder->faulty || faulty;
        }
        if (faulty)
            faults << file.fault;
        if (file.closable)
            closable.push_back(&file);
        if (file.book && file.book->fileTableCount() > 0)
            folder->files.push_back(&file);
    }
    const bool hasTables = !root.empty();
    m_find->setEnabled(hasTables);

    // The access keys the menu's own commands use are not given to entries,
    // whether or not Close File is there at the time.
    QString taken;
    for (const QString &caption : {m_find->text(), m_open->text(), m_showFolder->text(), m_close->title(),
                                   m_decks->title(), m_howRead->title()})
        taken += accessKeyOf(caption);
    // The top menu holds its commands and faults besides the entries.
    const int separator = m_menu->actionGeometry(m_separator).height();
    const int commands = m_menu->actionGeometry(m_open).height();
    const int fixed = 5 + (closable.empty() ? 0 : 1) + int(faults.size());
    QList<QAction *> actions = layOut(root, m_menu, capacity(3 * separator + fixed * commands), taken);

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
        // A file partly read tells how many tables were on its first line.
        QString shown = file.fault.section(QLatin1Char('\n'), 0, 0);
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

    // The files opened from elsewhere, by name; by path where two share one.
    QHash<QString, int> names;
    for (const ListedFile *file : closable)
        ++names[QFileInfo(file->path).fileName()];
    int n = 0;
    for (const ListedFile *file : closable) {
        const QString name = QFileInfo(file->path).fileName();
        QAction *close = m_close->addAction(
            numbered(++n, {}) + QLatin1Char(' ')
            + escaped(names.value(name) > 1 ? QDir::toNativeSeparators(file->path) : name));
        close->setObjectName(QStringLiteral("closefilemen%1").arg(n));
        connect(close, &QAction::triggered, this, [this, path = file->path] { emit closeChosen(path); });
    }
    if (!closable.empty())
        m_menu->addMenu(m_close);
    m_menu->setTitle(faults.isEmpty() ? Title : Title + Mark);

    // With no table of the referee's own, nor a fault to tell of, the menu
    // bar is File and Help alone.
    QMenuBar *bar = m_window->menuBar();
    const bool shown = bar->actions().contains(m_menu->menuAction());
    const bool wanted = hasTables || !faults.isEmpty();
    if (wanted && !shown) {
        const auto *help = m_window->findChild<QMenu *>(QStringLiteral("helpmen"));
        bar->insertMenu(help ? help->menuAction() : nullptr, m_menu);
    } else if (!wanted && shown) {
        bar->removeAction(m_menu->menuAction());
    }
}

} // namespace ui
