// Runs the built program as a user's shell would, with no display at all.
#include <QtTest>

namespace {

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// No DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM: a GUI object
// created by mistake would abort the program.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    return env;
}

Run runProgram(const QStringList &args, const QString &stdoutFile = QString())
{
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(QStringLiteral(ODDMENTOR_BINARY), args);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT
private slots:
    void runsWithoutDisplay_data();
    void runsWithoutDisplay();
    void fullDiskEndsWithStatus1();
    void dumpRollsBackThroughTheProgram();
};

void TestMain::runsWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out"); // a fragment of standard output
    QTest::addColumn<QByteArray>("err"); // a fragment of standard error
    QTest::newRow("seeded tsv") << QStringList{"--roll", "minerals", "-n",       "5",
                                               "--seed", "42",       "--format", "tsv"}
                                << 0 << QByteArray("item\tscarcity\tcost\nSalt\tCommon\t1 cp\n")
                                << QByteArray();
    QTest::newRow("unseeded") << QStringList{"--roll", "minerals"} << 0 << QByteArray("Item  ")
                              << QByteArray();
    QTest::newRow("list") << QStringList{"-l"} << 0 << QByteArray("3       minerals") << QByteArray();
    QTest::newRow("version") << QStringList{"-v"} << 0 << QByteArray("oddmentor 1.1.1\n") << QByteArray();
    QTest::newRow("help") << QStringList{"-h"} << 0 << QByteArray("Usage: oddmentor") << QByteArray();
    QTest::newRow("unknown option") << QStringList{"--colour"} << 2 << QByteArray()
                                    << QByteArray("oddmentor: unknown option '--colour'\n");
    // The windows need a display; without one the program says so and points
    // to the command line rather than ending in the toolkit's abort.
    QTest::newRow("windows, no display")
        << QStringList{} << 1 << QByteArray()
        << QByteArray("oddmentor: no display to open the window on (DISPLAY is not set)\n"
                      "Rolls need none from the command line: try 'oddmentor --help'.\n");
    // A table file is for the windows, beside the window system's options.
    QTest::newRow("table file, no display")
        << QStringList{"-style", "fusion", "shop.tsv"} << 1 << QByteArray()
        << QByteArray("oddmentor: no display to open the window on (DISPLAY is not set)\n");
    QTest::newRow("bad count") << QStringList{"-r", "1", "-n", "0"} << 2 << QByteArray()
                               << QByteArray("--count '0' is not");
}

void TestMain::runsWithoutDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const Run run = runProgram(args);
    QCOMPARE(run.status, status);
    QVERIFY2(run.out.contains(out), run.out.constData());
    QVERIFY2(run.err.contains(err), run.err.constData());
    if (status == 0)
        QCOMPARE(run.err, QByteArray()); // not even a Qt warning about the display
    else
        QCOMPARE(run.out, QByteArray());
}

void TestMain::fullDiskEndsWithStatus1()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    const Run run = runProgram({"--roll", "1", "-n", "1000000"}, QStringLiteral("/dev/full"));
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray("oddmentor: cannot write to standard output: No space left on device\n"));
}

void TestMain::dumpRollsBackThroughTheProgram()
{
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("mine.tsv"));
    QCOMPARE(runProgram({"--dump", "minerals"}, table).status, 0);
    const QStringList rest{"-n", "10", "-s", "42", "-f", "tsv"};
    const Run fromFile = runProgram(QStringList{"--table", table} + rest);
    QCOMPARE(fromFile.status, 0);
    QCOMPARE(fromFile.out.count('\n'), 11);
    QCOMPARE(fromFile.out, runProgram(QStringList{"--roll", "minerals"} + rest).out);
}

QTEST_GUILESS_MAIN(TestMain)
#include "tst_main.moc"
