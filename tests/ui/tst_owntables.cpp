// The referee's own tables in the main window: the Tables menu, rolls from
// it, and table files followed on disk as they are edited, added, removed,
// broken and dropped. Files live in a temporary folder; the tables folder is
// one inside it, never the user's own.
#include "catalogue.h"
#include "fakes.h"
#include "menu.h"
#include "owntables.h"
#include "panelines.h"
#include "panes.h"

#include <QAction>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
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
    void badEditWarnsOnceAndKeepsLastGoodTable_data();
    void badEditWarnsOnceAndKeepsLastGoodTable();
    void editsWhileAWarningIsOpen_data();
    void editsWhileAWarningIsOpen();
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
    void accessKeysStay();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString folder() const { return path(QStringLiteral("tables")); }
    ui::OwnTables *own() const { return m_menu->findChild<ui::OwnTables *>(); }
    QPlainTextEdit *pane(const char *name)
    {
        return m_menu->findChild<QPlainTextEdit *>(QLatin1String(name));
    }
    // The texts of the Tables menu's table entries, in order.
    QStringList entryTexts() const
    {
        QStringList out;
        for (const QAction *a : own()->menu()->actions()) {
            if (a->isSeparator())
                break;
            out << a->text();
        }
        return out;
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
    m_menu.reset();
    m_fakes.reset();
    m_dir.reset();
}

void TestOwnTables::menuOnlyWithATable_data()
{
    QTest::addColumn<QStringList>("folderFiles");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("shown");
    QTest::newRow("nothing") << QStringList{} << QStringList{} << false;
    QTest::newRow("an empty tables folder") << QStringList{""} << QStringList{} << false;
    QTest::newRow("only a bad file") << QStringList{} << QStringList{"bad.tsv"} << false;
    QTest::newRow("a file given") << QStringList{} << QStringList{"shop.tsv"} << true;
    QTest::newRow("a file in the folder") << QStringList{"shop.tsv"} << QStringList{} << true;
}

void TestOwnTables::menuOnlyWithATable()
{
    QFETCH(QStringList, folderFiles);
    QFETCH(QStringList, opened);
    QFETCH(bool, shown);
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
    else if (!opened.isEmpty())
        QTRY_COMPARE(warnings().size(), 1); // the bad file has been read
    if (shown) {
        QCOMPARE(titles(m_menu->menuBar()), (QStringList{"&File", "&Tables", "&Help"}));
        QCOMPARE(own()->menu()->title(), QStringLiteral("&Tables"));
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
    QTest::newRow("numbers past nine have no access key")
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
                       "10 T10",
                       "11 T11"};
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

    // The menu ends with its two commands.
    const QList<QAction *> actions = own()->menu()->actions();
    QCOMPARE(actions.size(), expected.size() + 3);
    QVERIFY(actions[expected.size()]->isSeparator());
    QCOMPARE(actions[expected.size() + 1]->text(), QStringLiteral("&Open Table File..."));
    QCOMPARE(actions[expected.size() + 2]->text(), QStringLiteral("Show Tables &Folder"));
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
    own()->menu()->actions().first()->trigger();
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
    own()->menu()->actions().first()->trigger();

    // Renamed, a table added, the rows changed; then again, to show the
    // file is still watched after the first change.
    for (const QByteArray &row : {QByteArray("New row"), QByteArray("Newer row")}) {
        writeAs(how, file, "[New]\n" + row + "\tRare\t2 gp\n[Added]\nExtra\n");
        QTRY_COMPARE(entryTexts(), (QStringList{"&1 New\tshop.tsv", "&2 Added"}));
        own()->menu()->actions().first()->trigger();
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

void TestOwnTables::badEditWarnsOnceAndKeepsLastGoodTable_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("in place") << "in place";
    QTest::newRow("by rename") << "by rename";
}

void TestOwnTables::badEditWarnsOnceAndKeepsLastGoodTable()
{
    QFETCH(QString, how);
    const QString file = path("shop.tsv");
    writeInPlace(file, "[Shop]\nLantern\tCommon\t5 sp\n");
    makeWindow();
    m_menu->openTableFiles({file});
    QTRY_COMPARE(entryTexts(), QStringList{"&1 Shop"});
    QSignalSpy read(own(), &ui::OwnTables::fileRead);

    const QByteArray unclosed = "[Shop]\nLantern\tCommon\t5 sp\nRope\tCommon\t{2d6 gp\n";
    const QByteArray unknown = "[Shop]\nLantern\tCommon\t5 sp\n\nRope\t{gems}\t1 cp\n";
    const QString unclosedFault = native("shop.tsv") + ":3: a '{' without its '}'";
    const QString lead = "A table file could not be read:\n\n";
    const struct {
        QByteArray bytes;
        QString warning; // the start of the one box this edit shows; "" for none
        QString entry, rolls;
    } steps[] = {
        {unclosed, unclosedFault, "&1 Shop", "Lantern"},
        {unclosed, "", "&1 Shop", "Lantern"}, // the same fault again: no second box
        {unknown, native("shop.tsv") + ":4: no table named 'gems'", "&1 Shop", "Lantern"},
        {"[Mended]\nTorch\tCommon\t1 cp\n", "", "&1 Mended", "Torch"},
        {unclosed, unclosedFault, "&1 Mended", "Torch"}, // the fault back after a good read
    };
    qsizetype shown = 0;
    for (const auto &step : steps) {
        const qsizetype reads = read.size();
        writeAs(how, file, step.bytes);
        QTRY_VERIFY(read.size() > reads);
        if (step.warning.isEmpty()) {
            QTest::qWait(3 * ui::OwnTables::SettleMs); // time for a box that should not come
        } else {
            ++shown;
            QTRY_COMPARE(warnings().size(), shown);
            QVERIFY2(warnings().last().startsWith(lead + step.warning), qPrintable(warnings().last()));
        }
        QCOMPARE(warnings().size(), shown);
        // The last good table keeps rolling.
        QTRY_COMPARE(entryTexts(), QStringList{step.entry});
        own()->menu()->actions().first()->trigger();
        QVERIFY(ui::paneText(pane("Text1")).endsWith(step.rolls + ". \r\n"));
    }
}

void TestOwnTables::editsWhileAWarningIsOpen_data()
{
    QTest::addColumn<QByteArrayList>("editsWhileOpen");
    QTest::addColumn<QString>("nextWarning"); // the box after the open one; "" for none
    const QByteArray unclosed = "[Shop]\nRope\tCommon\t{2d6 gp\n";
    const QByteArray unknown = "[Shop]\nRope\t{gems}\t1 cp\n";
    const QByteArray good = "[Mended]\nTorch\tCommon\t1 cp\n";
    QTest::newRow("broken twice, then mended") << QByteArrayList{unclosed, unknown, good} << "";
    QTest::newRow("broken twice") << QByteArrayList{unclosed, unknown} << ":2: no table named 'gems'";
    QTest::newRow("removed") << QByteArrayList{unclosed, {}} << "";
}

// Faults found while a warning is open wait for it; by the time it closes,
// only the file's present fault is still worth a box.
void TestOwnTables::editsWhileAWarningIsOpen()
{
    QFETCH(QByteArrayList, editsWhileOpen);
    QFETCH(QString, nextWarning);
    const QString file = path("shop.tsv");
    writeInPlace(file, "[Shop]\nLantern\tCommon\t5 sp\n");
    makeWindow();
    m_menu->openTableFiles({file});
    QTRY_COMPARE(entryTexts(), QStringList{"&1 Shop"});
    QSignalSpy read(own(), &ui::OwnTables::fileRead);

    bool edited = false;
    m_fakes->dialogs.whileWarning = [&] {
        for (const QByteArray &bytes : editsWhileOpen) {
            const qsizetype reads = read.size();
            if (bytes.isNull())
                QVERIFY(QFile::remove(file));
            else
                writeByRename(file, bytes);
            QVERIFY(QTest::qWaitFor([&] { return read.size() > reads; }));
        }
        edited = true;
    };
    writeByRename(file, "[Shop]\nLantern\tCommon\t5 sp\nRope\tCommon\t{2d6 gp\n");
    QTRY_VERIFY(edited);
    QTest::qWait(3 * ui::OwnTables::SettleMs); // time for a box that should not come
    const QStringList shown = warnings();
    QCOMPARE(shown.size(), nextWarning.isEmpty() ? 1 : 2);
    QVERIFY2(shown.first().contains(native("shop.tsv") + ":3: a '{' without its '}'"),
             qPrintable(shown.first()));
    if (!nextWarning.isEmpty())
        QVERIFY2(shown.last().contains(native("shop.tsv") + nextWarning), qPrintable(shown.last()));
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
    QVERIFY(!menuShown());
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
    own()->menu()->actions()[2]->trigger();
    QCOMPARE(ui::paneText(pane("Text1")), paneLines({"Bell", "Comb", "Dice", "Fan", "Bell"}));
    QCOMPARE(ui::paneText(pane("Text2")), paneLines({"--", "--", "--", "--", "--"}));

    // An edit to the note follows, its heading the new name.
    write("a-note.md", "## Hoard\n\n| Item | Cost |\n|---|---|\n| Coin | 1 cp |\n");
    QTRY_COMPARE(entryTexts(), (QStringList{"&1 Hoard", "&2 b-sheet", "&3 Curios"}));
    m_fakes->random.values.push_back(ScriptedRandom::forRow(1, 1));
    m_menu->findChild<QRadioButton *>("Option1")->click();
    own()->menu()->actions()[0]->trigger();
    QVERIFY(ui::paneText(pane("Text1")).endsWith(paneLines({"Coin"})));
    QVERIFY(warnings().isEmpty());
}

void TestOwnTables::showTablesFolder_data()
{
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("warning");
    QTest::newRow("shown") << true << "";
    QTest::newRow("no file manager") << false << "No file manager could be started";
}

void TestOwnTables::showTablesFolder()
{
    QFETCH(bool, opens);
    QFETCH(QString, warning);
    m_fakes->tables.showWorks = opens;
    makeWindow();
    QVERIFY(!QFileInfo::exists(folder()));
    m_menu->findChild<QAction *>("tablesfoldermen")->trigger();
    QVERIFY(QFileInfo(folder()).isDir());
    QCOMPARE(m_fakes->tables.shown, QStringList{folder()});
    QCOMPARE(warnings().size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY(warnings().first().startsWith(warning));

    // The folder made by the command is watched from then on.
    writeInPlace(folder() + "/new.tsv", "Rope\n");
    QTRY_COMPARE(entryTexts(), QStringList{"&1 new"});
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

QTEST_MAIN(TestOwnTables)
#include "tst_owntables.moc"
