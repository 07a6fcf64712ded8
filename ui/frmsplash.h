// The splash window that opens the program and hands over to the main window
// on a character key or a click on its frame.
#pragma once

#include "menu.h"
#include "platform.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace ui {

// A frame that reports clicks on itself, not on the controls inside it.
class ClickFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(const Platform &platform = systemPlatform(), QWidget *parent = nullptr);

    void Form_Load();
    void Form_KeyPress();
    void Frame1_Click();

    // The main window once the splash has handed over; null before.
    Menu *mainWindow() const { return m_menu; }
    // Table files the main window opens with.
    void setTableFiles(const QStringList &paths) { m_tableFiles = paths; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void handOver();

    Platform m_platform;
    QLabel *lblVersion = nullptr;
    QLabel *lblProductName = nullptr;
    QPointer<Menu> m_menu;
    QStringList m_tableFiles;
};

} // namespace ui
