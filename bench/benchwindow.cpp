#include "benchwindow.h"

#include "rowedits.h"
#include "timing.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>

namespace bench {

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
