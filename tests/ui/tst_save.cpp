/*
 * Tests the report written by the window's save action. Each test gets a fresh temporary folder, a
 * fake platform whose desktop points at a Desktop path inside it, and a Menu window built on that
 * platform. save() queues the text the fake input prompt will return, then fires the save action.
 * Tests then check the recorded dialogs, the names left in the Desktop folder and the exact bytes
 * of the report. cleanup() checks that every dialog had the window as parent, then destroys the
 * window, the fakes and the folder in that order.
 */
#include "fakes.h"
#include "menu.h"
#include "panes.h"
#include "producttexts.h"
#include "rowedits.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using testsupport::FakePlatform;
using ui::Menu;

namespace {

// The bytes every report ends with, built from the product constants so the expected files follow
// their values.
QByteArray footer()
{
    return QByteArray("----------------------\nOddmentor\n") + product::MakerNotice
        + "\nVisit Quillhollow at " + product::SiteAddress;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file reads as a marker rather than as empty bytes, so it can never match an
    // expected report.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &folder)
{
    // Hidden entries are listed too, so a stray temporary file left by a save would show; sorting
    // by name keeps list comparisons independent of directory order.
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name);
}

} // namespace

class TestSave : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reportAfterOneRoll();
    void names_data();
    void names();
    void overwriteKeepsOnlyTheSecondReport();
    void failures_data();
    void failures();
    void largePanesRoundTrip();

private:
    // The answer must be queued before the trigger, because the prompt is shown while the action
    // runs.
    void save(const QString &answer)
    {
        m_fakes->dialogs.answers << answer;
        m_menu->findChild<QAction *>(QStringLiteral("savemen"))->trigger();
    }
    QPlainTextEdit *pane(const char *name) { return m_menu->findChild<QPlainTextEdit *>(name); }

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_desktop;
    std::unique_ptr<FakePlatform> m_fakes;
    std::unique_ptr<Menu> m_menu;
};

void TestSave::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    // The Desktop is only a path here; tests that need the folder before saving create it
    // themselves.
    m_desktop = m_temp->filePath(QStringLiteral("Desktop"));
    m_fakes = std::make_unique<FakePlatform>();
    m_fakes->desktop.folder = m_desktop;
    m_menu = std::make_unique<Menu>(m_fakes->platform());
}

void TestSave::cleanup()
{
    // The prompt and every box open over the main window.
    for (const auto &shown : std::as_const(m_fakes->dialogs.shown))
        QCOMPARE(shown.parent, static_cast<QWidget *>(m_menu.get()));
    // The window goes before the fake platform it was built on, and the temporary folder goes
    // last.
    m_menu.reset();
    m_fakes.reset();
    m_temp.reset();
}

void TestSave::reportAfterOneRoll()
{
    // One roll gives one row in each pane: "Tiny bag. ", "Common. " and "2 cp. ".
    m_menu->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    save(QStringLiteral("first"));

    // The prompt, then the confirmation naming the full path.
    const auto &shown = m_fakes->dialogs.shown;
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].kind, QStringLiteral("input"));
    QCOMPARE(shown[0].title, QStringLiteral("Saving File"));
    QCOMPARE(shown[0].text, QStringLiteral("Enter File Name"));
    QCOMPARE(shown[1].kind, QStringLiteral("message"));
    QCOMPARE(shown[1].title, QStringLiteral("Oddmentor"));
    // The confirmation shows the path with the platform's own separators.
    const QString path = QDir::toNativeSeparators(m_desktop + QStringLiteral("/first.rtf"));
    QCOMPARE(shown[1].text, QStringLiteral("File saved to the Desktop as ") + path);

    // Each section is its heading, a blank line, the pane text and two more line breaks; "Tiny
    // bag. \r\n" followed by "\r\n\r\n" gives the three line breaks seen here.
    QCOMPARE(readFile(path),
             QByteArray("Items: \r\n\r\nTiny bag. \r\n\r\n\r\n"
                        "Scarcity: \r\n\r\nCommon. \r\n\r\n\r\n"
                        "Cost: \r\n\r\n2 cp. \r\n\r\n\r\n")
                 + footer());
    // Saving leaves the panes as they were.
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Tiny bag. \r\n"));
}

void TestSave::names_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("file");
    // A cancelled or empty prompt still saves, under a fixed fallback name.
    QTest::newRow("cancel or empty") << ""
                                     << "I forgot to enter a file name.rtf";
    // ".rtf" is always appended, even to a name that already has an extension.
    QTest::newRow("extension kept") << "items.txt"
                                    << "items.txt.rtf";
    // Surrounding spaces stay in the file name.
    QTest::newRow("not trimmed") << "  spaced  "
                                 << "  spaced  .rtf";
    // 244 ASCII letters take 244 bytes, the most a name may take.
    QTest::newRow("longest") << QString(244, QLatin1Char('n')) << QString(244, QLatin1Char('n')) + ".rtf";
}

void TestSave::names()
{
    QFETCH(QString, answer);
    QFETCH(QString, file);
    // Typed text, non-ASCII included, is saved unchanged.
    pane("Text1")->insertPlainText(QStringLiteral("\u00c9p\u00e9e"));
    save(answer);
    QCOMPARE(entries(m_desktop), QStringList{file});
    QCOMPARE(m_fakes->dialogs.shown.last().text,
             QStringLiteral("File saved to the Desktop as ")
                 + QDir::toNativeSeparators(m_desktop + QLatin1Char('/') + file));
    QCOMPARE(readFile(m_desktop + QLatin1Char('/') + file),
             QByteArray("Items: \r\n\r\n\xc3\x89p\xc3\xa9\x65\r\n\r\nScarcity: \r\n\r\n\r\n\r\n"
                        "Cost: \r\n\r\n\r\n\r\n")
                 + footer());
}

void TestSave::overwriteKeepsOnlyTheSecondReport()
{
    save(QStringLiteral("same"));
    m_menu->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
    save(QStringLiteral("same"));
    QCOMPARE(entries(m_desktop), QStringList{"same.rtf"});
    QVERIFY(readFile(m_desktop + QStringLiteral("/same.rtf")).startsWith("Items: \r\n\r\nAgate. \r\n"));
    // Both saves confirm, so replacing an existing report is not treated as a failure.
    QCOMPARE(m_fakes->dialogs.count(QStringLiteral("message")), 2);
}

void TestSave::failures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("target is a folder") << "folder"
                                        << "blocked"
                                        << "folder of that name";
    QTest::newRow("Desktop is a file") << "desktop file"
                                       << "report"
                                       << "not a folder";
    QTest::newRow("parent folder") << ""
                                   << "../outside"
                                   << "cannot contain";
    QTest::newRow("backslash") << ""
                               << "sub\\name"
                               << "cannot contain";
    // 300 ASCII letters take 300 bytes, over the 244-byte limit.
    QTest::newRow("300 bytes") << "" << QString(300, QLatin1Char('x')) << "too long";
    // The limit is in bytes: é takes two, so 123 of them are too many.
    QTest::newRow("123 x \u00e9, 246 bytes")
        << "" << QString(123, QChar(0xe9))
        << QString::fromUtf8("too long: a name may take at most 244 bytes, and \u00e9 takes two, so this one "
                             "takes 246.");
    // 80 × 2 + 4 + 30 × 3 = 254 bytes.
    QTest::newRow("mixed wide letters")
        << "" << QString(80, QChar(0x416)) + QString::fromUtf8("\U0001F3B2") + QString(30, QChar(0x20ac))
        << QString::fromUtf8("at most 244 bytes, and \u0416 takes two, \U0001F3B2 takes four and \u20ac "
                             "takes three, so this one takes 254.");
    // 246 bytes plus ".rtf" is 250, a name setup can create on disk, so the refusal comes from the
    // 244-byte limit, and the existing file must keep its contents.
    QTest::newRow("250 bytes over existing")
        << "existing long" << QString(246, QLatin1Char('x')) << "too long";
}

void TestSave::failures()
{
    QFETCH(QString, setup);
    QFETCH(QString, answer);
    QFETCH(QString, reason);

    QVERIFY(QDir().mkpath(m_desktop));
    QFile older(m_desktop + QStringLiteral("/older.rtf"));
    // An earlier report that no failing save may touch.
    QVERIFY(older.open(QIODevice::WriteOnly) && older.write("older report") == 12);
    older.close();
    if (setup == "folder") {
        QVERIFY(QDir(m_desktop).mkdir(answer + QStringLiteral(".rtf")));
    } else if (setup == "desktop file") {
        // The desktop path now names a plain file, not a folder.
        m_fakes->desktop.folder = m_temp->filePath(QStringLiteral("plain file"));
        QFile file(m_fakes->desktop.folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (setup == "existing long") {
        QFile file(m_desktop + QLatin1Char('/') + answer + QStringLiteral(".rtf"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
    }
    // Snapshots of both folders, so a failed save must leave no new entry, temporary files
    // included.
    const QStringList desktopBefore = entries(m_desktop);
    const QStringList tempBefore = entries(m_temp->path());

    // The typed text sits before the cursor, so the roll's cost joins it on the same line: "typed2
    // cp. ".
    QTest::keyClicks(pane("Text2"), QStringLiteral("typed"));
    m_menu->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    save(answer);

    // A warning that names the path and the reason; never "File saved".
    const auto &dialogs = m_fakes->dialogs;
    QCOMPARE(dialogs.count(QStringLiteral("message")), 0);
    QCOMPARE(dialogs.count(QStringLiteral("warning")), 1);
    const QString warning = dialogs.shown.last().text;
    QCOMPARE(dialogs.shown.last().title, QStringLiteral("Oddmentor"));
    // The warning shows the name as typed, in native separators, so "../outside" appears with
    // backslashes on Windows.
    QVERIFY2(warning.contains(QDir::toNativeSeparators(answer)), qPrintable(warning));
    QVERIFY2(warning.contains(reason), qPrintable(warning));
    QVERIFY(!warning.contains(QStringLiteral("Unknown error")));
    QVERIFY2(warning.contains(QStringLiteral("Your items are still in the window")), qPrintable(warning));

    // Panes untouched, nothing written or left behind, the older report intact.
    QCOMPARE(ui::paneText(pane("Text1")), QStringLiteral("Tiny bag. \r\n"));
    QCOMPARE(ui::paneText(pane("Text2")), QStringLiteral("typed2 cp. \r\n"));
    QCOMPARE(entries(m_desktop), desktopBefore);
    QCOMPARE(entries(m_temp->path()), tempBefore);
    QCOMPARE(readFile(m_desktop + QStringLiteral("/older.rtf")), QByteArray("older report"));
    if (setup == "existing long")
        QCOMPARE(readFile(m_desktop + QLatin1Char('/') + answer + QStringLiteral(".rtf")),
                 QByteArray("kept"));

    // The user can save again under another name.
    m_fakes->desktop.folder = m_desktop;
    save(QStringLiteral("second try"));
    // The count covers the whole test, so 1 means only this retry succeeded.
    QCOMPARE(dialogs.count(QStringLiteral("message")), 1);
    QVERIFY(readFile(m_desktop + QStringLiteral("/second try.rtf")).contains("typed2 cp. \r\n"));
}

void TestSave::largePanesRoundTrip()
{
    // 100000 rows in each of three panes, to check that a large report is written whole and in
    // order.
    const int lines = 100000;
    QByteArray items, costs, scarcities;
    for (int i = 0; i < lines; ++i) {
        items += "Item number " + QByteArray::number(i) + ". \r\n";
        // Costs cycle from 1 to 200 gp.
        costs += QByteArray::number(i % 200 + 1) + " gp. \r\n";
        scarcities += "Rare. \r\n";
    }
    // Rows go straight into the panes rather than through rolls.
    m_menu->findChild<ui::RowEdits *>()->append(QString::fromLatin1(items), QString::fromLatin1(scarcities),
                                                QString::fromLatin1(costs));
    save(QStringLiteral("big"));
    QCOMPARE(m_fakes->dialogs.count(QStringLiteral("message")), 1);
    // Each section has the same layout as in a one-row report: heading, blank line, pane text,
    // then two more line breaks.
    const QByteArray expected = "Items: \r\n\r\n" + items + "\r\n\r\nScarcity: \r\n\r\n" + scarcities
        + "\r\n\r\nCost: \r\n\r\n" + costs + "\r\n\r\n" + footer();
    QCOMPARE(readFile(m_desktop + QStringLiteral("/big.rtf")), expected);
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"
