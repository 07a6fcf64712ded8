// What the windows need from the outside world, behind small interfaces so
// tests can script the dialogs and point the Desktop at a temporary folder.
#pragma once

#include "randomsource.h"

#include <QString>

class QWidget;

namespace ui {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Modal one-line input box with no default text; "" when cancelled.
    virtual QString input(QWidget *parent, const QString &title, const QString &prompt) = 0;
    // Modal message box with the OK button alone and no icon.
    virtual void message(QWidget *parent, const QString &title, const QString &text) = 0;
    // Modal warning box with the OK button alone.
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
};

// The real Qt dialogs.
class QtDialogs final : public Dialogs {
public:
    QString input(QWidget *parent, const QString &title, const QString &prompt) override;
    void message(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
};

class DesktopFolder {
public:
    virtual ~DesktopFolder() = default;
    virtual QString path() const = 0;
};

// The user's Desktop as the platform defines it (XDG user dirs on Linux).
class StandardDesktopFolder final : public DesktopFolder {
public:
    QString path() const override;
};

struct Platform {
    roller::RandomSource &random;
    const roller::Clock &clock;
    Dialogs &dialogs;
    const DesktopFolder &desktop;
};

// The production random source, clock, dialogs and Desktop.
Platform systemPlatform();

// Why the windows cannot open in this session, or an empty string when they
// can. Over ssh or in cron an X11 or Wayland system has no display, and the
// toolkit would end the program with an abort.
QString missingDisplay(int argc, const char *const *argv);

} // namespace ui
