// The main window: category buttons, batch size, the three result panes,
// Clear and Quit, and the File and Help menus.
#pragma once

#include "platform.h"
#include "roller.h"

#include <QMainWindow>

class QPlainTextEdit;
class QRadioButton;

namespace ui {

class ClearUndo;
class PaneRows;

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

private:
    void buildControls(QWidget *client);
    void buildMenus();

    Platform m_platform;
    roller::Roller m_roller;
    QPlainTextEdit *Text1 = nullptr; // Item
    QPlainTextEdit *Text2 = nullptr; // Cost
    QPlainTextEdit *Text3 = nullptr; // Scarcity
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QRadioButton *Option3 = nullptr;
    PaneRows *m_rows = nullptr;
    ClearUndo *m_clear = nullptr;
};

// The Help menu's messages.
QString aboutTrovikText();
QString aboutQuillhollowText();
QString usingTrovikText();

} // namespace ui
