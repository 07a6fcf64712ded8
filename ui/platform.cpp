#include "platform.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace ui {

namespace {

// The text for a label maxWidth pixels wide: a run of text too wide for a
// line (a path) may break after each / or \ (a zero-width space goes there),
// and a piece still too wide is shortened in the middle, so the box stays
// narrow and the start of the folder and the end of the name stay in view.
QString fitLongRuns(const QString &text, const QFontMetrics &metrics, int maxWidth)
{
    // A label wraps only at spaces and break opportunities: a long path
    // would widen the box to the screen and still be cut off.
    static const QRegularExpression run(QStringLiteral("\\S+")), piece(QStringLiteral("[^/\\\\]*[/\\\\]*"));
    const auto fit = [&](const QString &s) {
        return metrics.horizontalAdvance(s) > maxWidth ? metrics.elidedText(s, Qt::ElideMiddle, maxWidth) : s;
    };
    QString fitted;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &match : run.globalMatch(text)) {
        fitted += QStringView(text).sliced(done, match.capturedStart() - done);
        const QString word = match.captured();
        if (metrics.horizontalAdvance(word) <= maxWidth) {
            fitted += word;
        } else {
            QStringList pieces;
            for (const QRegularExpressionMatch &p : piece.globalMatch(word))
                if (!p.captured().isEmpty())
                    pieces << fit(p.captured());
            fitted += pieces.join(QChar(0x200B));
        }
        done = match.capturedEnd();
    }
    fitted += QStringView(text).sliced(done);
    return fitted;
}

// A message box wraps its text once the box would be wider than half the
// screen or 500 pixels; its text gets about two thirds of that, beside the
// icon and within the margins.
void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    const int maxWidth = std::min(box.screen()->availableGeometry().width() / 2, 500) * 2 / 3;
    box.setText(fitLongRuns(text, box.fontMetrics(), maxWidth));
    box.exec();
}

} // namespace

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
    showBox(parent, QMessageBox::NoIcon, title, text);
}

void QtDialogs::warning(QWidget *parent, const QString &title, const QString &text)
{
    showBox(parent, QMessageBox::Warning, title, text);
}

QStringList QtDialogs::openFiles(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

QString StandardDesktopFolder::path() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString StandardTablesFolder::path() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/tables");
}

bool StandardTablesFolder::show(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

Platform systemPlatform()
{
    static roller::Xoshiro256 random;
    static const roller::SystemClock clock;
    static QtDialogs dialogs;
    static const StandardDesktopFolder desktop;
    static StandardTablesFolder tables;
    return {random, clock, dialogs, desktop, tables};
}

QString missingDisplay(int argc, const char *const *argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // A platform named on the command line or in the environment is the
    // user's choice (offscreen, vnc, ...): leave it to the toolkit.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0)
            return {};
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return {};
    return QStringLiteral("oddmentor: no display to open the window on (DISPLAY is not set)\n"
                          "Rolls need none from the command line: try 'oddmentor --help'.\n");
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return {};
#endif
}

} // namespace ui
