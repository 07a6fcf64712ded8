/*
 * Checks that the product title, the version numbers and their two string forms agree, that the
 * maker notice and site address are printable one-line ASCII, and that the generated Windows
 * resource script carries the same versions with every template placeholder filled in.
 * QTEST_APPLESS_MAIN runs the slots without an application object, since none of them needs one.
 */
#include "appinfo.h"
#include "producttexts.h"

#include <QtTest>

class TestAppInfo : public QObject {
    Q_OBJECT
private slots:
    void version();
    void productTexts();
    void windowsVersionResource();
};

void TestAppInfo::version()
{
    QCOMPARE(QLatin1String(product::AppInfo::Title), QLatin1String("Oddmentor"));
    QCOMPARE(product::AppInfo::Major, 1);
    QCOMPARE(product::AppInfo::Minor, 1);
    QCOMPARE(product::AppInfo::Revision, 1);
    // ProductVersion pads the minor number to two digits and the revision to four, while
    // FileVersion is four plain numbers with a zero third field; both come from Major 1, Minor 1,
    // Revision 1.
    QCOMPARE(QLatin1String(product::AppInfo::ProductVersion), QLatin1String("1.01.0001"));
    QCOMPARE(QLatin1String(product::AppInfo::FileVersion), QLatin1String("1.1.0.1"));
}

void TestAppInfo::productTexts()
{
    // Shown in the window, the splash, Help and the report: one line of ASCII,
    // and an address under the reserved .example domain.
    for (const char *text : {product::MakerNotice, product::SiteAddress}) {
        for (const char *c = text; *c; ++c)
            QVERIFY(*c >= 0x20 && *c < 0x7f);
    }
    QVERIFY(QByteArray(product::MakerNotice).contains("2026"));
    QVERIFY(QByteArray(product::SiteAddress).endsWith(".example"));
}

void TestAppInfo::windowsVersionResource()
{
    // The script's path comes from a compile-time macro; if the build did not generate the file,
    // the open fails and the slot stops here.
    QFile file(QStringLiteral(ODDMENTOR_RC_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray rc = file.readAll();
    // The trailing newline pins the FILEVERSION line's end, so a longer number such as 1,1,0,10
    // would not match.
    QVERIFY(rc.contains("FILEVERSION 1,1,0,1\n"));
    QVERIFY(rc.contains("VALUE \"ProductName\", \"Oddmentor\""));
    QVERIFY(rc.contains("VALUE \"ProductVersion\", \"1.01.0001\""));
    QVERIFY(rc.contains("VALUE \"FileVersion\", \"1.1.0.1\""));
    QVERIFY(rc.contains("ICON"));
    QVERIFY(!rc.contains('@')); // every placeholder filled in
}

QTEST_APPLESS_MAIN(TestAppInfo)
#include "tst_appinfo.moc"
