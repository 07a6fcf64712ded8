#include "fakes.h"
#include "menu.h"
#include "panes.h"
#include "producttexts.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

using testsupport::FakePlatform;
using testsupport::ScriptedRandom;
using ui::Menu;

namespace {

QString lines(const QStringList &fields)
{
    QString text;
    for (const QString &f : fields)
        text += f + QStringLiteral(". \r\n");
    return text;
}

QString qs(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

} // namespace

class TestMenu : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void colours();
    void menuEntries();
    void roll_data();
    void roll();
    void clear();
    void accessKeys_data();
    void accessKeys();
    void altFOpensFileMenu();
    void tabOrderAndFocus();
    void optionsFormOneGroup();
    void paneReadsBackWithCrLf();
    void rollsEndUndoHistoryTypingStaysUndoable();
    void panesShowNewestLinesAndScrollTogether();
    void quit_data();
    void quit();
    void helpMessages_data();
    void helpMessages();

private:
    QPlainTextEdit *pane(const char *name) { return m_menu->findChild<QPlainTextEdit *>(name); }
    template<typename T> T *child(const char *name) { return m_menu->findChild<T *>(QLatin1String(name)); }

    std::unique_ptr<FakePlatform> m_fakes;
    std::unique_ptr<Menu> m_menu;
};

void TestMenu::init()
{
    m_fakes = std::make_unique<FakePlatform>();
    m_menu = std::make_unique<Menu>(m_fakes->platform());
    m_menu->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_menu.get()));
}

void TestMenu::cleanup()
{
    m_menu.reset();
    m_fakes.reset();
}

void TestMenu::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");

    QTest::newRow("Label1") << "Label1"
                            << "Oddmentor" << QRect(120, 120, 4572, 0);
    QTest::newRow("Label2") << "Label2" << product::MakerNotice << QRect(4920, 120, 2652, 0);
    QTest::newRow("Command1") << "Command1"
                              << "&Models and Miniatures" << QRect(120, 600, 972, 492);
    QTest::newRow("Command2") << "Command2"
                              << "&Finished Items" << QRect(1200, 600, 972, 492);
    QTest::newRow("Command3") << "Command3"
                              << "M&inerals" << QRect(2280, 600, 972, 492);
    QTest::newRow("Command4") << "Command4"
                              << "&Common Materials" << QRect(3360, 600, 972, 492);
    QTest::newRow("Command5") << "Command5"
                              << "&Animal Specimens" << QRect(4440, 600, 972, 492);
    QTest::newRow("Command6") << "Command6"
                              << "&Plant Specimens" << QRect(5520, 600, 972, 492);
    QTest::newRow("Command7") << "Command7"
                              << "&Other Materials" << QRect(6600, 600, 972, 492);
    QTest::newRow("Label4") << "Label4"
                            << "Item" << QRect(120, 1080, 732, 0);
    QTest::newRow("Label6") << "Label6"
                            << "Scarcity" << QRect(4200, 1080, 924, 0);
    QTest::newRow("Label5") << "Label5"
                            << "Cost" << QRect(6000, 1080, 732, 0);
    QTest::newRow("Text1") << "Text1"
                           << "" << QRect(120, 1320, 3972, 2292);
    QTest::newRow("Text3") << "Text3"
                           << "" << QRect(4200, 1320, 1692, 2292);
    QTest::newRow("Text2") << "Text2"
                           << "" << QRect(6000, 1320, 1572, 2292);
    QTest::newRow("Option1") << "Option1"
                             << "1 Item" << QRect(120, 3720, 972, 252);
    QTest::newRow("Option2") << "Option2"
                             << "5 Items" << QRect(960, 3720, 972, 252);
    QTest::newRow("Option3") << "Option3"
                             << "10 Items" << QRect(1920, 3720, 1212, 252);
    QTest::newRow("Command9") << "Command9"
                              << "C&lear" << QRect(5520, 3720, 972, 372);
    QTest::newRow("Command8") << "Command8"
                              << "&Quit" << QRect(6600, 3720, 972, 372);
    QTest::newRow("Label3") << "Label3" << QStringLiteral("Visit Quillhollow: ") + product::SiteAddress
                            << QRect(3600, 4080, 3972, 0);
}

void TestMenu::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    auto *w = m_menu->findChild<QWidget *>(name);
    QVERIFY(w);
    const qreal dpi = w->logicalDpiX();
    const auto px = [dpi](int t) { return qRound(t * dpi / 1440.0); };
    QCOMPARE(w->pos(), QPoint(px(twips.x()), px(twips.y())));
    QCOMPARE(w->width(), px(twips.width()));
    if (twips.height()) // auto-sized labels have no fixed height
        QCOMPARE(w->height(), px(twips.height()));
    else
        QVERIFY(w->height() > 0);

    if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), caption);
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->accessibleName(), QString(caption).remove(QLatin1Char('&')));
    }
    if (qobject_cast<QPlainTextEdit *>(w)) {
        const QString heading = name == "Text1" ? "Item" : name == "Text2" ? "Cost" : "Scarcity";
        QCOMPARE(w->accessibleName(), heading);
    }
}

void TestMenu::colours()
{
    const QColor green(0, 64, 0);
    QCOMPARE(m_menu->centralWidget()->palette().color(QPalette::Window), green);
    const struct {
        const char *name;
        QColor text;
        qreal points;
        bool bold;
    } expected[] = {
        {"Label1", QColor(0, 255, 0), 18, false},
        {"Label2", Qt::white, 10.2, false},
        {"Label4", QColor(0, 255, 255), 12, true},
        {"Label6", QColor(0, 255, 255), 12, true},
        {"Label5", QColor(0, 255, 255), 12, true},
        {"Option1", QColor(0, 255, 255), 10.2, false},
        {"Option2", QColor(0, 255, 255), 10.2, false},
        {"Option3", QColor(0, 255, 255), 10.2, false},
        {"Label3", Qt::white, 10.2, false},
    };
    for (const auto &e : expected) {
        auto *w = child<QWidget>(e.name);
        QCOMPARE(w->palette().color(QPalette::WindowText), e.text);
        QCOMPARE(w->font().pointSizeF(), e.points);
        QCOMPARE(w->font().bold(), e.bold);
    }
    // The decorative face falls back to the hand-drawn font we carry, never a plain sans.
    const QString family = QFontInfo(child<QWidget>("Label1")->font()).family();
    QVERIFY2(family == "ChickenScratch" || family == "Cabin Sketch", qPrintable(family));
    QCOMPARE(child<QWidget>("Line1")->palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(m_menu->windowTitle(), QStringLiteral("Oddmentor"));
    QVERIFY(!m_menu->windowIcon().isNull());
    QVERIFY(!(m_menu->windowFlags() & Qt::WindowMaximizeButtonHint));

    // The client area below the menu bar is 7656 x 4380 twips.
    const qreal dpi = m_menu->logicalDpiX();
    QCOMPARE(m_menu->centralWidget()->size(),
             QSize(qRound(7656 * dpi / 1440.0), qRound(4380 * dpi / 1440.0)));
    // Resizing keeps the controls where they are.
    const QPoint quitAt = child<QWidget>("Command8")->pos();
    m_menu->resize(m_menu->width() + 120, m_menu->height() + 80);
    QCoreApplication::processEvents();
    QCOMPARE(child<QWidget>("Command8")->pos(), quitAt);
}

void TestMenu::menuEntries()
{
    const QList<QPair<const char *, QString>> entries = {
        {"savemen", "&Save as File"},        {"exitmen", "E&xit"},        {"aboutmen", "A&bout Trovik"},
        {"abouttmen", "About &Quillhollow"}, {"usemen", "&Using Trovik"},
    };
    for (const auto &[name, caption] : entries) {
        auto *action = child<QAction>(name);
        QVERIFY2(action, name);
        QCOMPARE(action->text(), caption);
        QVERIFY(action->shortcut().isEmpty());
    }
    QCOMPARE(child<QMenu>("filemen")->title(), QStringLiteral("&File"));
    QCOMPARE(child<QMenu>("helpmen")->title(), QStringLiteral("&Help"));
    QCOMPARE(m_menu->menuBar()->actions().size(), 2);
}

void TestMenu::roll_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("count");
    for (int c = 1; c <= catalogue::CategoryCount; ++c) {
        QTest::addRow("category %d, 1", c) << c << "Option1" << 1;
        QTest::addRow("category %d, 5", c) << c << "Option2" << 5;
        QTest::addRow("category %d, 10", c) << c << "Option3" << 10;
    }
}

void TestMenu::roll()
{
    QFETCH(int, category);
    QFETCH(QString, option);
    QFETCH(int, count);
    const auto &table = catalogue::table(category);
    const int n = table.rowCount();

    // Script rows n, 1, 2, 3... and expect exactly those rows.
    QList<int> rows;
    for (int i = 0; i < count; ++i)
        rows << (i == 0 ? n : i);
    for (int k : rows)
        m_fakes->random.values.push_back(ScriptedRandom::forRow(k, n));

    m_menu->findChild<QRadioButton *>(option)->click();
    QTest::mouseClick(m_menu->findChild<QPushButton *>(QStringLiteral("Command%1").arg(category)),
                      Qt::LeftButton);

    QStringList names, costs, scarcities;
    for (int k : rows) {
        names << qs(table.row(k).name);
        costs << qs(table.row(k).cost);
        scarcities << qs(table.row(k).scarcity);
    }
    QCOMPARE(ui::paneText(pane("Text1")), lines(names));
    QCOMPARE(ui::paneText(pane("Text2")), lines(costs));
    QCOMPARE(ui::paneText(pane("Text3")), lines(scarcities));
    QCOMPARE(m_fakes->random.reseeds.size(), 1);
    QCOMPARE(m_fakes->random.draws, count);
}

void TestMenu::clear()
{
    child<QRadioButton>("Option3")->click();
    child<QPushButton>("Command2")->click();
    child<QPushButton>("Command2")->click();
    QCOMPARE(pane("Text1")->blockCount(), 21); // two batches, no separator
    child<QPushButton>("Command9")->click();
    for (const char *name : {"Text1", "Text2", "Text3"})
        QCOMPARE(ui::paneText(pane(name)), QString());
    QVERIFY(child<QRadioButton>("Option3")->isChecked());
    // Clear on empty panes changes nothing; the next roll is the first line.
    child<QPushButton>("Command9")->click();
    child<QRadioButton>("Option1")->click();
    child<QPushButton>("Command1")->click();
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Tiny bag. \r\n"));
}

void TestMenu::accessKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("first");
    QTest::newRow("M") << int(Qt::Key_M) << "Tiny bag. \r\n";
    // F, shared with the File menu, has a test of its own.
    QTest::newRow("I") << int(Qt::Key_I) << "Agate. \r\n";
    QTest::newRow("C") << int(Qt::Key_C) << "Acorn. \r\n";
    QTest::newRow("A") << int(Qt::Key_A) << qs(catalogue::table(5).row(1).name) + ". \r\n";
    QTest::newRow("P") << int(Qt::Key_P) << qs(catalogue::table(6).row(1).name) + ". \r\n";
    QTest::newRow("O") << int(Qt::Key_O) << "Weak acid. \r\n";
}

void TestMenu::accessKeys()
{
    QFETCH(int, key);
    QFETCH(QString, first);
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    // A mnemonic presses the button visibly, so the click lands a moment later.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
    QTRY_COMPARE(ui::paneText(pane("Text1")), first);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier); // C&lear
    QTRY_COMPARE(ui::paneText(pane("Text1")), QString());
}

void TestMenu::altFOpensFileMenu()
{
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    auto *finished = child<QPushButton>("Command2");
    auto *filemen = child<QMenu>("filemen");
    QCOMPARE(finished->text(), QStringLiteral("&Finished Items")); // F still underlined
    QSignalSpy pressed(finished, &QAbstractButton::pressed);

    // The first Alt+F opens the File menu and leaves the button alone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    QVERIFY(filemen->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), filemen);
    QCOMPARE(pressed.size(), 0);
    QVERIFY(!finished->hasFocus());
    QTest::keyClick(filemen, Qt::Key_Escape);
    QTRY_VERIFY(!filemen->isVisible());

    // Finished Items by Tab and Space from the first button, then by click.
    child<QWidget>("Command1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), finished);
    QTest::keyClick(finished, Qt::Key_Space);
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Lead ball. \r\n"));
    QTest::mouseClick(finished, Qt::LeftButton);
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Lead ball. \r\nLead ball. \r\n"));
}

void TestMenu::tabOrderAndFocus()
{
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>("Command1"));

    // Walk the tab chain; Tab leaves a pane instead of typing a tab.
    QStringList order;
    for (int i = 0; i < 14; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order,
             (QStringList{"Command1", "Command2", "Command3", "Command4", "Command5", "Command6", "Command7",
                          "Option1", "Command9", "Command8", "Text1", "Text2", "Text3", "Command1"}));
    QCOMPARE(ui::paneText(pane("Text1")), QString());

    // The option group is one stop in the chain, in the order 1, 2, 3.
    QWidget *w = child<QWidget>("Option1");
    QCOMPARE(w->nextInFocusChain(), child<QWidget>("Option2"));
    QCOMPARE(w->nextInFocusChain()->nextInFocusChain(), child<QWidget>("Option3"));

    // With the focus on Command1 at start, Space rolls Models and Miniatures.
    child<QWidget>("Command1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Tiny bag. \r\n"));
}

void TestMenu::optionsFormOneGroup()
{
    auto *o1 = child<QRadioButton>("Option1");
    auto *o2 = child<QRadioButton>("Option2");
    auto *o3 = child<QRadioButton>("Option3");
    QVERIFY(o1->isChecked());
    for (QRadioButton *pick : {o3, o2, o1, o3}) {
        pick->click();
        QCOMPARE(int(o1->isChecked()) + int(o2->isChecked()) + int(o3->isChecked()), 1);
        QVERIFY(pick->isChecked());
    }
}

void TestMenu::paneReadsBackWithCrLf()
{
    QPlainTextEdit *item = pane("Text1");
    QTest::keyClicks(item, "first");
    QTest::keyClick(item, Qt::Key_Return);
    QTest::keyClicks(item, "second, unfinished ");
    child<QPushButton>("Command1")->click();
    QCOMPARE(ui::paneText(item), QStringLiteral("first\r\nsecond, unfinished Tiny bag. \r\n"));
    QCOMPARE(ui::paneText(pane("Text2")), QStringLiteral("2 cp. \r\n"));
}

void TestMenu::rollsEndUndoHistoryTypingStaysUndoable()
{
    QPlainTextEdit *item = pane("Text1");
    QTest::keyClicks(item, "note");
    QVERIFY(item->document()->isUndoAvailable());
    child<QPushButton>("Command1")->click();
    QVERIFY(!item->document()->isUndoAvailable());
    item->undo();
    QCOMPARE(ui::paneText(item), QStringLiteral("noteTiny bag. \r\n"));

    item->moveCursor(QTextCursor::End);
    QTest::keyClicks(item, "x");
    QVERIFY(item->document()->isUndoAvailable());
    item->undo();
    QCOMPARE(ui::paneText(item), QStringLiteral("noteTiny bag. \r\n"));
    child<QPushButton>("Command9")->click();
    QVERIFY(!item->document()->isUndoAvailable());
}

void TestMenu::panesShowNewestLinesAndScrollTogether()
{
    child<QRadioButton>("Option3")->click();
    for (int i = 0; i < 5; ++i)
        child<QPushButton>("Command4")->click();
    QCoreApplication::processEvents();
    QList<QScrollBar *> bars;
    for (const char *name : {"Text1", "Text2", "Text3"})
        bars << pane(name)->verticalScrollBar();
    for (QScrollBar *bar : bars) {
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
    }
    bars[1]->setValue(7);
    for (QScrollBar *bar : bars)
        QCOMPARE(bar->value(), 7);
}

void TestMenu::quit_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Quit button") << "Command8";
    QTest::newRow("File, Exit") << "exitmen";
}

void TestMenu::quit()
{
    QFETCH(QString, how);
    child<QPushButton>("Command1")->click();
    if (how == "exitmen")
        m_menu->findChild<QAction *>(how)->trigger();
    else
        m_menu->findChild<QPushButton *>(how)->click();
    // Gone at once, with no question asked about the unsaved items.
    QVERIFY(!m_menu->isVisible());
    QVERIFY(m_fakes->dialogs.shown.isEmpty());
}

void TestMenu::helpMessages_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::newRow("about") << "aboutmen" << ui::aboutTrovikText();
    QTest::newRow("brand") << "abouttmen"
                           << QStringLiteral("Quillhollow is one of the net's largest repositories of "
                                             "RPG related programs and fantasy fonts. You can find "
                                             "them at ")
            + product::SiteAddress;
    QTest::newRow("using") << "usemen"
                           << "Using the Oddmentor is fairly simple. Just click the box with the "
                              "item type you're interested in (for example, Minerals or Plant "
                              "Specimens), and a random item of that type appears in the text box. "
                              "You can save the contents of the text box by selecting 'File - Save'.";
}

void TestMenu::helpMessages()
{
    QFETCH(QString, entry);
    QFETCH(QString, text);
    m_menu->findChild<QAction *>(entry)->trigger();
    QCOMPARE(m_fakes->dialogs.shown.size(), 1);
    const auto &shown = m_fakes->dialogs.shown.first();
    QCOMPARE(shown.kind, QStringLiteral("message"));
    QCOMPARE(shown.title, QStringLiteral("Oddmentor"));
    QCOMPARE(shown.text, text);
    if (entry == "aboutmen") {
        // A fixed "V 1.0", not the version the splash shows.
        QVERIFY(text.contains(QStringLiteral("Trovik")));
        QVERIFY(text.contains(QStringLiteral("V 1.0")));
        QVERIFY(!text.contains(QStringLiteral("1.1.1")));
    }
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
