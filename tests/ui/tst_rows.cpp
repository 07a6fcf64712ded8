/*
 * Drives the three-pane row editor of ui::Menu through keys, the clipboard, drag and drop, and
 * menu actions, and checks the rules the editor keeps. The Item (Text1), Scarcity (Text3) and Cost
 * (Text2) panes must keep the same number of lines, and ui::RowEdits must count the same rows.
 * Each edit must undo as one step, and the report File, Save writes must pair the rows as the
 * panes show them. init builds a fresh FakePlatform and Menu for every test function, waits until
 * the window is active and appends the fixture rows. Helpers read the panes back as
 * "item|scarcity|cost" rows, place cursors by row and column, and roll from table files written
 * into one temporary folder, with scripted random values.
 */
#include "catalogue.h"
#include "fakes.h"
#include "menu.h"
#include "owntables.h"
#include "panelines.h"
#include "panes.h"
#include "rowedits.h"

#include <QAction>
#include <QClipboard>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

using testsupport::FakePlatform;
using testsupport::qs;
using testsupport::ScriptedRandom;

namespace {

// The rows before each edit: the Item pane as rolls leave it, one blank cost.
const char *const FixtureItem = "A. \nB. \nC. \n";
// Each fixture ends with a line end, so the panes hold a fourth, empty line: the "||" row that
// ends most expected lists.
const char *const FixtureScarcity = "a1\na2\na3\n";
const char *const FixtureCost = "c1\n\nc3\n";

// Rows read across as "item|scarcity|cost".
QStringList across(const QStringList &item, const QStringList &scarcity, const QStringList &cost)
{
    QStringList rows;
    for (qsizetype k = 0; k < std::max({item.size(), scarcity.size(), cost.size()}); ++k)
        rows << item.value(k, QStringLiteral("<none>")) + QLatin1Char('|')
                + scarcity.value(k, QStringLiteral("<none>")) + QLatin1Char('|')
                + cost.value(k, QStringLiteral("<none>"));
    return rows;
}

// The text between two headings of a saved report, as its lines.
QStringList section(const QByteArray &report, const QByteArray &heading, const QByteArray &next)
{
    // The heading is followed by a space and two CRLF pairs, so five bytes are skipped after it:
    // with "Items:" found at 100, the body starts at 100 + 6 + 5 = 111.
    const qsizetype from = report.indexOf(heading + " \r\n\r\n") + heading.size() + 5;
    // The body ends at the blank line before the next heading, searched from the body's start.
    const qsizetype to = report.indexOf("\r\n\r\n" + next, from);
    // Decoded with the local 8-bit codec and split on CRLF, one entry per line of the report.
    return QString::fromLocal8Bit(report.mid(from, to - from)).split(QStringLiteral("\r\n"));
}

void writeTable(const QString &path, const QByteArray &text)
{
    // QSaveFile writes to a temporary file and replaces the table only at commit, so whatever
    // reads the file never finds it half written.
    QSaveFile file(path);
    // QVERIFY in a helper returns from the helper only; the failure is still recorded for the test
    // function.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
    QVERIFY(file.commit());
}

} // namespace

class TestRows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void editsKeepRowsWhole_data();
    void editsKeepRowsWhole();
    void undoRedoWithFocusElsewhere_data();
    void undoRedoWithFocusElsewhere();
    void rerollKeepsTypedAndOrphanedRows();
    void rerollKeepsTheRefereesWords_data();
    void rerollKeepsTheRefereesWords();
    void wholeRowsMoveWhole_data();
    void wholeRowsMoveWhole();
    void keys_data();
    void keys();
    void changeFromElsewhereKeepsRowsLevel();
    void randomEditsStayLevelAndUndoWhole();
    void copyRows_data();
    void copyRows();
    void contextMenu();
    void dragRows_data();
    void dragRows();
    void totalAndGroupRows_data();
    void totalAndGroupRows();
    void groupedRowRerollsItsDraws();
    void countRowsRerollAlone_data();
    void countRowsRerollAlone();

private:
    QPlainTextEdit *pane(const QString &name) { return m_menu->findChild<QPlainTextEdit *>(name); }
    template<typename T> T *child(const char *name) { return m_menu->findChild<T *>(QLatin1String(name)); }
    ui::RowEdits *edits() { return child<ui::RowEdits>("rowEdits"); }
    // An empty pane splits into one empty line, so an empty pane still counts as one row.
    QStringList lines(const char *name)
    {
        return pane(QLatin1String(name))->toPlainText().split(QLatin1Char('\n'));
    }
    // Panes in report order: Text1 is Item, Text3 Scarcity, Text2 Cost.
    QStringList rows() { return across(lines("Text1"), lines("Text3"), lines("Text2")); }
    QStringList texts()
    {
        return {pane(QStringLiteral("Text1"))->toPlainText(), pane(QStringLiteral("Text3"))->toPlainText(),
                pane(QStringLiteral("Text2"))->toPlainText()};
    }
    // Puts the pane's cursor at column of row, selecting from the anchor's
    // row and column when one is given.
    void place(QPlainTextEdit *p, int row, int column, int anchorRow = -1, int anchorColumn = 0)
    {
        // The anchor is placed first, and the cursor is then moved with KeepAnchor; a column is an
        // offset from the start of the row's block.
        QTextCursor cursor(p->document());
        if (anchorRow >= 0)
            cursor.setPosition(p->document()->findBlockByNumber(anchorRow).position() + anchorColumn);
        cursor.setPosition(p->document()->findBlockByNumber(row).position() + column,
                           anchorRow >= 0 ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        p->setTextCursor(cursor);
        // Focus goes to the pane so that key(), which sends to the focus widget, reaches it.
        p->setFocus();
    }
    // The rows of the report File, Save as File writes, read across.
    QStringList savedRows()
    {
        // The fake input box answers "rows", so the report lands as rows.rtf in m_dir, which init
        // made the Desktop.
        m_fakes->dialogs.answers = QStringList{QStringLiteral("rows")};
        child<QAction>("savemen")->trigger();
        QFile saved(m_dir.filePath(QStringLiteral("rows.rtf")));
        // A missing report comes back as a one-entry list naming the error, so the comparison
        // prints why.
        if (!saved.open(QIODevice::ReadOnly))
            return {QStringLiteral("no report: ") + saved.errorString()};
        const QByteArray report = saved.readAll();
        // Cost runs up to the line of dashes that follows it in the report.
        return across(section(report, "Items:", "Scarcity:"), section(report, "Scarcity:", "Cost:"),
                      section(report, "Cost:", "------"));
    }
    // Rolls the gems of shop.tsv, five rows from the given draws (a
    // fraction in thirds picks Opal, Garnet or Pebble) onto emptied panes.
    void rollGems(const QList<double> &draws);
    void activate()
    {
        m_menu->activateWindow();
        // Keyboard shortcuts reach only the active window.
        QVERIFY(QTest::qWaitForWindowActive(m_menu.get()));
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent to whatever has focus, so the focus decides which pane or widget handles the key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    std::unique_ptr<FakePlatform> m_fakes;
    // Built on m_fakes; cleanup deletes it before them.
    std::unique_ptr<ui::Menu> m_menu;
    // One folder for the whole test object, created once; writeTable overwrites the same file
    // names in each test function.
    QTemporaryDir m_dir;
};

void TestRows::init()
{
    m_fakes = std::make_unique<FakePlatform>();
    // Set before the menu is built, so saved reports go into m_dir.
    m_fakes->desktop.folder = m_dir.path();
    m_menu = std::make_unique<ui::Menu>(m_fakes->platform());
    m_menu->show();
    // The window must be exposed before any key is sent.
    QVERIFY(QTest::qWaitForWindowExposed(m_menu.get()));
    activate();
    // The append is a step of the history: undoRedoWithFocusElsewhere undoes past it back to empty
    // panes.
    edits()->append(QLatin1String(FixtureItem), QLatin1String(FixtureScarcity), QLatin1String(FixtureCost));
}

void TestRows::cleanup()
{
    m_menu.reset();
    // The menu goes first, before the fakes it was built from.
    m_fakes.reset();
}

void TestRows::editsKeepRowsWhole_data()
{
    QTest::addColumn<QString>("paneName");
    QTest::addColumn<QString>("edit");
    // Each edit ends in a position "row:column", or in a range "row:column-row:column" whose first
    // pair is the anchor; rows count from 0 over A, B, C and the empty last row.
    QTest::addColumn<QStringList>("expected");
    const QString start = QStringLiteral("A. |a1|c1");
    const QString b = QStringLiteral("B. |a2|"), c = QStringLiteral("C. |a3|c3"),
                  empty = QStringLiteral("||");
    // Return at the end of "B. " (column 3) adds an empty row after B in all three panes.
    QTest::newRow("Return at a line's end") << "Text1"
                                            << "Return at 1:3" << QStringList{start, b, empty, c, empty};
    // Splitting "a2" after its "a" splits the whole row: the new row holds "2", its other fields
    // empty.
    QTest::newRow("Return in a line's middle")
        << "Text3"
        << "Return at 1:1" << QStringList{start, "B. |a|", "|2|", c, empty};
    QTest::newRow("Return at a line's start") << "Text1"
                                              << "Return at 1:0" << QStringList{start, empty, b, c, empty};
    QTest::newRow("Shift+Return as Return")
        << "Text2"
        << "Shift+Return at 2:2" << QStringList{start, b, c, empty, empty};
    // The clipboard's "x\ny\r\nz" holds three lines, its CRLF one line end; x joins row A's cost,
    // and y and z become new rows.
    QTest::newRow("paste of three lines")
        << "Text2"
        << "paste at 0:2" << QStringList{"A. |a1|c1x", "||y", "||z", b, c, empty};
    // Pasting over rows A to C in Cost merges them into one row: the other panes' text joins with
    // " / ", and x, y and z end as three rows in place of all four.
    QTest::newRow("paste of three lines over every row")
        << "Text2"
        << "paste over 0:0-3:0" << QStringList{"A. / B. / C. |a1 / a2 / a3|x", "||y", "||z"};
    QTest::newRow("paste of three lines over the last two rows")
        << "Text3"
        << "paste over 2:0-3:0" << QStringList{start, b, "C. |x|c3", "|y|", "|z|"};
    // Every row selected and pasted over with the same text but the last
    // line end: the document reports the whole of it changed.
    QTest::newRow("paste over every row, the same but a line end")
        << "Text3"
        << "paste 'a1\na2\na3' over 0:0-3:0" << QStringList{start, b, c};
    // Backspace at the start of C joins the Item text as it stands ("B. C. "), joins the
    // scarcities with " / ", and B's empty cost simply takes c3.
    QTest::newRow("Backspace joining text to text and to an empty cost")
        << "Text1"
        << "Backspace at 2:0" << QStringList{start, "B. C. |a2 / a3|c3", empty};
    QTest::newRow("Delete joining text to text and to an empty cost")
        << "Text3"
        << "Delete at 0:2" << QStringList{"A. / B. |a1a2|c1", c, empty};
    QTest::newRow("Backspace joining the empty last row") << "Text1"
                                                          << "Backspace at 3:0" << QStringList{start, b, c};
    // Typing over 0:1 to 2:1 merges rows A to C: "A", then x, then the rest of C's item; the other
    // fields are joined, and B's empty cost adds no piece.
    QTest::newRow("selection across lines typed over")
        << "Text1"
        << "type over 0:1-2:1" << QStringList{"Ax. |a1 / a2 / a3|c1 / c3", empty};
    QTest::newRow("selection across lines cut")
        << "Text2"
        << "cut 0:1-2:1" << QStringList{"A. / B. / C. |a1 / a2 / a3|c3", empty};
    // Rows 0 to 2, selected from their starts, are deleted whole, leaving C and the empty row.
    QTest::newRow("whole rows deleted") << "Text3"
                                        << "Delete 0:0-2:0" << QStringList{c, empty};
    // Dropping "p\nq" after "a2" adds p to B's scarcity and q as a new row.
    QTest::newRow("drop of two lines") << "Text3"
                                       << "drop at 1:2" << QStringList{start, "B. |a2p|", "|q|", c, empty};
}

void TestRows::editsKeepRowsWhole()
{
    QFETCH(QString, paneName);
    QFETCH(QString, edit);
    QFETCH(QStringList, expected);
    QPlainTextEdit *p = pane(paneName);
    const QRegularExpressionMatch at =
        QRegularExpression(QStringLiteral("(\\d+):(\\d+)(?:-(\\d+):(\\d+))?$")).match(edit);
    QVERIFY(at.hasMatch());
    const int row = at.captured(1).toInt(), column = at.captured(2).toInt();
    // One pair places the cursor; with a range, the first pair is the anchor and the second the
    // cursor.
    if (at.captured(3).isEmpty())
        place(p, row, column);
    else
        place(p, at.captured(3).toInt(), at.captured(4).toInt(), row, column);

    if (edit.startsWith(QLatin1String("Return"))) {
        key(Qt::Key_Return);
    } else if (edit.startsWith(QLatin1String("Shift+Return"))) {
        key(Qt::Key_Return, Qt::ShiftModifier);
    } else if (edit.startsWith(QLatin1String("paste"))) {
        // Text in single quotes replaces the default three lines on the clipboard.
        const QRegularExpressionMatch quoted = QRegularExpression(QStringLiteral("'([^']*)'")).match(edit);
        QGuiApplication::clipboard()->setText(quoted.hasMatch() ? quoted.captured(1)
                                                                : QStringLiteral("x\ny\r\nz"));
        key(Qt::Key_V, Qt::ControlModifier);
    } else if (edit.startsWith(QLatin1String("Backspace"))) {
        key(Qt::Key_Backspace);
    } else if (edit.startsWith(QLatin1String("Delete"))) {
        key(Qt::Key_Delete);
    } else if (edit.startsWith(QLatin1String("type over"))) {
        QTest::keyClicks(p, QStringLiteral("x"));
    } else if (edit.startsWith(QLatin1String("cut"))) {
        key(Qt::Key_X, Qt::ControlModifier);
    } else if (edit.startsWith(QLatin1String("drop"))) {
        // A drop is simulated by sending enter, move and drop events to the viewport at the
        // cursor, with no real drag.
        QMimeData data;
        data.setText(QStringLiteral("p\nq"));
        const QPoint point = p->cursorRect().center();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p->viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p->viewport(), &move);
        QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p->viewport(), &drop);
        // The pane must accept the drop, or nothing was inserted.
        QVERIFY(drop.isAccepted());
    } else {
        QFAIL(qPrintable(edit));
    }

    QCOMPARE(rows(), expected);
    // The three panes must keep the same number of lines, and RowEdits the same count of rows.
    QCOMPARE(lines("Text3").size(), lines("Text1").size());
    QCOMPARE(lines("Text2").size(), lines("Text1").size());
    QCOMPARE(edits()->rowCount(), int(expected.size()));

    // The report pairs line k of each list as the panes show it.
    QCOMPARE(savedRows(), expected);
}

void TestRows::undoRedoWithFocusElsewhere_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("focus");
    const char *steps[] = {"typing",
                           "Return",
                           "Return over a selection",
                           "paste",
                           "whole rows deleted",
                           "roll",
                           "Clear",
                           "Reroll Rows",
                           "Insert Row",
                           "Delete Rows"};
    const char *focuses[] = {"Command1", "Option2", "Text2"};
    int i = 0;
    for (const char *step : steps) {
        // The focus cycles through the three widgets: typing gets Command1, Return gets Option2,
        // the next step Text2, and so on. Text2 is never the pane the step edits.
        const char *focus = focuses[i++ % 3];
        QTest::addRow("%s, then focus on %s", step, focus) << step << focus;
    }
}

void TestRows::undoRedoWithFocusElsewhere()
{
    QFETCH(QString, step);
    QFETCH(QString, focus);
    const catalogue::ItemTable &models = catalogue::table(1);
    // The scripted value for row 1 of category 1's table.
    m_fakes->random.values = {ScriptedRandom::forRow(1, models.rowCount())};
    child<QPushButton>("Command1")->click(); // row 3, rolled
    QPlainTextEdit *item = pane(QStringLiteral("Text1"));
    QPlainTextEdit *scarcity = pane(QStringLiteral("Text3"));
    const QStringList before = texts();

    if (step == "typing") {
        place(item, 0, 3);
        QTest::keyClicks(item, QStringLiteral("and more"));
        // Typing and a Backspace are several keystrokes, yet one Ctrl+Z below must take them all
        // back.
        key(Qt::Key_Backspace);
    } else if (step == "Return") {
        place(scarcity, 1, 2);
        key(Qt::Key_Return);
    } else if (step == "Return over a selection") {
        // Selects from 0:1 to 1:1 in Scarcity, which Return then replaces.
        place(scarcity, 1, 1, 0, 1);
        key(Qt::Key_Return);
    } else if (step == "paste") {
        place(scarcity, 0, 0);
        QGuiApplication::clipboard()->setText(QStringLiteral("x\ny"));
        key(Qt::Key_V, Qt::ControlModifier);
    } else if (step == "whole rows deleted") {
        // Rows 0 and 1 selected whole, from their starts.
        place(scarcity, 2, 0, 0, 0);
        key(Qt::Key_Delete);
    } else if (step == "roll") {
        child<QRadioButton>("Option3")->click();
        child<QPushButton>("Command4")->click();
    } else if (step == "Clear") {
        child<QPushButton>("Command9")->click();
    } else if (step == "Reroll Rows") {
        place(item, 3, 0);
        // The reroll of row 3 takes a different row of the table, so the texts change.
        m_fakes->random.values = {ScriptedRandom::forRow(2, models.rowCount())};
        key(Qt::Key_R, Qt::ControlModifier);
    } else if (step == "Insert Row") {
        place(scarcity, 1, 1);
        // Insert Row is Ctrl+Shift+Return, as the context menu lists it.
        key(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (step == "Delete Rows") {
        place(item, 1, 1, 0, 1);
        // Delete Rows is Ctrl+Shift+K.
        key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    } else {
        QFAIL(qPrintable(step));
    }
    const QStringList after = texts();
    // The step must change something, or the undo checks below would pass with no history at all.
    QVERIFY(after != before);

    // Ctrl+Z and Ctrl+Y then go to this widget, a button, a radio button or a pane the step did
    // not edit.
    m_menu->findChild<QWidget *>(focus)->setFocus();
    const auto rowsLevel = [this] {
        return lines("Text1").size() == lines("Text3").size()
            && lines("Text1").size() == lines("Text2").size();
    };
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(texts(), before);
    QVERIFY(rowsLevel());
    // Ctrl+Shift+Z and Ctrl+Y both redo.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(texts(), after);
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(texts(), before);
    key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(texts(), after);
    QVERIFY(rowsLevel());
    // Back to the start: the fixture and the roll are steps too.
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(texts(), (QStringList{QString(), QString(), QString()}));
    QVERIFY(!child<QAction>("undomen")->isEnabled());
}

void TestRows::rerollKeepsTypedAndOrphanedRows()
{
    const QString shop = m_dir.filePath(QStringLiteral("shop.tsv"));
    // Two sections: Gems with two rows and Rocks with one, which the menu lists as tablemen1 and
    // tablemen2.
    writeTable(shop, "[Gems]\nAgate\tCommon\t10 gp\nJade\tRare\t50 gp\n[Rocks]\nFlint\tCommon\t1 cp\n");
    auto *own = m_menu->findChild<ui::OwnTables *>();
    QSignalSpy read(own, &ui::OwnTables::fileRead);
    m_menu->openTableFiles({shop});
    // fileRead fires once for this read.
    QTRY_COMPARE(read.size(), 1);
    // The menu is made again once the reads taken in together are in.
    QTRY_VERIFY(m_menu->findChild<QAction *>(QStringLiteral("tablemen1")));
    // Command9 clears the panes, which is a step of its own.
    child<QPushButton>("Command9")->click();

    const catalogue::ItemTable &models = catalogue::table(1);
    // One value for the category roll, then one each for the Gems and Rocks rolls: 0.25 takes the
    // first of the two Gems rows, Agate.
    m_fakes->random.values = {ScriptedRandom::forRow(1, models.rowCount()), 0.25, 0.5};
    child<QPushButton>("Command1")->click();
    QPlainTextEdit *item = pane(QStringLiteral("Text1"));
    place(item, 1, 0);
    QTest::keyClicks(item, QStringLiteral("my note"));
    // The typed row "my note||" is a row no table made.
    key(Qt::Key_Return);
    child<QAction>("tablemen1")->trigger(); // Gems: Agate
    child<QAction>("tablemen2")->trigger(); // Rocks: Flint
    const QString tinyBag = qs(models.row(1).name) + QStringLiteral(". |") + qs(models.row(1).scarcity)
        + QStringLiteral(". |") + qs(models.row(1).cost) + QStringLiteral(". ");
    QStringList expected{tinyBag, "my note||", "Agate. |Common. |10 gp. ", "Flint. |Common. |1 cp. ", "||"};
    QCOMPARE(rows(), expected);

    // Rocks leaves the file: its row stays as it is, with no word said.
    writeTable(shop, "[Gems]\nAgate\tCommon\t10 gp\nJade\tRare\t50 gp\n");
    // The changed file is read again, and fileRead fires a second time.
    QTRY_COMPARE(read.size(), 2);
    item->selectAll();
    m_fakes->random.values = {ScriptedRandom::forRow(2, models.rowCount()), 0.75};
    // With every row selected, row 0 rerolls from its category and row 2 from Gems, where 0.75
    // gives Jade; the typed row and the Rocks row stay.
    key(Qt::Key_R, Qt::ControlModifier);
    expected[0] = qs(models.row(2).name) + QStringLiteral(". |") + qs(models.row(2).scarcity)
        + QStringLiteral(". |") + qs(models.row(2).cost) + QStringLiteral(". ");
    expected[2] = QStringLiteral("Jade. |Rare. |50 gp. ");
    QCOMPARE(rows(), expected);
    // Five draws in all: three for the first rolls and two for this reroll.
    QCOMPARE(m_fakes->random.draws, 5);
    // Rerolling the row whose Rocks table has gone shows no box.
    QCOMPARE(m_fakes->dialogs.shown.size(), 0);

    // Rows moved by edits keep their table; one Ctrl+Z takes the reroll back.
    place(item, 0, 0);
    // Return at the start of row 0 pushes every row down one, so the Jade row is now row 3.
    key(Qt::Key_Return);
    place(item, 3, 0);
    m_fakes->random.values = {0.25};
    // Row 3 still rerolls from Gems: 0.25 gives Agate.
    key(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(rows().value(3), QStringLiteral("Agate. |Common. |10 gp. "));
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rows().value(3), QStringLiteral("Jade. |Rare. |50 gp. "));
}

// Row k of category 1 as a roll shows it across the panes.
QString rolledRow(int k)
{
    // Built like the rows a roll shows, each field followed by ". ".
    const catalogue::ItemTable &models = catalogue::table(1);
    return qs(models.row(k).name) + QStringLiteral(". |") + qs(models.row(k).scarcity) + QStringLiteral(". |")
        + qs(models.row(k).cost) + QStringLiteral(". ");
}

void TestRows::rerollKeepsTheRefereesWords_data()
{
    QTest::addColumn<QString>("paneName");
    QTest::addColumn<QString>("edit");
    // kept tells whether the edited row counts as the referee's, which a reroll must then leave as
    // it is.
    QTest::addColumn<bool>("kept");
    QTest::newRow("untouched") << "Text1"
                               << "none" << false;
    QTest::newRow("a note typed after the item") << "Text1"
                                                 << "note" << true;
    QTest::newRow("the scarcity shortened") << "Text3"
                                            << "Backspace" << true;
    QTest::newRow("a word pasted into the cost") << "Text2"
                                                 << "paste" << true;
    // Undone typing leaves the row as the roll made it, so the row rerolls.
    QTest::newRow("a note typed, then undone") << "Text1"
                                               << "note, undone" << false;
    // Return at the row's end only adds an empty row below it; the rolled row itself is unchanged
    // and rerolls.
    QTest::newRow("Return at the row's end") << "Text3"
                                             << "Return" << false;
    // Return inside splits the row, and both halves stay.
    QTest::newRow("Return inside the row") << "Text2"
                                           << "Return inside" << true;
    QTest::newRow("a note typed on the last row before a roll") << "Text1"
                                                                << "note on the last row" << true;
}

// Ctrl+A, Ctrl+R rolls again only the rows as rolls left them.
void TestRows::rerollKeepsTheRefereesWords()
{
    QFETCH(QString, paneName);
    QFETCH(QString, edit);
    QFETCH(bool, kept);
    child<QPushButton>("Command9")->click();
    const int n = catalogue::table(1).rowCount();
    QPlainTextEdit *p = pane(paneName);
    // In this case the note goes on row 0 of the cleared panes before the roll, so row 0 is the
    // edited row.
    if (edit == "note on the last row") {
        place(p, 0, 0);
        QTest::keyClicks(p, QStringLiteral("Mira: "));
    }
    child<QRadioButton>("Option2")->click();
    // Five values for the roll, one for each of the five rows.
    m_fakes->random.values = {ScriptedRandom::forRow(1, n), ScriptedRandom::forRow(2, n),
                              ScriptedRandom::forRow(3, n), ScriptedRandom::forRow(1, n),
                              ScriptedRandom::forRow(2, n)};
    child<QPushButton>("Command1")->click();
    const int edited = edit == "note on the last row" ? 0 : 1;
    // A block's length counts its line end, so length - 1 is the column after the row's last
    // character.
    const int end = p->document()->findBlockByNumber(edited).length() - 1;
    if (edit == "note" || edit == "note, undone") {
        place(p, edited, end);
        QTest::keyClicks(p, QStringLiteral(" (Mira wants it)"));
        if (edit == "note, undone")
            key(Qt::Key_Z, Qt::ControlModifier);
    } else if (edit == "Backspace") {
        place(p, edited, end);
        key(Qt::Key_Backspace);
    } else if (edit == "paste") {
        // Selects the row's first character, which the paste replaces.
        place(p, edited, 1, edited, 0);
        QGuiApplication::clipboard()->setText(QStringLiteral("no more than"));
        key(Qt::Key_V, Qt::ControlModifier);
    } else if (edit == "Return") {
        place(p, edited, end);
        key(Qt::Key_Return);
    } else if (edit == "Return inside") {
        place(p, edited, 1);
        key(Qt::Key_Return);
    }
    const QStringList before = rows();

    p->selectAll();
    // Twenty values of row 4, more than any reroll here needs, and the draw count reset to 0, so
    // the draws count the rows rerolled.
    m_fakes->random.values = std::deque<double>(20, ScriptedRandom::forRow(4, n));
    m_fakes->random.draws = 0;
    key(Qt::Key_R, Qt::ControlModifier);
    const QStringList after = rows();
    QCOMPARE(after.size(), before.size());
    // Every row still selected, so Ctrl+R again rolls them again.
    QCOMPARE(p->textCursor().selectionStart(), 0);
    // characterCount includes the final paragraph separator, hence the - 1.
    QCOMPARE(p->textCursor().selectionEnd(), p->document()->characterCount() - 1);
    int rerolled = 0;
    for (qsizetype k = 0; k < after.size(); ++k) {
        // Rows the roll made and nobody changed: every row but the edited
        // one, the row split off it and the empty rows.
        const bool theirs = (kept && k == edited) || (edit == "Return inside" && k == edited + 1)
            || before[k] == "||" || (edit == "Return" && k == edited + 1);
        QCOMPARE(after[k], theirs ? before[k] : rolledRow(4));
        rerolled += theirs ? 0 : 1;
    }
    // There are five rolled rows: four reroll when the edited one is kept, and five otherwise.
    QCOMPARE(rerolled, kept ? 4 : 5);
    // One draw for each rerolled row.
    QCOMPARE(m_fakes->random.draws, rerolled);
    QCOMPARE(savedRows(), after);
    // One step takes the reroll back whole, and the words stay the referee's.
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rows(), before);
    key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(rows(), after);
}

void TestRows::wholeRowsMoveWhole_data()
{
    QTest::addColumn<QString>("script");
    // A script is steps joined by "; ". Each step is a pane, a cursor position or a range with the
    // anchor first, and an action. A step may instead be text '...', which goes onto the clipboard
    // and into the drag data.
    QTest::addColumn<QStringList>("expected");
    const QString a = QStringLiteral("A. |a1|c1"), b = QStringLiteral("B. |a2|"),
                  c = QStringLiteral("C. |a3|c3"), empty = QStringLiteral("||");
    // Rows B and C, selected from the start of B to the start of the empty last row, are whole;
    // pasted at 0:1, inside A's cost, they go in as rows before A.
    QTest::newRow("copied in one pane, pasted in another")
        << "Text3 1:0-3:0 Ctrl+C; Text2 0:1 Ctrl+V" << QStringList{b, c, a, b, c, empty};
    QTest::newRow("cut in one pane, pasted in another at the last row")
        << "Text1 0:0-2:0 Ctrl+X; Text2 1:0 Ctrl+V" << QStringList{c, a, b, empty};
    QTest::newRow("cut and pasted in the same pane")
        << "Text2 2:0-3:0 Ctrl+X; Text2 0:0 Ctrl+V" << QStringList{c, a, b, empty};
    // Row A is copied; rows B and C, selected whole in Scarcity, are replaced by it as a row with
    // all three fields.
    QTest::newRow("pasted over whole rows")
        << "Text1 0:0-1:0 Ctrl+C; Text3 1:0-3:0 Ctrl+V" << QStringList{a, a, empty};
    QTest::newRow("Copy Rows pasted back")
        << "Text1 2:1 Ctrl+Shift+C; Text3 0:2 Ctrl+V" << QStringList{c, a, b, c, empty};
    // Tab-separated lines with two tabs each paste as rows, with their CRLF line ends and an empty
    // middle field.
    QTest::newRow("a spreadsheet's rows pasted")
        << "text 'Lamp\tCommon\t2 sp\r\nRope\t\t1 cp\r\n'; Text3 1:1 Ctrl+V"
        << QStringList{a, "Lamp|Common|2 sp", "Rope||1 cp", b, c, empty};
    QTest::newRow("rows dropped from another pane")
        << "Text1 1:0-3:0 drag; Text2 0:0 drop" << QStringList{b, c, a, b, c, empty};
    QTest::newRow("a spreadsheet's rows dropped")
        << "text 'Lamp\tCommon\t2 sp'; Text3 3:0 drop" << QStringList{a, b, c, "Lamp|Common|2 sp", empty};
    // A selection inside one row copies as text and is pasted into A's scarcity.
    QTest::newRow("a selection within one row stays text")
        << "Text1 1:0-1:1 Ctrl+C; Text3 0:0 Ctrl+V" << QStringList{"A. |Ba1|c1", b, c, empty};
    // x\ty has only one tab, so the lines paste as text: x and the tab join A's cost, and z
    // becomes a row.
    QTest::newRow("lines without two tabs stay text")
        << "text 'x\ty\nz'; Text2 0:2 Ctrl+V" << QStringList{"A. |a1|c1x\ty", "||z", b, c, empty};
}

// Whole rows copied, cut, pasted and dropped keep their three fields, as one
// step each, in the panes and in the saved report.
void TestRows::wholeRowsMoveWhole()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    const QStringList before = rows();
    std::unique_ptr<QMimeData> dragged;
    int steps = 0;
    for (const QString &step : script.split(QStringLiteral("; "))) {
        // DotMatchesEverythingOption lets the quoted text hold line ends.
        const QRegularExpressionMatch text =
            QRegularExpression(QStringLiteral("^text '(.*)'$"),
                               QRegularExpression::DotMatchesEverythingOption)
                .match(step);
        if (text.hasMatch()) {
            // The same text serves both a later paste and a later drop.
            dragged = std::make_unique<QMimeData>();
            dragged->setText(text.captured(1));
            QGuiApplication::clipboard()->setText(text.captured(1));
            continue;
        }
        const QRegularExpressionMatch at =
            QRegularExpression(QStringLiteral("^(\\w+) (\\d+):(\\d+)(?:-(\\d+):(\\d+))? (.+)$")).match(step);
        QVERIFY2(at.hasMatch(), qPrintable(step));
        QPlainTextEdit *p = pane(at.captured(1));
        if (at.captured(4).isEmpty())
            place(p, at.captured(2).toInt(), at.captured(3).toInt());
        else
            place(p, at.captured(4).toInt(), at.captured(5).toInt(), at.captured(2).toInt(),
                  at.captured(3).toInt());
        const QString how = at.captured(6);
        if (how == "Ctrl+C") {
            key(Qt::Key_C, Qt::ControlModifier);
        } else if (how == "Ctrl+X") {
            key(Qt::Key_X, Qt::ControlModifier);
            // Cut, paste and drop change the panes and count as history steps; copies do not.
            ++steps;
        } else if (how == "Ctrl+Shift+C") {
            key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (how == "Ctrl+V") {
            key(Qt::Key_V, Qt::ControlModifier);
            ++steps;
        } else if (how == "drag") {
            // What a drag of the selection carries.
            QTest::keyClick(p, Qt::Key_C, Qt::ControlModifier);
            const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
            dragged = std::make_unique<QMimeData>();
            for (const QString &format : copied->formats())
                dragged->setData(format, copied->data(format));
        } else if (how == "drop") {
            const QPoint point = p->cursorRect().center();
            // Enter, then drop, at the cursor's point, with the saved data.
            QDragEnterEvent enter(point, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(p->viewport(), &enter);
            QDropEvent drop(point, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(p->viewport(), &drop);
            QVERIFY(drop.isAccepted());
            ++steps;
        } else {
            QFAIL(qPrintable(how));
        }
    }
    QCOMPARE(rows(), expected);
    QCOMPARE(edits()->rowCount(), int(expected.size()));
    QCOMPARE(savedRows(), expected);
    // Undoing as many steps as the script made must give back the rows from before it.
    for (int i = 0; i < steps; ++i)
        key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rows(), before);
}

void TestRows::keys_data()
{
    // What the keys bring, as "kind|detail": a box's kind and its title or
    // text, the clipboard's text, or the menu that opens.
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<QString>("shows");
    QTest::newRow("Ctrl+S saves") << (Qt::CTRL | Qt::Key_S) << "input|Saving File";
    QTest::newRow("Ctrl+O opens a table file") << (Qt::CTRL | Qt::Key_O) << "openFiles|Open Table File";
    QTest::newRow("F1 shows Using Trovik")
        << QKeyCombination(Qt::Key_F1) << "message|" + ui::usingTrovikText();
    // The cursor sits on row B, so the table holds row B alone, its empty cost shown as "|  |".
    QTest::newRow("Ctrl+Alt+C copies rows as Markdown")
        << (Qt::CTRL | Qt::ALT | Qt::Key_C)
        << "clipboard|| Item | Scarcity | Cost |\n| --- | --- | --- |\n| B | a2 |  |\n";
    QTest::newRow("Shift+F10 opens the context menu") << (Qt::SHIFT | Qt::Key_F10) << "menu|paneMenu";
}

void TestRows::keys()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(QString, shows);
    // Kind is what comes before the first '|' and detail is all after it, so Markdown with its own
    // bars stays whole: "clipboard|| Item |..." gives kind clipboard and detail "| Item |...".
    const QString kind = shows.section(QLatin1Char('|'), 0, 0);
    const QString detail = shows.section(QLatin1Char('|'), 1);
    // Cursor at the start of row B in Cost.
    place(pane(QStringLiteral("Text2")), 1, 0);
    // Cleared, so a copy from an earlier row cannot pass the clipboard check.
    QGuiApplication::clipboard()->clear();
    QString menu;
    // A zero timer fires once the event loop runs while a popup is open; it reads the popup's
    // object name and closes it. With no popup it does nothing.
    QTimer::singleShot(0, this, [&] {
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            menu = popup->objectName();
            popup->close();
        }
    });
    key(keys.key(), keys.keyboardModifiers());
    if (kind == "clipboard") {
        QCOMPARE(QGuiApplication::clipboard()->text(), detail);
    } else if (kind == "menu") {
        QCOMPARE(menu, detail);
    } else {
        // Box kinds are read from the fake dialogs' record of what was shown; the first box must
        // match by kind, and by title or text.
        QVERIFY(!m_fakes->dialogs.shown.isEmpty());
        const auto &box = m_fakes->dialogs.shown.first();
        QCOMPARE(box.kind, kind);
        QVERIFY2(box.title == detail || box.text == detail, qPrintable(box.title + ": " + box.text));
    }
}

void TestRows::changeFromElsewhereKeepsRowsLevel()
{
    // An edit no pane announces (as a screen reader's may come): the rows
    // stay level by their count, and no step could take it back exactly.
    QTextCursor cursor(pane(QStringLiteral("Text3"))->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    // Inserted through a bare QTextCursor, not key events; the other panes get an empty field for
    // the new line, "|y|".
    cursor.insertText(QStringLiteral("x\ny"));
    QCOMPARE(rows(), (QStringList{"A. |a1|c1", "B. |a2x|", "|y|", "C. |a3|c3", "||"}));
    cursor.movePosition(QTextCursor::StartOfBlock);
    // Deleting the line end at the start of row 2 joins y back onto "a2x", and the extra row goes.
    cursor.deletePreviousChar();
    QCOMPARE(rows(), (QStringList{"A. |a1|c1", "B. |a2xy|", "C. |a3|c3", "||"}));
    // Neither change enters the history.
    QVERIFY(!child<QAction>("undomen")->isEnabled());
    QCOMPARE(edits()->rowCount(), 4);
}

void TestRows::randomEditsStayLevelAndUndoWhole()
{
    // Hundreds of edits at random places: after each the panes hold as many
    // lines as there are rows; every step taken back leads to the empty
    // panes, and done again to the same text.
    QRandomGenerator random(20261213);
    const QStringList panes{QStringLiteral("Text1"), QStringLiteral("Text3"), QStringLiteral("Text2")};
    const auto at = [&](QPlainTextEdit *p) {
        // A block's length counts its line end, so the column may fall just past the row's text.
        const QTextBlock block = p->document()->findBlockByNumber(int(random.bounded(p->blockCount())));
        return std::pair{block.blockNumber(), int(random.bounded(block.length()))};
    };
    for (int i = 0; i < 400; ++i) {
        QPlainTextEdit *p = pane(panes[random.bounded(3)]);
        const auto [row, column] = at(p);
        // One edit in three starts from a selection with a random anchor.
        if (random.bounded(3) == 0) {
            const auto [anchorRow, anchorColumn] = at(p);
            place(p, row, column, anchorRow, anchorColumn);
        } else {
            place(p, row, column);
        }
        const char *kinds[] = {"type", "Return", "Backspace", "Delete",      "paste", "cut",
                               "roll", "reroll", "insert",    "delete rows", "Clear"};
        // Clear, the eleventh kind, can be drawn only when i % 50 is 49, at most eight times in
        // 400 edits, so the panes are seldom emptied.
        const QString edit = QLatin1String(kinds[random.bounded(i % 50 == 49 ? 11 : 10)]);
        if (edit == "type")
            QTest::keyClicks(p, QStringLiteral("ab"));
        else if (edit == "Return")
            key(Qt::Key_Return);
        else if (edit == "Backspace")
            key(Qt::Key_Backspace);
        else if (edit == "Delete")
            key(Qt::Key_Delete);
        else if (edit == "paste") {
            QGuiApplication::clipboard()->setText(QStringLiteral("x\ny"));
            key(Qt::Key_V, Qt::ControlModifier);
        } else if (edit == "cut")
            key(Qt::Key_X, Qt::ControlModifier);
        else if (edit == "roll")
            child<QPushButton>("Command2")->click();
        else if (edit == "reroll")
            key(Qt::Key_R, Qt::ControlModifier);
        else if (edit == "insert")
            key(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        else if (edit == "delete rows")
            key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        else
            child<QPushButton>("Command9")->click();
        const qsizetype lineCount = lines("Text1").size();
        // Checked after every edit, naming the edit and its index on failure.
        QVERIFY2(lines("Text3").size() == lineCount && lines("Text2").size() == lineCount
                     && edits()->rowCount() == lineCount,
                 qPrintable(QStringLiteral("after %1 (edit %2)").arg(edit).arg(i)));
    }
    const QStringList last = texts();
    int steps = 0;
    // Undoes until the undo action turns off, counting the steps and checking on the way that the
    // panes stay level.
    while (child<QAction>("undomen")->isEnabled()) {
        key(Qt::Key_Z, Qt::ControlModifier);
        ++steps;
        QCOMPARE(lines("Text3").size(), lines("Text1").size());
    }
    // Back to empty panes, since init's append is a step too.
    QCOMPARE(texts(), (QStringList{QString(), QString(), QString()}));
    // Redoing as many steps must give the text from before the undos.
    for (int i = 0; i < steps; ++i)
        key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(texts(), last);
}

void TestRows::copyRows_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("anchorRow");
    QTest::addColumn<QString>("copied");
    // The fixture's "B. " copies as "B", without the roll's ". ", and B's empty cost leaves a
    // trailing tab.
    const QString tsv = QStringLiteral("B\ta2\t\nC\ta3\tc3\n");
    const QString markdown =
        QStringLiteral("| Item | Scarcity | Cost |\n| --- | --- | --- |\n| B | a2 |  |\n| C | a3 | c3 |\n");
    // Rows 1 to 3 at column 0: B and C whole, the selection ending at the start of the empty last
    // row.
    QTest::newRow("tab-separated, whole rows selected") << "Ctrl+Shift+C" << 3 << 1 << tsv;
    // 1:1 to 2:1 starts and ends inside B and C, and still copies both rows whole.
    QTest::newRow("tab-separated, a selection within rows") << "Ctrl+Shift+C" << 2 << 1 << tsv;
    // With no selection, the cursor's row alone is copied.
    QTest::newRow("tab-separated, the cursor's row") << "Ctrl+Shift+C" << 0 << -1 << "A\ta1\tc1\n";
    QTest::newRow("Markdown") << "copymarkdownmen" << 3 << 1 << markdown;
    // The cursor on the empty last row copies nothing, and the clipboard stays empty.
    QTest::newRow("the empty last row, nothing") << "Ctrl+Shift+C" << 3 << -1 << "";
    // Rows B and C joined by Backspace in the Scarcity pane: the Item pane
    // joins them with " / ", each with the ". " of its roll.
    QTest::newRow("joined cells, without the rolls' stops")
        << "Ctrl+Shift+C after a join" << 1 << -1 << "B / C\ta2a3\tc3\n";
}

void TestRows::copyRows()
{
    QFETCH(QString, how);
    QFETCH(int, row);
    QFETCH(int, anchorRow);
    QFETCH(QString, copied);
    QGuiApplication::clipboard()->clear();
    if (how.endsWith(QLatin1String("after a join"))) {
        // Backspace at the start of C's scarcity joins C onto B.
        place(pane(QStringLiteral("Text3")), 2, 0);
        key(Qt::Key_Backspace);
    }
    // Whole rows end at the next row's start; a selection within rows ends
    // and starts inside them.
    const int column = row == 2 ? 1 : 0;
    place(pane(QStringLiteral("Text3")), row, column, anchorRow, column);
    const QStringList before = texts();
    // Wherever the focus is then: the rows are those of the pane last used.
    child<QWidget>("Option2")->setFocus();
    if (how.startsWith(QLatin1String("Ctrl+Shift+C")))
        key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    else
        child<QAction>(qPrintable(how))->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // Copying leaves the panes untouched.
    QCOMPARE(texts(), before);
}

void TestRows::contextMenu()
{
    QPlainTextEdit *cost = pane(QStringLiteral("Text2"));
    // Cursor inside row A's cost.
    place(cost, 0, 1);
    QStringList entries;
    // Read while the menu is open, then closed so that sendEvent returns.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (const QAction *a : menu->actions())
            entries << (a->isSeparator() ? QStringLiteral("-")
                                         : a->text() + QLatin1Char(' ') + a->shortcut().toString());
        menu->close();
    });
    // A context menu event of the Keyboard reason, at the cursor's point.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, cost->cursorRect().center(),
                            cost->mapToGlobal(cost->cursorRect().center()));
    QCoreApplication::sendEvent(cost->viewport(), &event);
    QCOMPARE(entries,
             (QStringList{"&Undo Ctrl+Z", "&Redo Ctrl+Shift+Z", "-", "Cu&t\tCtrl+X ", "&Copy\tCtrl+C ",
                          "&Paste\tCtrl+V ", "&Delete ", "-", "Select &All\tCtrl+A ", "-",
                          "Copy Ro&ws Ctrl+Shift+C", "Copy Rows as &Markdown Ctrl+Alt+C",
                          "Rer&oll Rows Ctrl+R", "&Insert Row Ctrl+Shift+Return", "D&elete Rows Ctrl+Shift+K",
                          "-", "Insert Tota&l Row Ctrl+T", "&Group Rows "}));
    // Every entry has an access key of its own.
    QSet<QChar> keys;
    for (const QString &e : std::as_const(entries))
        if (e != "-")
            keys.insert(e.at(e.indexOf(QLatin1Char('&')) + 1).toLower());
    // Leaving out the four separators, the 14 entries must give 14 different keys.
    QCOMPARE(keys.size(), entries.size() - 4);
}

void TestRows::dragRows_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("expected");
    const QString a = QStringLiteral("A. |a1|c1"), b = QStringLiteral("B. |a2|"),
                  c = QStringLiteral("C. |a3|c3"), empty = QStringLiteral("||");
    // Moved into another program, as a cut of tab-separated rows; moved
    // whole, with their other fields, within the pane or into another.
    QTest::newRow("another window") << "editor" << QStringList{a, empty};
    // Moved rows land at the start of the target pane, before A.
    QTest::newRow("another pane") << "Text3" << QStringList{b, c, a, empty};
    QTest::newRow("the same pane") << "Text1" << QStringList{b, c, a, empty};
}

// Whole rows dragged with the mouse through a real X server (xdotool; see
// CMakeLists.txt), the pointer leaving the pane at its first step as a
// quick hand does: the panes stay level, the drag is one step, and the
// pane lets go of the mouse once the drop is done.
void TestRows::dragRows()
{
    QFETCH(QString, target);
    QFETCH(QStringList, expected);
    // xdotool moves a real pointer, which works only with the xcb platform and with the tool on
    // the path.
    if (QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs an X server and xdotool");
    QPlainTextEdit editor;
    // A plain editor 40 pixels to the right of the main window, standing for the other program.
    editor.setGeometry(m_menu->frameGeometry().right() + 40, m_menu->y(), 300, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Back to the main window before the drag.
    activate();
    const QStringList before = rows();
    QPlainTextEdit *item = pane(QStringLiteral("Text1"));
    place(item, 3, 0, 1, 0); // rows B and C, whole
    QTextCursor inside(item->document()->findBlockByNumber(1));
    // One character into row B, inside the selection, so the press starts a drag rather than a new
    // selection.
    inside.movePosition(QTextCursor::NextCharacter);
    const QPoint from = item->viewport()->mapToGlobal(item->cursorRect(inside).center());
    QPlainTextEdit *onto = target == "editor" ? &editor : pane(target);
    // The drop point is the start of the target's document.
    const QPoint to = onto->viewport()->mapToGlobal(onto->cursorRect(QTextCursor(onto->document())).center());

    int stuck = 0;
    int alive = 0;
    // Counts the drags still alive after the rows arrived.
    QTimer watchdog;
    connect(&watchdog, &QTimer::timeout, this, [&] {
        // A drag the pane starts again after the drop outlives it: still
        // there on two ticks after the rows moved, it is ended here, so that
        // the test fails rather than waits. A slow machine may still be
        // finishing the first drag on one tick.
        alive = rows() == expected && !item->findChildren<QDrag *>().isEmpty() ? alive + 1 : 0;
        if (alive >= 2) {
            ++stuck;
            QProcess::execute("xdotool", {"key", "Escape"});
        }
    });
    // Ticks every half second.
    watchdog.start(500);
    const auto xy = [](const QPoint &p) {
        return QStringList{QString::number(p.x()), QString::number(p.y())};
    };
    // One xdotool run: move onto the selection, press, move straight to the target, wait 0.3 s,
    // release. --sync waits until each move has happened.
    QProcess::execute("xdotool",
                      QStringList{"mousemove", "--sync"} + xy(from) + QStringList{"mousedown", "1"}
                          + QStringList{"mousemove", "--sync"} + xy(to)
                          + QStringList{"sleep", "0.3", "mouseup", "1"});
    // QTRY_COMPARE waits for the drop to be handled.
    QTRY_COMPARE(rows(), expected);
    if (target == "editor")
        QCOMPARE(editor.toPlainText(), QStringLiteral("B\ta2\t\nC\ta3\tc3\n"));
    // 1.6 s spans three watchdog ticks, enough for a lingering drag to be counted on two of them.
    QTest::qWait(1600);
    watchdog.stop();
    QCOMPARE(stuck, 0);

    activate();
    child<QWidget>("Command1")->setFocus();
    // One Ctrl+Z, sent from a button, must take the whole drag back.
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rows(), before);
}

void TestRows::rollGems(const QList<double> &draws)
{
    const QString shop = m_dir.filePath(QStringLiteral("shop.tsv"));
    // Three rows: draws below a third give Opal, draws up to two thirds Garnet, and higher draws
    // Pebble. The tests use 0.1, 0.5 and 0.9.
    writeTable(shop, "[Gems]\nOpal\tRare\t500 gp\nGarnet\tUncommon\t1.5 gp\nPebble\tCommon\t--\n");
    auto *own = m_menu->findChild<ui::OwnTables *>();
    QSignalSpy read(own, &ui::OwnTables::fileRead);
    m_menu->openTableFiles({shop});
    QTRY_COMPARE(read.size(), 1);
    // The menu is made again once the reads taken in together are in.
    QTRY_VERIFY(m_menu->findChild<QAction *>(QStringLiteral("tablemen1")));
    child<QPushButton>("Command9")->click();
    // Five draws select Option2, any other count Option1.
    child<QRadioButton>(draws.size() == 5 ? "Option2" : "Option1")->click();
    // assign replaces any values left from before.
    m_fakes->random.values.assign(draws.begin(), draws.end());
    // Rolls Gems with the scripted draws.
    child<QAction>("tablemen1")->trigger();
}

void TestRows::totalAndGroupRows_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("paneName");
    QTest::addColumn<int>("from"); // the rows touched, the last one included
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("expected");

    const QString opal = QStringLiteral("Opal. |Rare. |500 gp. "),
                  garnet = QStringLiteral("Garnet. |Uncommon. |1.5 gp. "),
                  pebble = QStringLiteral("Pebble. |Common. |--. ");
    // U+00D7, the multiplication sign, marks a grouped row.
    const QString opals = QStringLiteral("Opal \u00d73. |Rare. |500 gp. ");
    // The draws 0.1, 0.5, 0.1, 0.9, 0.1 give opal, garnet, opal, pebble, opal. The total row goes
    // after the last row touched: 3 × 500 + 1.5 gives 1,501 gp 5 sp, and the unpriced pebble is
    // counted.
    QTest::newRow("total of every row, in Item")
        << "total"
        << "Text1" << 0 << 5
        << QStringList{opal, garnet, opal, pebble, opal, "Total of 5 items, 1 without a price||1,501 gp 5 sp",
                       "||"};
    // Opal and garnet: 501.5 gp, shown as 501 gp 5 sp.
    QTest::newRow("total of two rows, in Cost")
        << "total"
        << "Text2" << 0 << 1
        << QStringList{opal, garnet, "Total of 2 items||501 gp 5 sp", opal, pebble, opal, "||"};
    // A lone pebble has no price, so its total is 0 gp.
    QTest::newRow("total of one unpriced row, in Scarcity")
        << "total"
        << "Text3" << 3 << 3
        << QStringList{opal, garnet, opal, pebble, "Total of 1 item, 1 without a price||0 gp", opal, "||"};
    // Equal rows merge into the first of them: three opals become Opal ×3 at row 0.
    QTest::newRow("group every row, in Scarcity")
        << "group"
        << "Text3" << 0 << 5 << QStringList{opals, garnet, pebble, "||"};
    // Rows 2 to 4 hold opal, pebble, opal: Opal ×2 goes at row 2, with the pebble after it.
    QTest::newRow("group the last three, in Cost")
        << "group"
        << "Text2" << 2 << 4
        << QStringList{opal, garnet, QStringLiteral("Opal \u00d72. |Rare. |500 gp. "), pebble, "||"};
    // The total counts Opal ×3 as three items.
    QTest::newRow("group, then total counts the group, in Item")
        << "group+total"
        << "Text1" << 0 << 5
        << QStringList{opals, garnet, pebble, "Total of 5 items, 1 without a price||1,501 gp 5 sp", "||"};
}

// Insert Total Row and Group Rows: each one step of the history, on the
// rows touched in any pane, and the report holds what the panes show.
void TestRows::totalAndGroupRows()
{
    QFETCH(QString, command);
    QFETCH(QString, paneName);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, expected);
    rollGems({0.1, 0.5, 0.1, 0.9, 0.1});
    const QStringList before = texts();
    // Five rolled rows and the empty last row.
    QCOMPARE(rows().size(), 6);

    QPlainTextEdit *p = pane(paneName);
    // Selects from the start of row from to the end of row to.
    place(p, to, p->document()->findBlockByNumber(to).length() - 1, from, 0);
    if (command.startsWith(QLatin1String("group"))) {
        child<QAction>("grouprowsmen")->trigger();
        if (command.endsWith(QLatin1String("total"))) {
            // After grouping, every row is selected for the total.
            pane(paneName)->selectAll();
            key(Qt::Key_T, Qt::ControlModifier);
        }
    } else {
        key(Qt::Key_T, Qt::ControlModifier);
    }
    QCOMPARE(rows(), expected);
    const QStringList after = texts();
    // One step per command: group+total takes two undos.
    const int steps = command.count(QLatin1Char('+')) + 1;
    for (int k = 0; k < steps; ++k)
        key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(texts(), before);
    for (int k = 0; k < steps; ++k)
        key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(texts(), after);
    QCOMPARE(edits()->rowCount(), int(expected.size()));

    QCOMPARE(savedRows(), expected);
}

// A grouped row rerolls as many draws as it stands for, grouped again;
// its neighbours keep theirs.
void TestRows::groupedRowRerollsItsDraws()
{
    rollGems({0.1, 0.5, 0.1, 0.9, 0.1});
    QPlainTextEdit *item = pane(QStringLiteral("Text1"));
    item->selectAll();
    // Grouping every row gives Opal ×3, Garnet, Pebble and the empty row.
    child<QAction>("grouprowsmen")->trigger();
    place(item, 0, 0);
    // Three draws for the ×3 row: Pebble, Garnet, Pebble.
    m_fakes->random.values = {0.9, 0.5, 0.9};
    const int drawn = m_fakes->random.draws;
    key(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(m_fakes->random.draws - drawn, 3);
    // The two pebbles group as row 0; the garnet drawn follows as a row of its own, before the old
    // garnet.
    const QStringList rerolled{QStringLiteral("Pebble \u00d72. |Common. |--. "),
                               "Garnet. |Uncommon. |1.5 gp. ", "Garnet. |Uncommon. |1.5 gp. ",
                               "Pebble. |Common. |--. ", "||"};
    QCOMPARE(rows(), rerolled);
    // Each new row rerolls its own draws: the pair two, the single one.
    place(item, 0, 0);
    // The pair draws two values, giving two opals.
    m_fakes->random.values = {0.1, 0.1};
    key(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(rows().front(), QStringLiteral("Opal \u00d72. |Rare. |500 gp. "));
    place(item, 1, 0);
    m_fakes->random.values = {0.1};
    key(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(rows().value(1), QStringLiteral("Opal. |Rare. |500 gp. "));
    QCOMPARE(rows().size(), 5);
    // One undo takes back one reroll, the group of three included.
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rows(),
             (QStringList{QStringLiteral("Opal \u00d73. |Rare. |500 gp. "), "Garnet. |Uncommon. |1.5 gp. ",
                          "Pebble. |Common. |--. ", "||"}));
}

// A line that is only a count of gems gives that many rows, each with its
// own scarcity and cost and each remembering the table of gems: Reroll Rows
// draws that gem alone. A row of the hoard rerolls as one draw of the hoard,
// in its place the rows that draw gives, each rerolling alone after.
void TestRows::countRowsRerollAlone_data()
{
    QTest::addColumn<int>("from"); // the rows rerolled, the last one included
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("draws");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("then"); // a row rerolled after, with 0.1: one draw, an opal

    const QString opal = QStringLiteral("Opal. |Rare. |500 gp. "),
                  garnet = QStringLiteral("Garnet. |Uncommon. |1.5 gp. "),
                  pebble = QStringLiteral("Pebble. |Common. |--. ");
    const auto coins = [](int gp) { return QStringLiteral("Coins. |Common. |%1 gp. ").arg(gp); };
    // Row 1, a garnet, rerolls from Gems alone: 0.1 gives Opal in one draw.
    QTest::newRow("a gem alone") << 1 << 1 << QList<double>{0.1} << 1
                                 << QStringList{opal,      opal,      pebble,    coins(10),
                                                coins(20), coins(30), coins(40), "||"}
                                 << 1;
    // The gems roll first, as the first table the rows touch.
    QTest::newRow("two gems and coins")
        << 1 << 3 << QList<double>{0.1, 0.1, 0.9, 0.9} << 4
        << QStringList{opal, opal, opal, coins(60), coins(20), coins(30), coins(40), "||"} << 2;
    // Row 4, a coins row, rerolls as a draw of the hoard; the two gems it gives and the coins it
    // gives take its place, and the rows below move down one.
    QTest::newRow("coins that draw two gems")
        << 4 << 4 << QList<double>{0.1, 0.6, 0.5, 0.9} << 4
        << QStringList{opal, garnet, pebble, coins(10), garnet, pebble, coins(30), coins(40), "||"} << 5;
    // The draw adds no gem and gives the same coins, so the panes are unchanged.
    QTest::newRow("coins that draw no gem: the row stays")
        << 4 << 4 << QList<double>{0.1, 0.0} << 2
        << QStringList{opal, garnet, pebble, coins(10), coins(20), coins(30), coins(40), "||"} << 1;
}

void TestRows::countRowsRerollAlone()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<double>, values);
    QFETCH(int, draws);
    QFETCH(QStringList, expected);
    QFETCH(int, then);
    const QString hoard = m_dir.filePath(QStringLiteral("hoard.tsv"));
    // Hoard holds a count line of Gems and a Coins row whose cost is rolled; Gems lists three
    // rows.
    writeTable(hoard,
               "[Hoard]\n{1d4-1 Gems}\nCoins\tCommon\t{1d6*10} gp\n"
               "[Gems]\nOpal\tRare\t500 gp\nGarnet\tUncommon\t1.5 gp\nPebble\tCommon\t--\n");
    auto *own = m_menu->findChild<ui::OwnTables *>();
    QSignalSpy read(own, &ui::OwnTables::fileRead);
    m_menu->openTableFiles({hoard});
    QTRY_COMPARE(read.size(), 1);
    QTRY_VERIFY(m_menu->findChild<QAction *>(QStringLiteral("tablemen1")));
    child<QPushButton>("Command9")->click();
    child<QRadioButton>("Option2")->click();
    // Five results: the count line, 1d4-1 showing 3, three gems; then the
    // coins four times, 1d6 showing 1, 2, 3 and 4.
    m_fakes->random.values = {0.1, 0.9, 0.1, 0.5, 0.9, 0.9, 0.0, 0.9, 0.2, 0.9, 0.4, 0.9, 0.6};
    child<QAction>("tablemen1")->trigger();
    const QString opal = QStringLiteral("Opal. |Rare. |500 gp. ");
    const auto coins = [](int gp) { return QStringLiteral("Coins. |Common. |%1 gp. ").arg(gp); };
    QCOMPARE(rows(),
             (QStringList{opal, QStringLiteral("Garnet. |Uncommon. |1.5 gp. "),
                          QStringLiteral("Pebble. |Common. |--. "), coins(10), coins(20), coins(30),
                          coins(40), "||"}));
    const QStringList rolled = texts();

    QPlainTextEdit *item = pane(QStringLiteral("Text1"));
    // Selects from the start of row from to the end of row to.
    place(item, to, item->document()->findBlockByNumber(to).length() - 1, from, 0);
    m_fakes->random.values.assign(values.begin(), values.end());
    int drawn = m_fakes->random.draws;
    key(Qt::Key_R, Qt::ControlModifier);
    // The fake keeps counting draws, so only this reroll's draws are compared.
    QCOMPARE(m_fakes->random.draws - drawn, draws);
    QCOMPARE(rows(), expected);
    const QStringList once = texts();
    // A reroll that leaves the texts as they were adds no history step.
    const int steps = once == rolled ? 0 : 1;

    // Each row of what the reroll gave rerolls alone.
    place(item, then, 0);
    m_fakes->random.values = {0.1};
    drawn = m_fakes->random.draws;
    key(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(m_fakes->random.draws - drawn, 1);
    expected[then] = opal;
    QCOMPARE(rows(), expected);
    const QStringList twice = texts();

    // Each reroll is one step of the history.
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(texts(), once);
    for (int k = 0; k < steps; ++k)
        key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(texts(), rolled);
    // Redoing both reaches the state after the second reroll.
    for (int k = 0; k < steps + 1; ++k)
        key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(texts(), twice);
}

QTEST_MAIN(TestRows)
#include "tst_rows.moc"
