// Figures for saving a report of 100,000 rows: File, Save as File in the
// window end to end, and its two parts alone, the report text made from the
// panes' text and the file written (every byte unbuffered, then synced).
#include "benchwindow.h"
#include "reportfile.h"
#include "reporttext.h"
#include "timing.h"

#include <QAction>

#include <cstdio>
#include <string>

using namespace bench;

namespace {

void saveFigures(Window &window)
{
    std::vector<double> saves;
    for (int i = 0; i < 5; ++i) {
        window.fill(100000);
        saves.push_back(
            msOf([&] { window.menu->findChild<QAction *>(QStringLiteral("savemen"))->trigger(); }));
    }
    print("save_ms_100000", median(saves));

    const std::string column = lines(100000).toStdString();
    std::string text;
    std::vector<double> texts, writes;
    for (int i = 0; i < 5; ++i) {
        texts.push_back(msOf([&] { text = report::ReportText(column, column, column); }));
        report::SaveResult saved;
        writes.push_back(
            msOf([&] { saved = report::saveReport(window.desktop.folder, QStringLiteral("bench"), text); }));
        if (!saved.ok)
            std::printf("report_write_failed: %s\n", qPrintable(saved.error));
    }
    print("report_text_ms_100000", median(texts));
    print("report_write_ms_100000", median(writes));
    if (const int failures = window.dialogs.count(QStringLiteral("warning")))
        std::printf("save_failures: %d\n", failures);
}

} // namespace

int main(int argc, char *argv[])
{
    return windowMain(argc, argv, "saving a report (medians)", saveFigures);
}
