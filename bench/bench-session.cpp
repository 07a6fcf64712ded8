// Figures for the session journal, with the real main window offscreen
// writing to a real folder: how long the window stands still while it rolls
// 10 items 1,000 times with every change journaled, the journal's own part
// of that on the window's thread, and how long reopening the result takes.
// One "name: value" line per figure.
#include "benchwindow.h"
#include "journal.h"
#include "sessionkeeper.h"
#include "timing.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace bench;

namespace {

void journalFigures(Window &window)
{
    auto *keeper = window.menu->findChild<ui::SessionKeeper *>();

    // The rolls come as events, one every millisecond, as fast clicks would;
    // a timer of no delay notes every gap in the event loop between them,
    // whatever filled it: a roll, its repaint, or the journal's reading of
    // the panes on its own delay.
    constexpr int Rolls = 1000;
    std::vector<double> rolls;
    double longestGap = 0;
    QElapsedTimer sinceBeat;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceBeat.nsecsElapsed() / 1e6);
        sinceBeat.restart();
    });
    QTimer roller;
    roller.setInterval(1);
    QObject::connect(&roller, &QTimer::timeout, [&] {
        rolls.push_back(msOf([&] { window.child<QPushButton>("Command1")->click(); }));
        if (int(rolls.size()) == Rolls)
            QCoreApplication::quit();
    });
    sinceBeat.start();
    heartbeat.start();
    roller.start();
    QApplication::exec();
    heartbeat.stop();
    roller.stop();
    print("journal_rolls_10_items", Rolls, 0);
    print("journal_roll_median_ms", median(rolls));
    print("journal_roll_max_ms", *std::max_element(rolls.begin(), rolls.end()));
    print("journal_longest_stall_ms", longestGap);

    // The journal's part alone, at 10,000 rows: reading the panes and handing
    // them to the writer thread, each time after one more typed character.
    std::vector<double> keeps;
    QPlainTextEdit *item = window.panes()[0];
    for (int i = 0; i < 200; ++i) {
        item->moveCursor(QTextCursor::End);
        item->insertPlainText(QStringLiteral("x"));
        keeps.push_back(msOf([&] { keeper->keepNow(); }));
    }
    print("journal_keep_10000_rows_median_ms", median(keeps));
    print("journal_keep_10000_rows_max_ms", *std::max_element(keeps.begin(), keeps.end()));

    // Written out, then read back and put in the panes as one step.
    const double flush = msOf([&] { keeper->journal().flush(); });
    print("journal_flush_ms", flush);
    const QString name = keeper->journal().name();
    print("journal_file_kb",
          double(QFileInfo(window.temp.filePath(QStringLiteral("sessions/") + name)).size()) / 1024, 1);
    std::vector<double> reopens;
    for (int i = 0; i < 5; ++i)
        reopens.push_back(msOf([&] { keeper->reopen(name); }));
    print("journal_reopen_10000_rows_ms", median(reopens));
}

} // namespace

int main(int argc, char *argv[])
{
    return windowMain(argc, argv, "the session journal", journalFigures);
}
