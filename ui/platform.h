// What the windows need from the outside world, behind small interfaces so
// tests can script the dialogs and point the Desktop at a temporary folder.
#pragma once

#include "randomsource.h"

#include <QString>
#include <QStringList>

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
    // Modal file dialog that picks existing files, opening in folder; the
    // files chosen, none when cancelled.
    virtual QStringList openFiles(QWidget *parent, const QString &title, const QString &folder,
                                  const QString &filter) = 0;
};

// The real Qt dialogs.
class QtDialogs final : public Dialogs {
public:
    QString input(QWidget *parent, const QString &title, const QString &prompt) override;
    void message(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    QStringList openFiles(QWidget *parent, const QString &title, const QString &folder,
                          const QString &filter) override;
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

// The folder whose table files always load, and the desktop's file manager
// that shows it.
class TablesFolder {
public:
    virtual ~TablesFolder() = default;
    // The folder; empty when there is none.
    virtual QString path() const = 0;
    // Opens folder in the desktop's file manager; false when none could.
    virtual bool show(const QString &folder) = 0;
};

// The "tables" folder in the program's data folder (on Linux
// ~/.local/share/Quillhollow/Oddmentor/tables), shown through the desktop.
class StandardTablesFolder final : public TablesFolder {
public:
    QString path() const override;
    bool show(const QString &folder) override;
};

struct Platform {
    roller::RandomSource &random;
    const roller::Clock &clock;
    Dialogs &dialogs;
    const DesktopFolder &desktop;
    TablesFolder &tables;
};

// The production random source, clock, dialogs, Desktop and tables folder.
Platform systemPlatform();

// Why the windows cannot open in this session, or an empty string when they
// can. Over ssh or in cron an X11 or Wayland system has no display, and the
// toolkit would end the program with an abort.
QString missingDisplay(int argc, const char *const *argv);

} // namespace ui
