// Stand-ins for the dialogs and the Desktop folder, so tests answer the
// prompts and see every message shown.
#pragma once

#include "platform.h"
#include "scripted.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

class FakeDialogs final : public ui::Dialogs {
public:
    struct Shown {
        QString kind; // "input", "message" or "warning"
        QString title;
        QString text;
    };
    QList<Shown> shown;
    QStringList answers; // next input answers; "" stands for Cancel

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

// All four fakes, bundled as the windows take them.
struct FakePlatform {
    ScriptedRandom random;
    FixedClock clock;
    FakeDialogs dialogs;
    FakeDesktop desktop;
    ui::Platform platform() { return {random, clock, dialogs, desktop}; }
};

} // namespace testsupport
