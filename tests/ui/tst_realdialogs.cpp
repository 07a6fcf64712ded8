// Drives the real Qt dialogs the program uses, answering them from a timer
// as a user would.
#include "fakes.h"
#include "menu.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QtTest>

#include <functional>

using testsupport::FakePlatform;

namespace {

// The main window with the real dialogs, a throw-away Desktop and tables
// folder.
struct RealDialogsWindow {
    // Removed with the struct, so each window gets fresh Desktop and tables folders under its own
    // temporary path.
    QTemporaryDir temp;
    FakePlatform fakes;
    ui::QtDialogs dialogs;
    QString tablesBelow; // the tables folder, below temp
    // The lambda runs once, during member initialisation. It relies on temp, fakes, dialogs and
    // tablesBelow being declared above menu: members are built in declaration order, so
    // tablesBelow already holds the constructor's argument here. With the default argument, the
    // tables folder is temp/tables.
    ui::Menu menu{[this] {
        fakes.desktop.folder = temp.path();
        fakes.tables.folder = temp.filePath(tablesBelow);
        // Only the dialogs are real; random, clock, Desktop, tables, sessions, calendar and decks
        // all come from the fakes.
        return ui::Platform{fakes.random, fakes.clock,    dialogs,        fakes.desktop,
                            fakes.tables, fakes.sessions, fakes.calendar, fakes.decks};
    }()};
    explicit RealDialogsWindow(QString below = QStringLiteral("tables")) : tablesBelow(std::move(below))
    {
        menu.show();
    }
    // Looks the action up by object name and triggers it directly. A modal dialog the action opens
    // runs its own event loop inside this call, so a whenModal handler has to be armed before it.
    void trigger(const char *action) { menu.findChild<QAction *>(QLatin1String(action))->trigger(); }
};

// The widest piece of a label's text that it cannot wrap within.
int widestPiece(const QLabel *label)
{
    const QString text = label->text();
    // Line mode reports the places where the line-breaking rules allow a break, the same places a
    // word-wrapping label may use.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    int widest = 0;
    // Each pass measures the piece from one break opportunity to the next; from takes the previous
    // end, so the pieces cover the text without gaps.
    for (qsizetype from = 0, to = 0; from < text.size(); from = to) {
        to = breaks.toNextBoundary();
        // toNextBoundary gives -1 once no boundary is left; the rest of the text then forms the
        // last piece, and the loop ends.
        if (to < 0)
            to = text.size();
        // Trimmed because spaces before a break hang past the line's end when it wraps. For "my
        // report " and a run of 250 w, the pieces are "my ", "report " and the run, and the run
        // sets the result.
        widest =
            std::max(widest, label->fontMetrics().horizontalAdvance(text.sliced(from, to - from).trimmed()));
    }
    return widest;
}

} // namespace

class TestRealDialogs : public QObject {
    Q_OBJECT
private slots:
    void saveThroughRealDialogs_data();
    void saveThroughRealDialogs();
    void helpBox();
    void boxOverTheWindow_data();
    void boxOverTheWindow();
    void longNameBoxFits_data();
    void longNameBoxFits();
    void tablesFolderCopiesAsItIs_data();
    void tablesFolderCopiesAsItIs();
    void howItWasReadWindow();

private:
    // Runs handle on the next modal dialog as soon as it is up.
    void whenModal(std::function<void(QWidget *)> handle)
    {
        // Parented to the test object, so a timer whose dialog never comes is still deleted with
        // it.
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, handle] {
            // Polls every 10 ms: a dialog's exec() spins a nested event loop, and the timer fires
            // inside it once the dialog is up.
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // Stopped and scheduled for deletion before handle runs, so it cannot fire again
                // on this or a later dialog while handle clicks buttons or arms the next
                // whenModal.
                timer->deleteLater();
                timer->stop();
                handle(modal);
            }
        });
        timer->start(10);
    }
};

void TestRealDialogs::saveThroughRealDialogs_data()
{
    // Cancelling the name box still saves, under the fixed name in the second row, and the same
    // confirmation follows; file is the name expected on the Desktop.
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("file");
    QTest::newRow("typed") << false << "from the box.rtf";
    QTest::newRow("cancelled") << true << "I forgot to enter a file name.rtf";
}

void TestRealDialogs::saveThroughRealDialogs()
{
    QFETCH(bool, cancel);
    QFETCH(QString, file);
    RealDialogsWindow window;
    const QTemporaryDir &temp = window.temp;

    // Filled inside the handlers and compared only after trigger returns, since the handlers run
    // in the dialogs' nested event loops.
    QString inputTitle, inputLabel, inputDefault, boxTitle, boxText;
    // Start values no shown box leaves in place: if the box never appears, the NoIcon and
    // one-button checks fail.
    QMessageBox::Icon boxIcon = QMessageBox::Warning;
    int boxButtons = 0;
    whenModal([&](QWidget *modal) {
        auto *input = qobject_cast<QInputDialog *>(modal);
        QVERIFY(input);
        inputTitle = input->windowTitle();
        inputLabel = input->labelText();
        inputDefault = input->textValue();
        // The confirmation follows once the input box is gone.
        whenModal([&](QWidget *next) {
            auto *box = qobject_cast<QMessageBox *>(next);
            QVERIFY(box);
            boxTitle = box->windowTitle();
            boxText = box->text();
            boxIcon = box->icon();
            boxButtons = int(box->buttons().size());
            // Clicking OK ends the box's loop, and with it the trigger call below.
            box->button(QMessageBox::Ok)->click();
        });
        if (cancel) {
            input->reject();
        } else {
            // The typed name has no extension; the expected file adds .rtf.
            input->setTextValue(QStringLiteral("from the box"));
            input->accept();
        }
    });
    // Blocks until the handlers have closed both boxes.
    window.trigger("savemen");

    QCOMPARE(inputTitle, QStringLiteral("Saving File"));
    QCOMPARE(inputLabel, QStringLiteral("Enter File Name"));
    QCOMPARE(inputDefault, QString());
    QCOMPARE(boxTitle, QStringLiteral("Oddmentor"));
    // The box shows the path with native separators, backslashes on Windows.
    QCOMPARE(boxText,
             QStringLiteral("File saved to the Desktop as ") + QDir::toNativeSeparators(temp.filePath(file)));
    QCOMPARE(boxIcon, QMessageBox::NoIcon);
    QCOMPARE(boxButtons, 1);
    // The file must really exist on the temporary Desktop, in both rows.
    QVERIFY(QFile::exists(temp.filePath(file)));
}

void TestRealDialogs::helpBox()
{
    RealDialogsWindow window;
    QString title, text;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        // Compared inside the handler, while the box is still open.
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        box->button(QMessageBox::Ok)->click();
    });
    window.trigger("usemen");
    QCOMPARE(title, QStringLiteral("Oddmentor"));
    // The box text must be the whole of usingTrovikText.
    QCOMPARE(text, ui::usingTrovikText());
}

void TestRealDialogs::boxOverTheWindow_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("press");     // the button pressed
    QTest::addColumn<QStringList>("shown"); // the folders the file manager was asked to show
    QTest::newRow("Using Trovik") << "usemen"
                                  << "OK" << QStringList{};
    QTest::newRow("Your Own Tables, OK") << "yourtablesmen"
                                         << "OK" << QStringList{};
    // {folder} stands for the tables folder, which is known only once the window's temporary
    // folder exists; the test replaces it before comparing.
    QTest::newRow("Your Own Tables, Show Tables Folder") << "yourtablesmen"
                                                         << "Show Tables Folder" << QStringList{"{folder}"};
}

// Each box opens centred over the main window, wherever that is.
void TestRealDialogs::boxOverTheWindow()
{
    QFETCH(QString, entry);
    QFETCH(QString, press);
    QFETCH(QStringList, shown);
    RealDialogsWindow window;
    // Placed 150 pixels right of and 60 below the screen's usable top-left corner, so a box
    // centred on the screen instead of on the window is caught.
    window.menu.move(window.menu.screen()->availableGeometry().topLeft() + QPoint(150, 60));
    QVERIFY(QTest::qWaitForWindowExposed(&window.menu));
    QPoint boxCentre;
    QStringList buttons;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        // Waited for, so the box's frame geometry is the one it was placed at.
        QVERIFY(QTest::qWaitForWindowExposed(box));
        boxCentre = box->frameGeometry().center();
        // buttons() returns a list, so the loop still records each remaining button's text after
        // the chosen one is clicked.
        for (QAbstractButton *b : box->buttons()) {
            // The '&' of an access key is removed to compare with the press column: "&OK" reads
            // "OK".
            buttons << b->text().remove(QLatin1Char('&'));
            if (buttons.last() == press)
                b->click();
        }
    });
    window.trigger(qPrintable(entry));
    const QPoint windowCentre = window.menu.frameGeometry().center();
    // Allows 4 pixels of rounding in all: centres at 512,388 and 510,386 differ by 2 + 2 and pass.
    QVERIFY2((boxCentre - windowCentre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("box at %1,%2, window at %3,%4")
                            .arg(boxCentre.x())
                            .arg(boxCentre.y())
                            .arg(windowCentre.x())
                            .arg(windowCentre.y())));
    QVERIFY2(buttons.contains(press), qPrintable(buttons.join(", ")));
    if (entry == "yourtablesmen")
        QCOMPARE(buttons.size(), 3);
    shown.replaceInStrings("{folder}", window.fakes.tables.folder);
    // Only the Show Tables Folder row may ask the fake to show the folder, and only once.
    QCOMPARE(window.fakes.tables.shown, shown);
}

void TestRealDialogs::longNameBoxFits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder"); // the Desktop, below the temporary folder
    QTest::addColumn<QString>("says");
    const QString tooLong = QStringLiteral("too long");
    QTest::newRow("300 x") << QString(300, QLatin1Char('x')) << QString() << tooLong;
    QTest::newRow("words then a long run")
        << QStringLiteral("my report ") + QString(250, QLatin1Char('w')) << QString() << tooLong;
    // 123 characters, fewer than the 244 that still save, but each é takes two bytes in UTF-8, 246
    // in all; this row expects too long as well.
    QTest::newRow("123 x \u00e9") << QString(123, QChar(0xe9)) << QString() << tooLong;
    // 244 characters plus .rtf, the longest name in these rows that saves.
    QTest::newRow("longest name saved")
        << QString(244, QLatin1Char('s')) << QString() << QStringLiteral("File saved to the Desktop as ");
    // Every folder fits a line: the whole path shows, broken after slashes.
    QTest::newRow("a deep Desktop")
        << QStringLiteral("loot")
        << QStringLiteral("/Campaigns/The_Sunless_Citadel_and_all_its_halls/Reports_for_the_players/Desktop")
        << QStringLiteral("File saved to the Desktop as ");
}

void TestRealDialogs::longNameBoxFits()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, says);
    RealDialogsWindow window;
    const QTemporaryDir &temp = window.temp;
    // Set after the window is built and before the save, so the last row puts the Desktop deep
    // below the temporary folder.
    window.fakes.desktop.folder = temp.path() + folder;

    QString text;
    int boxWidth = 0, labelWidth = 0, textWidth = 0, screenWidth = 0;
    whenModal([&](QWidget *modal) {
        auto *input = qobject_cast<QInputDialog *>(modal);
        QVERIFY(input);
        whenModal([&](QWidget *next) {
            auto *box = qobject_cast<QMessageBox *>(next);
            QVERIFY(box);
            text = box->text();
            // Measured while the box is up; the values are checked once trigger has returned.
            boxWidth = box->frameGeometry().width();
            screenWidth = box->screen()->availableGeometry().width();
            // qt_msgbox_label is the object name QMessageBox gives its text label.
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            labelWidth = label->width();
            // The label wraps where the line-breaking rules allow, so it
            // shows everything when its widest unbroken piece fits across
            // and its wrapped lines fit down.
            textWidth = widestPiece(label);
            // A label with height-for-width must be at least as tall as its wrapped text needs at
            // its width, so no line is cut off at the bottom.
            QVERIFY(!label->hasHeightForWidth() || label->height() >= label->heightForWidth(label->width()));
            box->button(QMessageBox::Ok)->click();
        });
        input->setTextValue(name);
        input->accept();
    });
    window.trigger("savemen");

    QVERIFY2(text.contains(says), qPrintable(text));
    // A sensible width: well inside the screen, and no line cut off.
    QVERIFY2(boxWidth <= screenWidth * 3 / 4,
             qPrintable(QStringLiteral("%1 of %2").arg(boxWidth).arg(screenWidth)));
    // Every unbreakable piece, measured in the label's font, must fit the label's width, or part
    // of it would be clipped.
    QVERIFY2(textWidth <= labelWidth, qPrintable(QStringLiteral("%1 in %2").arg(textWidth).arg(labelWidth)));
    // The start of the path and the end of the name stay readable.
    QVERIFY2(text.contains(QStringLiteral(" as ") + QDir::toNativeSeparators(temp.path()).left(8)),
             qPrintable(text));
    // Eight characters from the name's end must show before .rtf, "ssssssss.rtf" for the
    // 244-character name.
    QVERIFY2(text.contains(name.right(8) + QStringLiteral(".rtf")), qPrintable(text));
    // With a folder given, the whole Desktop path, name and extension must show, nothing
    // shortened.
    if (!folder.isEmpty())
        QVERIFY2(text.contains(QDir::toNativeSeparators(window.fakes.desktop.folder + "/" + name + ".rtf")),
                 qPrintable(text));
}

void TestRealDialogs::tablesFolderCopiesAsItIs_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("showError"); // the file manager's failure; empty for none
    QTest::newRow("Your Own Tables") << "yourtablesmen" << QString();
    // This row makes showing the folder fail with the given message; the box must still show the
    // path.
    QTest::newRow("Show Tables Folder, no file manager") << "tablesfoldermen"
                                                         << "xdg-open ended with exit status 3";
}

// The folder's path wraps in the box, and what is copied from the box is
// the path itself: nothing added where it wraps.
void TestRealDialogs::tablesFolderCopiesAsItIs()
{
    QFETCH(QString, entry);
    QFETCH(QString, showError);
    // A tables folder six levels below the temporary folder, far wider than any box should be.
    RealDialogsWindow window("Campaigns/The_Sunless_Citadel_and_all_its_halls/Tables_for_the_second_season/"
                             "Quillhollow/Oddmentor/tables");
    // An empty string means showing the folder succeeds.
    window.fakes.tables.showError = showError;
    // Compared in native form, as the box shows it.
    const QString folder = QDir::toNativeSeparators(window.fakes.tables.folder);

    QString text, copied;
    int labelWidth = 0, textWidth = 0, boxWidth = 0, screenWidth = 0;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        text = box->text();
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        labelWidth = label->width();
        textWidth = widestPiece(label);
        boxWidth = box->frameGeometry().width();
        screenWidth = box->screen()->availableGeometry().width();
        // What the referee gets who selects the whole text to copy it.
        label->setSelection(0, int(label->text().size()));
        copied = label->selectedText();
        box->button(QMessageBox::Ok)->click();
    });
    window.trigger(qPrintable(entry));
    // Waits for the handler to have run, rather than relying on the box having closed before
    // trigger returned.
    QTRY_VERIFY(!text.isEmpty());

    QVERIFY2(text.contains(folder), qPrintable(text));
    QVERIFY2(copied.contains(folder), qPrintable(copied));
    // No zero width space (U+200B) may come along in the copied text, even where the path wrapped.
    QVERIFY2(!copied.contains(QChar(0x200B)), qPrintable(copied));
    // The path wraps: every piece fits the label, and the box stays narrow.
    QVERIFY2(textWidth <= labelWidth, qPrintable(QStringLiteral("%1 in %2").arg(textWidth).arg(labelWidth)));
    // The same three-quarter bound as for long file names.
    QVERIFY2(boxWidth <= screenWidth * 3 / 4,
             qPrintable(QStringLiteral("%1 of %2").arg(boxWidth).arg(screenWidth)));
}

// How It Was Read opens a window of its own over the main window, not
// modal, whose text can be selected and not edited.
void TestRealDialogs::howItWasReadWindow()
{
    RealDialogsWindow window;
    // A one-row table file of three tab-separated fields.
    QFile file(window.temp.filePath(QStringLiteral("gear.tsv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Rope\tCommon\t1 cp\n");
    file.close();
    // The submenu may be filled after this call returns, which QTRY_VERIFY waits for.
    window.menu.openTableFiles({file.fileName()});
    QMenu *howRead = window.menu.findChild<QMenu *>(QStringLiteral("howreadmen"));
    QTRY_VERIFY(howRead && !howRead->actions().isEmpty());
    howRead->actions().first()->trigger();

    // QPointer turns null when the dialog is deleted, which the last check waits for.
    QPointer<QDialog> shown;
    // The assignment inside QTRY_VERIFY is retried until the window exists and is visible.
    QTRY_VERIFY((shown = window.menu.findChild<QDialog *>(QStringLiteral("textWindow")))
                && shown->isVisible());
    QVERIFY(!shown->isModal());
    // Not modal, so no modal widget exists while it is open.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(shown->windowTitle(), QStringLiteral("How It Was Read: gear.tsv"));
    const auto *view = shown->findChild<QPlainTextEdit *>(QStringLiteral("textView"));
    QVERIFY(view->isReadOnly());
    QVERIFY(view->textInteractionFlags().testFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
    // The text must hold this line for the Rope row, its three fields joined by " | ".
    QVERIFY2(view->toPlainText().contains(QStringLiteral(": 1/1 (100%)  Rope | Common | 1 cp\n")),
             qPrintable(view->toPlainText()));
    shown->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
    // Close must delete the window, not merely hide it.
    QTRY_VERIFY(shown.isNull());
}

QTEST_MAIN(TestRealDialogs)
#include "tst_realdialogs.moc"
