// The real main window, offscreen, with scripted fakes for the platform:
// what the window and report benchmarks drive.
#pragma once

#include "fakes.h"
#include "menu.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <memory>

namespace bench {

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

// Windows offscreen unless the caller chose a platform: call before the
// QApplication is made.
void offscreenUnlessSet();

// count lines of prefilled text, each ending in a line break.
QString lines(int count);

struct Window {
    CyclingRandom random;
    testsupport::FixedClock clock;
    testsupport::FakeDialogs dialogs; // every prompt answered "": the fallback name
    testsupport::FakeDesktop desktop;
    testsupport::FakeTablesFolder tables; // none
    QTemporaryDir temp;
    // The session journal, written to a real folder as in use.
    session::FolderStore sessions{temp.filePath(QStringLiteral("sessions"))};
    testsupport::FakeCalendar calendar;
    session::FolderStore decks{temp.filePath(QStringLiteral("table-decks")), QStringLiteral(".deck")};
    std::unique_ptr<ui::Menu> menu;

    Window(); // shown, batch size 10
    template<typename T> T *child(const char *name) { return menu->findChild<T *>(QLatin1String(name)); }
    std::array<QPlainTextEdit *, 3> panes();
    // Clears the panes, then fills each with count lines.
    void fill(int count);
    // One click on a category button, including the repaint it causes.
    double click(int category = 1);
};

// The main() of a benchmark of the window that takes no arguments: the
// application offscreen, its usage for any argument, then figures run on
// one shown window. what names the figures in the usage text.
int windowMain(int argc, char *argv[], const char *what, const std::function<void(Window &)> &figures);

} // namespace bench
