// Stand-ins for the dialogs, the Desktop folder and the tables folder, so
// tests answer the prompts and see every message shown.
#pragma once

#include "fakestore.h"
#include "platform.h"
#include "scripted.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <utility>

namespace testsupport {

class FakeDialogs final : public ui::Dialogs {
public:
    struct Shown {
        QString kind; // "input", "message", "warning", "choose", "openFiles" or "text"
        QString title;
        QString text;
        QWidget *parent = nullptr; // the window the box opens over
        QStringList buttons;       // a choice's buttons besides OK
    };
    QList<Shown> shown;
    QStringList answers; // next input answers; "" stands for Cancel
    QStringList files;   // what the next file dialog picks; none stands for Cancel
    QString lastFilter;  // the file dialog's filter, as last shown
    // Run once while the next warning is "open", as the referee reads it:
    // a real box runs the event loop meanwhile.
    std::function<void()> whileWarning;
    int choice = -1; // the next choice's button; -1 stands for OK

    QString input(QWidget *parent, const QString &title, const QString &prompt) override
    {
        shown.append({QStringLiteral("input"), title, prompt, parent, {}});
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    void message(QWidget *parent, const QString &title, const QString &text) override
    {
        shown.append({QStringLiteral("message"), title, text, parent, {}});
    }
    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        shown.append({QStringLiteral("warning"), title, text, parent, {}});
        if (auto open = std::exchange(whileWarning, {}))
            open();
    }
    int choose(QWidget *parent, const QString &title, const QString &text,
               const QStringList &buttons) override
    {
        shown.append({QStringLiteral("choose"), title, text, parent, buttons});
        return std::exchange(choice, -1);
    }
    QStringList openFiles(QWidget *parent, const QString &title, const QString &folder,
                          const QString &filter) override
    {
        shown.append({QStringLiteral("openFiles"), title, folder, parent, {}});
        lastFilter = filter;
        return std::exchange(files, {});
    }
    void showText(QWidget *parent, const QString &title, const QString &text) override
    {
        shown.append({QStringLiteral("text"), title, text, parent, {}});
    }
    int count(const QString &kind) const
    {
        int n = 0;
        for (const Shown &s : shown)
            n += s.kind == kind;
        return n;
    }
};

class FakeDesktop final : public ui::DesktopFolder {
public:
    QString folder;
    QString path() const override { return folder; }
};

// No tables folder unless a test sets one; records the folders shown and
// answers each at once, with showError as the file manager's failure.
class FakeTablesFolder final : public ui::TablesFolder {
public:
    QString folder;
    QStringList shown;
    QString showError; // empty: the file manager shows the folder
    QString path() const override { return folder; }
    void show(const QString &f, QObject *, Shown done) override
    {
        shown << f;
        done(showError);
    }
};

// All the fakes, bundled as the windows take them.
struct FakePlatform {
    ScriptedRandom random;
    FixedClock clock;
    FakeDialogs dialogs;
    FakeDesktop desktop;
    FakeTablesFolder tables;
    FakeStore sessions;
    FakeCalendar calendar;
    QTemporaryDir state; // the decks of tables dealt without repeats
    session::FolderStore decks{state.filePath(QStringLiteral("table-decks")), QStringLiteral(".deck")};
    ui::Platform platform() { return {random, clock, dialogs, desktop, tables, sessions, calendar, decks}; }
};

} // namespace testsupport
