// The hicolor sizes are nearest-neighbour enlargements of the 32 x 32 design:
// every pixel of a larger icon has the colour of the design pixel under its
// centre.
#include <QImage>
#include <QtTest>

class TestIcons : public QObject {
    Q_OBJECT
private slots:
    void enlargedFromDesign_data();
    void enlargedFromDesign();
};

void TestIcons::enlargedFromDesign_data()
{
    QTest::addColumn<int>("size");
    for (int size : {48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestIcons::enlargedFromDesign()
{
    QFETCH(int, size);
    const QString dir = QStringLiteral(ODDMENTOR_ICONS_DIR);
    const QImage design =
        QImage(dir + QStringLiteral("/oddmentor-32.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage big =
        QImage(dir + QStringLiteral("/oddmentor-%1.png").arg(size)).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(design.size(), QSize(32, 32));
    QCOMPARE(big.size(), QSize(size, size));

    // A 16-colour design stays within its palette when enlarged.
    QSet<QRgb> palette;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            palette.insert(design.pixel(x, y));
    QVERIFY(palette.size() <= 16);

    int mismatches = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb want = design.pixel((2 * x + 1) * 32 / (2 * size), (2 * y + 1) * 32 / (2 * size));
            mismatches += big.pixel(x, y) != want;
        }
    }
    QCOMPARE(mismatches, 0);
}

QTEST_APPLESS_MAIN(TestIcons)
#include "tst_icons.moc"
