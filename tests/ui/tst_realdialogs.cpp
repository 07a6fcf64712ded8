// Drives the real Qt dialogs the program uses, answering them from a timer
// as a user would.
#include "fakes.h"
#include "menu.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <functional>

using testsupport::FakePlatform;

class TestRealDialogs : public QObject {
    Q_OBJECT
private slots:
    void saveThroughRealDialogs_data();
    void saveThroughRealDialogs();
    void helpBox();

private:
    // Runs handle on the next modal dialog as soon as it is up.
    void whenModal(std::function<void(QWidget *)> handle)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, handle] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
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
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("file");
    QTest::newRow("typed") << false << "from the box.rtf";
    QTest::newRow("cancelled") << true << "I forgot to enter a file name.rtf";
}

void TestRealDialogs::saveThroughRealDialogs()
{
    QFETCH(bool, cancel);
    QFETCH(QString, file);
    QTemporaryDir temp;
    FakePlatform fakes;
    ui::QtDialogs dialogs;
    fakes.desktop.folder = temp.path();
    ui::Menu menu({fakes.random, fakes.clock, dialogs, fakes.desktop});
    menu.show();

    QString inputTitle, inputLabel, inputDefault, boxTitle, boxText;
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
            box->button(QMessageBox::Ok)->click();
        });
        if (cancel) {
            input->reject();
        } else {
            input->setTextValue(QStringLiteral("from the box"));
            input->accept();
        }
    });
    menu.findChild<QAction *>(QStringLiteral("savemen"))->trigger();

    QCOMPARE(inputTitle, QStringLiteral("Saving File"));
    QCOMPARE(inputLabel, QStringLiteral("Enter File Name"));
    QCOMPARE(inputDefault, QString());
    QCOMPARE(boxTitle, QStringLiteral("Oddmentor"));
    QCOMPARE(boxText,
             QStringLiteral("File saved to the Desktop as ") + QDir::toNativeSeparators(temp.filePath(file)));
    QCOMPARE(boxIcon, QMessageBox::NoIcon);
    QCOMPARE(boxButtons, 1);
    QVERIFY(QFile::exists(temp.filePath(file)));
}

void TestRealDialogs::helpBox()
{
    FakePlatform fakes;
    ui::QtDialogs dialogs;
    ui::Menu menu({fakes.random, fakes.clock, dialogs, fakes.desktop});
    menu.show();
    QString title, text;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        box->button(QMessageBox::Ok)->click();
    });
    menu.findChild<QAction *>(QStringLiteral("usemen"))->trigger();
    QCOMPARE(title, QStringLiteral("Oddmentor"));
    QCOMPARE(text, ui::usingTrovikText());
}

QTEST_MAIN(TestRealDialogs)
#include "tst_realdialogs.moc"
