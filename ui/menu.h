// ui/: the program's windows, in Qt Widgets. It may include Qt and the
// libraries below it (product, catalogue, roller, tables, formats, report); nothing
// below includes it. Its entry points: frmSplash (frmsplash.h), the window
// the program opens with, and Menu, here, the main window it hands over to.
// The rows of the result panes live in rowedits.h, the referee's own tables
// in owntables.h.
//
// The main window: category buttons, batch size, the three result panes,
// Clear and Quit, the File and Help menus, and the Tables menu of the
// referee's own tables once there is one.
#pragma once

#include "platform.h"
#include "roller.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>

class QPlainTextEdit;
class QRadioButton;

namespace ui {

class OwnTables;
class PaneRows;
class RowEdits;
struct RowOrigin;

class Menu : public QMainWindow {
    Q_OBJECT
public:
    explicit Menu(const Platform &platform = systemPlatform(), QWidget *parent = nullptr);

    // The seven category buttons all land here with their category number.
    void Command_Click(int category);
    void Command9_Click(); // Clear
    void Command8_Click(); // Quit
    void exitmen_Click();
    void savemen_Click();
    void aboutmen_Click();
    void abouttmen_Click();
    void usemen_Click();

    // Loads the referee's own table files into the Tables menu.
    void openTableFiles(const QStringList &paths);
    // An entry of the Tables menu: rolls the selected batch size from rows,
    // the table that origin names.
    void rollOwnTable(roller::RowSource &rows, const RowOrigin &origin);

private:
    void buildControls(QWidget *client);
    void buildMenus();
    void keepSessions();
    // Rolls the selected batch size into the panes through roll.
    void rollBatch(const RowOrigin &origin,
                   const std::function<void(int count, roller::ResultPanes &panes)> &roll);
    // Rolls count rows again from origin; false when its table is gone.
    bool reroll(const RowOrigin &origin, int count, roller::ResultPanes &panes);

    Platform m_platform;
    roller::Roller m_roller;
    QPlainTextEdit *Text1 = nullptr; // Item
    QPlainTextEdit *Text2 = nullptr; // Cost
    QPlainTextEdit *Text3 = nullptr; // Scarcity
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QRadioButton *Option3 = nullptr;
    PaneRows *m_rows = nullptr;
    RowEdits *m_edits = nullptr;
    OwnTables *m_ownTables = nullptr;
};

// The Help menu's messages.
QString aboutTrovikText();
QString aboutQuillhollowText();
QString usingTrovikText();

} // namespace ui
