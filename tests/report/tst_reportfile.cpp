#include "reportfile.h"

#include <QtTest>

using report::saveReport;

class TestReportFile : public QObject {
    Q_OBJECT
private slots:
    void writesExactBytesAndCreatesFolder();
    void refusesNamesOutsideTheFolder_data();
    void refusesNamesOutsideTheFolder();
};

void TestReportFile::writesExactBytesAndCreatesFolder()
{
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("Desktop"));
    const std::string text("a\r\nb\nc\xff", 7);
    const auto saved = saveReport(folder, QStringLiteral("items.txt"), text);
    QVERIFY2(saved.ok, qPrintable(saved.error));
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
    QTest::newRow("256 bytes") << QString(252, QLatin1Char('n'));
    QTest::newRow("249 bytes") << QString(245, QLatin1Char('n'));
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
    QVERIFY(QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

QTEST_APPLESS_MAIN(TestReportFile)
#include "tst_reportfile.moc"
