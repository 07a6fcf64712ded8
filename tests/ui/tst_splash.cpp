/*
 * Qt Test checks for the splash window. init builds a fresh frmSplash on a FakePlatform and shows
 * it before each test function, and cleanup deletes it along with any parentless top-level windows
 * it opened. The tests cover its fixed size and layout, given in twips and converted to pixels,
 * its label texts, which keys and clicks dismiss it, the main window it hands over to, and the
 * names screen readers get. m_splash is a QPointer, so a test can see when the splash has deleted
 * itself.
 */
#include "fakes.h"
#include "frmsplash.h"
#include "panes.h"
#include "producttexts.h"

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using testsupport::FakePlatform;
using ui::frmSplash;

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window();
    void labelsAfterLoad();
    void keys_data();
    void keys();
    void clicks_data();
    void clicks();
    void handOver();
    void screenReaderNames();

private:
    // Searches every descendant of the splash by objectName and gives null when no widget of type
    // T has that name.
    template<typename T = QWidget> T *child(const char *name)
    {
        return m_splash->findChild<T *>(QLatin1String(name));
    }

    FakePlatform m_fakes;
    // Becomes null once the dismissed splash deletes itself, so deleting it in cleanup is then a
    // no-op.
    QPointer<frmSplash> m_splash;
};

void TestSplash::init()
{
    m_splash = new frmSplash(m_fakes.platform());
    m_splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_splash));
}

void TestSplash::cleanup()
{
    delete m_splash;
    // The main windows the splash handed over to.
    QList<QPointer<QWidget>> windows;
    // The windows are gathered into QPointers first, so if deleting one window also deletes
    // another, qDeleteAll meets null instead of a freed pointer.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            windows << w;
    qDeleteAll(windows);
}

void TestSplash::window()
{
    const qreal dpi = m_splash->logicalDpiX();
    // Converts twips to pixels at 1440 per logical inch: at 96 dpi, 7488 becomes round(499.2) =
    // 499 and 4236 becomes round(282.4) = 282.
    const auto px = [dpi](int t) { return qRound(t * dpi / 1440.0); };
    QCOMPARE(m_splash->size(), QSize(px(7488), px(4236)));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(m_splash->minimumSize(), m_splash->maximumSize());
    const Qt::WindowFlags flags = m_splash->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::SplashScreen);
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    // Centred on the screen.
    const QPoint centre = m_splash->screen()->availableGeometry().center();
    // Allows two pixels of rounding when halving odd sizes.
    QVERIFY((m_splash->geometry().center() - centre).manhattanLength() <= 2);

    QCOMPARE(child("Frame1")->geometry(), QRect(px(150), px(60), px(7056), px(4050)));
    QCOMPARE(child("imgLogo")->geometry(), QRect(px(360), px(795), px(1815), px(2385)));
    QVERIFY(child<QLabel>("imgLogo")->hasScaledContents());
    QCOMPARE(child<QLabel>("imgLogo")->pixmap().size(), QSize(32, 32));
    // The tagline's two lines, one above the other.
    QCOMPARE(child("lblCopyright")->geometry().bottom() + 1, child("lblCompany")->y());
    QCOMPARE(child<QLabel>("lblCompany")->text(), QStringLiteral("Vozurezi VED Ododivezu"));
    QCOMPARE(child<QLabel>("lblPlatform")->text(), QStringLiteral("Windows 98"));
    QCOMPARE(child<QLabel>("lblWarning")->text(),
             QStringLiteral("Brought to you by Quillhollow: ") + product::SiteAddress);
    QCOMPARE(child<QLabel>("lblLicenseTo")->text(), QLatin1String(product::MakerNotice));
}

void TestSplash::labelsAfterLoad()
{
    auto *version = child<QLabel>("lblVersion");
    QCOMPARE(version->text(), QStringLiteral("Version 1.1.1"));
    QCOMPARE(child<QLabel>("lblProductName")->text(), QStringLiteral("Oddmentor"));
    // Auto-sized and right-aligned: the whole text shows, the right edge stays.
    const qreal dpi = version->logicalDpiX();
    QVERIFY(version->width() >= version->sizeHint().width());
    // The right edge is the left position plus the width, each rounded on its own: at 96 dpi that
    // is 420 + round(37.6) = 458.
    QCOMPARE(version->geometry().right() + 1, qRound(6300 * dpi / 1440.0) + qRound(564 * dpi / 1440.0));
    QVERIFY(child("Frame1")->rect().contains(version->geometry()));
}

void TestSplash::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("dismisses");
    QTest::newRow("letter") << int(Qt::Key_Q) << true;
    QTest::newRow("digit") << int(Qt::Key_7) << true;
    QTest::newRow("space") << int(Qt::Key_Space) << true;
    QTest::newRow("enter") << int(Qt::Key_Return) << true;
    QTest::newRow("escape") << int(Qt::Key_Escape) << true;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << true;
    QTest::newRow("shift") << int(Qt::Key_Shift) << false;
    QTest::newRow("arrow") << int(Qt::Key_Left) << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << false;
}

void TestSplash::keys()
{
    QFETCH(int, key);
    QFETCH(bool, dismisses);
    // Key preview: the window and any focused child both count.
    for (const char *target : {"frmSplash", "lblVersion"}) {
        if (!m_splash)
            init();
        QWidget *w = m_splash->objectName() == target ? m_splash.data() : child(target);
        QTest::keyClick(w, Qt::Key(key));
        // Counts a deleted or a hidden splash as dismissed.
        QCOMPARE(m_splash.isNull() || !m_splash->isVisible(), dismisses);
        if (dismisses)
            QTRY_VERIFY(m_splash.isNull()); // deleted once closed
    }
}

void TestSplash::clicks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("dismisses");
    QTest::newRow("frame") << "Frame1" << true;
    QTest::newRow("product name") << "lblProductName" << false;
    QTest::newRow("logo") << "imgLogo" << false;
    QTest::newRow("margin outside the frame") << "frmSplash" << false;
}

void TestSplash::clicks()
{
    QFETCH(QString, target);
    QFETCH(bool, dismisses);
    QWidget *w = target == "frmSplash" ? m_splash.data() : m_splash->findChild<QWidget *>(target);
    // An empty spot of the frame, the middle of a label, or the window's margin.
    QPoint at = w->rect().center();
    if (target == "Frame1")
        at = QPoint(w->width() / 2, w->height() - 4);
    else if (target == "frmSplash")
        at = QPoint(2, 2);
    // A click meant to dismiss must land on the widget itself and not on one of its children.
    QVERIFY(!dismisses || w->childAt(at) == nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    // Clicks on a label, the logo or the margin must leave the splash shown.
    QCOMPARE(m_splash.isNull() || !m_splash->isVisible(), dismisses);
}

void TestSplash::handOver()
{
    // Escape dismisses the splash, which opens the main window. The loop keeps the last Menu it
    // finds among the top-level windows.
    QTest::keyClick(m_splash.data(), Qt::Key_Escape);
    ui::Menu *menu = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<ui::Menu *>(w))
            menu = m;
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    QVERIFY(!menu->isModal());
    QTRY_VERIFY(m_splash.isNull());
    QVERIFY(menu->findChild<QRadioButton *>(QStringLiteral("Option1"))->isChecked());
    for (const char *name : {"Text1", "Text2", "Text3"})
        QCOMPARE(ui::paneText(menu->findChild<QPlainTextEdit *>(name)), QString());
    // The main window rolls through the same platform the splash was given.
    menu->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
    // One draw from the fake random source shows that the main window uses the same platform.
    QCOMPARE(m_fakes.random.draws, 1);
}

void TestSplash::screenReaderNames()
{
    // A window named by its title, holding a named picture.
    QAccessibleInterface *splash = QAccessible::queryAccessibleInterface(m_splash.data());
    QVERIFY(splash);
    QCOMPARE(splash->role(), QAccessible::Window);
    // The window's accessible name comes from its title.
    QCOMPARE(splash->text(QAccessible::Name), QStringLiteral("Oddmentor"));
    QAccessibleInterface *logo = QAccessible::queryAccessibleInterface(child("imgLogo"));
    QCOMPARE(logo->role(), QAccessible::Graphic);
    QCOMPARE(logo->text(QAccessible::Name), QStringLiteral("Oddmentor logo"));
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
