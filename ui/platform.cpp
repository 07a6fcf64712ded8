#include "platform.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace ui {

QString QtDialogs::input(QWidget *parent, const QString &title, const QString &prompt)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("inputBox"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(QString());
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void QtDialogs::message(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtDialogs::warning(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.exec();
}

QString StandardDesktopFolder::path() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

Platform systemPlatform()
{
    static roller::Xoshiro256 random;
    static const roller::SystemClock clock;
    static QtDialogs dialogs;
    static const StandardDesktopFolder desktop;
    return {random, clock, dialogs, desktop};
}

} // namespace ui
