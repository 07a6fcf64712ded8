// Feeds saveReport names no one would type on purpose: NULs, separators,
// broken UTF-8 and UTF-16, control characters, huge lengths and random noise
// from fixed seeds. Whatever the name, the save must either write exactly the
// report into the folder or refuse with a message, and never touch anything
// outside the folder. Under the sanitizers this also checks that no name
// makes the writer read or write memory it should not.
#include "reportfile.h"

#include <QtTest>

#include <random>

using report::saveReport;

namespace {

enum class Outcome { Saved, Refused, Either };

QString fromUnits(std::initializer_list<char16_t> units)
{
    return QString(reinterpret_cast<const QChar *>(std::data(units)), qsizetype(units.size()));
}

// Code units that file names and UTF-16 handle specially, mixed into the
// random names more often than chance alone would pick them.
constexpr char16_t Awkward[] = {0,      u'/',   u'\\',  u'.',   u':',   u'\n',  u'\r',
                                u'%',   u'*',   u'?',   0x7f,   0xd800, 0xdbff, 0xdc00,
                                0xdfff, 0xfeff, 0xfffe, 0xffff, 0x202e, 0x00e9, 0x20ac};

QString randomUnits(std::mt19937 &random)
{
    std::uniform_int_distribution<int> length(0, 300);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<std::size_t> awkward(0, std::size(Awkward) - 1);
    std::uniform_int_distribution<int> unit(0, 0xffff);
    QString name(length(random), Qt::Uninitialized);
    for (QChar &c : name)
        c = QChar(pick(random) == 0 ? Awkward[awkward(random)] : char16_t(unit(random)));
    return name;
}

QByteArray randomBytes(std::mt19937 &random, int maxLength)
{
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray bytes(length(random), Qt::Uninitialized);
    for (char &b : bytes)
        b = char(byte(random));
    return bytes;
}

// A name made of multi-byte UTF-8 sequences, cut at a random byte so the last
// sequence is usually left incomplete.
QString truncatedUtf8(std::mt19937 &random)
{
    const QByteArray whole = QStringLiteral("Größe €5 𝔄𝔅ℭ ünd ñ").toUtf8().repeated(4);
    std::uniform_int_distribution<qsizetype> cut(1, whole.size() - 1);
    return QString::fromUtf8(whole.left(cut(random)));
}

} // namespace

class TestReportFuzz : public QObject {
    Q_OBJECT
private slots:
    void oddNames_data();
    void oddNames();
};

void TestReportFuzz::oddNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Outcome>("outcome");

    const QByteArray text("Items: \r\n\r\nTiny bag. \r\n", 23);
    const auto row = [&](const char *tag, const QString &name, Outcome outcome) {
        QTest::newRow(tag) << name << text << outcome;
    };

    row("NUL alone", fromUnits({0}), Outcome::Refused);
    row("NUL inside", fromUnits({u'a', 0, u'b'}), Outcome::Refused);
    row("NUL then parent", fromUnits({0, u'.', u'.', u'/', u'x'}), Outcome::Refused);
    row("NUL before the extension", fromUnits({u'a', u'.', u't', u'x', u't', 0}), Outcome::Refused);
    row("resource prefix", QStringLiteral(":x"), Outcome::Saved);
    row("resource prefix with slash", QStringLiteral(":/x"), Outcome::Refused);
    row("home prefix", QStringLiteral("~"), Outcome::Saved);
    row("parent", QStringLiteral(".."), Outcome::Saved);
    row("dot", QStringLiteral("."), Outcome::Saved);
    row("parent path", QStringLiteral("../../x"), Outcome::Refused);
    row("backslash parent", QStringLiteral("..\\..\\x"), Outcome::Refused);
    row("trailing slash", QStringLiteral("x/"), Outcome::Refused);
    row("drive", QStringLiteral("C:x"), Outcome::Either);
    row("format specifiers", QStringLiteral("%1 %2 %s %n %%"), Outcome::Saved);
    row("leading dash", QStringLiteral("-rf"), Outcome::Saved);
    row("spaces and dots", QStringLiteral(" . . "), Outcome::Either);
    row("invalid UTF-8", QString::fromUtf8("\xff\xfe\xc3(\xa0\xa1\xe2\x28\xa1\xf0\x28\x8c\xbc"),
        Outcome::Saved);
    row("overlong UTF-8 slash", QString::fromUtf8("\xc0\xaf\xe0\x80\xaf"), Outcome::Saved);
    row("lone high surrogate", fromUnits({u'a', 0xd800, u'b'}), Outcome::Either);
    row("lone low surrogate", fromUnits({0xdc00}), Outcome::Either);
    row("reversed surrogate pair", fromUnits({0xdc00, 0xd800}), Outcome::Either);
    row("noncharacters and BOM", fromUnits({0xfeff, 0xfffe, 0xffff}), Outcome::Saved);
    row("right-to-left override", fromUnits({u'x', 0x202e, u'f', u'd', u'p'}), Outcome::Saved);
    QString controls;
    for (char16_t c = 1; c < 32; ++c)
        controls += QChar(c);
    controls += QChar(0x7f);
    row("control characters", controls, Outcome::Either);
    row("newlines", QStringLiteral("one\ntwo\r\n"), Outcome::Either);
    row("longest", QString(report::MaxFileNameBytes - 4, QLatin1Char('n')), Outcome::Saved);
    row("one byte too long", QString(report::MaxFileNameBytes - 3, QLatin1Char('n')), Outcome::Refused);
    row("four-byte characters at the limit", QString::fromUtf8("\xf0\x9d\x94\x84").repeated(61),
        Outcome::Saved);
    row("four-byte characters over the limit", QString::fromUtf8("\xf0\x9d\x94\x84").repeated(62),
        Outcome::Refused);
    row("huge", QString(1 << 20, QLatin1Char('x')), Outcome::Refused);
    row("huge with separators", QStringLiteral("../").repeated(1 << 18), Outcome::Refused);
    row("huge NULs", QString(1 << 16, QChar(0)), Outcome::Refused);

    // Random rows: the seed is in the tag so that a failure can be replayed.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        const QString name = randomUnits(random);
        QTest::addRow("random UTF-16, seed %u", seed) << name << randomBytes(random, 4096) << Outcome::Either;
    }
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        const QString name = QString::fromUtf8(randomBytes(random, 300));
        QTest::addRow("random bytes, seed %u", seed) << name << randomBytes(random, 4096) << Outcome::Either;
    }
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        QTest::addRow("truncated UTF-8, seed %u", seed) << truncatedUtf8(random) << text << Outcome::Saved;
    }
}

void TestReportFuzz::oddNames()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(Outcome, outcome);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // Run from beside the folder, so that a name taken for a relative path
    // lands where the check below sees it.
    const auto restore = qScopeGuard([current = QDir::currentPath()] { QDir::setCurrent(current); });
    QVERIFY(QDir::setCurrent(temp.path()));
    const QString folder = temp.filePath(QStringLiteral("Desktop"));
    // Not QDir::filePath(), which reads a name starting with ":" as a resource.
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".rtf");
    const auto saved = saveReport(folder, name, text.toStdString());

    // Nothing lands beside the folder, whatever the name.
    const auto everything = QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System;
    const QStringList besides = QDir(temp.path()).entryList(everything);
    QVERIFY2(besides.isEmpty() || besides == QStringList{QStringLiteral("Desktop")},
             qPrintable(besides.join(u',')));
    const QStringList inside = QDir(folder).entryList(everything);

    if (saved.ok) {
        QVERIFY2(outcome != Outcome::Refused, "saved a name that must be refused");
        QVERIFY(saved.error.isEmpty());
        QCOMPARE(saved.path, QDir::toNativeSeparators(path));
        // Exactly one file, a plain file under the name given, holding
        // exactly the report.
        QCOMPARE(inside.size(), 1);
        QCOMPARE(QFile::encodeName(inside.first()), QFile::encodeName(name + QStringLiteral(".rtf")));
        QVERIFY(QFileInfo(folder + QLatin1Char('/') + inside.first()).isFile());
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        QCOMPARE(file.readAll(), text);
    } else {
        QVERIFY2(outcome != Outcome::Saved, qPrintable(saved.error));
        // A refusal says why in words, and leaves nothing behind.
        QVERIFY(saved.error.size() > 10);
        QVERIFY2(inside.isEmpty(), qPrintable(inside.join(u',')));
    }
}

QTEST_APPLESS_MAIN(TestReportFuzz)
#include "tst_reportfuzz.moc"
