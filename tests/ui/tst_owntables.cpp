// The referee's own tables in the main window: the Tables menu, rolls from
// it, and table files followed on disk as they are edited, added, removed,
// broken and dropped. Files live in a temporary folder; the tables folder is
// one inside it, never the user's own.
#include "catalogue.h"
#include "commandline.h"
#include "deckshelf.h"
#include "fakes.h"
#include "menu.h"
#include "owntables.h"
#include "panelines.h"
#include "panes.h"
#include "sniff.h"
#include "tabledecks.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBuffer>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

using testsupport::FakePlatform;
using testsupport::paneLines;
using testsupport::qs;
using testsupport::ScriptedRandom;

namespace {

// A table file with references, dice and a row standing for a row of a
// built-in table.
const QByteArray ShopFile = "[Shop]\n"
                            "Lantern\tCommon\t5 sp\n"
                            "A pouch of {gems}\tUncommon\t{2d6} gp\n"
                            "{minerals}\t\t\n"
                            "[Gems]\n"
                            "Agate\tCommon\t10 gp\n"
                            "Jade\tRare\t{1d4*10} gp\n";

// The tests' files write a row of a name alone for the name with "Common"
// and "1 cp".
QByteArray completed(const QByteArray &bytes)
{
    QByteArray out;
    for (const QByteArray &line : bytes.split('\n')) {
        out += line;
        if (!line.isEmpty() && !line.contains('\t') && !line.startsWith('[') && !line.startsWith('#'))
            out += "\tCommon\t1 cp";
        out += '\n';
    }
    out.chop(1);
    return out;
}

void writeInPlace(const QString &path, const QByteArray &text)
{
    const QByteArray bytes = completed(text);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// As most editors save: a new file beside the old one, renamed over it.
void writeByRename(const QString &path, const QByteArray &text)
{
    const QByteArray bytes = completed(text);
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    QVERIFY(file.commit());
}

// Each way a file reaches the disk, by name, for the tables of cases.
void writeAs(const QString &how, const QString &path, const QByteArray &bytes)
{
    if (how == "in place")
        writeInPlace(path, bytes);
    else
        writeByRename(path, bytes);
}

// Drags urls onto a widget as the desktop does: a drag entering first, then
// the drop if the widget takes it. Whether it took the drag.
bool dropOn(QWidget *on, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = on->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &enter);
    if (!enter.isAccepted())
        return false;
    if (enter.dropAction() != Qt::CopyAction)
        return false;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &drop);
    return drop.isAccepted();
}

QStringList titles(QMenuBar *bar)
{
    QStringList out;
    for (const QAction *a : bar->actions())
        out << a->text();
    return out;
}

} // namespace

class TestOwnTables : public QObject {
    Q_OBJECT
private slots:
    void helpNamesEverySuffix();
    void init();
    void cleanup();

    void menuOnlyWithATable_data();
    void menuOnlyWithATable();
    void entries_data();
    void entries();
    void rollsIntoThePanes_data();
    void rollsIntoThePanes();
    void editsOnDiskFollow_data();
    void editsOnDiskFollow();
    void breakingWhileRunning_data();
    void breakingWhileRunning();
    void editsWhileTheBoxIsOpen_data();
    void editsWhileTheBoxIsOpen();
    void startUpFaultsInOneBox_data();
    void startUpFaultsInOneBox();
    void typingWhileFilesBreak_data();
    void typingWhileFilesBreak();
    void faultsWhenLoading_data();
    void faultsWhenLoading();
    void folderPicksUpAndDropsFiles_data();
    void folderPicksUpAndDropsFiles();
    void folderIgnoresEditorLeftovers();
    void drop_data();
    void drop();
    void openTableFile();
    void everyFormatLoads_data();
    void everyFormatLoads();
    void showTablesFolder_data();
    void showTablesFolder();
    void realFileManager_data();
    void realFileManager();
    void yourOwnTables_data();
    void yourOwnTables();
    void lettersPastNine();
    void decksDealEveryCardOnce_data();
    void decksDealEveryCardOnce();
    void deckFollowsAnEdit();
    void deckWriteRefused();
    void tallMenuGroupsFiles_data();
    void tallMenuGroupsFiles();
    void subfoldersAsSubmenus_data();
    void subfoldersAsSubmenus();
    void subfoldersFollowed_data();
    void subfoldersFollowed();
    void closeFile_data();
    void closeFile();
    void folderFilesHaveNoCloseFile();
    void findTable_data();
    void findTable();
    void folderReplaced_data();
    void folderReplaced();
    void slowCopy_data();
    void slowCopy();
    void accessKeysStay();
    void howItWasRead_data();
    void howItWasRead();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString folder() const { return path(QStringLiteral("tables")); }
    ui::OwnTables *own() const { return m_menu->findChild<ui::OwnTables *>(); }
    QPlainTextEdit *pane(const char *name)
    {
        return m_menu->findChild<QPlainTextEdit *>(QLatin1String(name));
    }
    // The Tables menu's table entries, in order: after Find Table and its
    // separator, up to the next separator.
    QList<QAction *> tableEntries() const
    {
        QList<QAction *> out;
        const QList<QAction *> all = own()->menu()->actions();
        if (all.size() < 2 || all[0]->objectName() != "findtablemen" || !all[1]->isSeparator())
            return out;
        for (qsizetype i = 2; i < all.size() && !all[i]->isSeparator(); ++i)
            out << all[i];
        return out;
    }
    // actions as lines, a submenu's below it, indented.
    static QStringList tree(const QList<QAction *> &actions, const QString &indent = {})
    {
        QStringList out;
        for (const QAction *a : actions) {
            if (a->isSeparator())
                continue;
            out << indent + a->text();
            if (a->menu())
                out << tree(a->menu()->actions(), indent + "  ");
        }
        return out;
    }
    // Every table entry below menu, in order.
    static QList<QAction *> leaves(const QMenu *menu)
    {
        QList<QAction *> out;
        for (QAction *a : menu->actions()) {
            if (a->menu())
                out << leaves(a->menu());
            else if (a->objectName().startsWith("tablemen"))
                out << a;
        }
        return out;
    }
    // Whether menu and every menu below it is one column no taller than
    // the screen.
    bool fitsTheScreen(QMenu *menu) const
    {
        const int height = m_menu->screen()->availableGeometry().height();
        if (menu->sizeHint().height() > height)
            return false;
        for (QAction *a : menu->actions()) {
            if (menu->actionGeometry(a).left() != menu->actionGeometry(menu->actions().first()).left())
                return false;
            if (a->menu() && !fitsTheScreen(a->menu()))
                return false;
        }
        return true;
    }
    QStringList entryTexts() const
    {
        QStringList out;
        for (const QAction *a : tableEntries())
            out << a->text();
        return out;
    }
    // The texts of the Tables menu's faults, in order.
    QStringList faultTexts() const
    {
        QStringList out;
        for (const QAction *a : own()->menu()->actions())
            if (a->objectName().startsWith("tablefaultmen"))
                out << a->text();
        return out;
    }
    // Whether the menu tells exactly of faults, each the start of one; ""
    // stands for none.
    bool faultsAre(QStringList faults) const
    {
        faults.removeAll(QString());
        QList<const QAction *> shown;
        for (const QAction *a : own()->menu()->actions())
            if (a->objectName().startsWith("tablefaultmen"))
                shown << a;
        if (shown.size() != faults.size())
            return false;
        // The whole of it in the tip; the entry may leave out the folder
        // and the end of the reason, never the file's name and line.
        for (qsizetype i = 0; i < faults.size(); ++i) {
            const QString nameAndLine = faults[i].section(QDir::separator(), -1).section(' ', 0, 0);
            if (!shown[i]->toolTip().startsWith(faults[i]) || !shown[i]->text().startsWith("\u26A0 ")
                || !shown[i]->text().contains(nameAndLine))
                return false;
        }
        return true;
    }
    QAction *menuAction(const QString &name) const
    {
        for (QAction *a : own()->menu()->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
    bool menuShown() const { return m_menu->menuBar()->actions().contains(own()->menu()->menuAction()); }
    QStringList warnings() const
    {
        QStringList out;
        for (const auto &s : m_fakes->dialogs.shown)
            if (s.kind == "warning")
                out << s.text;
        return out;
    }
    QString native(const QString &name) const { return QDir::toNativeSeparators(path(name)); }
    void makeWindow();
    // The Decks submenu's menu of the first table, as it shows on opening.
    QMenu *firstDeck()
    {
        QMenu *decks = own()->menu()->findChild<QMenu *>(QStringLiteral("decksmen"));
        QMenu *deck = decks && !decks->actions().isEmpty() ? decks->actions().first()->menu() : nullptr;
        if (deck)
            emit deck->aboutToShow();
        return deck;
    }
    QString cardsLeft() { return firstDeck()->findChild<QAction *>(QStringLiteral("cardsleftmen"))->text(); }
    // The items of the last count rows of the Item pane, without their ". ".
    QStringList lastItems(int count)
    {
        QStringList lines = ui::paneText(pane("Text1")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        lines = lines.mid(lines.size() - count);
        for (QString &line : lines)
            line.chop(2);
        return lines;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakePlatform> m_fakes;
    std::unique_ptr<ui::Menu> m_menu;
};

void TestOwnTables::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fakes = std::make_unique<FakePlatform>();
    m_fakes->tables.folder = folder();
}

void TestOwnTables::makeWindow()
{
    m_menu = std::make_unique<ui::Menu>(m_fakes->platform());
    m_menu->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_menu.get()));
}

void TestOwnTables::cleanup()
{
    // Every box opens over the main window.
    for (const auto &shown : std::as_const(m_fakes->dialogs.shown))
        QCOMPARE(shown.parent, static_cast<QWidget *>(m_menu.get()));
    m_menu.reset();
    m_fakes.reset();
    m_dir.reset();
}

void TestOwnTables::menuOnlyWithATable_data()
{
    QTest::addColumn<QStringList>("folderFiles");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("title");
    QTest::newRow("nothing") << QStringList{} << QStringList{} << false << "";
    QTest::newRow("an empty tables folder") << QStringList{""} << QStringList{} << false << "";
    // The menu holds what is wrong with it, marked.
    QTest::newRow("only a bad file") << QStringList{} << QStringList{"bad.tsv"} << true << "&Tables \u26A0";
    QTest::newRow("a file given") << QStringList{} << QStringList{"shop.tsv"} << true << "&Tables";
    QTest::newRow("a file in the folder") << QStringList{"shop.tsv"} << QStringList{} << true << "&Tables";
}

void TestOwnTables::menuOnlyWithATable()
{
    QFETCH(QStringList, folderFiles);
    QFETCH(QStringList, opened);
    QFETCH(bool, shown);
    QFETCH(QString, title);
    for (const QString &name : folderFiles) {
        QVERIFY(QDir().mkpath(folder()));
        if (!name.isEmpty())
            writeInPlace(folder() + '/' + name, ShopFile);
    }
    writeInPlace(path("shop.tsv"), ShopFile);
    writeInPlace(path("bad.tsv"), "Lantern\tCommon\t{2d6 gp\n");

    // The designed window, drawn before any table can be loaded.
    makeWindow();
    const QImage designed = m_menu->grab().toImage();
    QStringList paths;
    for (const QString &name : opened)
        paths << path(name);
    m_menu->openTableFiles(paths);
    if (shown)
        QTRY_VERIFY(menuShown());
    if (shown) {
        QCOMPARE(titles(m_menu->menuBar()), (QStringList{"&File", title, "&Help"}));
        QCOMPARE(own()->menu()->title(), title);
    } else {
        // Exactly the designed window and menu bar, pixel for pixel.
        QCOMPARE(titles(m_menu->menuBar()), (QStringList{"&File", "&Help"}));
        QCOMPARE(m_menu->grab().toImage(), designed);
    }
}

void TestOwnTables::entries_data()
{
    QTest::addColumn<QStringList>("folderFiles"); // "name=content", content with \n and \t
    QTest::addColumn<QStringList>("opened");      // the same, opened in this order
    QTest::addColumn<QStringList>("expected");    // {dir} stands for the temporary folder

    QTest::newRow("one table") << QStringList{} << QStringList{"shop.tsv=Lantern\tCommon\t5 sp"}
                               << QStringList{"&1 shop"};
    // The first table is marked as the file's by its name beside it.
    QTest::newRow("several tables in one file")
        << QStringList{} << QStringList{"shop.tsv=Lantern\n[Stock]\nRope\n[Gems]\nJade"}
        << QStringList{"&1 shop\tshop.tsv", "&2 Stock", "&3 Gems"};
    QTest::newRow("entries that read alike name their files")
        << QStringList{} << QStringList{"gems.tsv=Agate", "loot.tsv=[Hoard]\nCoin\n[GEMS]\nJade"}
        << QStringList{"&1 gems\tgems.tsv", "&2 Hoard\tloot.tsv", "&3 GEMS\tloot.tsv"};
    QTest::newRow("alike from files of one name: the whole path")
        << QStringList{} << QStringList{"a/shop.tsv=Rope", "b/shop.tsv=Lamp"}
        << QStringList{"&1 shop\t{dir}/a/shop.tsv", "&2 shop\t{dir}/b/shop.tsv"};
    QTest::newRow("past nine, letters")
        << QStringList{}
        << QStringList{"many.tsv=x\n[T2]\nx\n[T3]\nx\n[T4]\nx\n[T5]\nx\n[T6]\nx\n[T7]\nx\n[T8]\nx\n[T9]\n"
                       "x\n[T10]\nx\n[T11]\nx"}
        << QStringList{"&1 many\tmany.tsv",
                       "&2 T2",
                       "&3 T3",
                       "&4 T4",
                       "&5 T5",
                       "&6 T6",
                       "&7 T7",
                       "&8 T8",
                       "&9 T9",
                       "&A T10",
                       "&B T11"};
    QTest::newRow("the folder's files first, by name, then as opened")
        << QStringList{"b.tsv=x", "A.oddt=x"} << QStringList{"z.tsv=x", "c.tsv=x"}
        << QStringList{"&1 A", "&2 b", "&3 z", "&4 c"};
    QTest::newRow("a file opened twice is listed once")
        << QStringList{"k.tsv=x"} << QStringList{"tables/k.tsv=x", "m.tsv=x", "m.tsv=x"}
        << QStringList{"&1 k", "&2 m"};
    QTest::newRow("an ampersand shows as itself")
        << QStringList{} << QStringList{"salt & pepper.tsv=x"} << QStringList{"&1 salt && pepper"};
}

void TestOwnTables::entries()
{
    QFETCH(QStringList, folderFiles);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, expected);
    // Each file is given as "name=contents".
    const auto write = [](const QString &file, const QString &nameAndContents) {
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        writeInPlace(file, nameAndContents.section('=', 1).toUtf8());
    };
    for (const QString &file : folderFiles)
        write(folder() + '/' + file.section('=', 0, 0), file);
    QStringList paths;
    for (const QString &file : opened) {
        paths << path(file.section('=', 0, 0));
        write(paths.last(), file);
    }
    makeWindow();
    m_menu->openTableFiles(paths);
    for (QString &e : expected)
        e.replace("{dir}", QDir::toNativeSeparators(m_dir->path()));
    QTRY_COMPARE(entryTexts(), expected);
    QVERIFY(warnings().isEmpty());

    // The menu ends with its commands, Decks, How It Was Read, and Close
    // File while a file opened from elsewhere is loaded.
    const bool closable = std::any_of(opened.begin(), opened.end(),
                                      [](const QString &file) { return !file.startsWith("tables/"); });
    const QList<QAction *> actions = own()->menu()->actions();
    QCOMPARE(actions.size(), 2 + expected.size() + 5 + (closable ? 1 : 0));
    QVERIFY(actions[expected.size() + 2]->isSeparator());
    QCOMPARE(actions[expected.size() + 3]->text(), QStringLiteral("&Open Table File..."));
    QCOMPARE(actions[expected.size() + 4]->text(), QStringLiteral("Show Tables &Folder"));
    QCOMPARE(actions[expected.size() + 5]->text(), QStringLiteral("&Decks"));
    QCOMPARE(actions[expected.size() + 6]->text(), QStringLiteral("How It Was &Read"));
    if (closable)
        QCOMPARE(actions.last()->text(), QStringLiteral("&Close File"));
}

void TestOwnTables::rollsIntoThePanes_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("count");
    QTest::newRow("1 item") << "Option1" << 1;
    QTest::newRow("5 items") << "Option2" << 5;
    QTest::newRow("10 items") << "Option3" << 10;
}

void TestOwnTables::rollsIntoThePanes()
{
    QFETCH(QString, option);
    QFETCH(int, count);
    writeInPlace(path("shop.tsv"), ShopFile);
    makeWindow();
    m_menu->openTableFiles({path("shop.tsv")});
    QTRY_COMPARE(entryTexts(), (QStringList{"&1 Shop\tshop.tsv", "&2 Gems"}));

    // Five results, each with its own draws: the row of Shop, then the rolls
    // inside it in the order item, scarcity, cost.
    const auto &minerals = catalogue::table(3);
    const struct {
        QList<double> draws;
        QString item, scarcity, cost;
    } results[] = {
        {{ScriptedRandom::forRow(1, 3)}, "Lantern", "Common", "5 sp"},
        {{ScriptedRandom::forRow(2, 3), ScriptedRandom::forRow(2, 2), ScriptedRandom::forRow(3, 6),
          ScriptedRandom::forRow(5, 6)},
         "A pouch of Jade",
         "Uncommon",
         "8 gp"},
        {{ScriptedRandom::forRow(3, 3), ScriptedRandom::forRow(1, 50)},
         qs(minerals.row(1).name),
         qs(minerals.row(1).scarcity),
         qs(minerals.row(1).cost)},
        {{ScriptedRandom::forRow(2, 3), ScriptedRandom::forRow(1, 2), ScriptedRandom::forRow(6, 6),
          ScriptedRandom::forRow(6, 6)},
         "A pouch of Agate",
         "Uncommon",
         "12 gp"},
        {{ScriptedRandom::forRow(3, 3), ScriptedRandom::forRow(50, 50)},
         qs(minerals.row(50).name),
         qs(minerals.row(50).scarcity),
         qs(minerals.row(50).cost)},
    };
    QStringList items, scarcities, costs;
    int draws = 0;
    for (int i = 0; i < count; ++i) {
        const auto &r = results[i % 5];
        for (double d : r.draws)
            m_fakes->random.values.push_back(d);
        draws += int(r.draws.size());
        items << r.item;
        scarcities << r.scarcity;
        costs << r.cost;
    }

    QTest::keyClicks(pane("Text1"), "kept ");
    m_menu->findChild<QRadioButton *>(option)->click();
    tableEntries().first()->trigger();
    QCOMPARE(ui::paneText(pane("Text1")), "kept " + paneLines(items));
    QCOMPARE(ui::paneText(pane("Text2")), paneLines(costs));
    QCOMPARE(ui::paneText(pane("Text3")), paneLines(scarcities));
    // The same roller as a category button: one reseed from the clock per
    // request, one draw per row and per die.
    QCOMPARE(m_fakes->random.reseeds, QList<float>{float(m_fakes->clock.seconds)});
    QCOMPARE(m_fakes->random.draws, draws);
}

void TestOwnTables::editsOnDiskFollow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("inFolder");
    QTest::newRow("in place") << "in place" << false;
    QTest::newRow("by rename") << "by rename" << false;
    QTest::newRow("in place, in the folder") << "in place" << true;
    QTest::newRow("by rename, in the folder") << "by rename" << true;
}

void TestOwnTables::editsOnDiskFollow()
{
    QFETCH(QString, how);
    QFETCH(bool, inFolder);
    QVERIFY(QDir().mkpath(folder()));
    const QString file = inFolder ? folder() + "/shop.tsv" : path("shop.tsv");
    writeInPlace(file, "[Old]\nOld row\tCommon\t1 cp\n");
    makeWindow();
    if (!inFolder)
        m_menu->openTableFiles({file});
    QTRY_COMPARE(entryTexts(), QStringList{"&1 Old"});
    tableEntries().first()->trigger();

    // Renamed, a table added, the rows changed; then again, to show the
    // file is still watched after the first change.
    for (const QByteArray &row : {QByteArray("New row"), QByteArray("Newer row")}) {
        writeAs(how, file, "[New]\n" + row + "\tRare\t2 gp\n[Added]\nExtra\n");
        QTRY_COMPARE(entryTexts(), (QStringList{"&1 New\tshop.tsv", "&2 Added"}));
        tableEntries().first()->trigger();
        QCOMPARE(ui::paneText(pane("Text1")).split("\r\n").at(row == "New row" ? 1 : 2), row + ". ");
        writeAs(how, file, "[Old]\nOld row\tCommon\t1 cp\n");
        QTRY_COMPARE(entryTexts(), QStringList{"&1 Old"});
    }
    // Nothing of this touched what was already in the panes.
    QCOMPARE(ui::paneText(pane("Text1")), paneLines({"Old row", "New row", "Newer row"}));
    QVERIFY(warnings().isEmpty());

    // Removed: its entries go quietly. Written again, it is back.
    QVERIFY(QFile::remove(file));
    QTRY_VERIFY(!menuShown());
    writeAs(how, file, "[Back]\nBack row\n");
    QTRY_COMPARE(entryTexts(), QStringList{"&1 Back"});
    QVERIFY(warnings().isEmpty());
    QCOMPARE(ui::paneText(pane("Text1")), paneLines({"Old row", "New row", "Newer row"}));
}

void TestOwnTables::breakingWhileRunning_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("in place") << "in place";
    QTest::newRow("by rename") << "by rename";
}

// A file that breaks while the program runs opens no box: its entry and the
// menu's title carry a mark and the menu tells what is wrong, in the words
// of --table, while its last good tables keep rolling.
void TestOwnTables::breakingWhileRunning()
{
    QFETCH(QString, how);
    const QString file = path("shop.tsv");
    writeInPlace(file, "[Shop]\nLantern\tCommon\t5 sp\n");
    writeInPlace(path("other.tsv"), "Rope\n");
    makeWindow();
    m_menu->openTableFiles({file, path("other.tsv")});
    QTRY_COMPARE(entryTexts(), (QStringList{"&1 Shop", "&2 other"}));
    QSignalSpy read(own(), &ui::OwnTables::fileRead);

    const QByteArray unclosed = "[Shop]\nLantern\tCommon\t5 sp\nRope\tCommon\t{2d6 gp\n";
    const QByteArray unknown = "[Shop]\nLantern\tCommon\t5 sp\n\nRope\t{gems}\t1 cp\n";
    const QString mark = QStringLiteral(" \u26A0");
    const struct {
        QByteArray bytes;
        QString fault; // what the menu tells; "" for nothing
        QString entry, rolls;
    } steps[] = {
        {unclosed, native("shop.tsv") + ":3: a '{' without its '}'", "&1 Shop" + mark, "Lantern"},
        {unknown, native("shop.tsv") + ":4: no table named 'gems'", "&1 Shop" + mark, "Lantern"},
        {"[Mended]\nTorch\tCommon\t1 cp\n", "", "&1 Mended", "Torch"},
        {unclosed, native("shop.tsv") + ":3: a '{' without its '}'", "&1 Mended" + mark, "Torch"},
    };
    for (const auto &step : steps) {
        const qsizetype reads = read.size();
        writeAs(how, file, step.bytes);
        QTRY_VERIFY(read.size() > reads);
        QTRY_COMPARE(entryTexts(), (QStringList{step.entry, "&2 other"}));
        QTRY_VERIFY2(faultsAre({step.fault}), qPrintable(faultTexts().join('\n')));
        QCOMPARE(own()->menu()->title(), step.fault.isEmpty() ? QStringLiteral("&Tables") : "&Tables" + mark);
        QVERIFY(m_fakes->dialogs.shown.isEmpty());
        // The last good table keeps rolling.
        tableEntries().first()->trigger();
        QVERIFY(ui::paneText(pane("Text1")).endsWith(step.rolls + ". \r\n"));
    }

    // Chosen, the fault tells the whole of it in a box over the window,
    // which offers to close the file, opened as it was.
    menuAction(QStringLiteral("tablefaultmen1"))->trigger();
    QTRY_COMPARE(m_fakes->dialogs.shown.size(), 1);
    QCOMPARE(m_fakes->dialogs.shown.first().kind, QStringLiteral("choose"));
    QCOMPARE(m_fakes->dialogs.shown.first().buttons, QStringList{"&Close File"});
    QCOMPARE(m_fakes->dialogs.shown.first().text,
             "A table file could not be read:\n\n" + native("shop.tsv")
                 + ":3: a '{' without its '}' (write \\{ for the character itself)\n\nIts tables as they "
                   "last read well keep "
                   "rolling until the file reads well again.");
}

void TestOwnTables::editsWhileTheBoxIsOpen_data()
{
    QTest::addColumn<QByteArrayList>("editsWhileOpen");
    QTest::addColumn<QStringList>("entries"); // the menu after them
    QTest::addColumn<QString>("fault");       // what the menu tells after them; "" for nothing
    const QByteArray unclosed = "[Shop]\nRope\tCommon\t{2d6 gp\n";
    const QByteArray unknown = "[Shop]\nRope\t{gems}\t1 cp\n";
    const QByteArray good = "[Mended]\nTorch\tCommon\t1 cp\n";
    QTest::newRow("broken twice, then mended")
        << QByteArrayList{unclosed, unknown, good} << QStringList{"&1 Mended", "&2 fine"} << "";
    QTest::newRow("broken twice") << QByteArrayList{unclosed, unknown} << QStringList{"&1 fine"}
                                  << ":2: no table named 'gems'";
    QTest::newRow("removed") << QByteArrayList{unclosed, {}} << QStringList{"&1 fine"} << "";
}

// The box at start-up is the only one; while it is open, the files go on
// being followed, and the menu shows them as they are.
void TestOwnTables::editsWhileTheBoxIsOpen()
{
    QFETCH(QByteArrayList, editsWhileOpen);
    QFETCH(QStringList, entries);
    QFETCH(QString, fault);
    const QString file = path("shop.tsv");
    writeInPlace(file, "[Shop]\nLantern\tCommon\t{2d6 gp\n");
    writeInPlace(path("fine.tsv"), "Rope\n");

    bool edited = false;
    m_fakes->dialogs.whileWarning = [&] {
        QSignalSpy read(own(), &ui::OwnTables::fileRead);
        for (const QByteArray &bytes : editsWhileOpen) {
            const qsizetype reads = read.size();
            if (bytes.isNull())
                QVERIFY(QFile::remove(file));
            else
                writeByRename(file, bytes);
            QVERIFY(QTest::qWaitFor([&] { return read.size() > reads; }));
        }
        QTest::qWait(ui::OwnTables::FaultSettleMs + 3 * ui::OwnTables::SettleMs);
        edited = true;
    };
    m_menu = std::make_unique<ui::Menu>(m_fakes->platform());
    m_menu->openTableFiles({file, path("fine.tsv")});
    m_menu->show();
    QTRY_VERIFY(edited);
    QTest::qWait(3 * ui::OwnTables::SettleMs); // time for a box that should not come
    const QStringList shown = warnings();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(native("shop.tsv") + ":2: a '{' without its '}'"),
             qPrintable(shown.first()));
    QCOMPARE(entryTexts(), entries);
    QVERIFY2(faultsAre({fault.isEmpty() ? fault : native("shop.tsv") + fault}),
             qPrintable(faultTexts().join('\n')));
}

void TestOwnTables::startUpFaultsInOneBox_data()
{
    QTest::addColumn<QStringList>("folderFiles"); // "name=contents"
    QTest::addColumn<QStringList>("given");       // the same, or a name alone for a missing file
    QTest::addColumn<QStringList>("faults");      // "name:line: reason", in the box's order
    const QString unclosed = "x\n{2d6";
    const QString unclosedFault = ":2: a '{' without its '}' (write \\{ for the character itself)";
    QTest::newRow("one given") << QStringList{} << QStringList{"a.tsv=" + unclosed}
                               << QStringList{"a.tsv" + unclosedFault};
    QTest::newRow("folder and given, good among bad")
        << QStringList{"b.tsv=" + unclosed, "good.tsv=Rope", "c.tsv=}"}
        << QStringList{"missing.tsv", "d.tsv=Lamp\n[x]\nRope\n[x]\nRope", "fine.tsv=Lamp"}
        << QStringList{"tables/b.tsv" + unclosedFault,
                       "tables/c.tsv:1: a '}' without its '{' (write \\} for the character itself)",
                       "missing.tsv: no such file",
                       "d.tsv: 2 of 3 tables read\nd.tsv: table 'd' read\nd.tsv:2: table 'x' read\n"
                       "d.tsv:4: table 'x' not read: a second table named 'x' (the first is on line 2)"};
    // A file read in part tells which tables were read and which not, one to a line.
    QTest::newRow("one given, read in part")
        << QStringList{} << QStringList{"p.tsv=[A]\nx\tc\t1\n[B]\ny\tc\t1\tmany\n"}
        << QStringList{"p.tsv: 1 of 2 tables read\np.tsv:1: table 'A' read\n"
                       "p.tsv:4: table 'B' not read: weight 'many' is not a whole number from 1 to 1000000"};
    QStringList twelve, faults;
    for (int i = 1; i <= 12; ++i) {
        twelve << QStringLiteral("f%1.tsv=").arg(i, 2, 10, QLatin1Char('0')) + unclosed;
        faults << QStringLiteral("tables/f%1.tsv").arg(i, 2, 10, QLatin1Char('0')) + unclosedFault;
    }
    QTest::newRow("twelve in the folder") << twelve << QStringList{} << faults;
    // Past a dozen the rest are counted, lest the box be taller than the screen.
    QTest::newRow("fourteen in the folder")
        << twelve + QStringList{"g1.tsv=" + unclosed, "g2.tsv=" + unclosed} << QStringList{}
        << faults + QStringList{"and 2 more."};
}

// Every file that cannot be read at start is listed in one box, once all
// have been read, over the main window.
void TestOwnTables::startUpFaultsInOneBox()
{
    QFETCH(QStringList, folderFiles);
    QFETCH(QStringList, given);
    QFETCH(QStringList, faults);
    QVERIFY(QDir().mkpath(folder()));
    for (const QString &f : folderFiles)
        writeInPlace(folder() + '/' + f.section('=', 0, 0), f.section('=', 1).toUtf8());
    QStringList paths;
    for (const QString &f : given) {
        paths << path(f.section('=', 0, 0));
        if (f.contains('='))
            writeInPlace(paths.last(), f.section('=', 1).toUtf8());
    }
    // As the splash hands over: the files named at start, then the window shown.
    m_menu = std::make_unique<ui::Menu>(m_fakes->platform());
    m_menu->openTableFiles(paths);
    m_menu->show();
    QTRY_COMPARE(warnings().size(), 1);
    QTest::qWait(3 * ui::OwnTables::SettleMs); // time for a box that should not come
    QCOMPARE(warnings().size(), 1);
    QStringList lines;
    qsizetype files = 0;
    for (const QString &f : faults) {
        QStringList fileLines;
        for (const QString &line : f.split('\n'))
            fileLines << (f.startsWith("and ") ? line : native(line));
        lines << fileLines.join('\n');
        files += f.startsWith("and ") ? f.section(' ', 1, 1).toInt() : 1;
    }
    const QString text = warnings().first();
    if (faults.size() == 1 && faults.first().contains('\n'))
        QVERIFY2(text.startsWith("Some tables of a table file could not be read:\n\n" + lines.first() + "\n\n"
                                 + "The tables read are in the Tables menu."),
                 qPrintable(text));
    else if (faults.size() == 1)
        QVERIFY2(text.startsWith("A table file could not be read:\n\n" + lines.first() + "\n\n"),
                 qPrintable(text));
    else
        QVERIFY2(text.startsWith(QStringLiteral("%1 table files could not be read:\n\n").arg(files)
                                 + lines.join("\n\n") + "\n\n"),
                 qPrintable(text));
    // The menu goes on telling of them, every one; a file read in part by
    // its first line, the whole in the tip.
    QCOMPARE(faultTexts().size(), files);
    if (faults.size() == 1 && faults.first().contains('\n')) {
        const QAction *line = menuAction(QStringLiteral("tablefaultmen1"));
        QCOMPARE(line->toolTip(), lines.first());
        QCOMPARE(line->text(), "\u26A0 " + lines.first().section('\n', 0, 0));
        QVERIFY(!entryTexts().isEmpty()); // the table read rolls
    }
}

void TestOwnTables::typingWhileFilesBreak_data()
{
    QTest::addColumn<bool>("savePrompt"); // typed into the save prompt rather than a pane
    QTest::newRow("into a pane") << false;
    QTest::newRow("into the save prompt") << true;
}

// Keys typed while table files break, are mended and break again, with the
// real dialogs: every character lands where it was typed, and no box comes
// to take the keyboard. Under X with xdotool (see CMakeLists.txt) the keys
// come through the X server, as the referee's do.
void TestOwnTables::typingWhileFilesBreak()
{
    QFETCH(bool, savePrompt);
    ui::QtDialogs dialogs;
    m_fakes->desktop.folder = m_dir->path();
    QVERIFY(QDir().mkpath(folder()));
    writeInPlace(folder() + "/a.tsv", "[A]\nRope\n");
    writeInPlace(path("b.tsv"), "[B]\nLamp\n");
    m_menu = std::make_unique<ui::Menu>(ui::Platform{m_fakes->random, m_fakes->clock, dialogs,
                                                     m_fakes->desktop, m_fakes->tables, m_fakes->sessions,
                                                     m_fakes->calendar, m_fakes->decks});
    m_menu->openTableFiles({path("b.tsv")});
    m_menu->show();
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    QTRY_COMPARE(entryTexts(), (QStringList{"&1 A", "&2 B"}));

    const bool xdotool =
        QGuiApplication::platformName() == "xcb" && !QStandardPaths::findExecutable("xdotool").isEmpty();
    const auto press = [xdotool](const QString &key) {
        if (xdotool)
            QProcess::execute("xdotool", {key.size() == 1 ? "type" : "key", "--", key});
        else if (key.size() == 1)
            QTest::keyClick(QGuiApplication::focusWindow(), key[0].toLatin1());
        else
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    };
    const QString typed = "typed slowly, while files break and mend";
    const QList<QPair<QString, QByteArray>> edits = {
        {"in place", "[A]\nRope\t{2d6\n"}, {"by rename", "[B]\n}Lamp\n"}, {"in place", "[A]\nRope\n"}};
    bool marked = false, boxSeen = false;
    const auto typeAll = [&] {
        for (qsizetype i = 0; i < typed.size(); ++i) {
            // A file breaks, another breaks, the first is mended.
            if (i % 12 == 0 && i / 12 < edits.size()) {
                const auto &[how, bytes] = edits[i / 12];
                writeAs(how, i / 12 == 1 ? path("b.tsv") : folder() + "/a.tsv", bytes);
            }
            press(typed.mid(i, 1));
            QTest::qWait(80);
            marked = marked || own()->menu()->title().endsWith(QStringLiteral("\u26A0"));
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxSeen = true;
                box->done(QMessageBox::Ok); // so the test goes on, to fail below
            }
        }
    };

    if (!savePrompt) {
        pane("Text1")->setFocus();
        typeAll();
        QCOMPARE(ui::paneText(pane("Text1")), typed);
    } else {
        // Answered as the referee would: the name typed, then Return; then
        // OK on the box that says where the report went.
        QString said;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *input = qobject_cast<QInputDialog *>(modal);
                input && input->isActiveWindow() && said.isEmpty()) {
                said = QStringLiteral("typing");
                typeAll();
                said = input->textValue();
                press(QStringLiteral("Return"));
            } else if (auto *box = qobject_cast<QMessageBox *>(modal);
                       box && box->text().startsWith("File saved")) {
                box->button(QMessageBox::Ok)->click();
                poll.stop();
            }
        });
        poll.start(20);
        m_menu->findChild<QAction *>("savemen")->trigger();
        QCOMPARE(said, typed);
        QVERIFY(QFileInfo::exists(m_dir->filePath(typed + ".rtf")));
    }
    QVERIFY(marked); // the files did break while keys were typed
    QVERIFY(!boxSeen);
    QTRY_VERIFY2(faultsAre({native("b.tsv") + ":2: a '}' without its '{'"}),
                 qPrintable(faultTexts().join('\n')));
}

void TestOwnTables::faultsWhenLoading_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("how"); // "given" at start, or "dropped"
    QTest::addColumn<QString>("fault");
    QTest::newRow("a bad file given") << "bad.tsv"
                                      << "given"
                                      << ":2: a '}' without its '{'";
    QTest::newRow("a missing file given") << "missing.tsv"
                                          << "given"
                                          << ": no such file";
    QTest::newRow("a bad file dropped") << "bad.tsv"
                                        << "dropped"
                                        << ":2: a '}' without its '{'";
    QTest::newRow("a folder dropped") << "tables"
                                      << "dropped"
                                      << ": is a folder, not a table file";
}

void TestOwnTables::faultsWhenLoading()
{
    QFETCH(QString, name);
    QFETCH(QString, how);
    QFETCH(QString, fault);
    writeInPlace(path("bad.tsv"), "Rope\n}Lamp\n");
    QVERIFY(QDir().mkpath(folder()));
    makeWindow();
    QTest::keyClicks(pane("Text1"), "notes");
    if (how == "given") {
        m_menu->openTableFiles({path(name)});
    } else {
        QVERIFY(dropOn(m_menu.get(), {QUrl::fromLocalFile(path(name))}));
    }
    QTRY_COMPARE(warnings().size(), 1);
    QVERIFY2(warnings().first().startsWith("A table file could not be read:\n\n" + native(name) + fault),
             qPrintable(warnings().first()));
    // The menu goes on telling of it, with no table to roll.
    QVERIFY(menuShown());
    QVERIFY(entryTexts().isEmpty());
    QVERIFY2(faultsAre({native(name) + fault}), qPrintable(faultTexts().join('\n')));
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("notes"));
}

void TestOwnTables::folderPicksUpAndDropsFiles_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("folderAtStart");
    QTest::newRow("written in place") << "in place" << true;
    QTest::newRow("written by rename") << "by rename" << true;
    QTest::newRow("moved in from elsewhere") << "moved in" << true;
    QTest::newRow("into a folder made later") << "in place" << false;
}

void TestOwnTables::folderPicksUpAndDropsFiles()
{
    QFETCH(QString, how);
    QFETCH(bool, folderAtStart);
    if (folderAtStart)
        QVERIFY(QDir().mkpath(folder()));
    makeWindow();
    QVERIFY(!menuShown());
    const QImage designed = m_menu->grab().toImage();

    if (!folderAtStart)
        QVERIFY(QDir().mkpath(folder()));
    const QString file = folder() + "/loot.tsv";
    if (how == "moved in") {
        writeInPlace(path("loot.tsv"), "Coin\n");
        QVERIFY(QFile::rename(path("loot.tsv"), file));
    } else {
        writeAs(how, file, "Coin\n");
    }
    QTRY_COMPARE(entryTexts(), QStringList{"&1 loot"});

    // A second file takes its place by name; removing one drops it quietly.
    writeAs(how == "moved in" ? "in place" : how, folder() + "/armoury.tsv", "Sword\n");
    QTRY_COMPARE(entryTexts(), (QStringList{"&1 armoury", "&2 loot"}));
    QVERIFY(QFile::remove(file));
    QTRY_COMPARE(entryTexts(), QStringList{"&1 armoury"});
    QVERIFY(QFile::rename(folder() + "/armoury.tsv", folder() + "/weapons.tsv"));
    QTRY_COMPARE(entryTexts(), QStringList{"&1 weapons"});
    QVERIFY(QDir(folder()).removeRecursively());
    QTRY_VERIFY(!menuShown());
    QVERIFY(warnings().isEmpty());
    // With its last table gone the window is the designed one again.
    QCOMPARE(m_menu->grab().toImage(), designed);
}

void TestOwnTables::folderIgnoresEditorLeftovers()
{
    QVERIFY(QDir().mkpath(folder()));
    for (const char *name : {"shop.tsv~", ".shop.tsv.swp", "notes.txt", "4913", ".#shop.tsv"})
        writeInPlace(folder() + '/' + name, "x\n");
    makeWindow();
    writeInPlace(folder() + "/shop.tsv", "x\n");
    QTRY_COMPARE(entryTexts(), QStringList{"&1 shop"});
    QTest::qWait(3 * ui::OwnTables::SettleMs);
    QCOMPARE(entryTexts(), QStringList{"&1 shop"});
    QVERIFY(warnings().isEmpty());
}

void TestOwnTables::drop_data()
{
    QTest::addColumn<QString>("target"); // "window" or a pane
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("on the window") << "window" << QStringList{"{dir}/a.tsv"} << QStringList{"&1 a"};
    QTest::newRow("on the Item pane") << "Text1" << QStringList{"{dir}/a.tsv"} << QStringList{"&1 a"};
    QTest::newRow("two files on the Cost pane")
        << "Text2" << QStringList{"{dir}/a.tsv", "{dir}/b.tsv"} << QStringList{"&1 a", "&2 b"};
    QTest::newRow("a web link is not taken")
        << "window" << QStringList{"https://quillhollow.example/a.tsv"} << QStringList{};
}

void TestOwnTables::drop()
{
    QFETCH(QString, target);
    QFETCH(QStringList, urls);
    QFETCH(QStringList, expected);
    writeInPlace(path("a.tsv"), "Rope\n");
    writeInPlace(path("b.tsv"), "Lamp\n");
    makeWindow();
    QTest::keyClicks(pane("Text2"), "5 gp");

    QWidget *on =
        target == "window" ? static_cast<QWidget *>(m_menu.get()) : pane(qPrintable(target))->viewport();
    QList<QUrl> list;
    for (QString u : urls)
        list << (u.startsWith("{dir}") ? QUrl::fromLocalFile(u.replace("{dir}", m_dir->path())) : QUrl(u));
    QCOMPARE(dropOn(on, list), !expected.isEmpty());
    if (expected.isEmpty())
        return;
    QTRY_COMPARE(entryTexts(), expected);
    // The file's name went nowhere near the panes.
    QCOMPARE(ui::paneText(pane("Text1")), QString());
    QCOMPARE(ui::paneText(pane("Text2")), QStringLiteral("5 gp"));
}

void TestOwnTables::openTableFile()
{
    writeInPlace(path("a.tsv"), "Rope\n");
    makeWindow();
    auto *open = m_menu->findChild<QAction *>("opentablemen");
    QVERIFY(open);

    // Cancelled: nothing; the dialog starts at home while there is no folder.
    open->trigger();
    QCOMPARE(m_fakes->dialogs.shown.last().kind, QStringLiteral("openFiles"));
    QCOMPARE(m_fakes->dialogs.shown.last().text, QDir::homePath());
    QTest::qWait(3 * ui::OwnTables::SettleMs);
    QVERIFY(!menuShown());

    QVERIFY(QDir().mkpath(folder()));
    m_fakes->dialogs.files = QStringList{path("a.tsv")};
    open->trigger();
    QCOMPARE(m_fakes->dialogs.shown.last().text, folder());
    QTRY_COMPARE(entryTexts(), QStringList{"&1 a"});
}

void TestOwnTables::everyFormatLoads_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("given") << "given";
    QTest::newRow("in the tables folder") << "folder";
    QTest::newRow("dropped") << "dropped";
    QTest::newRow("from Open Table File") << "dialog";
}

// A Markdown note, a spreadsheet's CSV and a roll-table export load as a
// .tsv does, however they come, and stay live.
void TestOwnTables::everyFormatLoads()
{
    QFETCH(QString, how);
    const QString dir = how == "folder" ? folder() : m_dir->path();
    QVERIFY(QDir().mkpath(dir));
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QSaveFile file(dir + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        QVERIFY(file.commit());
    };
    write("a-note.md", "# Loot\n\n| d6 | Item |\n|---|---|\n| 1-3 | Rope |\n| 4-6 | Lamp |\n");
    write("b-sheet.csv", "\xEF\xBB\xBFItem;Cost\n\"Tent, small\";2 gp\n");
    write("c-curios.json",
          "{\"name\": \"Curios\", \"formula\": \"1d4\", \"replacement\": false, \"results\": ["
          "{\"text\": \"<p>Bell</p>\", \"range\": [1, 1]}, {\"text\": \"Comb\", \"range\": [2, 2]},"
          "{\"text\": \"Dice\", \"range\": [3, 3]}, {\"text\": \"Fan\", \"range\": [4, 4]}]}");
    const QStringList files{dir + "/a-note.md", dir + "/b-sheet.csv", dir + "/c-curios.json"};
    makeWindow();
    if (how == "given") {
        m_menu->openTableFiles(files);
    } else if (how == "dropped") {
        QList<QUrl> urls;
        for (const QString &f : files)
            urls << QUrl::fromLocalFile(f);
        QVERIFY(dropOn(m_menu.get(), urls));
    } else if (how == "dialog") {
        m_fakes->dialogs.files = files;
        m_menu->findChild<QAction *>("opentablemen")->trigger();
        for (const char *pattern : {"*.tsv", "*.oddt", "*.md", "*.markdown", "*.csv", "*.json"})
            QVERIFY2(m_fakes->dialogs.lastFilter.contains(QLatin1String(pattern)), pattern);
    }
    QTRY_COMPARE(entryTexts(), (QStringList{"&1 Loot", "&2 b-sheet", "&3 Curios"}));
    QVERIFY(warnings().isEmpty());

    // Five from the roll table drawn without replacement: its four results
    // once each, a repeat drawn again, then all four may come again.
    for (const int row : {1, 1, 2, 3, 2, 4, 1})
        m_fakes->random.values.push_back(ScriptedRandom::forRow(row, 4));
    m_menu->findChild<QRadioButton *>("Option2")->click();
    tableEntries()[2]->trigger();
    QCOMPARE(ui::paneText(pane("Text1")), paneLines({"Bell", "Comb", "Dice", "Fan", "Bell"}));
    QCOMPARE(ui::paneText(pane("Text2")), paneLines({"--", "--", "--", "--", "--"}));

    // An edit to the note follows, its heading the new name.
    write("a-note.md", "## Hoard\n\n| Item | Cost |\n|---|---|\n| Coin | 1 cp |\n");
    QTRY_COMPARE(entryTexts(), (QStringList{"&1 Hoard", "&2 b-sheet", "&3 Curios"}));
    m_fakes->random.values.push_back(ScriptedRandom::forRow(1, 1));
    m_menu->findChild<QRadioButton *>("Option1")->click();
    tableEntries()[0]->trigger();
    QVERIFY(ui::paneText(pane("Text1")).endsWith(paneLines({"Coin"})));
    QVERIFY(warnings().isEmpty());
}

void TestOwnTables::showTablesFolder_data()
{
    QTest::addColumn<QString>("error"); // the file manager's failure; "" for none
    QTest::newRow("shown") << "";
    QTest::newRow("no file manager") << "xdg-open ended with exit status 3: no file manager or other program "
                                        "to open folders was found.";
}

void TestOwnTables::showTablesFolder()
{
    QFETCH(QString, error);
    m_fakes->tables.showError = error;
    makeWindow();
    QVERIFY(!QFileInfo::exists(folder()));
    m_menu->findChild<QAction *>("tablesfoldermen")->trigger();
    QVERIFY(QFileInfo(folder()).isDir());
    QCOMPARE(m_fakes->tables.shown, QStringList{folder()});
    if (error.isEmpty()) {
        QTest::qWait(3 * ui::OwnTables::SettleMs); // time for a box that should not come
        QVERIFY(warnings().isEmpty());
    } else {
        // The reason, and where the folder is, to go there by hand.
        QTRY_COMPARE(warnings(),
                     QStringList{"The tables folder could not be shown in a file manager.\n\n" + error
                                 + "\n\nThe folder is " + native("tables")});
    }

    // The folder made by the command is watched from then on.
    writeInPlace(folder() + "/new.tsv", "Rope\n");
    QTRY_COMPARE(entryTexts(), QStringList{"&1 new"});
}

void TestOwnTables::realFileManager_data()
{
    QTest::addColumn<QString>("script"); // xdg-open's body; "" for no xdg-open at all
    QTest::addColumn<QString>("error");  // the start of what the box would say; "" for nothing
    QTest::newRow("shown") << "exit 0"
                           << "";
    QTest::newRow("no file manager set up")
        << "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3"
        << "xdg-open ended with exit status 3: no file manager or other program to open folders was found. "
           "It said: xdg-open: no method available for opening '{folder}'";
    QTest::newRow("the file manager failed") << "exit 4"
                                             << "xdg-open ended with exit status 4: the file manager failed.";
    QTest::newRow("no xdg-open") << ""
                                 << "xdg-open, which starts the file manager, could not be started: ";
}

// The real file manager's launcher, replaced by a script on the PATH.
void TestOwnTables::realFileManager()
{
#if !defined(Q_OS_UNIX) || defined(Q_OS_DARWIN)
    QSKIP("xdg-open is the launcher on Linux and other Unix desktops only");
#else
    QFETCH(QString, script);
    QFETCH(QString, error);
    QVERIFY(QDir().mkpath(path("bin")));
    if (!script.isEmpty()) {
        QFile launcher(path("bin/xdg-open"));
        QVERIFY(launcher.open(QIODevice::WriteOnly));
        launcher.write(
            QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n%2\n").arg(path("asked"), script).toUtf8());
        launcher.close();
        QVERIFY(launcher.setPermissions(launcher.permissions() | QFile::ExeOwner));
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(path("bin")));
    const auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });

    ui::StandardTablesFolder tables;
    QObject context;
    QString said = QStringLiteral("nothing");
    tables.show(folder(), &context, [&](const QString &e) { said = e; });
    QTRY_VERIFY(said != "nothing");
    error.replace("{folder}", folder());
    if (error.isEmpty())
        QCOMPARE(said, QString());
    else
        QVERIFY2(said.startsWith(error), qPrintable(said));
    if (!script.isEmpty()) {
        QFile asked(path("asked"));
        QVERIFY(asked.open(QIODevice::ReadOnly));
        QCOMPARE(asked.readAll(), QFile::encodeName(folder()) + '\n');
    }
#endif
}

void TestOwnTables::yourOwnTables_data()
{
    QTest::addColumn<bool>("folderSet");
    QTest::addColumn<int>("choice"); // the button pressed; -1 for OK
    QTest::newRow("OK") << true << -1;
    QTest::newRow("Open Table File...") << true << 0;
    QTest::newRow("Show Tables Folder") << true << 1;
    QTest::newRow("no tables folder") << false << -1;
}

// The way in for a referee with no table yet: Help, Your Own Tables.
void TestOwnTables::yourOwnTables()
{
    QFETCH(bool, folderSet);
    QFETCH(int, choice);
    if (!folderSet)
        m_fakes->tables.folder.clear();
    makeWindow();
    auto *help = m_menu->findChild<QMenu *>("helpmen");
    QStringList entries;
    for (const QAction *a : help->actions())
        entries << a->objectName() + '=' + a->text();
    QCOMPARE(entries,
             (QStringList{"aboutmen=A&bout Trovik", "abouttmen=About &Quillhollow", "usemen=&Using Trovik",
                          "yourtablesmen=&Your Own Tables"}));
    QCOMPARE(titles(m_menu->menuBar()), (QStringList{"&File", "&Help"}));

    m_fakes->dialogs.choice = choice;
    m_menu->findChild<QAction *>("yourtablesmen")->trigger();
    const auto &box = m_fakes->dialogs.shown.first();
    QCOMPARE(box.kind, QStringLiteral("choose"));
    QCOMPARE(box.title, QStringLiteral("Oddmentor"));
    QCOMPARE(box.text, ui::yourOwnTablesText(m_fakes->tables.folder));
    QVERIFY(box.text.contains("tabs"));
    QCOMPARE(box.text.contains(native("tables")), folderSet);
    QStringList buttons{"&Open Table File..."};
    if (folderSet)
        buttons << "Show Tables &Folder";
    QCOMPARE(box.buttons, buttons);
    QStringList next;
    for (qsizetype i = 1; i < m_fakes->dialogs.shown.size(); ++i)
        next << m_fakes->dialogs.shown[i].kind;
    QCOMPARE(next, choice == 0 ? QStringList{"openFiles"} : QStringList{});
    QCOMPARE(m_fakes->tables.shown, choice == 1 ? QStringList{folder()} : QStringList{});
}

void TestOwnTables::lettersPastNine()
{
    QVERIFY(QDir().mkpath(folder()));
    QStringList expected;
    // C, D, F, I, O and R close a file, hold the decks, show the folder,
    // find a table, open a file and show how a file was read; as many
    // tables as the smallest screen shows in one menu.
    const QString keys = "123456789ABEGHJKLMNPQSTUVWXYZ";
    for (int i = 1; i <= 15; ++i) {
        const QString name = QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'));
        writeInPlace(folder() + '/' + name + ".tsv", "Row " + QByteArray::number(i) + '\n');
        expected << (i <= keys.size() ? '&' + keys[i - 1] : QString::number(i)) + ' ' + name;
    }
    makeWindow();
    QTRY_COMPARE(entryTexts(), expected);

    // Alt+T, then A: the tenth table rolls.
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::activePopupWidget(), own()->menu());
    QTest::keyClick(own()->menu(), Qt::Key_A);
    QTRY_VERIFY(!own()->menu()->isVisible());
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Row 10. \r\n"));
}

void TestOwnTables::tallMenuGroupsFiles_data()
{
    QTest::addColumn<int>("files"); // each of two tables, besides one of one table
    QTest::addColumn<QString>("layout");
    QTest::newRow("fits the screen") << 3 << "flat";
    QTest::newRow("taller than the screen: files as submenus") << 16 << "files";
    QTest::newRow("taller still: ranges of files") << 60 << "ranges";
    QTest::newRow("ranges of ranges") << 500 << "ranges";
}

// A menu that would not fit on the screen puts each file of several tables
// in a submenu of its own, and ranges of lines in submenus where even that
// would not fit. No menu grows past the screen or into a second column, and
// every table can be reached.
void TestOwnTables::tallMenuGroupsFiles()
{
    QFETCH(int, files);
    QFETCH(QString, layout);
    QVERIFY(QDir().mkpath(folder()));
    for (int i = 1; i <= files; ++i)
        writeInPlace(folder() + QStringLiteral("/f%1.tsv").arg(i, 3, 10, QLatin1Char('0')),
                     "[Arms " + QByteArray::number(i) + "]\nSword\n[Armour " + QByteArray::number(i)
                         + "]\nShield " + QByteArray::number(i) + "\n");
    writeInPlace(folder() + "/zz.tsv", "Lamp\n");
    makeWindow();
    QTRY_COMPARE(leaves(own()->menu()).size(), 2 * files + 1);
    QVERIFY2(fitsTheScreen(own()->menu()), qPrintable(tree(tableEntries()).join('\n')));

    const QStringList top = entryTexts();
    QMenu *first = tableEntries().first()->menu();
    if (layout == "flat") {
        QCOMPARE(top.size(), 2 * files + 1);
        QCOMPARE(top.first(), QStringLiteral("&1 Arms 1\tf001.tsv"));
        QCOMPARE(top[1], QStringLiteral("&2 Armour 1"));
        QVERIFY(!first);
    } else if (layout == "files") {
        QCOMPARE(top.size(), files + 1);
        QCOMPARE(top.first(), QStringLiteral("&1 f001.tsv"));
        QCOMPARE(top[9], QStringLiteral("&A f010.tsv"));
        QStringList inside;
        for (const QAction *a : first->actions())
            inside << a->text();
        QCOMPARE(inside, (QStringList{"&1 Arms 1", "&2 Armour 1", "", "How It Was &Read\u2026"}));
        // The file's own submenu shows how that file was read.
        first->actions().last()->trigger();
        QTRY_COMPARE(m_fakes->dialogs.count("text"), 1);
        QCOMPARE(m_fakes->dialogs.shown.last().title, QStringLiteral("How It Was Read: f001.tsv"));
        QVERIFY2(m_fakes->dialogs.shown.last().text.startsWith("[Arms 1] line 1: 1 row, total weight 1\n"),
                 qPrintable(m_fakes->dialogs.shown.last().text));
    } else {
        // Each range is named by its first and last lines.
        QVERIFY2(top.first().startsWith(QStringLiteral("&1 f001.tsv \u2013 ")), qPrintable(top.first()));
        QVERIFY2(top.last().endsWith(QStringLiteral(" \u2013 zz")), qPrintable(top.last()));
        QVERIFY(first);
    }
    QCOMPARE(top.last().section(' ', -1), QStringLiteral("zz"));

    // The last file's second table rolls from wherever it is.
    const QList<QAction *> all = leaves(own()->menu());
    all[all.size() - 2]->trigger();
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Shield %1. \r\n").arg(files));
}

void TestOwnTables::subfoldersAsSubmenus_data()
{
    QTest::addColumn<QStringList>("files"); // below the tables folder: "path=contents"
    QTest::addColumn<QStringList>("tree");  // the entries, a submenu's indented below it
    QTest::newRow("a folder of one file") << QStringList{"towns/harbour.tsv=Rope", "shop.tsv=Lamp"}
                                          << QStringList{"&1 towns", "  &1 harbour", "&2 shop"};
    QTest::newRow("four folders deep load, five do not")
        << QStringList{"a/b/c/d/deep.tsv=Rope", "a/b/c/d/e/deeper.tsv=Lamp"}
        << QStringList{"&1 a", "  &1 b", "    &1 c", "      &1 d", "        &1 deep"};
    QTest::newRow("a file of several tables in a folder")
        << QStringList{"towns/shop.tsv=[Stock]\nRope\n[Gems]\nJade"}
        << QStringList{"&1 towns", "  &1 Stock\tshop.tsv", "  &2 Gems"};
    QTest::newRow("folders first, each level by name")
        << QStringList{"b.tsv=x", "Zoo/z.tsv=x", "apes/b.tsv=x", "apes/a.tsv=x", "apes/Inner/i.tsv=x"}
        << QStringList{"&1 apes", "  &1 Inner", "    &1 i", "  &2 a", "  &3 b", "&2 Zoo", "  &1 z", "&3 b"};
    QTest::newRow("hidden and empty folders left out")
        << QStringList{".git/x.tsv=x", "empty/", "notes/readme.txt=x", "t.tsv=x"} << QStringList{"&1 t"};
    QTest::newRow("alike only within a menu") << QStringList{"one/gems.tsv=x", "two/gems.tsv=x"}
                                              << QStringList{"&1 one", "  &1 gems", "&2 two", "  &1 gems"};
    QTest::newRow("an ampersand in a folder's name")
        << QStringList{"salt & pepper/s.tsv=x"} << QStringList{"&1 salt && pepper", "  &1 s"};
}

void TestOwnTables::subfoldersAsSubmenus()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, tree);
    for (const QString &file : files) {
        const QString where = folder() + '/' + file.section('=', 0, 0);
        QVERIFY(QDir().mkpath(QFileInfo(where).absolutePath()));
        if (!where.endsWith('/'))
            writeInPlace(where, file.section('=', 1).toUtf8());
    }
    makeWindow();
    QTRY_COMPARE(this->tree(tableEntries()), tree);
    QVERIFY(warnings().isEmpty());
    // The deepest entry rolls.
    leaves(own()->menu()).first()->trigger();
    QVERIFY(!ui::paneText(pane("Text1")).isEmpty());
}

void TestOwnTables::subfoldersFollowed_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("tree");
    QTest::newRow("a file written into a subfolder")
        << "write towns/port.tsv" << QStringList{"&1 towns", "  &1 Harbour", "  &2 port", "&2 top"};
    QTest::newRow("a subfolder made with a file in it")
        << "write towns/new/n.tsv"
        << QStringList{"&1 towns", "  &1 new", "    &1 n", "  &2 Harbour", "&2 top"};
    QTest::newRow("a file in a subfolder edited")
        << "edit towns/harbour.tsv" << QStringList{"&1 towns", "  &1 Quay", "&2 top"};
    QTest::newRow("a subfolder renamed")
        << "rename towns cities" << QStringList{"&1 cities", "  &1 Harbour", "&2 top"};
    QTest::newRow("a file moved up") << "rename towns/harbour.tsv harbour.tsv"
                                     << QStringList{"&1 Harbour", "&2 top"};
    QTest::newRow("a subfolder removed") << "remove towns" << QStringList{"&1 top"};
    QTest::newRow("a subfolder moved in from elsewhere")
        << "rename ../outside towns/outside"
        << QStringList{"&1 towns", "  &1 outside", "    &1 Far", "  &2 Harbour", "&2 top"};
}

// Subfolders are followed as the tables folder is: files and folders
// added, edited, renamed and removed.
void TestOwnTables::subfoldersFollowed()
{
    QFETCH(QString, change);
    QFETCH(QStringList, tree);
    QVERIFY(QDir().mkpath(folder() + "/towns"));
    QVERIFY(QDir().mkpath(path("outside")));
    writeInPlace(folder() + "/towns/harbour.tsv", "[Harbour]\nRope\n");
    writeInPlace(folder() + "/top.tsv", "Lamp\n");
    writeInPlace(path("outside/far.tsv"), "[Far]\nCoin\n");
    makeWindow();
    QTRY_COMPARE(this->tree(tableEntries()), (QStringList{"&1 towns", "  &1 Harbour", "&2 top"}));

    const QStringList words = change.split(' ');
    const QString first = folder() + '/' + words.value(1);
    if (words[0] == "write") {
        QVERIFY(QDir().mkpath(QFileInfo(first).absolutePath()));
        writeByRename(first, QFileInfo(first).baseName().toUtf8() + '\n');
    } else if (words[0] == "edit") {
        writeByRename(first, "[Quay]\nRope\n");
    } else if (words[0] == "rename") {
        QVERIFY(QDir().rename(first, folder() + '/' + words[2]));
    } else {
        QVERIFY(QDir(first).removeRecursively());
    }
    QTRY_COMPARE(this->tree(tableEntries()), tree);
    QVERIFY(warnings().isEmpty());

    // What the folder holds now is followed from then on.
    writeInPlace(folder() + "/top.tsv", "[Top]\nLamp\n");
    tree.last() = tree.last().section(' ', 0, 0) + " Top";
    QTRY_COMPARE(this->tree(tableEntries()), tree);
}

void TestOwnTables::closeFile_data()
{
    QTest::addColumn<QString>("how");   // how the file came
    QTest::addColumn<QString>("bytes"); // "" for a file that is no table
    QTest::addColumn<QString>("where"); // "menu" or "fault"
    QTest::newRow("given, closed from the menu") << "given"
                                                 << "Rope"
                                                 << "menu";
    QTest::newRow("dropped, closed from the menu") << "dropped"
                                                   << "Rope"
                                                   << "menu";
    QTest::newRow("no table, dropped, closed from its fault") << "dropped"
                                                              << ""
                                                              << "fault";
    QTest::newRow("no table, dropped, closed from the menu") << "dropped"
                                                             << ""
                                                             << "menu";
    QTest::newRow("broken, opened, closed from its fault") << "opened"
                                                           << "Rope\t{1d4"
                                                           << "fault";
}

// A file loaded by name, drop or Open Table File is closed again: it leaves
// the menu, and nothing it does on disk afterwards tells of it.
void TestOwnTables::closeFile()
{
    QFETCH(QString, how);
    QFETCH(QString, bytes);
    QFETCH(QString, where);
    const QString file = path(bytes.isEmpty() ? "photo.png.tsv" : "loot.tsv");
    if (bytes.isEmpty()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    } else {
        writeInPlace(file, bytes.toUtf8());
    }
    QVERIFY(QDir().mkpath(folder()));
    writeInPlace(folder() + "/kept.tsv", "Lamp\n");
    makeWindow();
    if (how == "given") {
        m_menu->openTableFiles({file});
    } else if (how == "dropped") {
        QVERIFY(dropOn(m_menu.get(), {QUrl::fromLocalFile(file)}));
    } else {
        m_fakes->dialogs.files = QStringList{file};
        m_menu->findChild<QAction *>("opentablemen")->trigger();
    }
    const bool broken = bytes.isEmpty() || bytes.contains('{');
    if (broken) {
        QTRY_COMPARE(faultTexts().size(), 1);
        QTRY_COMPARE(warnings().size(), 1); // the box on loading
    } else
        QTRY_COMPARE(entryTexts(), (QStringList{"&1 kept", "&2 loot"}));
    auto *close = m_menu->findChild<QMenu *>("closefilemen");
    QVERIFY(close);
    QVERIFY(own()->menu()->actions().contains(close->menuAction()));
    QCOMPARE(close->actions().size(), 1);
    QCOMPARE(close->actions().first()->text(), "&1 " + QFileInfo(file).fileName());
    m_fakes->dialogs.shown.clear();

    if (where == "menu") {
        close->actions().first()->trigger();
    } else {
        m_fakes->dialogs.choice = 0;
        menuAction("tablefaultmen1")->trigger();
        QTRY_COMPARE(m_fakes->dialogs.shown.size(), 1);
        QCOMPARE(m_fakes->dialogs.shown.first().buttons, QStringList{"&Close File"});
    }
    QTRY_COMPARE(entryTexts(), QStringList{"&1 kept"});
    QTRY_VERIFY(faultTexts().isEmpty());
    QCOMPARE(own()->menu()->title(), QStringLiteral("&Tables"));
    QVERIFY(!own()->menu()->actions().contains(close->menuAction()));

    // The file changing on disk afterwards is no longer followed.
    writeInPlace(file, "[Back]\nRope\t{2d6\n");
    QTest::qWait(ui::OwnTables::FaultSettleMs + 3 * ui::OwnTables::SettleMs);
    QCOMPARE(entryTexts(), QStringList{"&1 kept"});
    QVERIFY(faultTexts().isEmpty());
    QVERIFY(warnings().isEmpty());

    // Opened again, it comes back.
    m_menu->openTableFiles({file});
    QTRY_COMPARE(faultTexts().size(), 1);
}

void TestOwnTables::folderFilesHaveNoCloseFile()
{
    QVERIFY(QDir().mkpath(folder() + "/towns"));
    writeInPlace(folder() + "/towns/harbour.tsv", "Rope\n");
    makeWindow();
    QTRY_COMPARE(entryTexts(), QStringList{"&1 towns"});
    // Opened by name as well, a file of the tables folder stays its own.
    m_menu->openTableFiles({folder() + "/towns/harbour.tsv"});
    QTest::qWait(3 * ui::OwnTables::SettleMs);
    QVERIFY(!own()->menu()->actions().contains(m_menu->findChild<QMenu *>("closefilemen")->menuAction()));
    own()->close(folder() + "/towns/harbour.tsv");
    QCOMPARE(tree(tableEntries()), (QStringList{"&1 towns", "  &1 harbour"}));
}

void TestOwnTables::findTable_data()
{
    QTest::addColumn<QString>("keys");   // typed into the field; "v" is Down, "^" is Up
    QTest::addColumn<QString>("option"); // the batch size
    QTest::addColumn<QStringList>("rolled");
    QTest::newRow("name and folder") << "owl red f07"
                                     << "Option1" << QStringList{"Row 7.0"};
    QTest::newRow("in any order, any case") << "F07 Red OWL"
                                            << "Option1" << QStringList{"Row 7.0"};
    QTest::newRow("five keys") << "yak p"
                               << "Option1" << QStringList{"Row 1.45"}; // the first yak pink
    QTest::newRow("Down and Up choose") << "red f07vv^"
                                        << "Option1" << QStringList{"Row 7.1"};
    QTest::newRow("the batch size") << "owl red f07"
                                    << "Option2" << QStringList(5, "Row 7.0");
    QTest::newRow("accents folded") << "tresor"
                                    << "Option1" << QStringList{"Trésor"};
    QTest::newRow("nothing matched: nothing rolls") << "zebra"
                                                    << "Option1" << QStringList{};
}

// Find Table over 500 tables in folders: Ctrl+K in a pane opens it, typing
// narrows, Up and Down choose, Enter rolls the chosen table with the batch
// size, and the popup closes.
void TestOwnTables::findTable()
{
    QFETCH(QString, keys);
    QFETCH(QString, option);
    QFETCH(QStringList, rolled);
    // Ten folders of five files of ten tables: an animal and a colour, the
    // file's, each table's row "Row folder.table".
    const QStringList animals{"owl", "cat", "dog", "eel", "fox", "yak", "elk", "emu", "ant", "bee"};
    const QStringList colours{"red", "tan", "blue", "grey", "pink"};
    for (int f = 1; f <= 10; ++f) {
        const QString dir = folder() + QStringLiteral("/f%1").arg(f, 2, 10, QLatin1Char('0'));
        QVERIFY(QDir().mkpath(dir));
        for (int file = 0; file < 5; ++file) {
            QByteArray text;
            for (int t = file * 10; t < file * 10 + 10; ++t)
                text += QStringLiteral("[%1 %2]\nRow %3.%4\n")
                            .arg(animals[t % 10], colours[file])
                            .arg(f)
                            .arg(t)
                            .toUtf8();
            writeInPlace(dir + QStringLiteral("/file%1.tsv").arg(file), text);
        }
    }
    writeInPlace(folder() + "/hoard.tsv", "[Trésor]\nTrésor\n");
    makeWindow();
    QTRY_COMPARE(leaves(own()->menu()).size(), 501);
    m_menu->findChild<QRadioButton *>(option)->click();

    QPlainTextEdit *item = pane("Text1");
    item->setPlainText("kept note");
    item->setFocus();
    QTextCursor start = item->textCursor();
    start.setPosition(0);
    item->setTextCursor(start);
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    QTest::keyClick(item, Qt::Key_K, Qt::ControlModifier);
    QWidget *popup = m_menu->findChild<QWidget *>("findTable");
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    auto *field = popup->findChild<QLineEdit *>("findTableField");
    QCOMPARE(QApplication::focusWidget(), field);
    // The pane kept its text: Ctrl+K is not its delete to the end of the line.
    QCOMPARE(ui::paneText(item), QStringLiteral("kept note"));
    for (const QChar c : keys) {
        if (c == 'v')
            QTest::keyClick(field, Qt::Key_Down);
        else if (c == '^')
            QTest::keyClick(field, Qt::Key_Up);
        else
            QTest::keyClicks(field, QString(c));
    }
    QTest::keyClick(field, Qt::Key_Return);
    QString expected = "kept note";
    if (!rolled.isEmpty()) {
        QVERIFY(!popup->isVisible());
        expected += paneLines(rolled);
    } else {
        QVERIFY(popup->isVisible());
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
    }
    QCOMPARE(ui::paneText(item), expected);

    // Opened again, it starts afresh with every table.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(field->text(), QString());
    QCOMPARE(popup->findChild<QAbstractItemView *>("findTableList")->model()->rowCount(), 501);
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
}

void TestOwnTables::folderReplaced_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("expected"); // the menu once the folder at the path is another
    QTest::newRow("renamed away, a new one made") << "renamed away, a new one made" << QStringList{"&1 New"};
    QTest::newRow("renamed away, another renamed in")
        << "renamed away, another renamed in" << QStringList{"&1 Other"};
    QTest::newRow("removed") << "removed" << QStringList{};
    QTest::newRow("removed, made again with a file of the same name")
        << "removed, made again" << QStringList{"&1 Again"};
}

// Renaming, replacing or removing the tables folder itself: the menu shows
// what the folder at the path holds, and follows it from then on.
void TestOwnTables::folderReplaced()
{
    QFETCH(QString, how);
    QFETCH(QStringList, expected);
    QVERIFY(QDir().mkpath(folder()));
    writeInPlace(folder() + "/shop.tsv", "[Old]\nOld row\n");
    QVERIFY(QDir().mkpath(path("other")));
    writeInPlace(path("other/shop.tsv"), "[Other]\nOther row\n");
    makeWindow();
    QTRY_COMPARE(entryTexts(), QStringList{"&1 Old"});

    QString old; // where the old folder went, if anywhere
    if (how.startsWith("renamed away")) {
        old = path("tables-campaign1");
        QVERIFY(QDir().rename(folder(), old));
        if (how.endsWith("a new one made")) {
            QVERIFY(QDir().mkpath(folder()));
            writeInPlace(folder() + "/new.tsv", "[New]\nNew row\n");
        } else {
            QVERIFY(QDir().rename(path("other"), folder()));
        }
    } else {
        QVERIFY(QDir(folder()).removeRecursively());
        if (how.endsWith("made again")) {
            QVERIFY(QDir().mkpath(folder()));
            writeInPlace(folder() + "/shop.tsv", "[Again]\nAgain row\n");
        }
    }
    if (expected.isEmpty())
        QTRY_VERIFY(!menuShown());
    else
        QTRY_COMPARE(entryTexts(), expected);
    QVERIFY(warnings().isEmpty());

    // The folder now at the path is followed; the old one no longer is.
    QVERIFY(QDir().mkpath(folder()));
    writeByRename(folder() + "/zz.tsv", "[Later]\nLater row\n");
    QTRY_COMPARE(entryTexts(), expected + QStringList{QStringLiteral("&%1 Later").arg(expected.size() + 1)});
    if (!old.isEmpty()) {
        writeInPlace(old + "/shop.tsv", "[Stale]\nStale row\n");
        writeInPlace(old + "/more.tsv", "[Stale too]\nStale row\n");
        QTest::qWait(3 * ui::OwnTables::SettleMs); // time for a change that should not come
        QCOMPARE(entryTexts(), expected + QStringList{QStringLiteral("&%1 Later").arg(expected.size() + 1)});
    }
    tableEntries().first()->trigger();
    QCOMPARE(ui::paneText(pane("Text1")),
             (expected.isEmpty() ? QString("Later") : expected.first().section(' ', 1)) + " row. \r\n");
}

void TestOwnTables::slowCopy_data()
{
    QTest::addColumn<bool>("inFolder");
    QTest::newRow("copied into the tables folder") << true;
    QTest::newRow("an open file rewritten") << false;
}

// A file written a piece at a time, 0.3 s apart, each piece ending inside a
// roll: read as it stands between pieces it is broken, yet nothing tells of
// a fault, and its tables are those of the whole file.
void TestOwnTables::slowCopy()
{
    QFETCH(bool, inFolder);
    QVERIFY(QDir().mkpath(folder()));
    const QString file = inFolder ? folder() + "/slow.tsv" : path("slow.tsv");
    QByteArray bytes = "[Slow]\n";
    for (int i = 1; i <= 2000; ++i)
        bytes += "Item " + QByteArray::number(i) + "\tCommon\t{1d4} gp\n";
    QList<qsizetype> cuts; // just after a '{', ten times
    for (int piece = 1; piece < 10; ++piece)
        cuts << bytes.indexOf('{', bytes.size() * piece / 10) + 1;
    cuts << bytes.size();
    if (!inFolder)
        writeInPlace(file, "[Slow]\nOld\tCommon\t1 cp\n");
    makeWindow();
    if (!inFolder) {
        m_menu->openTableFiles({file});
        QTRY_COMPARE(entryTexts(), QStringList{"&1 Slow"});
    }

    // Anything that would tell of a fault, watched for all along.
    bool marked = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this,
            [&] { marked = marked || !faultTexts().isEmpty() || own()->menu()->title() != "&Tables"; });
    watch.start(5);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    qsizetype done = 0;
    for (const qsizetype cut : std::as_const(cuts)) {
        QCOMPARE(out.write(bytes.mid(done, cut - done)), cut - done);
        QVERIFY(out.flush());
        done = cut;
        QTest::qWait(300);
    }
    out.close();
    QTRY_COMPARE(entryTexts(), QStringList{"&1 Slow"});
    QTest::qWait(ui::OwnTables::FaultSettleMs + 3 * ui::OwnTables::SettleMs);
    QVERIFY(!marked);
    QVERIFY(m_fakes->dialogs.shown.isEmpty());
    m_fakes->random.values = {ScriptedRandom::forRow(2000, 2000), ScriptedRandom::forRow(4, 4)};
    tableEntries().first()->trigger();
    QCOMPARE(ui::paneText(pane("Text3")), QStringLiteral("Common. \r\n"));
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Item 2000. \r\n"));
}

void TestOwnTables::accessKeysStay()
{
    writeInPlace(path("shop.tsv"), ShopFile);
    makeWindow();
    const auto keys = [this] {
        QStringList out;
        for (const QAbstractButton *b : m_menu->findChildren<QAbstractButton *>())
            out << b->objectName() + '=' + b->text() + '=' + b->shortcut().toString();
        return out;
    };
    const QStringList designed = keys();
    m_menu->openTableFiles({path("shop.tsv")});
    QTRY_VERIFY(menuShown());
    QCOMPARE(keys(), designed);

    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    auto *finished = m_menu->findChild<QPushButton *>("Command2");
    QSignalSpy pressed(finished, &QAbstractButton::pressed);
    auto *filemen = m_menu->findChild<QMenu *>("filemen");

    // The first Alt+F still opens File; Alt+T opens Tables, where 1 rolls
    // the first entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    QCOMPARE(QApplication::activePopupWidget(), filemen);
    QCOMPARE(pressed.size(), 0);
    QTest::keyClick(filemen, Qt::Key_Escape);
    QTRY_VERIFY(!filemen->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::activePopupWidget(), own()->menu());
    QTest::keyClick(own()->menu(), Qt::Key_1);
    QTRY_VERIFY(!own()->menu()->isVisible());
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Lantern. \r\n"));
}

void TestOwnTables::howItWasRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("first"); // the window's first lines, "%1" for the file's path
    QTest::newRow("a bad table among good ones")
        << "note.md"
        << QByteArray(
               "# Gear\n\n| Item |\n|---|\n| Rope |\n\n# Bad\n\n| Roll | Item |\n|---|---|\n| 1-3 | Fox |\n"
               "| 4-7 | Owl |\n\n# Pelts\n\n| Roll | Pelt |\n|---|---|\n| 1-3 | Fox |\n| 4-6 | Bear |\n")
        << QStringList{
               "%1:9: table 'Bad' not read: the column 'Roll' holds the numbers of a die but does not "
               "name it: add the die to the column's header, e.g. \"d8\"",
               "[Pelts] line 16: 2 rows, read as d6 from the ranges 1\u20136",
               "[Gear] line 3: 1 row, total weight 1"};
    QTest::newRow("a header inferred")
        << "monsters.csv" << QByteArray("Roll,Monster,Notes\n1-2,Goblin,x\n3-4,Orc,\n5-6,Troll,big\n")
        << QStringList{"[monsters] line 1: read as the header: labels over cells of another kind",
                       "[monsters] line 1: 3 rows, read as d6 from the ranges 1\u20136",
                       "[monsters] line 1: column 'Notes' joined to the item after \" \u2014 \"",
                       "[monsters] line 1: 3 rows, total weight 6"};
    QTest::newRow("no table read") << "broken.tsv" << QByteArray("x\tCommon\t1 cp\n{2d6\tCommon\t1 cp\n")
                                   << QStringList{
                                          "%1:2: a '{' without its '}' (write \\{ for the character itself)"};
}

// How It Was Read shows, in a window of its own, what --check prints for a
// file: the tables not read and the readings inferred first, then every
// table's chances.
void TestOwnTables::howItWasRead()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, first);
    QVERIFY(QDir().mkpath(folder()));
    QFile file(folder() + '/' + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    makeWindow();
    QMenu *howRead = own()->menu()->findChild<QMenu *>(QStringLiteral("howreadmen"));
    QTRY_VERIFY(howRead && howRead->menuAction()->isVisible());
    QCOMPARE(howRead->actions().size(), 1);
    QVERIFY(howRead->actions().first()->text().startsWith("&1 " + name));
    howRead->actions().first()->trigger();
    QTRY_COMPARE(m_fakes->dialogs.count("text"), 1);
    const auto &shown = m_fakes->dialogs.shown.last();
    QCOMPARE(shown.title, "How It Was Read: " + name);
    const QStringList lines = shown.text.split('\n', Qt::SkipEmptyParts);
    for (QString &line : first)
        line.replace("%1", QDir::toNativeSeparators(file.fileName()));
    QCOMPARE(lines.mid(0, first.size()), first);

    // Line for line what --check prints, its messages without the
    // program's name.
    QBuffer in, out, err;
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    cli::run({"oddmentor", "--check", file.fileName()}, in, out, err);
    QStringList printed = QString::fromUtf8(err.data() + out.data()).split('\n', Qt::SkipEmptyParts);
    for (QString &line : printed)
        if (line.startsWith("oddmentor: "))
            line.remove(0, 11);
    QStringList sorted = lines;
    sorted.sort();
    printed.sort();
    QCOMPARE(sorted, printed);
}

// Help's Your Own Tables names every suffix the tables folder loads.
void TestOwnTables::helpNamesEverySuffix()
{
    const QString text = ui::yourOwnTablesText(QStringLiteral("/home/ref/tables"));
    for (const QString &suffix : tables::tableFileSuffixes())
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\.%1\\b").arg(suffix))),
                 qPrintable(suffix));
}

QTEST_MAIN(TestOwnTables)
#include "tst_owntables.moc"

void TestOwnTables::decksDealEveryCardOnce_data()
{
    QTest::addColumn<QByteArray>("tsv");
    QTest::addColumn<QStringList>("cards"); // every card, as items
    QTest::addColumn<QString>("option");    // the batch size
    QTest::addColumn<int>("restartAfter");  // batches before the window is made anew

    QByteArray d20;
    QStringList faces;
    for (int i = 1; i <= 20; ++i) {
        d20 += "Face " + QByteArray::number(i) + "\tCommon\t1 cp\n";
        faces << QStringLiteral("Face %1").arg(i);
    }
    QTest::newRow("d20, ten at a time") << d20 << faces << "Option3" << 1;
    QTest::newRow("d20, five at a time") << d20 << faces << "Option2" << 3;
    QTest::newRow("weights 3, 1, 2") << QByteArray("A\tCommon\t1 cp\t3\nB\tRare\t2 cp\nC\tRare\t3 cp\t2\n")
                                     << QStringList{"A", "A", "A", "B", "C", "C"} << "Option2" << 2;
}

void TestOwnTables::decksDealEveryCardOnce()
{
    QFETCH(QByteArray, tsv);
    QFETCH(QStringList, cards);
    QFETCH(QString, option);
    QFETCH(int, restartAfter);
    QVERIFY(QDir().mkpath(folder()));
    writeInPlace(folder() + "/deck.tsv", tsv);
    makeWindow();
    QTRY_COMPARE(entryTexts(), QStringList{"&1 deck"});
    QAction *deal = firstDeck()->findChild<QAction *>(QStringLiteral("dealmen"));
    QVERIFY(!deal->isChecked());
    deal->trigger();
    QVERIFY(firstDeck()->findChild<QAction *>(QStringLiteral("dealmen"))->isChecked());
    QCOMPARE(cardsLeft(), QStringLiteral("%1 of %1 cards left").arg(cards.size()));

    // Two whole decks, with the window made anew between batches; the
    // scripted values deal cards from all over what is left.
    const int batch = option == "Option3" ? 10 : 5;
    QStringList dealt;
    for (int b = 0; dealt.size() < 2 * cards.size(); ++b) {
        if (b > 0 && b % restartAfter == 0) {
            m_menu.reset();
            makeWindow();
            QTRY_COMPARE(entryTexts(), QStringList{"&1 deck"});
        }
        for (int i = 0; i < batch; ++i)
            m_fakes->random.values.push_back(std::fmod(0.618034 * (b * batch + i), 1.0));
        m_menu->findChild<QRadioButton *>(option)->click();
        tableEntries().first()->trigger();
        dealt += lastItems(batch);
    }
    std::sort(cards.begin(), cards.end());
    for (int round = 0; round < 2; ++round) {
        QStringList these = dealt.mid(round * cards.size(), cards.size());
        std::sort(these.begin(), these.end());
        QCOMPARE(these, cards);
    }
    const qsizetype shuffles = dealt.size() / cards.size();
    QCOMPARE(cardsLeft(),
             QStringLiteral("%1 of %2 cards left, shuffled back %3")
                 .arg(cards.size() - dealt.size() % cards.size())
                 .arg(cards.size())
                 .arg(shuffles == 1 ? QStringLiteral("once") : QStringLiteral("%1 times").arg(shuffles)));
}

void TestOwnTables::deckFollowsAnEdit()
{
    QVERIFY(QDir().mkpath(folder()));
    QByteArray d20;
    for (int i = 1; i <= 20; ++i)
        d20 += "Face " + QByteArray::number(i) + "\tCommon\t1 cp\n";
    const QString file = folder() + "/deck.tsv";
    writeInPlace(file, d20);
    makeWindow();
    QTRY_COMPARE(entryTexts(), QStringList{"&1 deck"});
    firstDeck()->findChild<QAction *>(QStringLiteral("dealmen"))->trigger();
    m_menu->findChild<QRadioButton *>("Option2")->click();
    tableEntries().first()->trigger(); // every value 0: the first card left each time
    QCOMPARE(lastItems(5), (QStringList{"Face 1", "Face 2", "Face 3", "Face 4", "Face 5"}));

    // Face 2 goes and Face 21 comes: the four cards dealt of the rows still
    // there stay dealt. A reroll deals too.
    QSignalSpy read(own(), &ui::OwnTables::fileRead);
    writeInPlace(file, QByteArray(d20).replace("Face 2\tCommon\t1 cp\n", "") + "Face 21\tCommon\t1 cp\n");
    QTRY_VERIFY(!read.isEmpty());
    QCOMPARE(cardsLeft(), QStringLiteral("16 of 20 cards left"));
    tableEntries().first()->trigger();
    QCOMPARE(lastItems(5), (QStringList{"Face 6", "Face 7", "Face 8", "Face 9", "Face 10"}));
    QCOMPARE(cardsLeft(), QStringLiteral("11 of 20 cards left"));

    firstDeck()->findChild<QAction *>(QStringLiteral("shufflemen"))->trigger();
    QCOMPARE(cardsLeft(), QStringLiteral("20 of 20 cards left"));

    // A deck file that cannot be read deals nothing and says why. The
    // window holds its decks once read: the file is spoilt between runs.
    m_menu.reset();
    const QString deck = m_fakes->decks.pathOf(session::DeckShelf::nameFor(file, "deck") + ".deck");
    writeInPlace(deck, "not a deck\n");
    makeWindow();
    QTRY_COMPARE(entryTexts(), QStringList{"&1 deck"});
    m_menu->findChild<QRadioButton *>("Option2")->click();
    const QString before = ui::paneText(pane("Text1"));
    tableEntries().first()->trigger();
    QCOMPARE(ui::paneText(pane("Text1")), before);
    QTRY_COMPARE(m_fakes->dialogs.shown.size(), 1);
    QVERIFY2(
        m_fakes->dialogs.shown.first().text.contains("The deck of deck cannot be read, so nothing was dealt"),
        qPrintable(m_fakes->dialogs.shown.first().text));
    QCOMPARE(cardsLeft(), QStringLiteral("The deck cannot be read"));

    // Off, the deck is put away and the rows roll as before: with repeats.
    firstDeck()->findChild<QAction *>(QStringLiteral("dealmen"))->trigger();
    QTRY_VERIFY(!QFile::exists(deck));
    QVERIFY(!firstDeck()->findChild<QAction *>(QStringLiteral("shufflemen"))->isEnabled());
    tableEntries().first()->trigger();
    QCOMPARE(lastItems(5), QStringList(5, "Face 1"));
}

// A disk that refuses a deck's file: the deck is still dealt from, without
// a repeat, and the Decks submenu says why, without a box, until a write
// works again.
void TestOwnTables::deckWriteRefused()
{
    QVERIFY(QDir().mkpath(folder()));
    QByteArray d20;
    for (int i = 1; i <= 20; ++i)
        d20 += "Face " + QByteArray::number(i) + "\tCommon\t1 cp\n";
    writeInPlace(folder() + "/deck.tsv", d20);
    testsupport::FakeStore decks;
    decks.setLimits(-1, QStringLiteral("Read-only file system"));
    m_menu = std::make_unique<ui::Menu>(ui::Platform{m_fakes->random, m_fakes->clock, m_fakes->dialogs,
                                                     m_fakes->desktop, m_fakes->tables, m_fakes->sessions,
                                                     m_fakes->calendar, decks});
    QTRY_COMPARE(entryTexts(), QStringList{"&1 deck"});
    auto *held = own()->findChild<session::TableDecks *>();
    firstDeck()->findChild<QAction *>(QStringLiteral("dealmen"))->trigger();
    m_menu->findChild<QRadioButton *>("Option3")->click();
    tableEntries().first()->trigger();
    held->flush();
    auto *fault = own()->menu()->findChild<QAction *>(QStringLiteral("deckfaultmen"));
    QTRY_VERIFY(fault->isVisible());
    QCOMPARE(fault->text(), QStringLiteral("Decks not kept: Read-only file system"));
    QVERIFY(!fault->isEnabled());
    QVERIFY(own()->menu()->findChild<QMenu *>(QStringLiteral("decksmen"))->actions().contains(fault));
    QCOMPARE(m_fakes->dialogs.shown.size(), 0);
    QVERIFY(decks.files().isEmpty());
    tableEntries().first()->trigger();
    QStringList faces = lastItems(20);
    faces.sort();
    QCOMPARE(faces.size(), 20);
    QCOMPARE(faces.removeDuplicates(), 0);

    decks.setLimits(-1);
    tableEntries().first()->trigger();
    held->flush();
    QTRY_VERIFY(!fault->isVisible());
    QCOMPARE(decks.files().size(), 1);
    QCOMPARE(cardsLeft(), QStringLiteral("10 of 20 cards left, shuffled back once"));
    m_menu.reset();
}
