// What the windows need from the outside world, behind small interfaces so
// tests can script the dialogs and point the Desktop at a temporary folder.
#pragma once

#include "randomsource.h"
#include "store.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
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
    // Modal message box with no icon, the given buttons and OK; the index in
    // buttons of the one pressed, or -1 for OK and for a box closed.
    virtual int choose(QWidget *parent, const QString &title, const QString &text,
                       const QStringList &buttons) = 0;
    // Modal file dialog that picks existing files, opening in folder; the
    // files chosen, none when cancelled.
    virtual QStringList openFiles(QWidget *parent, const QString &title, const QString &folder,
                                  const QString &filter) = 0;
    // A window over parent that is not modal, showing text read-only and
    // selectable, with a Close button; returns at once.
    virtual void showText(QWidget *parent, const QString &title, const QString &text) = 0;
};

// The real Qt dialogs.
class QtDialogs final : public Dialogs {
public:
    QString input(QWidget *parent, const QString &title, const QString &prompt) override;
    void message(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    int choose(QWidget *parent, const QString &title, const QString &text,
               const QStringList &buttons) override;
    QStringList openFiles(QWidget *parent, const QString &title, const QString &folder,
                          const QString &filter) override;
    void showText(QWidget *parent, const QString &title, const QString &text) override;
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
    // Why the file manager could not show a folder; empty once it has.
    using Shown = std::function<void(const QString &error)>;
    // Opens folder in the desktop's file manager and calls done, in
    // context's thread and only while context lives, once that has worked
    // or failed: a file manager may take its time to start or to fail.
    virtual void show(const QString &folder, QObject *context, Shown done) = 0;
};

// The "tables" folder in the program's data folder (on Linux
// ~/.local/share/Quillhollow/Oddmentor/tables), shown through xdg-open on
// Linux, whose exit status tells whether a file manager took it, and
// through the desktop services elsewhere.
class StandardTablesFolder final : public TablesFolder {
public:
    QString path() const override;
    void show(const QString &folder, QObject *context, Shown done) override;
};

struct Platform {
    roller::RandomSource &random;
    const roller::Clock &clock;
    Dialogs &dialogs;
    const DesktopFolder &desktop;
    TablesFolder &tables;
    // Where the session journal is kept, and the time it stamps changes with.
    session::Store &sessions;
    const session::Clock &calendar;
    // Where the decks of tables dealt without repeats are kept.
    session::Store &decks;
};

// The production random source, clock, dialogs, Desktop, tables folder and
// the sessions folder in the XDG state folder.
Platform systemPlatform();

// Why the windows cannot open in this session, or an empty string when they
// can. Over ssh or in cron an X11 or Wayland system has no display, and the
// toolkit would end the program with an abort.
QString missingDisplay(int argc, const char *const *argv);

} // namespace ui
