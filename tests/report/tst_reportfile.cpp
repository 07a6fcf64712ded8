/*
 * Exercises report::saveReport, which writes a report's bytes into a folder under the given name
 * plus ".rtf" and creates the folder when it is missing. The tests cover byte-exact output,
 * refusal of names that leave the folder or run over the length limit, failures from a lowered
 * file-size limit or a full tmpfs, and two forked processes saving one name while the parent reads
 * it. After every failure the earlier report must still be there byte for byte, and no stray entry
 * may remain. The helpers in the anonymous namespace build numbered reports, list and read the
 * folder, and set up the failure conditions.
 */
#include "reportfile.h"

#include <QtTest>

#include <algorithm>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using report::saveReport;
using report::SaveResult;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker can never equal a real report, so a missing file fails the comparison instead of
    // matching empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &folder)
{
    // Hidden entries are listed so a leftover file from a failed save shows up, and sorting by
    // name makes two listings comparable.
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name);
}

// A report of the given size whose every line is numbered, so a truncated or
// shifted copy never equals it.
std::string reportOfSize(qsizetype size)
{
    std::string text;
    for (int line = 0; qsizetype(text.size()) < size; ++line)
        text += "Item number " + std::to_string(line) + ". \r\n";
    text.resize(std::size_t(size));
    return text;
}

// Saves in a child process whose file-size limit is limitBytes, with SIGXFSZ
// ignored so an oversized write fails with EFBIG instead of killing it. The
// limit dies with the child, so the test's own output is never cut.
SaveResult saveUnderFileSizeLimit(const QString &folder, const QString &name, const std::string &text,
                                  rlim_t limitBytes)
{
    // The pipe carries the child's result back, since the child's memory is lost when it exits.
    int channel[2];
    if (pipe(channel) != 0)
        return {false, {}, QStringLiteral("<no pipe>")};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // Ignoring SIGXFSZ before the save means a write past the limit returns an error that
        // saveReport can report, instead of ending the child with no answer.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered; the hard limit read by getrlimit is kept, so an
        // unprivileged child may make this change.
        limit.rlim_cur = limitBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        QByteArray answer;
        {
            const SaveResult saved = saveReport(folder, name, text);
            // The answer is one byte, '1' for success or '0' for failure, followed by the UTF-8
            // error text; the path is not sent.
            answer = (saved.ok ? "1" : "0") + saved.error.toUtf8();
        }
        const bool sent = write(channel[1], answer.constData(), size_t(answer.size())) == answer.size();
        // _exit skips the cleanup that belongs to the parent, and the exit code tells the parent
        // whether the whole answer was written.
        _exit(sent ? 0 : 1);
    }
    // The parent closes its own write end so that read below sees end of file once the child is
    // gone.
    close(channel[1]);
    QByteArray answer;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A failed fork, a crash, a non-zero exit or an empty answer all become a failed save with a
    // marker error, which the caller's reason check rejects.
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.isEmpty())
        return {false, {}, QStringLiteral("<child failed>")};
    // The path field stays empty; the caller reads only ok and error.
    return {answer.startsWith('1'), {}, QString::fromUtf8(answer.mid(1))};
}

// Fills the file system holding folder until leaveFree bytes are left.
bool fillDisk(const QString &folder, qint64 leaveFree)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    // Unbuffered 4 KiB writes reach the file system one by one, and the loop stops at the first
    // write that fails or writes nothing, which is when the disk is full.
    while (filler.write(block) > 0) {
    }
    // Cutting the filler by leaveFree gives that many bytes back; with 8192 the filler ends 8192
    // bytes short of where the disk filled, and the size never goes below zero.
    return filler.resize(std::max<qint64>(0, filler.size() - leaveFree));
}

} // namespace

class TestReportFile : public QObject {
    Q_OBJECT
private slots:
    void writesExactBytesAndCreatesFolder();
    void refusesNamesOutsideTheFolder_data();
    void refusesNamesOutsideTheFolder();
    void writeFailuresKeepTheEarlierReport_data();
    void writeFailuresKeepTheEarlierReport();
    void twoInstancesSavingOneName();
};

void TestReportFile::writesExactBytesAndCreatesFolder()
{
    QTemporaryDir temp;
    // The Desktop subfolder does not exist yet, so a successful save also shows that saveReport
    // creates it.
    const QString folder = temp.filePath(QStringLiteral("Desktop"));
    // The explicit length of 7 keeps the 0xff byte; CRLF, a lone LF and a non-ASCII byte would
    // each change under any newline or encoding translation.
    const std::string text("a\r\nb\nc\xff", 7);
    const auto saved = saveReport(folder, QStringLiteral("items.txt"), text);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    // ".rtf" is appended even though the name already has an extension, and the returned path uses
    // native separators.
    QCOMPARE(saved.path, QDir::toNativeSeparators(folder + QStringLiteral("/items.txt.rtf")));
    QFile file(folder + QStringLiteral("/items.txt.rtf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::fromStdString(text));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"items.txt.rtf"});
}

void TestReportFile::refusesNamesOutsideTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../escaped";
    QTest::newRow("slash") << "sub/name";
    QTest::newRow("backslash") << "sub\\name";
    QTest::newRow("absolute") << "/tmp/elsewhere";
    // 252 characters plus the four bytes of ".rtf" make 256 bytes.
    QTest::newRow("256 bytes") << QString(252, QLatin1Char('n'));
    QTest::newRow("249 bytes") << QString(245, QLatin1Char('n'));
    // Each é takes two bytes in UTF-8, 250 in all, so the refusal holds only if the limit counts
    // encoded bytes rather than the 125 characters.
    QTest::newRow("multi-byte") << QString(125, QChar(0xe9));
}

void TestReportFile::refusesNamesOutsideTheFolder()
{
    QFETCH(QString, name);
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("Desktop"));
    const auto saved = saveReport(folder, name, "text");
    QVERIFY(!saved.ok);
    QVERIFY(!saved.error.isEmpty());
    // Listing the temporary root rather than the folder catches both a file written outside the
    // folder and a Desktop folder created before the refusal.
    QVERIFY(QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

void TestReportFile::writeFailuresKeepTheEarlierReport_data()
{
    // Reports below QFileDevice's 16 KiB write buffer reach the disk only
    // when the file is closed; larger ones are written at once and can fail
    // part of the way through.
    QTest::addColumn<QString>("where");
    QTest::addColumn<qint64>("room"); // bytes the new report may take
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("reason");
    const QString tooLarge = QStringLiteral("File too large");
    const QString noSpace = QStringLiteral("No space left on device");
    QTest::newRow("size limit, small report") << "limit" << qint64(512) << qint64(1000) << tooLarge;
    QTest::newRow("size limit, nothing allowed") << "limit" << qint64(0) << qint64(1000) << tooLarge;
    // A 4 MiB report is far past the 16 KiB buffer, so the 1 MiB limit is hit part of the way
    // through the writes.
    QTest::newRow("size limit, large report") << "limit" << qint64(1 << 20) << qint64(4 << 20) << tooLarge;
    QTest::newRow("full disk, small report") << "tmpfs" << qint64(0) << qint64(1000) << noSpace;
    // 12000 bytes is still under the buffer, so the failure with 8192 bytes free shows up only
    // when the file is closed.
    QTest::newRow("nearly full disk, small report") << "tmpfs" << qint64(8192) << qint64(12000) << noSpace;
    QTest::newRow("nearly full disk, large report") << "tmpfs" << qint64(8192) << qint64(4 << 20) << noSpace;
    QTest::newRow("full disk, large report") << "tmpfs" << qint64(0) << qint64(4 << 20) << noSpace;
}

void TestReportFile::writeFailuresKeepTheEarlierReport()
{
    QFETCH(QString, where);
    QFETCH(qint64, room);
    QFETCH(qint64, size);
    QFETCH(QString, reason);

    QTemporaryDir temp;
    const QString folder = temp.path();
    bool mounted = false;
    if (where == QStringLiteral("tmpfs")) {
        if (geteuid() != 0)
            QSKIP("Mounting a small tmpfs needs root");
        // A 256 KiB tmpfs mounted over the temporary folder is small enough to fill quickly.
        if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("A tmpfs cannot be mounted here");
        mounted = true;
    }
    // The guard unmounts even when a check returns early; MNT_DETACH lets the unmount go ahead
    // while files are still open.
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    });

    const std::string earlier = reportOfSize(1500);
    const QString keep = folder + QStringLiteral("/keep.rtf");
    QCOMPARE(saveReport(folder, QStringLiteral("keep"), earlier).ok, true);
    // The earlier report is saved before the disk is filled, so it is already in place when space
    // runs out.
    if (mounted)
        QVERIFY(fillDisk(folder, room));
    // On a tmpfs this listing includes the filler, so the comparison after the failed save allows
    // it.
    const QStringList before = entries(folder);

    const std::string text = reportOfSize(size);
    // room is the file-size limit in bytes for the "limit" rows and the free space left on the
    // tmpfs otherwise.
    const SaveResult saved = mounted
        ? saveReport(folder, QStringLiteral("keep"), text)
        : saveUnderFileSizeLimit(folder, QStringLiteral("keep"), text, rlim_t(room));

    QVERIFY2(!saved.ok, "the save was reported as a success");
    QCOMPARE(readFile(keep), QByteArray::fromStdString(earlier));
    QCOMPARE(entries(folder), before);
    QVERIFY(!saved.error.isEmpty());
    // An "Unknown error" text would mean the system error was lost on its way into the result.
    QVERIFY2(!saved.error.contains(QStringLiteral("Unknown error")), qPrintable(saved.error));
    QVERIFY2(saved.error.contains(reason), qPrintable(saved.error));

    // Once there is room again, the same report saves in full.
    if (mounted) {
        QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
        if (size > 128 * 1024)
            return; // more than the whole tmpfs holds
    }
    const SaveResult again = saveReport(folder, QStringLiteral("keep"), text);
    QVERIFY2(again.ok, qPrintable(again.error));
    QCOMPARE(readFile(keep), QByteArray::fromStdString(text));
    // Only keep.rtf may remain, which shows the filler is gone and the successful save left no
    // side file behind.
    QCOMPARE(entries(folder), QStringList{"keep.rtf"});
}

void TestReportFile::twoInstancesSavingOneName()
{
    // Two copies of the program save the same name over and over while a
    // reader opens the file: each report replaces the other whole, so every
    // read sees one of them complete, never a mix or a cut copy.
    QTemporaryDir temp;
    const QString folder = temp.path();
    // At 200000 bytes each save is far past the 16 KiB buffer and takes many writes, so a reader
    // could catch a half-written file if the replacement were not whole.
    const std::string first = reportOfSize(200000);
    std::string second = first;
    // Swapping every 'I' for 'J' keeps the size the same, so only the content tells the two apart;
    // "Item number 0" becomes "Jtem number 0".
    std::replace(second.begin(), second.end(), 'I', 'J');
    QVERIFY(saveReport(folder, QStringLiteral("same"), first).ok);

    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        if (children[i] == 0) {
            bool ok = true;
            for (int round = 0; round < 100 && ok; ++round)
                ok = saveReport(folder, QStringLiteral("same"), i == 0 ? first : second).ok;
            _exit(ok ? 0 : 1);
        }
        QVERIFY(children[i] > 0);
    }
    const QByteArray a = QByteArray::fromStdString(first), b = QByteArray::fromStdString(second);
    int reads = 0, running = 2;
    while (running > 0) {
        const QByteArray seen = readFile(folder + QStringLiteral("/same.rtf"));
        QVERIFY2(seen == a || seen == b, qPrintable(QStringLiteral("read %1 bytes").arg(seen.size())));
        ++reads;
        for (pid_t &child : children) {
            int status = 0;
            // WNOHANG keeps the loop reading instead of blocking, and a reaped child is set to 0
            // so it is not waited on again.
            if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
                QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                child = 0;
                --running;
            }
        }
    }
    QVERIFY(reads > 1);
    // Only the report remains once both children are done, so no side file from either save is
    // left behind.
    QCOMPARE(entries(folder), QStringList{"same.rtf"});
}

QTEST_APPLESS_MAIN(TestReportFile)
#include "tst_reportfile.moc"
