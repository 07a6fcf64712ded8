/*
 * Drives the ui::Menu window through Qt Test. init() builds a fresh Menu on a FakePlatform for
 * each test, and the fake's scripted random values and recorded dialogs let tests predict rolls
 * and inspect message boxes. Tests click buttons and send key, mouse and wheel events, then read
 * the three panes back through ui::paneText. From there they check layout in twips, colours,
 * menus, focus order, undo of Clear and screen-reader text. The anonymous-namespace helpers
 * measure which rows each pane shows and at what height, so scrolling tests can require the panes
 * to stay level row for row.
 */
#include "fakes.h"
#include "menu.h"
#include "panelines.h"
#include "panes.h"
#include "producttexts.h"
#include "rowedits.h"

#include <QAccessible>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include <tuple>

using testsupport::FakePlatform;
using testsupport::paneLines;
using testsupport::qs;
using testsupport::ScriptedRandom;
using ui::Menu;

namespace {

// The rows a pane shows, top to bottom: each row's number and how far below
// the top of the view it starts, in pixels.
using RowsInView = QList<QPair<int, int>>;

// Starts at the block under the viewport's top-left corner and walks forward. It stops at the
// first block whose top lies at or below the viewport's height. Only a row's top is checked, so a
// partly hidden bottom row still counts. cursorRect gives viewport coordinates, so y is measured
// from the top of the view.
RowsInView rowsInView(const QPlainTextEdit *pane)
{
    RowsInView rows;
    for (QTextBlock b = pane->cursorForPosition(QPoint(0, 0)).block(); b.isValid(); b = b.next()) {
        const int y = pane->cursorRect(QTextCursor(b)).top();
        if (y >= pane->viewport()->height())
            break;
        rows << qMakePair(b.blockNumber(), y);
    }
    return rows;
}

// How the panes differ in the rows they show side by side; empty when every
// row in view is level with the same row of the other panes.
QString unlevelRows(const QList<QPlainTextEdit *> &panes)
{
    QList<RowsInView> views;
    // Starts at the largest value so the minimum over all panes gives the length of the shortest
    // view. Comparison stops there, because a pane with fewer rows simply shows fewer.
    qsizetype shared = std::numeric_limits<qsizetype>::max();
    for (const QPlainTextEdit *p : panes) {
        views << rowsInView(p);
        shared = std::min(shared, views.last().size());
    }
    // Reported before comparing, because with no shared rows the loop below would find nothing and
    // wrongly call the panes level.
    if (shared == 0)
        return QStringLiteral("a pane shows no rows");
    for (qsizetype i = 0; i < shared; ++i) {
        for (qsizetype p = 1; p < panes.size(); ++p) {
            // Each pane is measured against the first one by row number and pixel offset, and only
            // the first mismatch is reported.
            if (views[p][i] != views[0][i])
                return QStringLiteral("%1 shows row %2 at %3 px where %4 shows row %5 at %6 px")
                    .arg(panes[p]->objectName())
                    .arg(views[p][i].first)
                    .arg(views[p][i].second)
                    .arg(panes[0]->objectName())
                    .arg(views[0][i].first)
                    .arg(views[0][i].second);
        }
    }
    return {};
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
    void panesShowNewestRows();
    void rowsStayLevel_data();
    void rowsStayLevel();
    void clearIsTakenBack_data();
    void clearIsTakenBack();
    void clearIsOneStepOfTheHistory();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
    void quickAccessKeysEachRoll();
    void screenReaderNames();
    void quit_data();
    void quit();
    void helpMessages_data();
    void helpMessages();

private:
    // Looks up a pane by object name among the menu's children; findChild returns null when none
    // matches.
    QPlainTextEdit *pane(const char *name) { return m_menu->findChild<QPlainTextEdit *>(name); }
    template<typename T> T *child(const char *name) { return m_menu->findChild<T *>(QLatin1String(name)); }

    // Created before m_menu, since the Menu is built from m_fakes->platform(). cleanup() resets
    // the menu first, while the fakes it was built on still exist.
    std::unique_ptr<FakePlatform> m_fakes;
    std::unique_ptr<Menu> m_menu;
};

void TestMenu::init()
{
    m_fakes = std::make_unique<FakePlatform>();
    m_menu = std::make_unique<Menu>(m_fakes->platform());
    // Waits for the window to be exposed, so geometry, focus and painting checks see a real
    // on-screen window.
    m_menu->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_menu.get()));
}

void TestMenu::cleanup()
{
    // Every box opens over the main window.
    for (const auto &shown : std::as_const(m_fakes->dialogs.shown))
        QCOMPARE(shown.parent, static_cast<QWidget *>(m_menu.get()));
    // The menu goes before the fakes, reversing the order of construction.
    m_menu.reset();
    m_fakes.reset();
}

// Geometry is given in twips, 1440 to the inch. A height of 0 marks a label that sizes itself.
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
    // Converts twips to pixels at the widget's logical DPI. At 96 DPI, 120 twips becomes 8 px and
    // 972 twips becomes 64.8, rounded to 65 px.
    const auto px = [dpi](int t) { return qRound(t * dpi / 1440.0); };
    // Positions are measured from the central widget, so the menu bar's height plays no part.
    QCOMPARE(w->mapTo(m_menu->centralWidget(), QPoint(0, 0)), QPoint(px(twips.x()), px(twips.y())));
    QCOMPARE(w->width(), px(twips.width()));
    if (twips.height()) // auto-sized labels have no fixed height
        QCOMPARE(w->height(), px(twips.height()));
    else
        QVERIFY(w->height() > 0);

    if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), caption);
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        QCOMPARE(button->text(), caption);
        // Screen readers get the caption without its mnemonic marker: "C&lear" is read as "Clear".
        QCOMPARE(button->accessibleName(), QString(caption).remove(QLatin1Char('&')));
    }
    if (qobject_cast<QPlainTextEdit *>(w)) {
        // Panes have no caption, so each must be named after the heading above it. Text1 sits
        // under Item at x 120, Text3 under Scarcity at x 4200, and Text2 under Cost at x 6000.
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
    // Reports the resolved family name when the check fails.
    QVERIFY2(family == "ChickenScratch" || family == "Cabin Sketch", qPrintable(family));
    QCOMPARE(child<QWidget>("Line1")->palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(m_menu->windowTitle(), QStringLiteral("Oddmentor"));
    QVERIFY(!m_menu->windowIcon().isNull());
    // The window offers no maximize button.
    QVERIFY(!(m_menu->windowFlags() & Qt::WindowMaximizeButtonHint));

    // The client area below the menu bar is 7656 x 4380 twips.
    const qreal dpi = m_menu->logicalDpiX();
    // At 96 DPI, 7656 twips is 510.4 px, rounded to 510 px, and 4380 twips is exactly 292 px.
    QCOMPARE(m_menu->centralWidget()->size(),
             QSize(qRound(7656 * dpi / 1440.0), qRound(4380 * dpi / 1440.0)));
    // Resizing keeps the controls where they are.
    const QPoint quitAt = child<QWidget>("Command8")->pos();
    // Grows the window and lets the resize be processed before checking that the Quit button has
    // not moved.
    m_menu->resize(m_menu->width() + 120, m_menu->height() + 80);
    QCoreApplication::processEvents();
    QCOMPARE(child<QWidget>("Command8")->pos(), quitAt);
}

void TestMenu::menuEntries()
{
    // Save as File and Using Trovik have the keys such commands have everywhere.
    const QList<std::tuple<const char *, QString, QKeySequence>> entries = {
        {"savemen", "&Save as File", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"exitmen", "E&xit", {}},
        {"aboutmen", "A&bout Trovik", {}},
        {"abouttmen", "About &Quillhollow", {}},
        {"usemen", "&Using Trovik", QKeySequence(Qt::Key_F1)},
    };
    for (const auto &[name, caption, keys] : entries) {
        auto *action = child<QAction>(name);
        QVERIFY2(action, name);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), keys);
    }
    QCOMPARE(child<QMenu>("filemen")->title(), QStringLiteral("&File"));
    QCOMPARE(child<QMenu>("helpmen")->title(), QStringLiteral("&Help"));
    // Only the File and Help menus sit on the menu bar.
    QCOMPARE(m_menu->menuBar()->actions().size(), 2);
}

// Three rows per category, one for each batch size. The option name in each row picks the radio
// button that sets the size.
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

// Rolls a category and checks that each pane shows exactly the scripted table rows, that there is
// one reseed per roll and one draw per item.
void TestMenu::roll()
{
    QFETCH(int, category);
    QFETCH(QString, option);
    QFETCH(int, count);
    const auto &table = catalogue::table(category);
    const int n = table.rowCount();

    // Script rows n, 1, 2, 3... and expect exactly those rows.
    QList<int> rows;
    // The first scripted row is n, the table's last, and the rest count up from 1, so both ends of
    // the table are reached. For a batch of 5 the rows are n, 1, 2, 3, 4.
    for (int i = 0; i < count; ++i)
        rows << (i == 0 ? n : i);
    for (int k : rows)
        m_fakes->random.values.push_back(ScriptedRandom::forRow(k, n));

    // The batch size must be set before the category button is pressed.
    m_menu->findChild<QRadioButton *>(option)->click();
    QTest::mouseClick(m_menu->findChild<QPushButton *>(QStringLiteral("Command%1").arg(category)),
                      Qt::LeftButton);

    QStringList names, costs, scarcities;
    for (int k : rows) {
        names << qs(table.row(k).name);
        costs << qs(table.row(k).cost);
        scarcities << qs(table.row(k).scarcity);
    }
    QCOMPARE(ui::paneText(pane("Text1")), paneLines(names));
    QCOMPARE(ui::paneText(pane("Text2")), paneLines(costs));
    QCOMPARE(ui::paneText(pane("Text3")), paneLines(scarcities));
    // One reseed for the whole batch and one draw per item: a batch of 10 gives 10 draws.
    QCOMPARE(m_fakes->random.reseeds.size(), 1);
    QCOMPARE(m_fakes->random.draws, count);
}

void TestMenu::clear()
{
    child<QRadioButton>("Option3")->click();
    child<QPushButton>("Command2")->click();
    child<QPushButton>("Command2")->click();
    // Two batches of 10 make 20 rows plus the empty block after the final line break.
    QCOMPARE(pane("Text1")->blockCount(), 21); // two batches, no separator
    child<QPushButton>("Command9")->click();
    for (const char *name : {"Text1", "Text2", "Text3"})
        QCOMPARE(ui::paneText(pane(name)), QString());
    // Clear empties the panes but keeps the batch size.
    QVERIFY(child<QRadioButton>("Option3")->isChecked());
    // Clear on empty panes changes nothing; the next roll is the first line.
    child<QPushButton>("Command9")->click();
    child<QRadioButton>("Option1")->click();
    child<QPushButton>("Command1")->click();
    // The roll starts on the first line, with no blank row left behind by the earlier Clear.
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Tiny bag. \r\n"));
}

// One row per button mnemonic. The expected text is row 1 of the table each button rolls, as the A
// and P rows spell out, since nothing is scripted.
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
    // The window must be active for Alt shortcuts to reach its buttons.
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    // A mnemonic presses the button visibly, so the click lands a moment later.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
    QTRY_COMPARE(ui::paneText(pane("Text1")), first);
    // The keys go to whatever holds focus, as they would from a user.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier); // C&lear
    QTRY_COMPARE(ui::paneText(pane("Text1")), QString());
}

// F is both the File menu's and Finished Items' mnemonic. The menu must win, yet the button still
// has to be reachable by keyboard and mouse.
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
    // Closes the menu and waits for it to disappear before focus moves on.
    QTest::keyClick(filemen, Qt::Key_Escape);
    QTRY_VERIFY(!filemen->isVisible());

    // Finished Items by Tab and Space from the first button, then by click.
    child<QWidget>("Command1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), finished);
    // Space on a focused push button presses and releases it, which rolls one item.
    QTest::keyClick(finished, Qt::Key_Space);
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Lead ball. \r\n"));
    QTest::mouseClick(finished, Qt::LeftButton);
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Lead ball. \r\nLead ball. \r\n"));
}

// Checks that focus starts on Command1, follows the expected Tab order and wraps around, and that
// the radio group takes one stop.
void TestMenu::tabOrderAndFocus()
{
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>("Command1"));

    // Walk the tab chain; Tab leaves a pane instead of typing a tab.
    QStringList order;
    // 14 presses cover the 13 stops and land back on Command1, which proves the chain wraps.
    for (int i = 0; i < 14; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order,
             (QStringList{"Command1", "Command2", "Command3", "Command4", "Command5", "Command6", "Command7",
                          "Option1", "Command9", "Command8", "Text1", "Text2", "Text3", "Command1"}));
    // Text1 held focus during the walk, and it is still empty: Tab moved focus instead of
    // inserting a tab character.
    QCOMPARE(ui::paneText(pane("Text1")), QString());

    // The option group is one stop in the chain, in the order 1, 2, 3.
    QWidget *w = child<QWidget>("Option1");
    // Option2 and Option3 still follow Option1 in the focus chain, although Tab passes the group
    // as a single stop.
    QCOMPARE(w->nextInFocusChain(), child<QWidget>("Option2"));
    QCOMPARE(w->nextInFocusChain()->nextInFocusChain(), child<QWidget>("Option3"));

    // With the focus on Command1 at start, Space rolls Models and Miniatures.
    child<QWidget>("Command1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Tiny bag. \r\n"));
}

// Clicking each option in turn leaves exactly one checked, the one clicked last. Option1 is
// checked at start.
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

// Text typed into Text1 reads back with "\r\n" line ends, and the roll continues the unfinished
// last row instead of starting a new one.
void TestMenu::paneReadsBackWithCrLf()
{
    QPlainTextEdit *item = pane("Text1");
    QTest::keyClicks(item, "first");
    QTest::keyClick(item, Qt::Key_Return);
    QTest::keyClicks(item, "second, unfinished ");
    child<QPushButton>("Command1")->click();
    QCOMPARE(ui::paneText(item), QStringLiteral("first\r\nsecond, unfinished Tiny bag. \r\n"));
    // Return gave every pane a row: the roll's fields share the second one.
    QCOMPARE(ui::paneText(pane("Text2")), QStringLiteral("\r\n2 cp. \r\n"));
    QCOMPARE(ui::paneText(pane("Text3")), QStringLiteral("\r\nCommon. \r\n"));
}

// Five rolls of 10 give 50 rows, more than the view holds, so each pane has to scroll to its
// newest rows.
void TestMenu::panesShowNewestRows()
{
    child<QRadioButton>("Option3")->click();
    for (int i = 0; i < 5; ++i)
        child<QPushButton>("Command4")->click();
    QCoreApplication::processEvents();
    for (const char *name : {"Text1", "Text2", "Text3"}) {
        // The row after the last roll, where typing goes on, is the bottom
        // row in view, and no row more would fit below it.
        QPlainTextEdit *p = pane(name);
        const RowsInView rows = rowsInView(p);
        QVERIFY(!rows.isEmpty());
        // A top row past 0 shows that the view has scrolled down.
        QVERIFY2(rows.first().first > 0, name);
        QCOMPARE(rows.last().first, p->blockCount() - 1);
        // The row height comes from the first two rows, so it needs at least two rows in view.
        const int rowHeight = rows[1].second - rows[0].second;
        // If another row fitted, there would be a full row height free below the last one. For
        // example, with a 300 px view, 20 px rows and a last top of 270, 270 + 40 = 310 > 300, so
        // no row fits.
        QVERIFY(rows.last().second + 2 * rowHeight > p->viewport()->height());
    }
    // The panes are listed in their left-to-right order on screen.
    QCOMPARE(unlevelRows({pane("Text1"), pane("Text3"), pane("Text2")}), QString());
}

void TestMenu::rowsStayLevel_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("paneName");
    QTest::addColumn<QString>("move");
    // What scrolls the pane: "cursor" when its view follows the text
    // cursor, "view" when the view moves alone, "" when nothing scrolls.
    QTest::addColumn<QString>("scrolls");
    // The same moves are tried on a short document and on one of 100000 rows. Each row's name
    // reads, for example, "300 rows: Page Down in Text1".
    for (int rows : {300, 100000}) {
        const auto row = [rows](const char *pane, const char *move, const char *scrolls) {
            QTest::addRow("%d rows: %s in %s", rows, move, pane) << rows << pane << move << scrolls;
        };
        row("Text1", "Ctrl+Home", "cursor");
        row("Text1", "Page Down", "cursor");
        row("Text3", "Page Up", "cursor");
        row("Text2", "Down arrow past the view", "cursor");
        row("Text1", "Up arrow past the view", "cursor");
        row("Text2", "typing after a roll", "cursor");
        row("Text1", "a note on rows of its own", "cursor");
        row("Text3", "a long line", "cursor");
        row("Text2", "dragging the scroll bar", "view");
        row("Text3", "clicking the scroll bar's track", "view");
        row("Text1", "the wheel", "view");
        // Both start and end with the newest rows at the bottom.
        row("Text1", "dragging the scroll bar to its end", "");
        row("Text3", "the wheel past the end", "");
        row("Text1", "a resize", "");
    }
}

// Fills all three panes, moves one of them, then checks three things: whether its top row changed
// as expected, that all panes still show the same rows at the same heights, and that horizontal
// scrolling stays at the left edge.
void TestMenu::rowsStayLevel()
{
    QFETCH(int, rows);
    QFETCH(QString, paneName);
    QFETCH(QString, move);
    QFETCH(QString, scrolls);
    const QList<QPlainTextEdit *> panes{pane("Text1"), pane("Text3"), pane("Text2")};
    QString item, scarcity, cost;
    // Builds the rows in the panes' "\r\n" form. The cost cycles through i % 97 so neighbouring
    // rows differ.
    for (int i = 0; i < rows; ++i) {
        item += QStringLiteral("Item %1. \r\n").arg(i);
        scarcity += QStringLiteral("Common. \r\n");
        cost += QStringLiteral("%1 cp. \r\n").arg(i % 97);
    }
    // Appends the three texts together, so the panes start with the same number of rows.
    child<ui::RowEdits>("rowEdits")->append(item, scarcity, cost);
    child<QRadioButton>("Option3")->click();
    child<QPushButton>("Command1")->click(); // the view goes to the newest rows
    QCoreApplication::processEvents();
    QCOMPARE(unlevelRows(panes), QString());

    QPlainTextEdit *p = pane(qPrintable(paneName));
    p->setFocus();
    // Measured at the newest rows, which the roll scrolled to: the top row before the move and the
    // number of rows a view holds.
    const int topBefore = rowsInView(p).first().first;
    const int pageRows = int(rowsInView(p).size());
    if (move == "Ctrl+Home") {
        QTest::keyClick(p, Qt::Key_Home, Qt::ControlModifier);
    } else if (move == "Page Down") {
        // Starts from the top so that two Page Downs scroll to a known part of the document.
        QTest::keyClick(p, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(p, Qt::Key_PageDown);
        QTest::keyClick(p, Qt::Key_PageDown);
    } else if (move == "Page Up") {
        QTest::keyClick(p, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(p, Qt::Key_PageUp);
    } else if (move == "Down arrow past the view") {
        QTest::keyClick(p, Qt::Key_Home, Qt::ControlModifier);
        // Three rows more than a page, so the cursor must leave the view and drag it along.
        for (int i = 0; i < pageRows + 3; ++i)
            QTest::keyClick(p, Qt::Key_Down);
    } else if (move == "Up arrow past the view") {
        QTest::keyClick(p, Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < pageRows + 3; ++i)
            QTest::keyClick(p, Qt::Key_Up);
    } else if (move == "typing after a roll") {
        QTest::keyClick(p, Qt::Key_Home, Qt::ControlModifier);
        child<QPushButton>("Command3")->click();
        QTest::keyClicks(p, "gift");
    } else if (move == "a note on rows of its own") {
        // Fewer notes than a view holds: the other panes still show rows.
        QTest::keyClick(p, Qt::Key_End, Qt::ControlModifier);
        // Half a page of notes, so Text1 gets rows the other panes lack, yet the other panes still
        // fill part of the view.
        for (int i = 0; i < pageRows / 2; ++i) {
            QTest::keyClicks(p, "note");
            QTest::keyClick(p, Qt::Key_Return);
        }
    } else if (move == "a long line") {
        QTest::keyClick(p, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(p, Qt::Key_Down);
        QTest::keyClick(p, Qt::Key_End);
        // 200 characters on the second row force the view to scroll sideways after the cursor.
        QTest::keyClicks(p, QString(200, QLatin1Char('w')));
        QVERIFY(p->horizontalScrollBar()->value() > 0);
    } else if (move == "dragging the scroll bar") {
        QScrollBar *bar = p->verticalScrollBar();
        bar->setSliderDown(true);
        // Holding the slider down and moving it twice imitates a drag: first to half the current
        // value, then to a third of it.
        for (int at : {bar->value() / 2, bar->value() / 3})
            bar->setSliderPosition(at);
        bar->setSliderDown(false);
    } else if (move == "dragging the scroll bar to its end") {
        QScrollBar *bar = p->verticalScrollBar();
        // Jumps to the top and lets it settle, so the drag to the maximum ends back at the newest
        // rows.
        bar->setValue(0);
        QCoreApplication::processEvents();
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum());
        bar->setSliderDown(false);
    } else if (move == "clicking the scroll bar's track") {
        // The same page step a click on the track above the slider performs.
        p->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else if (move == "the wheel") {
        const QPoint at = p->viewport()->rect().center();
        // An angle delta of 360 is three 120-unit wheel notches. A positive y scrolls up.
        QWheelEvent wheel(at, p->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 360), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(p->viewport(), &wheel);
    } else if (move == "the wheel past the end") {
        const QPoint at = p->viewport()->rect().center();
        // The view is already at the newest rows, so scrolling down three notches has nowhere to
        // go.
        QWheelEvent wheel(at, p->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(p->viewport(), &wheel);
    } else if (move == "a resize") {
        m_menu->resize(m_menu->width() + 200, m_menu->height() + 150);
        QCoreApplication::processEvents();
        // Leaves the window 100 px narrower and 50 px shorter than at start, after first growing
        // it.
        m_menu->resize(m_menu->width() - 300, m_menu->height() - 200);
    } else {
        QFAIL(qPrintable(move));
    }
    QCoreApplication::processEvents();
    // The top row must change exactly when the case says something scrolls.
    QCOMPARE(rowsInView(p).first().first != topBefore, !scrolls.isEmpty());
    QCOMPARE(unlevelRows(panes), QString());
    // Never a view of blank space: the longest pane fills its view.
    qsizetype shown = 0;
    for (const QPlainTextEdit *other : panes)
        shown = std::max(shown, rowsInView(other).size());
    QVERIFY2(shown >= pageRows, qPrintable(QStringLiteral("%1 rows in view of %2").arg(shown).arg(pageRows)));
    const int cursorRow = p->textCursor().blockNumber();
    const RowsInView view = rowsInView(p);
    const bool cursorInView = view.first().first <= cursorRow && cursorRow <= view.last().first;
    if (scrolls == "cursor")
        QVERIFY(cursorInView);
    // Rows start at the left edge, except in a pane whose view follows its
    // cursor along a long row.
    for (QPlainTextEdit *other : panes)
        if (other != p || !cursorInView)
            QCOMPARE(other->horizontalScrollBar()->value(), 0);
    // Losing focus returns even the moved pane to the left edge.
    p->clearFocus();
    QCOMPARE(p->horizontalScrollBar()->value(), 0);
}

void TestMenu::clearIsTakenBack_data()
{
    // Focus goes to a button, an option, Clear itself and two panes in turn, so undo must work
    // wherever the keyboard is.
    QTest::addColumn<QString>("focus");
    for (const char *focus : {"Command1", "Option2", "Command9", "Text1", "Text3"})
        QTest::newRow(focus) << focus;
}

void TestMenu::clearIsTakenBack()
{
    QFETCH(QString, focus);
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    const QList<QPlainTextEdit *> panes{pane("Text1"), pane("Text2"), pane("Text3")};
    child<QRadioButton>("Option3")->click();
    for (int i = 0; i < 5; ++i)
        child<QPushButton>("Command3")->click();
    // Typing goes at the end of Text2, after the five rolls of 10 rows.
    panes[1]->moveCursor(QTextCursor::End);
    QTest::keyClicks(panes[1], "note ");
    // Letters beyond ASCII and a no-break space come back as they were.
    for (const QChar c : QStringLiteral(u"\u00e9\u00a0\u00e9"))
        QTest::sendKeyEvent(QTest::Click, panes[1], Qt::Key_unknown, QString(c), Qt::NoModifier);
    // Scrolling one pane sets the other two to the same position, as the next check requires.
    panes[0]->verticalScrollBar()->setValue(7);
    QStringList texts;
    QList<int> tops, cursors;
    for (QPlainTextEdit *p : panes) {
        texts << p->document()->toRawText();
        tops << p->verticalScrollBar()->value();
        cursors << p->textCursor().position();
    }
    QCOMPARE(tops, (QList<int>{7, 7, 7}));
    QVERIFY(texts[1].contains(QStringLiteral(u"note \u00e9\u00a0\u00e9")));

    // What differs from before Clear, byte for byte; empty when nothing does.
    const auto changes = [&] {
        QStringList changed;
        for (qsizetype i = 0; i < panes.size(); ++i) {
            if (panes[i]->document()->toRawText().toUtf8() != texts[i].toUtf8())
                changed << panes[i]->objectName() + QStringLiteral(" text");
            if (panes[i]->verticalScrollBar()->value() != tops[i])
                changed << QStringLiteral("%1 top row %2")
                               .arg(panes[i]->objectName())
                               .arg(panes[i]->verticalScrollBar()->value());
            if (panes[i]->textCursor().position() != cursors[i])
                changed << panes[i]->objectName() + QStringLiteral(" cursor");
        }
        return changed.join(QStringLiteral(", "));
    };
    const auto panesAreEmpty = [&] {
        return std::all_of(panes.cbegin(), panes.cend(),
                           [](const QPlainTextEdit *p) { return ui::paneText(p).isEmpty(); });
    };

    // The cycle is Clear, undo, redo, undo. After each undo the panes must match the saved state
    // exactly; after the redo they must be empty again.
    QTest::mouseClick(child<QPushButton>("Command9"), Qt::LeftButton);
    QVERIFY(panesAreEmpty());
    child<QWidget>(qPrintable(focus))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(changes(), QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(panesAreEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(changes(), QString());
    // The next Ctrl+Z takes back what was typed before Clear, at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(panes[0]->document()->toRawText(), texts[0]);
    QCOMPARE(panes[2]->document()->toRawText(), texts[2]);
    QVERIFY(!panes[1]->document()->toPlainText().contains(QStringLiteral("note")));
}

// Clear is one entry in the undo history. It is taken back after any typing or roll that followed
// it, and it restores all panes at once.
void TestMenu::clearIsOneStepOfTheHistory()
{
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    QPlainTextEdit *item = pane("Text1");
    child<QPushButton>("Command1")->click();
    child<QPushButton>("Command9")->click();
    // Typing after Clear: Ctrl+Z takes back the typing, then the Clear.
    item->setFocus();
    QTest::keyClicks(item, "x");
    QTest::keyClick(item, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ui::paneText(item), QString());
    QCOMPARE(ui::paneText(pane("Text2")), QString());
    QTest::keyClick(item, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ui::paneText(item), QStringLiteral("Tiny bag. \r\n"));

    // A roll after Clear: Ctrl+Z takes back the roll, then the Clear.
    child<QPushButton>("Command9")->click();
    child<QPushButton>("Command2")->click();
    QCOMPARE(ui::paneText(item), QStringLiteral("Lead ball. \r\n"));
    // Ctrl+Z is sent while a button has focus: undo does not need a pane to be focused.
    QTest::keyClick(child<QWidget>("Command1"), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ui::paneText(item), QString());
    QTest::keyClick(child<QWidget>("Command1"), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ui::paneText(pane("Text2")), QStringLiteral("2 cp. \r\n"));
}

// Return and keypad Enter on three buttons with different effects: a roll, Clear and Quit.
void TestMenu::enterPressesFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return on Command1") << "Command1" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter on Command1") << "Command1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Return on Clear") << "Command9" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter on Quit") << "Command8" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestMenu::enterPressesFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    // One roll first, so Clear and a second roll each have a visible effect.
    child<QPushButton>("Command2")->click();
    auto *b = child<QPushButton>(qPrintable(button));
    b->setFocus();
    // Held down, the button shows pressed; let go, it acts, as with Space.
    QTest::keyPress(b, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(b->isDown());
    // Nothing happens yet: the button acts only when the key is released.
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Lead ball. \r\n"));
    QTest::keyRelease(b, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (button == "Command1")
        QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Lead ball. \r\nTiny bag. \r\n"));
    else if (button == "Command9")
        QCOMPARE(ui::paneText(pane("Text1")), QString());
    else
        QVERIFY(!m_menu->isVisible());
}

// Checks that each Alt+M press rolls once, even though the button is still shown as pressed from
// the previous press.
void TestMenu::quickAccessKeysEachRoll()
{
    m_menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    auto *models = child<QPushButton>("Command1");
    // Ten presses, far quicker than the pressed look lasts.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
        QVERIFY(models->isDown());
    }
    // The rows are the block count minus the empty block after the last line break.
    QTRY_COMPARE(pane("Text1")->blockCount() - 1, 10);
    QTRY_VERIFY(!models->isDown());
    // Waits a little longer to be sure no late click adds an eleventh roll.
    QTest::qWait(150);
    QCOMPARE(pane("Text1")->blockCount() - 1, 10);
}

void TestMenu::screenReaderNames()
{
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(child<QGroupBox>("batchSize"));
    QVERIFY(group);
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(group->text(QAccessible::Name), QStringLiteral("Batch size"));
    QStringList options;
    for (int i = 0; i < group->childCount(); ++i)
        options << group->child(i)->text(QAccessible::Name);
    QCOMPARE(options, (QStringList{"1 Item", "5 Items", "10 Items"}));

    // On any pane, the cursor's row reads whole: item, scarcity and cost.
    child<ui::RowEdits>("rowEdits")
        ->append(QStringLiteral("Flint. \r\nLead ball. \r\nnote"), QStringLiteral("Common. \r\nRare. \r\n"),
                 QStringLiteral("1 cp. \r\n5 gp. \r\n"));
    const struct {
        const char *pane;
        int row;
        QString heard;
    } cases[] = {
        {"Text1", 0, "Row 1. Item: Flint. Scarcity: Common. Cost: 1 cp."},
        {"Text3", 1, "Row 2. Item: Lead ball. Scarcity: Rare. Cost: 5 gp."},
        {"Text2", 2, "Row 3. Item: note. Scarcity: blank. Cost: blank."},
    };
    for (const auto &c : cases) {
        QPlainTextEdit *p = pane(c.pane);
        p->setTextCursor(QTextCursor(p->document()->findBlockByNumber(c.row)));
        // Rows are counted from 0 here and spoken from 1. A missing field is read as "blank".
        QCOMPARE(QAccessible::queryAccessibleInterface(p)->text(QAccessible::Description), c.heard);
    }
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
    // A roll first, so there are unsaved items that could have prompted a question.
    child<QPushButton>("Command1")->click();
    if (how == "exitmen")
        m_menu->findChild<QAction *>(how)->trigger();
    else
        m_menu->findChild<QPushButton *>(how)->click();
    // Gone at once, with no question asked about the unsaved items.
    QVERIFY(!m_menu->isVisible());
    // No message box was shown on the way out.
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
    // Triggering a help entry must show exactly one message box titled Oddmentor with the given
    // text.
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

// Uses a full QApplication, which widgets, focus and accessibility need.
QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
