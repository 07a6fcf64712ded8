/*
 * Builds the real main window offscreen with scripted fakes and gives benchmarks helpers to drive
 * it. windowMain prints usage or builds one Window and runs the figures on it. The Window
 * constructor shows the menu and picks Option3 before any click. fill clears the panes and appends
 * rows to all three, and click times one button press with the events it queues.
 */
#include "benchwindow.h"

#include "rowedits.h"
#include "timing.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

namespace bench {

void offscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int windowMain(int argc, char *argv[], const char *what, const std::function<void(Window &)> &figures)
{
    offscreenUnlessSet();
    QApplication app(argc, argv);
    // A nonnegative status means the arguments were handled as a usage request, so the program
    // returns it before any window is built.
    if (const int status = usageOnly(argc, argv, what); status >= 0)
        return status;
    Window window;
    figures(window);
    return 0;
}

QString lines(int count)
{
    QString text;
    text.reserve(count * 16);
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Prefilled line %1\n").arg(i % 1000);
    return text;
}

Window::Window()
{
    desktop.folder = temp.filePath(QStringLiteral("Desktop"));
    menu = std::make_unique<ui::Menu>(
        ui::Platform{random, clock, dialogs, desktop, tables, sessions, calendar, decks});
    menu->show();
    QCoreApplication::processEvents();
    child<QRadioButton>("Option3")->click();
}

std::array<QPlainTextEdit *, 3> Window::panes()
{
    return {child<QPlainTextEdit>("Text1"), child<QPlainTextEdit>("Text2"), child<QPlainTextEdit>("Text3")};
}

void Window::fill(int count)
{
    child<QPushButton>("Command9")->click();
    const QString text = lines(count);
    // The same text goes to all three panes so they keep equal row counts.
    menu->findChild<ui::RowEdits *>()->append(text, text, text);
    QCoreApplication::processEvents();
}

double Window::click(int category)
{
    QPushButton *b = menu->findChild<QPushButton *>(QStringLiteral("Command%1").arg(category));
    return msOf([b] {
        b->click();
        QCoreApplication::processEvents();
    });
}

} // namespace bench
