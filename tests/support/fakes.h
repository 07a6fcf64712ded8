// Stand-ins for the dialogs, the Desktop folder and the tables folder, so
// tests answer the prompts and see every message shown.
#pragma once

#include "platform.h"
#include "scripted.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace testsupport {

class FakeDialogs final : public ui::Dialogs {
public:
    struct Shown {
        QString kind; // "input", "message", "warning" or "openFiles"
        QString title;
        QString text;
    };
    QList<Shown> shown;
    QStringList answers; // next input answers; "" stands for Cancel
    QStringList files;   // what the next file dialog picks; none stands for Cancel
    QString lastFilter;  // the file dialog's filter, as last shown
    // Run once while the next warning is "open", as the referee reads it:
    // a real box runs the event loop meanwhile.
    std::function<void()> whileWarning;

    QString input(QWidget *, const QString &title, const QString &prompt) override
    {
        shown.append({QStringLiteral("input"), title, prompt});
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    void message(QWidget *, const QString &title, const QString &text) override
    {
        shown.append({QStringLiteral("message"), title, text});
    }
    void warning(QWidget *, const QString &title, const QString &text) override
    {
        shown.append({QStringLiteral("warning"), title, text});
        if (auto open = std::exchange(whileWarning, {}))
            open();
    }
    QStringList openFiles(QWidget *, const QString &title, const QString &folder,
                          const QString &filter) override
    {
        shown.append({QStringLiteral("openFiles"), title, folder});
        lastFilter = filter;
        return std::exchange(files, {});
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

// No tables folder unless a test sets one; records the folders shown.
class FakeTablesFolder final : public ui::TablesFolder {
public:
    QString folder;
    QStringList shown;
    bool showWorks = true;
    QString path() const override { return folder; }
    bool show(const QString &f) override
    {
        shown << f;
        return showWorks;
    }
};

// All five fakes, bundled as the windows take them.
struct FakePlatform {
    ScriptedRandom random;
    FixedClock clock;
    FakeDialogs dialogs;
    FakeDesktop desktop;
    FakeTablesFolder tables;
    ui::Platform platform() { return {random, clock, dialogs, desktop, tables}; }
};

} // namespace testsupport
