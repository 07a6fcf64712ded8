#include "platform.h"

#include "deckshelf.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// The text for a label maxWidth pixels wide. The label wraps where the
// Unicode line-breaking rules allow, a path after each "/" included, and
// nothing is added to the text: what the referee copies from the box is
// what it says. Only a piece that no break opportunity makes narrow enough
// (a file name hundreds of letters long) is shortened in the middle, so the
// box stays narrow and the start and the end of it stay in view.
QString fitLongRuns(const QString &text, const QFontMetrics &metrics, int maxWidth)
{
    QString fitted;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = breaks.toNextBoundary();
        if (to < 0)
            to = text.size();
        // A piece ends with the spaces or line breaks after it, if any.
        qsizetype end = to;
        while (end > from && text[end - 1].isSpace())
            --end;
        const QString word = text.sliced(from, end - from);
        fitted += metrics.horizontalAdvance(word) > maxWidth
            ? metrics.elidedText(word, Qt::ElideMiddle, maxWidth)
            : word;
        fitted += QStringView(text).sliced(end, to - end);
        from = to;
    }
    return fitted;
}

// A message box wraps its text once the box would be wider than half the
// screen or 500 pixels; its text gets about two thirds of that, beside the
// icon and within the margins. Buttons besides OK come first; the index of
// the one pressed, -1 for OK or a box closed.
int showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            const QStringList &buttons = {})
{
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    QList<QPushButton *> added;
    for (const QString &caption : buttons)
        added << box.addButton(caption, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    const int maxWidth = std::min(box.screen()->availableGeometry().width() / 2, 500) * 2 / 3;
    box.setText(fitLongRuns(text, box.fontMetrics(), maxWidth));
    box.exec();
    return int(added.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// Why xdg-open ended with a status other than 0, in the words of its manual,
// with the last line it wrote to standard error.
QString xdgOpenFailure(int status, const QByteArray &errors)
{
    QString reason;
    switch (status) {
    case 1: reason = QStringLiteral("its command line was refused"); break;
    case 2: reason = QStringLiteral("the folder was not found"); break;
    case 3: reason = QStringLiteral("no file manager or other program to open folders was found"); break;
    case 4: reason = QStringLiteral("the file manager failed"); break;
    default: reason = QStringLiteral("it failed"); break;
    }
    QString text = QStringLiteral("xdg-open ended with exit status %1: %2.").arg(status).arg(reason);
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    if (const QString last = QString::fromLocal8Bit(lines.last().trimmed()).left(300); !last.isEmpty())
        text += QStringLiteral(" It said: ") + last;
    return text;
}
#endif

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

int QtDialogs::choose(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons)
{
    return showBox(parent, QMessageBox::NoIcon, title, text, buttons);
}

QStringList QtDialogs::openFiles(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

void QtDialogs::showText(QWidget *parent, const QString &title, const QString &text)
{
    auto *window = new QDialog(parent);
    window->setObjectName(QStringLiteral("textWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto *view = new QPlainTextEdit(window);
    view->setObjectName(QStringLiteral("textView"));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Fixed width, as a terminal shows --check.
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setPlainText(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(view);
    layout->addWidget(buttons);
    const QRect screen = window->screen()->availableGeometry();
    window->resize(std::min(screen.width() * 2 / 3, 900), std::min(screen.height() * 2 / 3, 600));
    window->show();
}

QString StandardDesktopFolder::path() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString StandardTablesFolder::path() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/tables");
}

void StandardTablesFolder::show(const QString &folder, QObject *context, Shown done)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The desktop services start xdg-open and never learn how it ended;
    // with no file manager set up it ends with status 3 and nothing shows.
    auto *process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    // The process frees itself, even when context has gone meanwhile.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, &QObject::deleteLater);
    QObject::connect(
        process, &QProcess::finished, context, [process, done](int status, QProcess::ExitStatus how) {
            if (how == QProcess::CrashExit)
                done(QStringLiteral("xdg-open stopped before it was done."));
            else
                done(status == 0 ? QString() : xdgOpenFailure(status, process->readAllStandardError()));
        });
    QObject::connect(
        process, &QProcess::errorOccurred, context, [process, done](QProcess::ProcessError error) {
            // Every other error ends in finished() as well.
            if (error == QProcess::FailedToStart)
                done(QStringLiteral("xdg-open, which starts the file manager, could not be started: %1.")
                         .arg(process->errorString()));
        });
    process->start(QStringLiteral("xdg-open"), {folder});
#else
    Q_UNUSED(context);
    done(QDesktopServices::openUrl(QUrl::fromLocalFile(folder))
             ? QString()
             : QStringLiteral("No file manager could be started."));
#endif
}

Platform systemPlatform()
{
    static roller::Xoshiro256 random;
    static const roller::SystemClock clock;
    static QtDialogs dialogs;
    static const StandardDesktopFolder desktop;
    static StandardTablesFolder tables;
    static session::FolderStore sessions(session::standardSessionsFolder());
    static const session::SystemClock calendar;
    static session::FolderStore decks(session::standardTableDecksFolder(), QStringLiteral(".deck"));
    return {random, clock, dialogs, desktop, tables, sessions, calendar, decks};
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
