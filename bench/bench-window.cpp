// Figures for the window at the table after thousands of rolls: a click
// beside 100,000 lines against the same click in an empty window and in a
// pane that rewrites its whole text, start-up against a Qt Core program
// that prints one line, memory per item, a soak, the panes as rows, and the
// referee's own tables in the window. Drives the real main window offscreen
// and prints one "name: value" line per figure; medians over repeated runs.
#include "benchwindow.h"
#include "book.h"
#include "formats.h"
#include "frmsplash.h"
#include "owntables.h"
#include "panes.h"
#include "rowedits.h"
#include "timing.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace bench;

namespace {

// The yardstick: a pane that reads its whole text and writes it back on
// every append, as a plain text box without an append operation must.
class NaivePanes final : public roller::ResultPanes {
public:
    explicit NaivePanes(std::array<QPlainTextEdit *, 3> panes) : m_panes(panes) {}
    void append(Pane pane, std::string_view text) override
    {
        QPlainTextEdit *p = m_panes[std::size_t(pane)];
        p->setPlainText(p->toPlainText()
                        + QString::fromUtf8(text.data(), qsizetype(text.size()))
                              .replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }

private:
    std::array<QPlainTextEdit *, 3> m_panes;
};

double clickMs(Window &bench, int prefill, int runs)
{
    bench.fill(prefill);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(bench.click());
    return median(times);
}

double naiveClickMs(int prefill, int runs)
{
    QWidget window;
    std::array<QPlainTextEdit *, 3> panes{new QPlainTextEdit(&window), new QPlainTextEdit(&window),
                                          new QPlainTextEdit(&window)};
    for (int i = 0; i < 3; ++i)
        panes[std::size_t(i)]->setGeometry(i * 170, 0, 160, 150);
    window.resize(510, 150);
    window.show();
    const QString text = lines(prefill);
    for (QPlainTextEdit *p : panes)
        p->setPlainText(text);
    QCoreApplication::processEvents();

    CyclingRandom random;
    testsupport::FixedClock clock;
    roller::Roller roller(random, clock);
    NaivePanes naive(panes);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(msOf([&] {
            roller.RollItems(catalogue::table(1), 10, naive);
            QCoreApplication::processEvents();
        }));
    return median(times);
}

// The longest time the UI thread goes without handling events while work
// runs, measured by a 1 ms timer: how long the window stays frozen.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, double(m_since.nsecsElapsed()) / 1e6);
            m_since.start();
        });
        m_since.start();
        m_timer.start();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// Runs the event loop until done() or the time is up; the time taken.
double msUntil(const std::function<bool()> &done, int limitMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(timer.nsecsElapsed()) / 1e6;
}

// A table file of rows rows; every row rolls dice and one in four draws a
// row of a built-in table.
QByteArray tableText(int rows, const QByteArray &name)
{
    QByteArray text = "[" + name + "]\n";
    text.reserve(rows * 40);
    for (int i = 0; i < rows; ++i) {
        text += "Item " + QByteArray::number(i);
        text += i % 4 ? "\tCommon\t{2d6} gp\n" : " with {minerals}\tRare\t{1d4*10} sp\n";
    }
    return text;
}

QStringList entryTexts(ui::Menu &menu)
{
    // After Find Table and its separator, up to the next separator.
    QStringList out;
    const QList<QAction *> all = menu.findChild<ui::OwnTables *>()->menu()->actions();
    for (qsizetype i = 2; i < all.size() && !all[i]->isSeparator(); ++i)
        out << all[i]->text();
    return out;
}

// The referee's own tables in the window: a roll of 10 from a table with
// references and dice beside a category button's at the same pane size;
// reloading files of 10,000 and 1,000,000 rows after an edit.
void ownTableFigures(Window &bench)
{
    const QString shop = bench.temp.filePath(QStringLiteral("shop.tsv"));
    writeFile(shop,
              "[Stock]\n"
              "A pouch of {gems}\tUncommon\t{2d6} gp\n"
              "{1d4} lumps of {minerals}\tCommon\t{1d6*10} sp\n"
              "{finished-items}\t\t\n"
              "[Gems]\n"
              "Agate\tCommon\t10 gp\n"
              "Jade\tRare\t{1d4*10} gp\n");
    bench.menu->openTableFiles({shop});
    msUntil([&] { return !entryTexts(*bench.menu).isEmpty(); });
    QAction *entry = bench.menu->findChild<QAction *>(QStringLiteral("tablemen1"));
    if (!entry) {
        std::printf("own_table_error: %s\n", qPrintable(bench.dialogs.shown.value(0).text));
        return;
    }
    const auto own = [&] {
        return msOf([entry] {
            entry->trigger();
            QCoreApplication::processEvents();
        });
    };
    for (int prefill : {0, 10000}) {
        bench.fill(prefill);
        std::vector<double> buttons, owns;
        for (int i = 0; i < 41; ++i) { // interleaved, so drift hits both alike
            buttons.push_back(bench.click(3));
            owns.push_back(own());
        }
        const double b = median(buttons), o = median(owns);
        std::printf("own_roll_ms_%d: %.3f\nbutton_roll_ms_%d: %.3f\nown_roll_ratio_%d: %.2f\n", prefill, o,
                    prefill, b, prefill, o / b);
    }
    bench.fill(0);

    // An edit to a small file, from the write to the new entry in the menu
    // (the file settles for OwnTables::SettleMs first).
    std::vector<double> edits;
    for (int i = 0; i < 9; ++i) {
        const QByteArray name = "Edit" + QByteArray::number(i);
        writeFile(shop, "[" + name + "]\nRope\tCommon\t1 cp\n");
        edits.push_back(msUntil([&] { return entryTexts(*bench.menu).value(0) == "&1 " + name; }));
    }
    print("edit_to_menu_ms", median(edits));

    for (int rows : {10000, 1000000}) {
        const QString path = bench.temp.filePath(QStringLiteral("big%1.tsv").arg(rows));
        writeFile(path, tableText(rows, "First"));
        // What a read costs on whichever thread does it.
        std::vector<double> reads;
        for (int i = 0; i < (rows > 10000 ? 3 : 9); ++i)
            reads.push_back(msOf([&] { tables::readBookFile(path); }));
        std::printf("read_ms_%d: %.3f\n", rows, median(reads));

        const long before = rssKb();
        bench.menu->openTableFiles({path});
        const QString second = QStringLiteral("&2 First");
        msUntil([&] { return entryTexts(*bench.menu).value(1).startsWith(second); });
        std::printf("rss_kb_per_row_%d: %.3f\n", rows, double(rssKb() - before) / rows);

        // The edit: the first table renamed, read again off the UI thread.
        std::vector<double> stalls, reloads;
        for (int i = 0; i < (rows > 10000 ? 3 : 9); ++i) {
            const QByteArray name = "Edited" + QByteArray::number(i);
            writeFile(path, tableText(rows, name));
            StallMeter meter;
            reloads.push_back(
                msUntil([&] { return entryTexts(*bench.menu).value(1).startsWith("&2 " + name); }));
            stalls.push_back(meter.longestMs());
        }
        std::printf("reload_ms_%d: %.1f\nreload_ui_stall_ms_%d: %.3f\n", rows, median(reloads), rows,
                    *std::max_element(stalls.begin(), stalls.end()));
        QFile::remove(path);
        msUntil([&] { return entryTexts(*bench.menu).size() == 1; });
    }

    // The tables folder renamed away and a new one made with a file in it,
    // to the new file's entry (goal under 500); a file of it broken, to the
    // mark on the menu (it waits for the file to stay as it is).
    testsupport::FakeTablesFolder folder;
    folder.folder = bench.temp.filePath(QStringLiteral("tables"));
    QDir().mkpath(folder.folder);
    writeFile(folder.folder + QStringLiteral("/first.tsv"), "[First]\nRope\tCommon\t1 cp\n");
    ui::Menu window(ui::Platform{bench.random, bench.clock, bench.dialogs, bench.desktop, folder,
                                 bench.sessions, bench.calendar, bench.decks});
    window.show();
    msUntil([&] { return entryTexts(window).value(0) == "&1 First"; });
    std::vector<double> swaps, marks;
    for (int i = 0; i < 9; ++i) {
        const QString name = QStringLiteral("Campaign%1").arg(i);
        QElapsedTimer timer;
        timer.start();
        QDir().rename(folder.folder, bench.temp.filePath(QStringLiteral("tables-") + name));
        QDir().mkpath(folder.folder);
        writeFile(folder.folder + QStringLiteral("/new.tsv"),
                  "[" + name.toUtf8() + "]\nRope\tCommon\t1 cp\n");
        msUntil([&] { return entryTexts(window).value(0) == "&1 " + name; });
        swaps.push_back(double(timer.nsecsElapsed()) / 1e6);
        QMenu *tables = window.findChild<ui::OwnTables *>()->menu();
        writeFile(folder.folder + QStringLiteral("/new.tsv"),
                  "[" + name.toUtf8() + "]\nRope\tCommon\t{1 cp\n");
        marks.push_back(msUntil([&] { return tables->title() != QStringLiteral("&Tables"); }));
    }
    print("folder_swap_to_menu_ms", median(swaps));
    print("fault_to_mark_ms", median(marks));
    std::fflush(stdout);
}

// Reroll Rows and its undo over 20,000 selected rolled rows, and a paste of
// 10,000 whole rows copied from a pane, each with the repaint it causes.
void manyRowFigures(Window &bench)
{
    auto *edits = bench.menu->findChild<ui::RowEdits *>();
    QPlainTextEdit *item = bench.child<QPlainTextEdit>("Text1");
    bench.fill(0);
    roller::Roller roller(bench.random, bench.clock);
    edits->roll({1, {}, {}},
                [&](roller::ResultPanes &panes) { roller.RollItems(catalogue::table(1), 20000, panes); });
    QCoreApplication::processEvents();
    item->setFocus();
    std::vector<double> rerolls, undos;
    for (int i = 0; i < 5; ++i) {
        item->selectAll();
        rerolls.push_back(msOf([&] {
            bench.child<QAction>("rerollmen")->trigger();
            QCoreApplication::processEvents();
        }));
        undos.push_back(msOf([&] {
            edits->undo();
            QCoreApplication::processEvents();
        }));
    }
    print("rows_reroll_ms_20000", median(rerolls));
    print("rows_undo_reroll_ms_20000", median(undos));
    // What each reroll kept for Ctrl+Z costs, five of them in a row.
    const long before = rssKb();
    for (int i = 0; i < 5; ++i) {
        item->selectAll();
        bench.child<QAction>("rerollmen")->trigger();
        QCoreApplication::processEvents();
    }
    print("rows_reroll_kb_kept_20000", double(rssKb() - before) / 5, 0);
    for (int i = 0; i < 5; ++i)
        edits->undo();

    QTextCursor rows(item->document());
    rows.setPosition(item->document()->findBlockByNumber(10000).position(), QTextCursor::KeepAnchor);
    item->setTextCursor(rows);
    item->copy();
    std::vector<double> pastes;
    for (int i = 0; i < 5; ++i) {
        item->setTextCursor(QTextCursor(item->document()));
        pastes.push_back(msOf([&] {
            item->paste();
            QCoreApplication::processEvents();
        }));
        edits->undo();
    }
    print("rows_paste_ms_10000", median(pastes));
    print("rows_after_paste", edits->rowCount(), 0);
    std::fflush(stdout);
}

// Find Table over a library of 1,000 tables in 10 folders of 10 files:
// Ctrl+K to the popup painted with every table listed (goal under 50), and
// each key typed to the list narrowed and painted (goal under 10).
void findTableFigures(Window &bench)
{
    testsupport::FakeTablesFolder folder;
    folder.folder = bench.temp.filePath(QStringLiteral("library"));
    const char *words[] = {"Gems",  "Arms",    "Hoard",  "Trinkets", "Herbs",
                           "Tools", "Scrolls", "Relics", "Pelts",    "Spices"};
    for (int f = 0; f < 10; ++f) {
        const QString dir = folder.folder + QStringLiteral("/Region %1/Town %1").arg(f);
        QDir().mkpath(dir);
        for (int file = 0; file < 10; ++file) {
            QByteArray text;
            for (int t = 0; t < 10; ++t)
                text += QByteArray("[") + words[t] + " of " + words[file] + " " + QByteArray::number(f)
                    + "]\nRope\tCommon\t1 cp\n";
            writeFile(dir + QStringLiteral("/market%1.tsv").arg(file), text);
        }
    }
    ui::Menu window(ui::Platform{bench.random, bench.clock, bench.dialogs, bench.desktop, folder,
                                 bench.sessions, bench.calendar, bench.decks});
    window.show();
    QAction *find = window.findChild<QAction *>(QStringLiteral("findtablemen"));
    msUntil([&] { return window.findChild<QAction *>(QStringLiteral("tablemen1000")) != nullptr; });
    window.activateWindow();
    QCoreApplication::processEvents();

    const auto key = [](QWidget *to, Qt::Key k, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(to, &release);
    };
    std::vector<double> opens, keys;
    for (int run = 0; run < 21; ++run) {
        QWidget *popup = nullptr;
        opens.push_back(msOf([&] {
            find->trigger();
            popup = window.findChild<QWidget *>(QStringLiteral("findTable"));
            popup->repaint();
            QCoreApplication::processEvents();
        }));
        QWidget *field = popup->findChild<QWidget *>(QStringLiteral("findTableField"));
        for (const QChar c : QStringLiteral("of gems 7")) {
            keys.push_back(msOf([&] {
                key(field, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key(c.toUpper().unicode()),
                    QString(c));
                popup->repaint();
                QCoreApplication::processEvents();
            }));
        }
        key(field, Qt::Key_Escape, {});
        QCoreApplication::processEvents();
    }
    print("find_table_open_ms_1000", median(opens));
    print("find_table_key_ms_1000", median(keys));
    print("find_table_key_max_ms_1000", *std::max_element(keys.begin(), keys.end()));
    std::fflush(stdout);
}

// The panes as one table of rows at 100,000 lines: Return in a pane (the
// other two panes following), the undo of a 10-row roll, a Reroll of one
// row and a Copy of 10 rows, each with the repaint it causes.
void rowFigures(Window &bench)
{
    // The 10-item click beside 100,000 lines against the same click in an
    // empty window, interleaved so that the machine's other work hits both
    // alike.
    {
        Window empty;
        bench.fill(100000);
        std::vector<double> clicks0, clicks100k;
        for (int i = 0; i < 41; ++i) {
            if (i % 10 == 0)
                empty.fill(0);
            clicks0.push_back(empty.click());
            clicks100k.push_back(bench.click());
        }
        const double c0 = median(clicks0), c100k = median(clicks100k);
        std::printf("rows_click_ms_0: %.3f\nrows_click_ms_100000: %.3f\nrows_click_ratio: %.2f\n", c0, c100k,
                    c100k / c0);
    }

    constexpr int Half = 50000;
    auto *edits = bench.menu->findChild<ui::RowEdits *>();
    bench.fill(Half);
    bench.click(); // ten rolled rows in the middle, to reroll
    edits->append(lines(Half), lines(Half), lines(Half));
    QCoreApplication::processEvents();
    QPlainTextEdit *item = bench.child<QPlainTextEdit>("Text1");
    const auto placeAt = [item](int row, int rows = 0) {
        QTextCursor cursor(item->document()->findBlockByNumber(row));
        if (rows > 0)
            cursor.setPosition(item->document()->findBlockByNumber(row + rows).position(),
                               QTextCursor::KeepAnchor);
        else
            cursor.movePosition(QTextCursor::EndOfBlock);
        item->setTextCursor(cursor);
        item->setFocus();
    };
    const auto ms = [](int runs, const std::function<void()> &before, const std::function<void()> &work) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            before();
            times.push_back(msOf([&] {
                work();
                QCoreApplication::processEvents();
            }));
        }
        return median(times);
    };
    print("rows_return_ms_100000",
          ms(
              21, [&] { placeAt(Half - 20); },
              [&] {
                  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                  QCoreApplication::sendEvent(item, &press);
              }));
    print("rows_undo_roll_ms_100000",
          ms(
              21, [&] { bench.click(); }, [&] { edits->undo(); }));
    print("rows_reroll_ms_100000",
          ms(
              21, [&] { placeAt(Half + 3); }, [&] { bench.child<QAction>("rerollmen")->trigger(); }));
    print("rows_copy_ms_100000",
          ms(
              21, [&] { placeAt(Half - 5, 10); }, [&] { bench.child<QAction>("copyrowsmen")->trigger(); }));
    print("rows_count", edits->rowCount(), 0);
    manyRowFigures(bench);
}

// Child process: time from main to the first paint of the splash (or of a
// bare widget), then the resident memory at that moment.
enum class First { Splash, Bare, OneLabel };

int startupChild(First kind, const QElapsedTimer &sinceMain, int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget *first = nullptr;
    switch (kind) {
    case First::Splash: first = new ui::frmSplash; break;
    case First::Bare: first = new QWidget; break;
    case First::OneLabel: // the least any window that shows text costs
        first = new QWidget;
        new QLabel(QStringLiteral("Oddmentor"), first);
        break;
    }
    struct PaintWatch : QObject {
        const QElapsedTimer &since;
        explicit PaintWatch(const QElapsedTimer &s) : since(s) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                const double ms = double(since.nsecsElapsed()) / 1e6;
                QMetaObject::invokeMethod(
                    qApp,
                    [ms] {
                        std::printf("%.3f %ld\n", ms, rssKb());
                        QCoreApplication::exit(0);
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
    } watch(sinceMain);
    first->installEventFilter(&watch);
    first->show();
    const int rc = app.exec();
    delete first;
    return rc;
}

std::pair<double, double> startup(const QString &program, const char *mode, int runs)
{
    std::vector<double> ms, kb;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(program, {QString::fromLatin1(mode)});
        child.waitForFinished(30000);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() == 2) {
            ms.push_back(fields[0].toDouble());
            kb.push_back(fields[1].toDouble());
        }
    }
    if (ms.empty())
        return {-1, -1};
    return {median(ms), median(kb)};
}

// Resident memory growth per rolled item over 10,000 clicks of 10 items,
// after the panes have settled.
int memoryChild()
{
    Window bench;
    for (int i = 0; i < 500; ++i)
        bench.click();
    bench.fill(0);
    const long before = rssKb();
    for (int i = 0; i < 10000; ++i)
        bench.click(i % 7 + 1);
    QCoreApplication::processEvents();
    print("kb_per_item", double(rssKb() - before) / 100000.0);
    return 0;
}

// 10,000 clicks over every category and batch size, a Clear every 1,000
// clicks and a save every 2,500.
int soakChild()
{
    Window bench;
    const char *options[] = {"Option1", "Option2", "Option3"};
    std::vector<double> soak;
    soak.reserve(10000);
    for (int i = 1; i <= 10000; ++i) {
        bench.child<QRadioButton>(options[i % 3])->click();
        soak.push_back(bench.click(i % 7 + 1));
        if (i % 1000 == 0)
            bench.child<QPushButton>("Command9")->click();
        if (i % 2500 == 0)
            bench.menu->findChild<QAction *>(QStringLiteral("savemen"))->trigger();
    }
    print("soak_click_ms_p50", percentile(soak, 0.50));
    print("soak_click_ms_p99", percentile(soak, 0.99));
    print("soak_rss_kb_end", double(rssKb()), 0);
    if (const int failures = bench.dialogs.count(QStringLiteral("warning")))
        std::printf("soak_save_failures: %d\n", failures);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    offscreenUnlessSet();
    if (argc > 1 && qstrcmp(argv[1], "--startup-splash") == 0)
        return startupChild(First::Splash, sinceMain, argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--startup-bare") == 0)
        return startupChild(First::Bare, sinceMain, argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--startup-label") == 0)
        return startupChild(First::OneLabel, sinceMain, argc, argv);

    QApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--help" || mode == "-h") {
        std::printf("Usage: %s [MODE]\n"
                    "Prints one \"name: value\" line per figure (medians over repeated runs).\n"
                    "With no mode: every figure below, each group in a fresh process.\n\n"
                    "  --clicks      a click beside 0 to 100,000 lines, Clear, and start-up\n"
                    "  --memory      resident memory per rolled item over 10,000 clicks\n"
                    "  --soak        10,000 clicks with a Clear every 1,000 and a save every 2,500\n"
                    "  --rows        the panes as rows at 100,000 lines: Return, undo of a roll,\n"
                    "                Reroll of one row, Copy of 10 rows; Reroll and its undo over\n"
                    "                20,000 rows, a paste of 10,000 whole rows\n"
                    "  --many-rows   only Reroll and its undo over 20,000 rows and the paste\n"
                    "  --own-tables  the referee's own tables in the window\n"
                    "  --find-table  Find Table over 1,000 tables in folders\n",
                    argv[0]);
        return 0;
    }
    if (mode == "--rows") {
        Window bench;
        rowFigures(bench);
        return 0;
    }
    if (mode == "--many-rows") {
        Window bench;
        manyRowFigures(bench);
        return 0;
    }
    if (mode == "--memory")
        return memoryChild();
    if (mode == "--soak")
        return soakChild();
    if (mode == "--own-tables") {
        Window bench;
        ownTableFigures(bench);
        return 0;
    }
    if (mode == "--find-table") {
        Window bench;
        findTableFigures(bench);
        return 0;
    }
    if (!mode.isEmpty() && mode != "--clicks") {
        std::fprintf(stderr, "%s: unknown mode '%s'; try --help\n", argv[0], mode.constData());
        return 2;
    }
    const QString self = QCoreApplication::applicationFilePath();

    // Memory at start, measured in fresh processes before this one grows.
    const auto [startupMs, rssStart] = startup(self, "--startup-splash", 15);
    const auto [bareMs, bareRss] = startup(self, "--startup-bare", 15);
    const auto [labelMs, labelRss] = startup(self, "--startup-label", 15);
    // The whole process, start to exit after the splash's first paint,
    // against a Qt Core program that prints one line.
    const Ratio startupWall = interleaved(
        15, [&] { return programMs(self, {QStringLiteral("--startup-splash")}); },
        [] { return programMs(floorStartBinary(), {}); });

    Window bench;
    const double click0 = clickMs(bench, 0, 41);
    const double click1k = clickMs(bench, 1000, 41);
    const double click10k = clickMs(bench, 10000, 41);
    const double click100k = clickMs(bench, 100000, 41);
    print("click_ms_0", click0);
    print("click_ms_1000", click1k);
    print("click_ms_10000", click10k);
    print("click_ms_100000", click100k);

    const double naive1k = naiveClickMs(1000, 9);
    print("naive_click_ms_1000", naive1k);
    const double naive10k = naiveClickMs(10000, 5);
    print("naive_click_ms_10000", naive10k);
    const double naive100k = naiveClickMs(100000, 3);
    print("naive_click_ms_100000", naive100k);
    print("flat_ratio", click100k / click0, 2);
    print("speedup_100000", naive100k / click100k, 0);

    std::vector<double> clears;
    for (int i = 0; i < 5; ++i) {
        bench.fill(100000);
        clears.push_back(msOf([&] {
            bench.child<QPushButton>("Command9")->click();
            QCoreApplication::processEvents();
        }));
    }
    print("clear_ms_100000", median(clears));

    print("startup_ms", startupMs);
    print("bare_startup_ms", bareMs);
    print("startup_ratio", startupMs / bareMs, 2);
    print("one_label_startup_ms", labelMs);
    printRatio("startup_process", startupWall);
    print("rss_kb_start", rssStart, 0);
    print("bare_rss_kb", bareRss, 0);
    if (!mode.isEmpty())
        return 0;

    // Memory, the soak, the rows and the referee's own tables each start
    // from a fresh process, so what earlier figures left behind does not
    // blur them.
    for (const char *group : {"--memory", "--soak", "--rows", "--own-tables", "--find-table"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(self, {QString::fromLatin1(group)});
        child.waitForFinished(-1);
    }
    return 0;
}
