#include "deckshelf.h"
#include "fakes.h"
#include "fakestore.h"
#include "journalformat.h"
#include "menu.h"
#include "rowedits.h"
#include "sessionkeeper.h"
#include "tabledecks.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <cstdio>
#include <map>

using testsupport::FakePlatform;

namespace {

// The panes read across: each row's three fields and the table it came
// from, whatever number the window gave the table.
QStringList rowsOf(const session::Panes &p)
{
    std::array<QStringList, 3> fields;
    for (std::size_t j = 0; j < 3; ++j)
        fields[j] = p.texts[j].split(QLatin1Char('\n'));
    QStringList rows;
    for (std::size_t r = 0; r < p.origins.size(); ++r) {
        QString origin = QStringLiteral("typed");
        if (const quint16 o = p.origins[r]; o > 0 && o <= p.sources.size()) {
            const session::Origin &s = p.sources[o - 1u];
            origin = QStringLiteral("%1:%2:%3").arg(s.category).arg(s.file, s.table);
        }
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(fields[0].value(qsizetype(r), QStringLiteral("<none>")),
                         fields[1].value(qsizetype(r), QStringLiteral("<none>")),
                         fields[2].value(qsizetype(r), QStringLiteral("<none>")), origin);
    }
    return rows;
}

QByteArray hashOf(const session::Panes &p)
{
    return QCryptographicHash::hash(rowsOf(p).join(QChar(0)).toUtf8(), QCryptographicHash::Sha1).toHex();
}

ui::SessionKeeper *keeperOf(ui::Menu &menu)
{
    return menu.findChild<ui::SessionKeeper *>();
}

QMenu *fileMenu(ui::Menu &menu)
{
    return menu.menuBar()->findChild<QMenu *>(QStringLiteral("filemen"));
}

// Writes what the panes hold now and waits for the journal.
void keep(ui::Menu &menu)
{
    keeperOf(menu)->keepNow();
    keeperOf(menu)->journal().flush();
    QCoreApplication::processEvents();
}

void typeAt(QPlainTextEdit *pane, int row, const QString &text)
{
    QTextCursor cursor(pane->document()->findBlockByNumber(row));
    cursor.movePosition(QTextCursor::EndOfBlock);
    pane->setTextCursor(cursor);
    pane->setFocus();
    QTest::keyClicks(pane, text);
}

// A platform whose journal is a real folder, and its decks a folder in it.
struct FolderPlatform {
    FakePlatform fakes;
    session::FolderStore store;
    session::FolderStore decks;
    explicit FolderPlatform(const QString &folder)
        : store(folder), decks(folder + QStringLiteral("/table-decks"), QStringLiteral(".deck"))
    {}
    ui::Platform platform()
    {
        ui::Platform p = fakes.platform();
        return {p.random, p.clock, p.dialogs, p.desktop, p.tables, store, fakes.calendar, decks};
    }
};

QByteArray hashOf(const session::Deck &deck)
{
    return QCryptographicHash::hash(session::writeDeck(deck), QCryptographicHash::Sha1).toHex();
}

// The table a scripted evening deals from without repeats.
const QString DeckTable = QStringLiteral("d20");

} // namespace

class TestSessions : public QObject {
    Q_OBJECT
private slots:
    void reopenIsOneStep_data();
    void reopenIsOneStep();
    void recentSessions();
    void faultShownInMenu_data();
    void faultShownInMenu();
    void killedMidSession_data();
    void killedMidSession();
    void killedAndReopenedUnderX();
};

void TestSessions::reopenIsOneStep_data()
{
    QTest::addColumn<bool>("ownRows"); // the new window holds rows of its own before
    QTest::newRow("into empty panes") << false;
    QTest::newRow("over rows of its own") << true;
}

// The session comes back exactly, rows, typed notes and origins, and one
// Ctrl+Z takes it back, one Ctrl+Shift+Z brings it again.
void TestSessions::reopenIsOneStep()
{
    QFETCH(bool, ownRows);
    FakePlatform fakes;
    session::Panes before;
    {
        ui::Menu first(fakes.platform());
        first.Command_Click(3);
        first.findChild<QRadioButton *>(QStringLiteral("Option3"))->setChecked(true);
        first.Command_Click(5);
        typeAt(first.findChild<QPlainTextEdit *>(QStringLiteral("Text1")), 2,
               QStringLiteral("  (Mira wants it)"));
        typeAt(first.findChild<QPlainTextEdit *>(QStringLiteral("Text2")), 11, QStringLiteral("12 gp"));
        keep(first);
        before = keeperOf(first)->panes();
    }
    QCOMPARE(before.origins.size(), std::size_t(12));

    ui::Menu second(fakes.platform());
    ui::SessionKeeper *keeper = keeperOf(second);
    if (ownRows)
        second.Command_Click(7);
    const session::Panes own = keeper->panes();
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    second.findChild<QAction *>(QStringLiteral("reopenmen"))->trigger();
    QCOMPARE(rowsOf(keeper->panes()), rowsOf(before));
    QCOMPARE(keeper->panes().texts, before.texts);
    QTest::keyClick(&second, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rowsOf(keeper->panes()), rowsOf(own));
    QTest::keyClick(&second, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(rowsOf(keeper->panes()), rowsOf(before));
}

// Reopen Last Session and the submenu: the ten newest earlier sessions with
// their last change and rows, each reopened by its entry; the menu's access
// keys all differ.
void TestSessions::recentSessions()
{
    FakePlatform fakes;
    QStringList described; // newest first
    std::map<int, session::Panes> kept;
    for (int n = 1; n <= 12; ++n) {
        fakes.calendar.at = QDateTime(QDate(2026, 12, n), QTime(20, n), Qt::UTC);
        ui::Menu earlier(fakes.platform());
        for (int roll = 0; roll < n; ++roll)
            earlier.Command_Click(1 + n % 7);
        keep(earlier);
        kept[n] = keeperOf(earlier)->panes();
        described.prepend(
            QStringLiteral("%1, %2 %3")
                .arg(fakes.calendar.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                .arg(n)
                .arg(n == 1 ? QStringLiteral("row") : QStringLiteral("rows")));
    }
    fakes.calendar.at = QDateTime(QDate(2026, 12, 20), QTime(9, 0), Qt::UTC);
    ui::Menu menu(fakes.platform());
    menu.Command_Click(1);
    keep(menu); // this session is kept too, and not offered

    QMenu *file = fileMenu(menu);
    emit file->aboutToShow();
    auto *recent = file->findChild<QMenu *>(QStringLiteral("sessionsmen"));
    QStringList entries;
    for (const QAction *a : recent->actions())
        entries << a->text();
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << QStringLiteral("&%1 ").arg((i + 1) % 10) + described[i];
    QCOMPARE(entries, expected);

    QList<QKeySequence> keys;
    for (const QAction *a : file->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        QVERIFY2(!key.isEmpty(), qPrintable(a->text()));
        QVERIFY2(!keys.contains(key), qPrintable(a->text()));
        keys << key;
    }

    recent->actions().at(2)->trigger();
    QCOMPARE(rowsOf(keeperOf(menu)->panes()), rowsOf(kept[10]));
    menu.findChild<QAction *>(QStringLiteral("reopenmen"))->trigger();
    QCOMPARE(rowsOf(keeperOf(menu)->panes()), rowsOf(kept[12]));
}

void TestSessions::faultShownInMenu_data()
{
    QTest::addColumn<qsizetype>("room");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("line");
    QTest::newRow("disk full") << qsizetype(0) << QString() << "Session not kept: No space left on device";
    QTest::newRow("writes refused") << qsizetype(-1) << "Permission denied"
                                    << "Session not kept: Permission denied";
}

// A disk that refuses writes shows why in the File menu, with no box; the
// sessions kept before stay; once it takes writes, the line goes.
void TestSessions::faultShownInMenu()
{
    QFETCH(qsizetype, room);
    QFETCH(QString, refusal);
    QFETCH(QString, line);
    FakePlatform fakes;
    {
        ui::Menu earlier(fakes.platform());
        earlier.Command_Click(2);
        keep(earlier);
    }
    const QMap<QString, QByteArray> earlierFiles = fakes.sessions.files();
    qsizetype used = 0;
    for (const QByteArray &b : earlierFiles)
        used += b.size();
    fakes.sessions.setLimits(room < 0 ? -1 : used + room, refusal);

    ui::Menu menu(fakes.platform());
    auto *fault = menu.findChild<QAction *>(QStringLiteral("sessionfaultmen"));
    QVERIFY(!fault->isVisible());
    menu.Command_Click(4);
    keep(menu);
    QTRY_VERIFY(fault->isVisible());
    QCOMPARE(fault->text(), line);
    QVERIFY(!fault->isEnabled());
    QVERIFY(fileMenu(menu)->actions().contains(fault));
    QCOMPARE(fakes.dialogs.shown.size(), 0);
    QCOMPARE(fakes.sessions.files(), earlierFiles);

    fakes.sessions.setLimits(-1);
    menu.Command_Click(4);
    keep(menu);
    QTRY_VERIFY(!fault->isVisible());
    QCOMPARE(fakes.sessions.files().size(), earlierFiles.size() + 1);
}

void TestSessions::killedMidSession_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// The window, in a child process, goes through a scripted evening and is
// killed with SIGKILL at a random moment, mid-write as often as not. Its
// journal gives one of the states the panes had, no older than the last one
// the journal reported on the disk, and Reopen Last Session puts exactly
// that in the panes.
void TestSessions::killedMidSession()
{
#if !defined(Q_OS_UNIX)
    QSKIP("needs SIGKILL");
#else
    QFETCH(quint32, seed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--scripted-session"), dir.path(), QString::number(seed)});
    QVERIFY(child.waitForReadyRead(20000));
    QTest::qWait(int(QRandomGenerator(seed).bounded(50, 800)));
    QCOMPARE(child.state(), QProcess::Running);
    child.kill(); // SIGKILL
    QVERIFY(child.waitForFinished(20000));

    std::vector<QByteArray> states, decks;
    int lastKept = -1, lastDeckKept = -1;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3 && words[0] == "state" && words[1].toInt() == int(states.size()))
            states.push_back(words[2]);
        else if (words.size() == 2 && words[0] == "kept")
            lastKept = std::max(lastKept, words[1].toInt());
        else if (words.size() == 3 && words[0] == "deck" && words[1].toInt() == int(decks.size()))
            decks.push_back(words[2]);
        else if (words.size() == 2 && words[0] == "deckkept")
            lastDeckKept = std::max(lastDeckKept, words[1].toInt());
    }
    QVERIFY(states.size() > 1);

    // The deck, as the window dealt it: one of its states, none older than
    // the last one it was told was on the disk.
    QVERIFY(!decks.empty());
    const session::FolderStore deckStore(dir.path() + QStringLiteral("/table-decks"),
                                         QStringLiteral(".deck"));
    const QStringList deckFiles = deckStore.names();
    QVERIFY(deckFiles.size() <= 1);
    if (deckFiles.isEmpty()) {
        QCOMPARE(lastDeckKept, -1);
    } else {
        const session::DeckRead deck = session::readDeck(deckStore.read(deckFiles.first()));
        QVERIFY2(deck.ok(), qPrintable(deck.error));
        const QByteArray hash = hashOf(deck.deck);
        QVERIFY2(std::find(decks.begin() + std::max(0, lastDeckKept), decks.end(), hash) != decks.end(),
                 qPrintable(QStringLiteral("the deck is not one dealt since %1, which was reported kept")
                                .arg(lastDeckKept)));
    }

    session::FolderStore store(dir.path());
    const QList<session::StoredSession> sessions = session::storedSessions(store);
    if (sessions.isEmpty()) {
        QCOMPARE(lastKept, -1);
        return;
    }
    QCOMPARE(sessions.size(), 1);
    const session::Replayed replayed = session::readJournal(store.read(sessions.first().name));
    QVERIFY(replayed.panes.isLevel());
    const QByteArray hash = hashOf(replayed.panes);
    QVERIFY2(std::find(states.begin(), states.end(), hash) != states.end(),
             "the journal holds panes the window never had");
    QVERIFY2(std::find(states.begin() + std::max(0, lastKept), states.end(), hash) != states.end(),
             qPrintable(QStringLiteral("a state older than %1, which was reported kept").arg(lastKept)));

    FolderPlatform platform(dir.path());
    ui::Menu menu(platform.platform());
    menu.findChild<QAction *>(QStringLiteral("reopenmen"))->trigger();
    QCOMPARE(rowsOf(keeperOf(menu)->panes()), rowsOf(replayed.panes));
#endif
}

// One evening under a real X server: the program itself, keys typed
// through the X server, killed with SIGKILL and opened again.
void TestSessions::killedAndReopenedUnderX()
{
    if (QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs an X server and xdotool");
    QTemporaryDir state;
    QVERIFY(state.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ODDMENTOR_BINARY), QStringList());
    QVERIFY(program.waitForStarted());
    const auto xdotool = [](const QStringList &args) {
        QProcess run;
        run.setStandardOutputFile(QProcess::nullDevice());
        run.start(QStringLiteral("xdotool"), args);
        return run.waitForFinished(20000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    };
    // With no window manager, the focus goes where xdotool puts it.
    const QStringList focusProgram{"search",    "--sync",      "--onlyvisible", "--name",
                                   "Oddmentor", "windowfocus", "--sync"};
    // The splash, then the window, whose focus starts on Minerals: Space
    // rolls one, Shift+Tab goes round to the Scarcity pane, typing adds a
    // note there.
    QVERIFY(xdotool(focusProgram));
    QTest::qWait(500);
    QVERIFY(xdotool({"key", "--delay", "100", "space"}));
    QTest::qWait(800);
    QVERIFY(xdotool(focusProgram));
    QVERIFY(xdotool({"key", "--delay", "100", "space", "shift+Tab"}));
    QVERIFY(xdotool({"type", "--delay", "50", "Mira wants it. "}));
    QTest::qWait(1500); // past the journal's second
    program.kill();
    QVERIFY(program.waitForFinished());

    session::FolderStore store(state.path() + QStringLiteral("/Quillhollow/Oddmentor/sessions"));
    FolderPlatform platform(store.folder());
    ui::Menu menu(platform.platform());
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(xdotool({"windowfocus", "--sync", QString::number(menu.winId())}));
    QTRY_VERIFY(menu.isActiveWindow());
    QVERIFY(xdotool({"key", "--delay", "200", "alt+f", "r"}));
    ui::SessionKeeper *keeper = keeperOf(menu);
    QTRY_COMPARE(keeper->panes().origins.size(), std::size_t(2));
    // The roll's row, from Minerals, and the note typed at the pane's end,
    // where its cursor was after the roll.
    const QStringList rows = rowsOf(keeper->panes());
    QVERIFY2(rows[0].endsWith(QStringLiteral("|1::")) && !rows[0].startsWith(QLatin1Char('|')),
             qPrintable(rows.join(QLatin1Char('/'))));
    QCOMPARE(rows[1], QStringLiteral("|Mira wants it. ||typed"));
    QVERIFY(xdotool({"key", "ctrl+z"}));
    QTRY_COMPARE(rowsOf(keeper->panes()), QStringList{QStringLiteral("|||typed")});
}

#if defined(Q_OS_UNIX)
// The child of killedMidSession: a window on a real journal folder that
// edits its panes at random, printing each state's hash ("state n HASH")
// and each state the journal has reported on the disk ("kept n").
static int scriptedSession(const QString &folder, quint32 seed)
{
    // A d20 in the tables folder, dealt without repeats.
    FolderPlatform platform(folder);
    platform.fakes.tables.folder = folder + QStringLiteral("/tables");
    QByteArray d20;
    for (int i = 1; i <= 20; ++i)
        d20 += "Face " + QByteArray::number(i) + "\tCommon\t1 cp\n";
    QFile table(platform.fakes.tables.folder + QLatin1Char('/') + DeckTable + QStringLiteral(".tsv"));
    if (!QDir().mkpath(platform.fakes.tables.folder) || !table.open(QIODevice::WriteOnly)
        || table.write(d20) != d20.size())
        return 1;
    table.close();
    ui::Menu menu(platform.platform());
    ui::SessionKeeper *keeper = keeperOf(menu);
    auto *decks = menu.findChild<session::TableDecks *>();
    QAction *deckEntry = nullptr;
    if (!QTest::qWaitFor([&] { return (deckEntry = menu.findChild<QAction *>(QStringLiteral("tablemen1"))); },
                         20000))
        return 1;
    menu.findChild<QMenu *>(QStringLiteral("decksmen"))
        ->actions()
        .first()
        ->menu()
        ->findChild<QAction *>(QStringLiteral("dealmen"))
        ->trigger();
    const QString deckName = session::DeckShelf::nameFor(QFileInfo(table).absoluteFilePath(), DeckTable);
    int deals = 0;
    const auto showDeck = [&] {
        if (const session::Deck *deck = decks->deck(deckName))
            std::printf("deck %d %s\n", deals++, hashOf(*deck).constData());
        std::fflush(stdout);
    };
    showDeck();
    auto *edits = menu.findChild<ui::RowEdits *>();
    std::array<QPlainTextEdit *, 3> panes{menu.findChild<QPlainTextEdit *>(QStringLiteral("Text1")),
                                          menu.findChild<QPlainTextEdit *>(QStringLiteral("Text3")),
                                          menu.findChild<QPlainTextEdit *>(QStringLiteral("Text2"))};
    std::map<quint64, int> stateOf; // the journal's numbers, and the states they hold
    QObject::connect(&keeper->journal(), &session::Journal::kept, [&](quint64 number, const QString &error) {
        // A number the window's own delay took is at least as new as the
        // last one handed over here.
        const auto held = stateOf.upper_bound(number);
        if (error.isEmpty() && held != stateOf.begin()) {
            std::printf("kept %d\n", std::prev(held)->second);
            std::fflush(stdout);
        }
    });
    const auto show = [&](int state) {
        std::printf("state %d %s\n", state, hashOf(keeper->panes()).constData());
        std::fflush(stdout);
    };
    QRandomGenerator random(seed);
    show(0);
    for (int state = 1;; ++state) {
        QPlainTextEdit *pane = panes[random.bounded(3)];
        const int row = int(random.bounded(edits->rowCount()));
        switch (random.bounded(9)) {
        case 0:
        case 1:
            menu.findChild<QRadioButton *>(QStringLiteral("Option%1").arg(1 + random.bounded(3)))
                ->setChecked(true);
            menu.Command_Click(1 + int(random.bounded(7)));
            break;
        case 2: typeAt(pane, row, QStringLiteral(" note ") + QString::number(state)); break;
        case 3:
            typeAt(pane, row, QString());
            QTest::keyClick(pane, Qt::Key_Return);
            break;
        case 4:
            typeAt(pane, row, QString());
            QTest::keyClick(pane, Qt::Key_Backspace);
            break;
        case 5: edits->undo(); break;
        case 6: edits->rerollRows(row, std::min(edits->rowCount() - 1, row + 3)); break;
        case 7:
            deckEntry->trigger();
            showDeck();
            // Written at once, or left to the decks' own delay.
            if (random.bounded(2) == 0) {
                decks->flush();
                std::printf("deckkept %d\n", deals - 1);
            }
            break;
        default:
            if (random.bounded(10) == 0)
                menu.Command9_Click();
            else
                edits->redo();
        }
        show(state);
        // Handed over at once, or left to the window's own delay.
        if (random.bounded(2) == 0) {
            if (const quint64 number = keeper->keepNow())
                stateOf[number] = state;
        }
        QTest::qWait(int(random.bounded(3)));
    }
}
#endif

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#if defined(Q_OS_UNIX)
    if (argc == 4 && qstrcmp(argv[1], "--scripted-session") == 0)
        return scriptedSession(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toUInt());
#endif
    TestSessions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessions.moc"
