// Figures for how Oddmentor behaves at the table after thousands of rolls.
// Drives the real main window offscreen and prints one "name: value" line
// per figure; medians over repeated runs.
#include "book.h"
#include "commandline.h"
#include "draw.h"
#include "fakes.h"
#include "formats.h"
#include "frmsplash.h"
#include "menu.h"
#include "owntables.h"
#include "panes.h"
#include "rowedits.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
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
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A fixed, repeating sequence of draws, so every run rolls the same rows.
class CyclingRandom final : public roller::RandomSource {
public:
    void reseed(float) override {}
    double next() override
    {
        m_step = (m_step + 7) % 97;
        return m_step / 97.0;
    }

private:
    int m_step = 0;
};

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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

double msOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// A line of /proc/self/status in kilobytes: VmRSS now, VmHWM at its peak.
long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

long rssKb()
{
    return statusKb("VmRSS:");
}

void print(const char *name, double value, int decimals = 3)
{
    std::printf("%s: %.*f\n", name, decimals, value);
    std::fflush(stdout);
}

QString lines(int count)
{
    QString text;
    text.reserve(count * 16);
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Prefilled line %1\n").arg(i % 1000);
    return text;
}

struct Bench {
    CyclingRandom random;
    testsupport::FixedClock clock;
    testsupport::FakeDialogs dialogs; // every prompt answered "": the fallback name
    testsupport::FakeDesktop desktop;
    testsupport::FakeTablesFolder tables; // none
    QTemporaryDir temp;
    std::unique_ptr<ui::Menu> menu;

    Bench()
    {
        desktop.folder = temp.filePath(QStringLiteral("Desktop"));
        menu = std::make_unique<ui::Menu>(ui::Platform{random, clock, dialogs, desktop, tables});
        menu->show();
        QCoreApplication::processEvents();
        child<QRadioButton>("Option3")->click();
    }
    template<typename T> T *child(const char *name) { return menu->findChild<T *>(QLatin1String(name)); }
    std::array<QPlainTextEdit *, 3> panes()
    {
        return {child<QPlainTextEdit>("Text1"), child<QPlainTextEdit>("Text2"),
                child<QPlainTextEdit>("Text3")};
    }
    void fill(int count)
    {
        child<QPushButton>("Command9")->click();
        const QString text = lines(count);
        menu->findChild<ui::RowEdits *>()->append(text, text, text);
        QCoreApplication::processEvents();
    }
    // One click on a category button, including the repaint it causes.
    double click(int category = 1)
    {
        QPushButton *b = menu->findChild<QPushButton *>(QStringLiteral("Command%1").arg(category));
        return msOf([b] {
            b->click();
            QCoreApplication::processEvents();
        });
    }
};

double clickMs(Bench &bench, int prefill, int runs)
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

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::printf("cannot write %s\n", qPrintable(path));
}

QStringList entryTexts(ui::Menu &menu)
{
    QStringList out;
    for (const QAction *a : menu.findChild<ui::OwnTables *>()->menu()->actions()) {
        if (a->isSeparator())
            break;
        out << a->text();
    }
    return out;
}

// The referee's own tables in the window: a roll of 10 from a table with
// references and dice beside a category button's at the same pane size;
// reloading files of 10,000 and 1,000,000 rows after an edit.
void ownTableFigures(Bench &bench)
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
    ui::Menu window(ui::Platform{bench.random, bench.clock, bench.dialogs, bench.desktop, folder});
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

// The panes as one table of rows at 100,000 lines: Return in a pane (the
// other two panes following), the undo of a 10-row roll, a Reroll of one
// row and a Copy of 10 rows, each with the repaint it causes.
void rowFigures(Bench &bench)
{
    // The 10-item click beside 100,000 lines against the same click in an
    // empty window, interleaved so that the machine's other work hits both
    // alike.
    {
        Bench empty;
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
              21, [&] { placeAt(Half + 3); }, [&] { edits->rerollRows(); }));
    print("rows_copy_ms_100000",
          ms(
              21, [&] { placeAt(Half - 5, 10); }, [&] { edits->copyRows(); }));
    print("rows_count", edits->rowCount(), 0);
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
    Bench bench;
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
    Bench bench;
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

// Wall time of one run of the program on the command line, output to
// /dev/null, from start to exit.
double programMs(const QStringList &args)
{
    QProcess child;
    child.setStandardOutputFile(QProcess::nullDevice());
    return msOf([&] {
        child.start(QStringLiteral(ODDMENTOR_BINARY), args);
        child.waitForFinished(-1);
    });
}

double medianProgramMs(const QStringList &args, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(programMs(args));
    return median(ms);
}

// A million items to /dev/null: through the program end to end, and through
// the library alone.
void commandLineFigures()
{
    const QStringList million{QStringLiteral("--roll"),  QStringLiteral("1"),  QStringLiteral("-n"),
                              QStringLiteral("1000000"), QStringLiteral("-s"), QStringLiteral("1")};
    for (const char *format : {"text", "tsv", "json"}) {
        const double ms =
            medianProgramMs(million + QStringList{QStringLiteral("-f"), QLatin1String(format)}, 5);
        std::printf("cli_items_per_s_%s: %.0f\n", format, 1e6 / (ms / 1000));
    }
    QFile devNull(QProcess::nullDevice());
    devNull.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i)
        ms.push_back(msOf(
            [&] { cli::run(QStringList{QStringLiteral("oddmentor")} + million, devNull, devNull, err); }));
    print("cli_library_items_per_s", 1e6 / (median(ms) / 1000), 0);

    print(
        "cli_roll_1_ms",
        medianProgramMs(
            {QStringLiteral("--roll"), QStringLiteral("1"), QStringLiteral("-n"), QStringLiteral("1")}, 21));
    print("cli_version_ms", medianProgramMs({QStringLiteral("--version")}, 21));
    std::fflush(stdout);
}

// The referee's own tables: rolls inside every row, and a million-row file
// loaded, checked and drawn without repeats.
void tableFigures()
{
    QTemporaryDir dir;
    QFile devNull(QProcess::nullDevice());
    devNull.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    const auto runMs = [&](const QStringList &args, int runs) {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i)
            ms.push_back(msOf(
                [&] { cli::run(QStringList{QStringLiteral("oddmentor")} + args, devNull, devNull, err); }));
        return median(ms);
    };
    const auto write = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        writeFile(path, bytes);
        return path;
    };

    QByteArray rolling;
    for (int i = 0; i < 1000; ++i)
        rolling += "Sack " + QByteArray::number(i) + " of {1d6} {minerals}\tCommon\t{2d6} gp\n";
    const QString rollingFile = write("rolling.tsv", rolling);
    for (const char *format : {"tsv", "text"}) {
        const double ms =
            runMs({QStringLiteral("--table"), rollingFile, QStringLiteral("-n"), QStringLiteral("1000000"),
                   QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-f"), QLatin1String(format)},
                  5);
        std::printf("tables_rolling_results_per_s_%s: %.0f\n", format, 1e6 / (ms / 1000));
    }

    QByteArray million;
    million.reserve(30'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        million += "Item " + QByteArray::number(i) + (i % 10 ? "\tCommon\t1 cp\t" : "\tRare\t{1d20} gp\t")
            + QByteArray::number(i % 7 + 1) + '\n';
    const QString millionFile = write("million.tsv", million);
    std::vector<double> loads;
    for (int i = 0; i < 3; ++i)
        loads.push_back(msOf([&] { tables::parseBook(million, QStringLiteral("million")); }));
    print("tables_load_ms_1000000", median(loads));
    print("tables_check_ms_1000000", runMs({QStringLiteral("--check"), millionFile}, 3));
    // The draws alone, without reading the file or writing the rows.
    const auto book = tables::parseBook(million, QStringLiteral("million")).book;
    std::vector<double> draws;
    for (int i = 0; i < 3; ++i)
        draws.push_back(msOf([&] {
            tables::Draw draw(book, 0);
            roller::Xoshiro256 source(1);
            long sum = 0;
            draw.unique(source, 1'000'000, [&](const tables::Result &r) { sum += r.row; });
            if (sum != 500'000'500'000)
                std::printf("unique draws repeated a row\n");
        }));
    print("tables_unique_draw_ms_1000000", median(draws));
    print("tables_unique_ms_1000000",
          runMs({QStringLiteral("--table"), millionFile, QStringLiteral("-u"), QStringLiteral("-n"),
                 QStringLiteral("1000000"), QStringLiteral("-f"), QStringLiteral("tsv")},
                3));

    // The other formats: a million-row Markdown table and CSV, each loaded
    // and checked through the command line as the .tsv above; a roll table
    // of 100,000 results loaded; and a million rows written out.
    QByteArray markdown = "## Hoard\n\n| Item | Scarcity | Cost | Weight |\n|---|---|---|---|\n";
    QByteArray csv = "Item,Scarcity,Cost,Weight\n";
    markdown.reserve(40'000'000);
    csv.reserve(30'000'000);
    for (int i = 0; i < 1'000'000; ++i) {
        const QByteArray n = QByteArray::number(i), w = QByteArray::number(i % 7 + 1);
        markdown += "| Item " + n + (i % 10 ? " | Common | 1 cp | " : " | Rare | {1d20} gp | ") + w + " |\n";
        csv += "\"Item, " + n + (i % 10 ? "\",Common,1 cp," : "\",Rare,{1d20} gp,") + w + '\n';
    }
    print("tables_md_check_ms_1000000", runMs({QStringLiteral("--check"), write("million.md", markdown)}, 3));
    print("tables_csv_check_ms_1000000", runMs({QStringLiteral("--check"), write("million.csv", csv)}, 3));
    QByteArray json = "{\"name\": \"Hoard\", \"formula\": \"1d100000\", \"results\": [\n";
    for (int i = 1; i <= 100'000; ++i)
        json += "{\"type\": 0, \"text\": \"<p>Result " + QByteArray::number(i)
            + " [[1d6]]</p>\", \"weight\": 1, " + "\"range\": [" + QByteArray::number(i) + ", "
            + QByteArray::number(i) + "], \"drawn\": false}" + (i < 100'000 ? ",\n" : "\n");
    json += "]}\n";
    std::vector<double> jsonLoads;
    for (int i = 0; i < 3; ++i)
        jsonLoads.push_back(
            msOf([&] { tables::parseBook(json, QStringLiteral("hoard"), tables::Format::Json); }));
    print("tables_json_load_ms_100000", median(jsonLoads));
    for (const char *format : {"tsv", "md", "csv", "json"})
        print(
            qPrintable(QStringLiteral("tables_export_%1_ms_1000000").arg(QLatin1String(format))),
            runMs({QStringLiteral("--table"), millionFile, QStringLiteral("--export"), QLatin1String(format)},
                  3));
    std::fflush(stdout);
}

// The files of the filter and output figures, by name: each made, run
// through the command line once in a fresh process, and timed there, so
// its peak memory is its own.
struct FilterCase {
    const char *name;
    std::function<QByteArray()> file;
    QStringList args; // after "--table FILE" or "--check FILE"
    bool check;
};

std::vector<FilterCase> filterCases()
{
    const auto repeat = [](const char *row, int n) { return QByteArray(row).repeated(n); };
    const auto references = [](int n) {
        return "x\tRare\t{1d1000}{1d100}" + QByteArray("{T}").repeated(n) + " gp\n[T]\n0\t\t\n";
    };
    const QStringList one{QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-s"),
                          QStringLiteral("1")};
    const QStringList ten{QStringLiteral("--max-cost"), QStringLiteral("10gp")};
    return {
        // 100 rows that roll alike: the work of one (13.7 s when each row did it).
        {"filter_alike_rows_ms_100", [=] { return repeat("x\tRare\t{1d1000}{1d100} gp\n", 100); },
         one + QStringList{QStringLiteral("--max-cost"), QStringLiteral("200gp")}, false},
        // Digits that run past the most a price may cost end the weighing (22.7 s at 400).
        {"filter_references_ms_400", [=] { return references(400); }, one + ten, false},
        // A literal no price can hold adds nothing to weigh (4.4 s and 1.3 GB).
        {"filter_letters_ms_10000",
         [] { return "x\tRare\t{1d1000}{1d100}" + QByteArray(10'000, 'q') + " gp\n"; }, one + ten, false},
        // 20,000 rows of 100 dice of 1000 sides, checked (minutes before).
        {"filter_big_dice_check_ms_20000", [=] { return repeat("x\tRare\t{100d1000} cp\n", 20'000); },
         QStringList{QStringLiteral("--max-cost"), QStringLiteral("5gp")}, true},
        // The budget reached: refused with its reason.
        {"filter_budget_refusal_ms", [=] { return references(100); },
         one + QStringList{QStringLiteral("--min-cost"), QStringLiteral("900gp")}, false},
        // A run that would print more than 1 GiB, refused before it prints.
        {"output_cap_refusal_ms",
         [] {
             QByteArray nest;
             for (int i = 1; i <= 9; ++i)
                 nest += "[B" + QByteArray::number(i) + "]\n"
                     + (i < 9 ? ("{B" + QByteArray::number(i + 1) + "}").repeated(4)
                              : QByteArray("ten bytes!"))
                     + "\tCommon\t1 cp\n";
             return nest;
         },
         QStringList{QStringLiteral("-n"), QStringLiteral("2000"), QStringLiteral("-f"),
                     QStringLiteral("json")},
         false},
        // A million rows, each naming a built-in table (5 s when every name was looked up afresh).
        {"tables_load_references_ms_1000000",
         [] {
             QByteArray rows;
             rows.reserve(40'000'000);
             for (int i = 0; i < 1'000'000; ++i)
                 rows += "Sack " + QByteArray::number(i) + " of {minerals}\tCommon\t1 cp\n";
             return rows;
         },
         QStringList{QStringLiteral("--list")}, false},
    };
}

int filterChild(int index)
{
    const std::vector<FilterCase> cases = filterCases();
    const FilterCase &c = cases[std::size_t(index)];
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("case.tsv"));
    writeFile(path, c.file());
    QFile devNull(QProcess::nullDevice());
    devNull.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const long before = statusKb("VmHWM:");
    int status = 0;
    const QStringList args =
        QStringList{QStringLiteral("oddmentor"),
                    c.check ? QStringLiteral("--check") : QStringLiteral("--table"), path}
        + c.args;
    // --list keeps only the load: a table listed is a few lines.
    const double ms = msOf([&] { status = cli::run(args, devNull, devNull, err); });
    const QByteArray name(c.name);
    print(name.constData(), ms);
    std::printf("%s_peak_kb: %ld (status %d%s%s)\n", c.name, statusKb("VmHWM:") - before, status,
                err.data().isEmpty() ? "" : ": ", err.data().trimmed().left(120).constData());
    std::fflush(stdout);
    return 0;
}

// --check of a file whose thousand rows stand for a table of a thousand:
// bytes printed for each byte of the file (3,400 when every such row
// reprinted the table).
void checkFigure()
{
    QByteArray bytes = "[A]\n" + QByteArray("{T}\t\t\n").repeated(1000) + "[T]\n";
    for (int i = 0; i < 1000; ++i)
        bytes += "Row " + QByteArray::number(i) + "\tCommon\t1 cp\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("square.tsv"));
    writeFile(path, bytes);
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    cli::run({QStringLiteral("oddmentor"), QStringLiteral("--check"), path}, out, out, err);
    print("check_bytes_per_file_byte", double(out.data().size()) / double(bytes.size()), 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && qstrcmp(argv[1], "--startup-splash") == 0)
        return startupChild(First::Splash, sinceMain, argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--startup-bare") == 0)
        return startupChild(First::Bare, sinceMain, argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--startup-label") == 0)
        return startupChild(First::OneLabel, sinceMain, argc, argv);

    QApplication app(argc, argv);
    if (argc > 1 && (qstrcmp(argv[1], "--help") == 0 || qstrcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: %s [MODE]\n"
                    "Prints one \"name: value\" line per figure (medians over repeated runs).\n"
                    "With no mode: every figure below, each group in a fresh process.\n\n"
                    "  --memory      resident memory per rolled item over 10,000 clicks\n"
                    "  --soak        10,000 clicks with a Clear every 1,000 and a save every 2,500\n"
                    "  --rows        the panes as rows at 100,000 lines: Return, undo of a roll,\n"
                    "                Reroll of one row, Copy of 10 rows\n"
                    "  --own-tables  the referee's own tables in the window\n"
                    "  --cli         the command line and the table files\n"
                    "  --filters     price filters and the output cap, each case in its own process\n"
                    "  --tables      the table-file figures alone\n",
                    argv[0]);
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--rows") == 0) {
        Bench bench;
        rowFigures(bench);
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--memory") == 0)
        return memoryChild();
    if (argc > 1 && qstrcmp(argv[1], "--soak") == 0)
        return soakChild();
    if (argc > 2 && qstrcmp(argv[1], "--filter-case") == 0)
        return filterChild(std::atoi(argv[2]));
    if (argc > 1 && qstrcmp(argv[1], "--cli") == 0) {
        commandLineFigures();
        tableFigures();
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--filters") == 0) {
        // Filters, the output cap and names at load, each case in a process of its own.
        for (std::size_t i = 0; i < filterCases().size(); ++i) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--filter-case"), QString::number(i)});
            child.waitForFinished(-1);
        }
        checkFigure();
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--tables") == 0) {
        tableFigures();
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--own-tables") == 0) {
        Bench bench;
        ownTableFigures(bench);
        return 0;
    }
    const QString self = QCoreApplication::applicationFilePath();

    // Memory at start, measured in fresh processes before this one grows.
    const auto [startupMs, rssStart] = startup(self, "--startup-splash", 15);
    const auto [bareMs, bareRss] = startup(self, "--startup-bare", 15);
    const auto [labelMs, labelRss] = startup(self, "--startup-label", 15);

    Bench bench;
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

    std::vector<double> saves, clears;
    for (int i = 0; i < 5; ++i) {
        bench.fill(100000);
        saves.push_back(
            msOf([&] { bench.menu->findChild<QAction *>(QStringLiteral("savemen"))->trigger(); }));
        clears.push_back(msOf([&] {
            bench.child<QPushButton>("Command9")->click();
            QCoreApplication::processEvents();
        }));
    }
    print("save_ms_100000", median(saves));
    print("clear_ms_100000", median(clears));

    print("startup_ms", startupMs);
    print("bare_startup_ms", bareMs);
    print("startup_ratio", startupMs / bareMs, 2);
    print("one_label_startup_ms", labelMs);
    print("rss_kb_start", rssStart, 0);
    print("bare_rss_kb", bareRss, 0);

    // Memory, the soak, the referee's own tables and the command line each
    // start from a fresh process, so what earlier figures left behind does
    // not blur them.
    for (const char *mode : {"--memory", "--soak", "--rows", "--own-tables", "--cli", "--filters"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(self, {QString::fromLatin1(mode)});
        child.waitForFinished(-1);
    }
    return 0;
}
