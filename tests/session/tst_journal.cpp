/*
 * Tests the session journal, a file of records of the window's panes. Each record is a whole
 * snapshot or a delta on the previous state, with its own CRC-32. readJournal replays records
 * until the first one that is torn, corrupt or does not fit, and reports the last good state, its
 * time, row count and good byte length. Journal writes handed states through a store, reports each
 * with kept(number, error), rewrites its file whole before it grows too long, and prunes older
 * sessions. storedSessions lists past journals. realFailures relaunches this binary through main's
 * --write-into branch to meet real disk refusals.
 */
#include "fakestore.h"
#include "journal.h"
#include "journalformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

using session::Origin;
using session::Panes;
using States = std::vector<Panes>;

Q_DECLARE_METATYPE(States)
Q_DECLARE_METATYPE(Panes)

namespace {

// One row across the three panes. An origin of 0 marks a typed row; n refers to the n-th entry of
// the panes' sources, as "origin of no table" shows by using 2 with one source.
struct Row {
    QString item, scarcity, cost;
    quint16 origin = 0;
};

// Joins each field with a newline between rows and none after the last. So rows a, b give "a\nb",
// and an empty Row added last leaves a trailing empty line.
Panes panes(const QList<Row> &rows, std::vector<Origin> sources = {})
{
    Panes p;
    p.sources = std::move(sources);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString end = i + 1 < rows.size() ? QStringLiteral("\n") : QString();
        p.texts[0] += rows[i].item + end;
        p.texts[1] += rows[i].scarcity + end;
        p.texts[2] += rows[i].cost + end;
        p.origins.push_back(rows[i].origin);
    }
    return p;
}

const Origin Minerals{1, {}, {}};
const Origin Shop{0, QStringLiteral("/home/ref/tables/shop.tsv"), QStringLiteral("Wares")};

// n rolled rows, each from source origin, numbered from first.
QList<Row> rolled(int n, quint16 origin, int first = 1)
{
    QList<Row> rows;
    for (int i = first; i < first + n; ++i)
        rows.append({QStringLiteral("Item %1. ").arg(i), QStringLiteral("Rare. "),
                     QStringLiteral("%1 gp. ").arg(i), origin});
    return rows;
}

// Record times one minute apart, so each record's time is distinct and can be checked.
QDateTime minute(int m)
{
    return QDateTime(QDate(2026, 12, 13), QTime(18, m), Qt::UTC);
}

// A journal of the states: the first whole, each next one as a delta where
// the sources allow it.
QByteArray journalOf(const States &states, QList<qsizetype> *ends = nullptr)
{
    // The first state goes in whole. deltaRecord gives nothing when no delta can be made, as when
    // the sources differ, and that state is then written whole. Each end offset is kept so replay
    // can tell how many records a cut keeps.
    QByteArray bytes = session::journalHeader();
    for (std::size_t i = 0; i < states.size(); ++i) {
        QByteArray record =
            i == 0 ? QByteArray() : session::deltaRecord(states[i - 1], states[i], minute(int(i)));
        if (record.isEmpty())
            record = session::snapshotRecord(states[i], minute(int(i)));
        bytes += record;
        if (ends)
            ends->append(bytes.size());
    }
    return bytes;
}

// The states the file size limit and read-only tests write: a small one,
// then one far larger than the limit.
constexpr rlim_t FileLimit = 4096;
// The two-row state fits under FileLimit and the 400-row one does not, so the second write fails
// partway.
States smallThenLarge()
{
    return {panes(rolled(2, 1), {Minerals}), panes(rolled(400, 1), {Minerals})};
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void crc32_data();
    void crc32();
    void replay_data();
    void replay();
    void recordsThatDoNotFit_data();
    void recordsThatDoNotFit();
    void readsFilesWrittenElsewhere_data();
    void readsFilesWrittenElsewhere();
    void journalKeepsNewest();
    void growsNoFurther();
    void writesFailing_data();
    void writesFailing();
    void keepsTenSessions_data();
    void keepsTenSessions();
    void listsSessions();
    void realFailures_data();
    void realFailures();
};

void TestJournal::crc32_data()
{
    // The rows pin session::crc32 to the common CRC-32, the one zlib computes, including its check
    // value for "123456789".
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("crc");
    QTest::newRow("nothing") << QByteArray() << 0u;
    QTest::newRow("check value") << QByteArray("123456789") << 0xCBF43926u;
    QTest::newRow("one byte") << QByteArray("a") << 0xE8B7BE43u;
    QTest::newRow("zeros") << QByteArray(32, '\0') << 0x190A55ADu;
}

void TestJournal::crc32()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, crc);
    QCOMPARE(session::crc32(bytes), crc);
}

void TestJournal::replay_data()
{
    QTest::addColumn<States>("states");
    // A single empty row with no sources: every pane is empty text and the one origin is 0.
    const Panes empty = panes({{}});
    QList<Row> typed = rolled(3, 1);
    typed[1].item = QStringLiteral("Slaked lime.  (Mira wants it)");
    QTest::newRow("typed, rolled, typed over") << States{
        empty, panes(rolled(3, 1) + QList<Row>{{}}, {Minerals}), panes(typed + QList<Row>{{}}, {Minerals})};
    // Adding a second source changes the source list, so the second state is written whole.
    QTest::newRow("a second table") << States{
        panes(rolled(2, 1) + QList<Row>{{}}, {Minerals}),
        panes(rolled(2, 1) + rolled(2, 2, 3) + QList<Row>{{}}, {Minerals, Shop})};
    // Nothing a pane may hold is changed on the way: a lone surrogate, a
    // line separator, a tab, a no-break space, a character beyond 16 bits.
    QTest::newRow("any character") << States{
        empty,
        panes({{QString(QChar(0xD800)) + QChar(0x2028) + QStringLiteral("\tx\u00A0y \U0001F3B2"),
                QStringLiteral("\r"), QStringLiteral("  ")},
               {}})};
    // Clearing all but one empty row and then rolling back checks deltas that shrink and grow a
    // pane.
    QTest::newRow("cleared and back")
        << States{panes(rolled(5, 1) + QList<Row>{{}}, {Minerals}), panes({{}}, {Minerals}),
                  panes(rolled(5, 1) + QList<Row>{{}}, {Minerals})};
    QList<Row> gone = rolled(6, 1);
    gone.remove(2, 2);
    QTest::newRow("rows taken out between")
        << States{panes(rolled(6, 1), {Minerals}), panes(gone, {Minerals})};
    // The source changes between the first two states, forcing a snapshot; the third then goes as
    // a delta.
    QTest::newRow("other sources: whole again")
        << States{panes(rolled(2, 1), {Minerals}), panes(rolled(2, 1), {Shop}), panes(rolled(1, 1), {Shop})};
    QTest::newRow("one record") << States{panes(rolled(3, 2), {Minerals, Shop})};
}

// Read whole, the journal gives the last state; cut short anywhere, as a
// crash mid-write leaves it, the state of the last whole record; with any
// byte of its last record changed, the state before it.
void TestJournal::replay()
{
    QFETCH(States, states);
    QList<qsizetype> ends;
    const QByteArray bytes = journalOf(states, &ends);

    const session::Replayed whole = session::readJournal(bytes);
    QVERIFY(whole.valid);
    QCOMPARE(whole.panes, states.back());
    QCOMPARE(whole.records, int(states.size()));
    QCOMPARE(whole.at, minute(int(states.size()) - 1));
    QCOMPARE(whole.rows, states.back().rowsWithText());
    QCOMPARE(whole.goodBytes, bytes.size());

    // Every prefix keeps only the records that end within it. For example, a cut one byte short of
    // the first record's end keeps none and is not valid.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        const qsizetype records =
            std::count_if(ends.begin(), ends.end(), [cut](qsizetype e) { return e <= cut; });
        const session::Replayed torn = session::readJournal(QByteArrayView(bytes).first(cut));
        QVERIFY2(torn.valid == (records > 0), qPrintable(QString::number(cut)));
        QCOMPARE(torn.records, int(records));
        if (records > 0)
            QVERIFY2(torn.panes == states[std::size_t(records - 1)], qPrintable(QString::number(cut)));
    }

    // The start of the last record. With one record, 5 is taken as its start: the first five bytes
    // are the header that the last loop corrupts.
    const qsizetype lastStart = ends.size() > 1 ? ends[ends.size() - 2] : 5;
    for (qsizetype at = lastStart; at < bytes.size(); ++at) {
        QByteArray changed = bytes;
        // Flipping one bit of any byte of the last record must fail its checksum and drop just
        // that record.
        changed[at] = char(changed[at] ^ 0x10);
        const session::Replayed read = session::readJournal(changed);
        QCOMPARE(read.records, int(states.size()) - 1);
        if (states.size() > 1)
            QVERIFY2(read.panes == states[states.size() - 2], qPrintable(QString::number(at)));
    }
    for (qsizetype at = 0; at < 5; ++at) {
        QByteArray changed = bytes;
        // A changed header byte makes the whole file unreadable, not just its first record.
        changed[at] = char(changed[at] ^ 0x01);
        QVERIFY(!session::readJournal(changed).valid);
    }
}

void TestJournal::recordsThatDoNotFit_data()
{
    QTest::addColumn<Panes>("snapshot");
    QTest::addColumn<QByteArray>("record");
    const Panes three = panes(rolled(3, 1), {Minerals});
    const Panes ten = panes(rolled(10, 1), {Minerals});
    Panes uneven = three;
    uneven.texts[0] += QStringLiteral("\nan extra row in one pane");
    Panes unknown = three;
    // Origin 2 points past the only source.
    unknown.origins[1] = 2;
    Panes bare = three;
    // One row fewer origins than rows.
    bare.origins.pop_back();
    // Each record is well formed, with its checksum, but does not fit the
    // panes the journal holds before it.
    QTest::newRow("past the end") << three
                                  << session::deltaRecord(ten, panes(rolled(9, 1), {Minerals}), minute(1));
    QTest::newRow("rows uneven") << three << session::deltaRecord(three, uneven, minute(1));
    QTest::newRow("origin of no table") << three << session::deltaRecord(three, unknown, minute(1));
    QTest::newRow("a row without origin") << three << session::deltaRecord(three, bare, minute(1));
    QTest::newRow("snapshot uneven") << three << session::snapshotRecord(uneven, minute(1));
    QTest::newRow("delta first") << Panes() << session::deltaRecord(three, ten, minute(1));
}

void TestJournal::recordsThatDoNotFit()
{
    QFETCH(Panes, snapshot);
    QFETCH(QByteArray, record);
    QByteArray bytes = session::journalHeader();
    // Panes() is not level, so no snapshot is written and the bad record is the first one, as in
    // "delta first".
    if (snapshot.isLevel())
        bytes += session::snapshotRecord(snapshot, minute(0));
    const qsizetype good = bytes.size();
    // A good record after the bad one is not read either.
    bytes += record + session::snapshotRecord(panes(rolled(1, 0)), minute(2));
    const session::Replayed read = session::readJournal(bytes);
    // goodBytes ends where the bad record starts, or is 0 when nothing good came first.
    QCOMPARE(read.goodBytes, snapshot.isLevel() ? good : 0);
    QCOMPARE(read.valid, snapshot.isLevel());
    if (read.valid)
        QCOMPARE(read.panes, snapshot);
}

void TestJournal::readsFilesWrittenElsewhere_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("records");
    QTest::addColumn<Panes>("expected");
    const Origin shop{0, QStringLiteral("/home/ref/tables/shop.tsv"), QStringLiteral("Wares")};
    QTest::newRow("rolled")
        << "rolled" << 1
        << panes({{QStringLiteral("Pumice. "), QStringLiteral("Common. "), QStringLiteral("2 sp. "), 1},
                  {QStringLiteral("Slate. "), QStringLiteral("Rare. "), QStringLiteral("1 gp. "), 1},
                  {}},
                 {Minerals});
    QTest::newRow("typed, then rolled")
        << "typed-then-rolled" << 2
        << panes({{QStringLiteral("Slaked lime.  (Mira wants it)"), {}, {}, 0},
                  {QStringLiteral("Rope. "), QStringLiteral("Common. "), QStringLiteral("3 cp. "), 1}},
                 {shop});
    QTest::newRow("torn tail") << "torn-tail" << 1
                               << panes({{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), 0}});
    QTest::newRow("uneven delta") << "uneven-delta" << 1
                                  << panes({{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                             0}});
    QTest::newRow("bad checksum") << "bad-checksum" << 0 << Panes();
}

// Journals written by another encoder (tests/fuzz/journal-corpus.py, with
// zlib's CRC-32) read as that encoder meant them.
void TestJournal::readsFilesWrittenElsewhere()
{
    QFETCH(QString, file);
    QFETCH(int, records);
    QFETCH(Panes, expected);
    // QFINDTESTDATA finds the corpus relative to the test's source.
    QFile f(QFINDTESTDATA("../fuzz/corpus/journal/" + file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const session::Replayed read = session::readJournal(f.readAll());
    QCOMPARE(read.records, records);
    if (records > 0)
        QCOMPARE(read.panes, expected);
}

// States handed over faster than they are written: the newest is written,
// every number up to it is reported kept, and the file reads back to it.
void TestJournal::journalKeepsNewest()
{
    testsupport::FakeStore store;
    testsupport::FakeCalendar calendar;
    session::Journal journal(store, calendar);
    // Each kept signal carries a state's number and the error of its write, empty when it worked.
    QSignalSpy kept(&journal, &session::Journal::kept);
    quint64 last = 0;
    for (int n = 1; n <= 50; ++n) {
        calendar.at = minute(n % 60);
        // keep returns the number of the state it was handed; states handed faster than they are
        // written may be folded into later writes.
        last = journal.keep(panes(rolled(n, 1) + QList<Row>{{}}, {Minerals}));
    }
    journal.flush();
    // The last signal must name the last state, with every earlier one counted as kept.
    QTRY_VERIFY(!kept.isEmpty() && kept.constLast().at(0).toULongLong() == last);
    for (const QList<QVariant> &k : kept)
        QCOMPARE(k.at(1).toString(), QString());
    // Only this session's own journal is in the store.
    QCOMPARE(store.names(), QStringList{journal.name()});
    const session::Replayed read = session::readJournal(store.read(journal.name()));
    QCOMPARE(read.panes, panes(rolled(50, 1) + QList<Row>{{}}, {Minerals}));
    QCOMPARE(read.at, minute(50));
}

// A long evening of small changes never makes a long journal: past twice
// its snapshot, the file is written whole again.
void TestJournal::growsNoFurther()
{
    testsupport::FakeStore store;
    testsupport::FakeCalendar calendar;
    session::Journal journal(store, calendar);
    QList<Row> rows = rolled(2000, 1);
    // The size of one whole snapshot of the 2000 rows, the unit the bound below is measured in.
    const qsizetype snapshot = session::snapshotRecord(panes(rows, {Minerals}), minute(0)).size();
    qsizetype largest = 0;
    for (int n = 0; n < 600; ++n) {
        // Each step lengthens one row, so every delta adds bytes and an unbounded journal would
        // keep growing.
        rows[n % 2000].item = QStringLiteral("Typed over %1 with a longer note than before").arg(n);
        journal.keep(panes(rows, {Minerals}));
        journal.flush();
        largest = std::max(largest, store.read(journal.name()).size());
    }
    // The file must never exceed twice the snapshot plus 64 KiB, with 1 KiB more slack.
    QVERIFY2(largest <= 2 * snapshot + 64 * 1024 + 1024, qPrintable(QString::number(largest)));
    QCOMPARE(session::readJournal(store.read(journal.name())).panes, panes(rows, {Minerals}));
}

void TestJournal::writesFailing_data()
{
    QTest::addColumn<int>("failFrom");   // the first state whose write fails
    QTest::addColumn<qsizetype>("room"); // bytes the disk has left then; -1 with a refusal
    QTest::newRow("disk full at the first write") << 0 << qsizetype(100);
    // 30 bytes of room ends the third state's record partway through.
    QTest::newRow("disk full mid-record") << 2 << qsizetype(30);
    QTest::newRow("disk full at a record's start") << 2 << qsizetype(0);
    QTest::newRow("write refused") << 1 << qsizetype(-1);
}

// Whatever fails, the sessions kept before stay as they were, the journal
// says why, and once the disk takes writes again the newest state is kept.
void TestJournal::writesFailing()
{
    QFETCH(int, failFrom);
    QFETCH(qsizetype, room);
    testsupport::FakeStore store;
    const QByteArray earlier = journalOf({panes(rolled(4, 1), {Minerals})});
    // An earlier session's journal that no failure may touch.
    store.setFiles({{QStringLiteral("20261212-200000-000-001.journal"), earlier}});
    testsupport::FakeCalendar calendar;
    session::Journal journal(store, calendar);
    QSignalSpy kept(&journal, &session::Journal::kept);

    States states;
    for (int n = 0; n < 4; ++n)
        states.push_back(panes(rolled(5 + n * 20, 1) + QList<Row>{{}}, {Minerals}));
    int lastKept = -1;
    for (int n = 0; n < 4; ++n) {
        if (n == failFrom) {
            qsizetype used = 0;
            // used counts every byte stored so far; the limit leaves exactly room bytes more, or
            // no byte limit with a refusal.
            for (const QByteArray &b : store.files())
                used += b.size();
            store.setLimits(room < 0 ? -1 : used + room,
                            room < 0 ? QStringLiteral("Read-only file system") : QString());
        }
        journal.keep(states[std::size_t(n)]);
        journal.flush();
        // Each keep is flushed on its own, so each gets its own kept signal.
        QTRY_COMPARE(kept.size(), n + 1);
        const QString error = kept.constLast().at(1).toString();
        // Every write from failFrom on reports an error, and every write before it none.
        QCOMPARE(error.isEmpty(), n < failFrom);
        if (error.isEmpty())
            lastKept = n;
    }
    QCOMPARE(store.files().value(QStringLiteral("20261212-200000-000-001.journal")), earlier);
    const QString mine = journal.name();
    // The journal has a name only once something of it was written, so failing at the first state
    // leaves none.
    QCOMPARE(mine.isEmpty(), lastKept < 0);
    if (lastKept >= 0)
        QCOMPARE(session::readJournal(store.read(mine)).panes, states[std::size_t(lastKept)]);

    // With limits lifted, the newest state is kept and reads back exactly, and the earlier session
    // is still untouched.
    store.setLimits(-1);
    const Panes newest = panes(rolled(90, 1) + QList<Row>{{}}, {Minerals});
    journal.keep(newest);
    journal.flush();
    QTRY_COMPARE(kept.size(), 5);
    QCOMPARE(kept.constLast().at(1).toString(), QString());
    QCOMPARE(session::readJournal(store.read(journal.name())).panes, newest);
    QCOMPARE(store.files().value(QStringLiteral("20261212-200000-000-001.journal")), earlier);
}

void TestJournal::keepsTenSessions_data()
{
    QTest::addColumn<int>("earlier");
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("nine") << 9 << false;
    QTest::newRow("ten") << 10 << false;
    QTest::newRow("thirteen") << 13 << false;
    QTest::newRow("thirteen, disk full") << 13 << true;
}

// Once this session is written, the ten newest others stay and older ones
// go; a session that cannot be written takes none away.
void TestJournal::keepsTenSessions()
{
    QFETCH(int, earlier);
    QFETCH(bool, diskFull);
    testsupport::FakeStore store;
    QMap<QString, QByteArray> files;
    QStringList names;
    for (int n = 0; n < earlier; ++n) {
        // Names numbered by day, so sorting by name runs oldest first.
        names << QStringLiteral("202612%1-200000-000-001.journal").arg(n + 1, 2, 10, QLatin1Char('0'));
        files[names.last()] = journalOf({panes(rolled(n + 1, 1), {Minerals})});
    }
    // A file that is not a journal is never pruned.
    files[QStringLiteral("notes.txt")] = "not a journal";
    store.setFiles(files);
    if (diskFull)
        store.setLimits(0);
    testsupport::FakeCalendar calendar;
    // The calendar's time becomes the new session's file name, which the expected list adds.
    calendar.at = QDateTime(QDate(2026, 12, 31), QTime(20, 0), Qt::UTC);
    session::Journal journal(store, calendar);
    journal.keep(panes(rolled(1, 1), {Minerals}));
    journal.flush();

    // Keeps the last KeptSessions names, the newest. With 13 earlier and ten kept, mid(3) drops
    // the three oldest. A full disk writes nothing and prunes nothing.
    QStringList expected = diskFull ? names : names.mid(std::max(0, earlier - session::KeptSessions));
    expected << QStringLiteral("notes.txt");
    if (!diskFull)
        expected << QStringLiteral("20261231-200000-000-001.journal");
    expected.sort();
    QStringList stored = store.names();
    stored.sort();
    QCOMPARE(stored, expected);
}

// The File menu's list: newest first, the current session left out, a
// journal with no good record left out, each with its last change and rows.
void TestJournal::listsSessions()
{
    testsupport::FakeStore store;
    // The second file's last state has one row with text, "x", at minute(2). The third is a header
    // and a torn record, with no good record. The fourth is the current session.
    store.setFiles({
        {QStringLiteral("20261210-200000-000-001.journal"), journalOf({panes(rolled(3, 1), {Minerals})})},
        {QStringLiteral("20261211-200000-000-001.journal"),
         journalOf({panes({{}}), panes(rolled(7, 1) + QList<Row>{{}}, {Minerals}),
                    panes({{}, {QStringLiteral("x"), {}, {}, 0}})})},
        {QStringLiteral("20261212-200000-000-001.journal"), session::journalHeader() + "torn"},
        {QStringLiteral("20261213-200000-000-001.journal"), journalOf({panes(rolled(2, 1), {Minerals})})},
    });
    const QList<session::StoredSession> sessions =
        session::storedSessions(store, QStringLiteral("20261213-200000-000-001.journal"));
    // Only the first two files are listed, newest first: one has no good record, and the current
    // session is left out.
    QCOMPARE(sessions.size(), 2);
    QCOMPARE(sessions[0].name, QStringLiteral("20261211-200000-000-001.journal"));
    QCOMPARE(sessions[0].at, minute(2));
    QCOMPARE(sessions[0].rows, 1);
    QCOMPARE(sessions[1].name, QStringLiteral("20261210-200000-000-001.journal"));
    QCOMPARE(sessions[1].at, minute(0));
    QCOMPARE(sessions[1].rows, 3);
}

void TestJournal::realFailures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("firstKept");
    // The second state's record runs past the limit: the file ends torn.
    QTest::newRow("file size limit") << "fsize" << true;
    // In a read-only folder even the first journal cannot be made, so nothing of the child's is
    // kept.
    QTest::newRow("read-only folder") << "readonly" << false;
}

// The real folder store on a real disk that refuses writes: a child process
// under a file size limit (as a full disk, EFBIG instead of ENOSPC), or
// without the right to write into the folder.
void TestJournal::realFailures()
{
#if !defined(Q_OS_UNIX)
    QSKIP("needs setrlimit() and POSIX permissions");
#else
    QFETCH(QString, mode);
    QFETCH(bool, firstKept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("sessions"));
    QVERIFY(QDir().mkpath(folder));
    session::FolderStore store(folder);
    const QString earlierName = QStringLiteral("20261212-200000-000-001.journal");
    const QByteArray earlier = journalOf({panes(rolled(4, 1), {Minerals})});
    QCOMPARE(store.replace(earlierName, earlier), QString());
    if (mode == "readonly") {
        // Both the parent and the folder lose write rights, so the child can create no file in
        // either.
        QFile::setPermissions(dir.path(),
                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(folder,
                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    }

    QProcess child;
    // Reruns this test binary, which main sends to writeInto when it sees --write-into.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-into"), folder, mode});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList errors = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Write rights come back so the temporary directory can be removed afterwards.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // One line for each kept signal: the small state's, then the large one's.
    QCOMPARE(errors.size(), 3); // two lines and the empty end
    QCOMPARE(errors[0].isEmpty(), firstKept);
    // The large state fails in both modes, and the child's stderr explains why if it does not.
    QVERIFY2(!errors[1].isEmpty(), qPrintable(child.readAllStandardError()));

    QCOMPARE(store.read(earlierName), earlier);
    QStringList mine = store.names();
    mine.removeAll(earlierName);
    QCOMPARE(mine.size(), firstKept ? 1 : 0);
    if (firstKept) {
        const QByteArray bytes = store.read(mine.first());
        const session::Replayed read = session::readJournal(bytes);
        QCOMPARE(read.panes, smallThenLarge().front());
        // The file holds bytes past its good records: the second record was started and cut off at
        // the limit.
        QVERIFY2(read.goodBytes < bytes.size(), "the second record was not cut short");
    }
#endif
}

#if defined(Q_OS_UNIX)
// The child of realFailures: writes smallThenLarge() into folder under mode's
// limit and prints why each write failed, one line each.
static int writeInto(const QString &folder, const QString &mode)
{
    if (mode == "fsize") {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
        // Soft and hard limits alike, so the child cannot raise its limit again.
        const rlimit limit{FileLimit, FileLimit};
        // A nonzero exit makes the parent's exit code check fail.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 3;
    } else if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
        return 3; // root writes anywhere: as nobody, the folder's rights hold
    }
    session::FolderStore store(folder);
    // The real clock and the real folder store, the same parts the program uses.
    const session::SystemClock clock;
    session::Journal journal(store, clock);
    QString errors;
    QObject::connect(&journal, &session::Journal::kept,
                     [&](quint64, const QString &error) { errors += error + QLatin1Char('\n'); });
    for (const Panes &state : smallThenLarge()) {
        journal.keep(state);
        journal.flush();
        // Lets pending events run, so any kept signal delivered through the event loop arrives
        // before the next state.
        QCoreApplication::processEvents();
    }
    // The parent reads these lines from stdout and checks them.
    std::fputs(errors.toUtf8().constData(), stdout);
    return 0;
}
#endif

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
#if defined(Q_OS_UNIX)
    // The child's arguments are the flag, the folder and the mode; any other command line runs the
    // tests.
    if (argc == 4 && qstrcmp(argv[1], "--write-into") == 0)
        return writeInto(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
#endif
    TestJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journal.moc"
