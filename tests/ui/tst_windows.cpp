// Opens every window as the referee sees it and looks at what it draws: the
// face each caption is drawn in, whether each caption fits its control, and
// whether controls overlap one another or leave their window, and on the
// main window whether the option indicators and focus frames stand out from
// what is behind them. Every window is checked under a light, a dark and a
// high-contrast application palette. CTest runs it at a device pixel ratio
// of 1 and, with QT_SCALE_FACTOR=2, of 2.
#include "captionbutton.h"
#include "fakes.h"
#include "frmsplash.h"
#include "menu.h"
#include "owntables.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QStyleOptionButton>
#include <QtTest>

#include <cmath>

using testsupport::FakePlatform;

namespace {

// The face a control's caption is meant to be drawn in, by objectName:
// "hand" or "hand bold" for the hand-drawn face, "arial" for Arial. Controls
// not named keep the toolkit's default font.
using Faces = QHash<QString, QString>;

// The family a carried font file calls itself, read from the file itself.
QString carriedFamily(bool bold)
{
    QFile file(bold ? QStringLiteral(":/fonts/CabinSketch-Bold.ttf")
                    : QStringLiteral(":/fonts/CabinSketch-Regular.ttf"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(missing %1)").arg(file.fileName());
    return QRawFont(file.readAll(), 12).familyName();
}

QStringList expectedFamilies(const QString &face, const QWidget *w)
{
    if (face.startsWith(QLatin1String("hand"))) {
        if (QFontDatabase::families().contains(QStringLiteral("ChickenScratch")))
            return {QStringLiteral("ChickenScratch")};
        return {carriedFamily(face.endsWith(QLatin1String("bold")))};
    }
    if (face == QLatin1String("arial"))
        return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
    return {QFontInfo(QApplication::font(w)).family()};
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where a control draws its caption and how; an empty area for controls
// without a caption.
struct Caption {
    QRect area;
    int flags = 0;
    QString text;
};

Caption captionOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->text().isEmpty())
            return {};
        const int m = l->margin();
        return {l->contentsRect().adjusted(m, m, -m, -m),
                int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0), l->text()};
    }
    auto *b = qobject_cast<QAbstractButton *>(w);
    if (!b)
        return {};
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    if (qobject_cast<QRadioButton *>(b)) {
        const QRect area = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, b);
        return {area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, b->text()};
    }
    if (auto *p = qobject_cast<QPushButton *>(b)) {
        if (p->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (p->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        const QRect area = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        if (qobject_cast<ui::CaptionButton *>(b))
            flags |= Qt::TextWordWrap;
        return {area, flags, b->text()};
    }
    return {};
}

QImage blankFor(QWidget *w)
{
    const qreal dpr = w->devicePixelRatioF();
    QImage image(w->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

// What a control paints by itself, without its parent's background.
QImage paintOf(QWidget *w)
{
    QImage image = blankFor(w);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The pixels of a control's caption alone.
QImage captionInkOf(QWidget *w)
{
    QImage image = blankFor(w);
    const Caption caption = captionOf(w);
    if (!caption.text.isEmpty()) {
        QPainter painter(&image);
        painter.setFont(w->font());
        painter.setPen(Qt::black);
        painter.drawText(caption.area, caption.flags, caption.text);
    }
    return image;
}

// Device pixels, in the overlap of two siblings, where the upper one paints
// over the lower one's caption: there the caption is hidden or scribbled over.
int coveredCaptionPixels(QWidget *lower, QWidget *upper)
{
    const QRect overlap = lower->geometry() & upper->geometry();
    const QImage ink = captionInkOf(lower), paint = paintOf(upper);
    const qreal dpr = lower->devicePixelRatioF();
    const QRect device(QPointF(overlap.topLeft() * dpr).toPoint(), QSizeF(overlap.size() * dpr).toSize());
    const QPoint lowerAt = QPointF(lower->pos() * dpr).toPoint(),
                 upperAt = QPointF(upper->pos() * dpr).toPoint();
    int covered = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            const QPoint inLower = QPoint(x, y) - lowerAt, inUpper = QPoint(x, y) - upperAt;
            if (ink.valid(inLower) && paint.valid(inUpper))
                covered += qAlpha(ink.pixel(inLower)) > 0 && qAlpha(paint.pixel(inUpper)) > 0;
        }
    }
    return covered;
}

bool designedOverlap(const QStringList &overlaps, const QString &a, const QString &b)
{
    return overlaps.contains(a + QLatin1Char('/') + b) || overlaps.contains(b + QLatin1Char('/') + a);
}

// Controls whose own children are part of the window's layout; the inner
// parts of scroll areas, menu bars and buttons are the toolkit's business.
bool isContainer(QWidget *w)
{
    return !qobject_cast<QAbstractScrollArea *>(w) && !qobject_cast<QMenuBar *>(w)
        && !qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLabel *>(w);
}

// Everything the referee would find wrong with one window, one line each.
QStringList problemsOf(QWidget *window, const Faces &faces, const QStringList &overlaps)
{
    QStringList problems;
    QStringList seen;
    QList<QWidget *> containers{window};
    while (!containers.isEmpty()) {
        QWidget *parent = containers.takeFirst();
        QList<QWidget *> children;
        for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && w->isVisible())
                children << w;

        for (qsizetype i = 0; i < children.size(); ++i) {
            QWidget *w = children[i];
            const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                           : w->objectName();
            seen << name;
            if (isContainer(w))
                containers << w;
            if (!parent->rect().contains(w->geometry()))
                problems << QStringLiteral("%1 (%2) leaves %3 (%4)")
                                .arg(name, describe(w->geometry()), parent->objectName(),
                                     describe(parent->rect()));

            for (qsizetype j = 0; j < i; ++j) {
                QWidget *other = children[j];
                if (!w->geometry().intersects(other->geometry()))
                    continue;
                const QRect overlap = w->geometry() & other->geometry();
                if (!designedOverlap(overlaps, name, other->objectName())) {
                    problems << QStringLiteral("%1 and %2 overlap in %3")
                                    .arg(name, other->objectName(), describe(overlap));
                } else if (const int covered = coveredCaptionPixels(other, w)) {
                    // Later siblings are drawn on top of earlier ones.
                    problems << QStringLiteral("%1 covers %2 device pixels of the caption of %3 in %4")
                                    .arg(name)
                                    .arg(covered)
                                    .arg(other->objectName(), describe(overlap));
                }
            }

            const Caption caption = captionOf(w);
            if (caption.text.isEmpty())
                continue;
            const QString face = faces.value(name);
            const QFontInfo info(w->font());
            const QStringList families = expectedFamilies(face, w);
            if (!families.contains(info.family()))
                problems << QStringLiteral("%1 is drawn in %2, not %3")
                                .arg(name, info.family(), families.join(" or "));
            if (face == QLatin1String("hand bold") && !info.bold())
                problems << QStringLiteral("%1 is not drawn bold").arg(name);
            const QRect needed =
                QFontMetrics(w->font()).boundingRect(caption.area, caption.flags, caption.text);
            if (!caption.area.adjusted(-1, -1, 1, 1).contains(needed))
                problems << QStringLiteral("%1 needs %2 for \"%3\" but has %4")
                                .arg(name, describe(needed), caption.text, describe(caption.area));
        }
    }
    for (auto it = faces.cbegin(); it != faces.cend(); ++it)
        if (!seen.contains(it.key()))
            problems << QStringLiteral("%1 is not shown").arg(it.key());
    return problems;
}

// Application palettes a desktop theme might set.
QPalette themePalette(const QString &theme)
{
    if (theme == QLatin1String("light"))
        return QPalette(QColor(239, 239, 239));
    const bool dark = theme == QLatin1String("dark");
    const QColor window = dark ? QColor(53, 53, 53) : Qt::black;
    const QColor base = dark ? QColor(42, 42, 42) : Qt::black;
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::yellow);
    QPalette p(text, window, window.lighter(150), window.darker(150), window.darker(120), text, Qt::white,
               base, window);
    p.setColor(QPalette::Highlight, dark ? QColor(42, 130, 218) : QColor(Qt::cyan));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// Relative luminance and contrast ratio as the usual accessibility
// guidelines define them: 1 for the same colour, 21 for black on white.
double luminance(QRgb c)
{
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A control as drawn in its window, over its parents' background.
QImage shotOf(QWidget *control)
{
    QWidget *window = control->window();
    return window->grab(QRect(control->mapTo(window, QPoint(0, 0)), control->size())).toImage();
}

// The strongest contrast, over the device pixels of a logical area, between
// two pictures of the same control; with an empty area, over all of it
// except the part given.
double strongestChange(const QImage &a, const QImage &b, const QRect &area, const QRect &except = {})
{
    const qreal dpr = a.devicePixelRatio();
    const auto device = [dpr](const QRect &r) {
        return QRect(QPointF(r.topLeft() * dpr).toPoint(), QSizeF(r.size() * dpr).toSize());
    };
    const QRect in = area.isNull() ? a.rect() : device(area), out = device(except);
    double strongest = 1;
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            if (a.valid(x, y) && b.valid(x, y) && !out.contains(x, y))
                strongest = std::max(strongest, contrast(a.pixel(x, y), b.pixel(x, y)));
    return strongest;
}

// The option indicators and the keyboard focus frame of the main window,
// measured from the pixels against what is behind them.
QStringList contrastProblemsOf(QMainWindow *menu)
{
    const double needed = 3.0;
    QStringList problems;
    const auto check = [&](const char *what, double measured) {
        if (measured < needed)
            problems << QStringLiteral("%1 stands out only %2:1")
                            .arg(QLatin1String(what))
                            .arg(measured, 0, 'f', 2);
    };
    auto *option1 = menu->findChild<QRadioButton *>(QStringLiteral("Option1"));
    auto *option2 = menu->findChild<QRadioButton *>(QStringLiteral("Option2"));
    auto *lastCategory = menu->findChild<QWidget *>(QStringLiteral("Command7"));
    auto *clear = menu->findChild<QWidget *>(QStringLiteral("Command9"));
    QStyleOptionButton option;
    option.initFrom(option1);
    const QRect indicator =
        option1->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, option1);

    // The window's background, as drawn beside the title.
    QImage behind = menu->centralWidget()->grab(QRect(1, 1, 1, 1)).toImage();
    const QImage selected = shotOf(option1);
    behind = behind.scaled(selected.size());
    check("the indicator of the selected option", strongestChange(selected, behind, indicator));
    option2->click();
    const QImage unselected = shotOf(option1);
    option1->click();
    check("the selected mark", strongestChange(selected, unselected, indicator));
    check("the indicator of an option not selected", strongestChange(unselected, behind, indicator));

    // Focus frames, once the keyboard has moved the focus: on an option and
    // on a button.
    lastCategory->setFocus();
    QTest::keyClick(lastCategory, Qt::Key_Tab);
    if (QApplication::focusWidget() != option1)
        return problems << QStringLiteral("Tab from Command7 does not reach Option1");
    check("the focus frame on an option", strongestChange(shotOf(option1), selected, {}, indicator));
    const QImage clearUnfocused = shotOf(clear);
    QTest::keyClick(option1, Qt::Key_Tab);
    if (QApplication::focusWidget() != clear)
        return problems << QStringLiteral("Tab from Option1 does not reach Command9");
    check("the focus frame on a button", strongestChange(shotOf(clear), clearUnfocused, {}));
    return problems;
}

// What is wrong with a menu bar and one of its menus popped up: titles or
// entries that leave their bar, menu or screen, overlap, do not fit their
// text, or are not drawn.
QStringList menuProblems(QMenuBar *bar, QMenu *popup)
{
    QStringList problems;
    const auto fits = [&](const QString &what, const QRect &box, const QFont &font, const QString &text) {
        const int needed = QFontMetrics(font).horizontalAdvance(QString(text).remove(QLatin1Char('&')));
        if (needed > box.width())
            problems << QStringLiteral("%1 needs %2 pixels for \"%3\" but has %4")
                            .arg(what)
                            .arg(needed)
                            .arg(text)
                            .arg(box.width());
    };
    const auto placed = [&](QWidget *w, const QList<QAction *> &actions) {
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const QRect box = qobject_cast<QMenu *>(w)
                ? static_cast<QMenu *>(w)->actionGeometry(actions[i])
                : static_cast<QMenuBar *>(w)->actionGeometry(actions[i]);
            if (!w->rect().contains(box))
                problems << QStringLiteral("\"%1\" (%2) leaves %3")
                                .arg(actions[i]->text(), describe(box), describe(w->rect()));
            for (qsizetype j = 0; j < i; ++j) {
                const QRect other = qobject_cast<QMenu *>(w)
                    ? static_cast<QMenu *>(w)->actionGeometry(actions[j])
                    : static_cast<QMenuBar *>(w)->actionGeometry(actions[j]);
                if (box.intersects(other))
                    problems << QStringLiteral("\"%1\" and \"%2\" overlap")
                                    .arg(actions[i]->text(), actions[j]->text());
            }
        }
    };

    placed(bar, bar->actions());
    for (QAction *title : bar->actions())
        fits(QStringLiteral("menu title"), bar->actionGeometry(title), bar->font(), title->text());
    if (bar->geometry().right() > bar->window()->width())
        problems << QStringLiteral("the menu bar is wider than its window");

    if (!popup->screen()->availableGeometry().contains(popup->geometry()))
        problems << QStringLiteral("the menu (%1) leaves the screen").arg(describe(popup->geometry()));
    QList<QAction *> entries;
    for (QAction *a : popup->actions())
        if (!a->isSeparator())
            entries << a;
    placed(popup, entries);
    const QImage drawn = popup->grab().toImage();
    const qreal dpr = drawn.devicePixelRatio();
    for (QAction *entry : entries) {
        const QRect box = popup->actionGeometry(entry);
        // Label and the file named beside it share the entry's width.
        const QString label = entry->text().section(QLatin1Char('\t'), 0, 0);
        const QString column = entry->text().section(QLatin1Char('\t'), 1);
        fits(QStringLiteral("entry"), box, popup->font(),
             column.isEmpty() ? label : label + QStringLiteral("  ") + column);
        // Text drawn: a few pixels of another colour than the entry's
        // background, its commonest colour away from the menu's frame.
        const QRect device = QRect(QPointF(box.topLeft() * dpr).toPoint(), QSizeF(box.size() * dpr).toSize())
                                 .adjusted(2, 2, -2, -2);
        QHash<QRgb, int> colours;
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x)
                ++colours[drawn.pixel(x, y)];
        int commonest = 0;
        for (const int n : std::as_const(colours))
            commonest = std::max(commonest, n);
        const bool ink = device.width() * device.height() - commonest >= 5;
        if (!ink)
            problems << QStringLiteral("\"%1\" is not drawn").arg(entry->text());
    }
    if (QFontInfo(popup->font()).family() != QFontInfo(QApplication::font(popup)).family())
        problems << QStringLiteral("the menu is not drawn in the toolkit's menu font");
    return problems;
}

} // namespace

class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void windows_data();
    void windows();
};

void TestWindows::windows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Faces>("faces");
    // Sibling pairs whose boxes overlap in the window's design; they may
    // overlap as long as neither hides any of the other's caption.
    QTest::addColumn<QStringList>("overlaps");
    QTest::addColumn<QString>("theme");

    for (const char *theme : {"light", "dark", "high contrast"}) {
        const QString arial = QStringLiteral("arial");
        QTest::addRow("frmSplash, %s", theme) << "frmSplash" << Faces{{"lblProductName", "hand bold"},
                                                       {"lblLicenseTo", arial},
                                                       {"lblPlatform", arial},
                                                       {"lblVersion", arial},
                                                       {"lblCopyright", arial},
                                                       {"lblCompany", arial},
                                                       {"lblWarning", arial}}
                               << QStringList{
                                      // The logo ends at 2175 twips, the title begins at 2160.
                                      "imgLogo/lblProductName",
                                  } << QString::fromLatin1(theme);
        const Faces menuFaces{{"Label1", "hand"}, {"Label2", arial},  {"Label3", arial},
                              {"Label4", arial},  {"Label5", arial},  {"Label6", arial},
                              {"Option1", arial}, {"Option2", arial}, {"Option3", arial}};
        const QStringList menuOverlaps{
            // The first option's box (120 + 972 twips) runs under the
            // second one, which starts at 960.
            "Option1/Option2",
            // 960 + 972 twips: the second option's box runs 12 twips under
            // the third one, which starts at 1920.
            "Option2/Option3",
            // The title's box (120 + 372 twips) reaches 12 twips past the
            // red rule at 480.
            "Label1/Line1",
            // The category buttons end at 1092 twips, the headings begin
            // at 1080.
            "Label4/Command1",
            "Label6/Command4",
            "Label6/Command5",
            "Label5/Command6",
            "Label5/Command7",
            // The headings are 288 twips high from 1080, the panes begin
            // at 1320.
            "Label4/Text1",
            "Label6/Text3",
            "Label5/Text2",
            // Clear and Quit end at 4092 twips, the visit line begins at
            // 4080.
            "Label3/Command9",
            "Label3/Command8",
        };
        QTest::addRow("Menu, %s", theme) << "Menu" << menuFaces << menuOverlaps << QString::fromLatin1(theme);
        // The main window with the Tables menu open on several files'
        // tables, two of which read alike, and a broken file.
        QTest::addRow("tablesmen, %s", theme)
            << "tablesmen" << menuFaces << menuOverlaps << QString::fromLatin1(theme);
        // The Help messages are the toolkit's message box: default fonts only.
        for (const char *entry : {"aboutmen", "abouttmen", "usemen", "yourtablesmen"})
            QTest::addRow("%s, %s", entry, theme)
                << entry << Faces{} << QStringList{} << QString::fromLatin1(theme);
    }
}

void TestWindows::windows()
{
    QFETCH(QString, window);
    QFETCH(Faces, faces);
    QFETCH(QStringList, overlaps);
    QFETCH(QString, theme);
    const QPalette original = QApplication::palette();
    QApplication::setPalette(themePalette(theme));
    const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    FakePlatform fakes;

    QStringList problems;
    qreal ratio = 0;
    if (window == "frmSplash") {
        ui::frmSplash splash(fakes.platform());
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        ratio = splash.devicePixelRatioF();
        problems = problemsOf(&splash, faces, overlaps);
    } else if (window == "Menu") {
        ui::Menu menu(fakes.platform());
        menu.show();
        menu.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        ratio = menu.devicePixelRatioF();
        problems = problemsOf(&menu, faces, overlaps) + contrastProblemsOf(&menu);
    } else if (window == "tablesmen") {
        QTemporaryDir dir;
        const QList<QPair<QString, QByteArray>> files = {
            {"shop.tsv", "Lantern\tCommon\t5 sp\n[Gems]\nJade\tRare\t{1d4*10} gp\n"},
            {"a referee's hoard of curiosities.tsv", "[Curiosities of the Deep Mines]\n{minerals}\t\t\n"},
            {"loot.oddt", "[GEMS]\nAgate\tCommon\t10 gp\n"},
            // Told of in the menu, below the entries.
            {"broken.tsv", "[Broken]\nRope\tCommon\t{2d6 gp\n"},
        };
        QStringList paths;
        for (const auto &[name, bytes] : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            paths << file.fileName();
        }
        ui::Menu menu(fakes.platform());
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        menu.openTableFiles(paths);
        QMenu *tables = menu.findChild<ui::OwnTables *>()->menu();
        // Find Table and its line, the entries, the fault and its line, and
        // the commands with Decks, How It Was Read and Close File.
        QTRY_COMPARE(tables->actions().size(), 2 + 4 + 2 + 6);
        QTRY_COMPARE(fakes.dialogs.shown.size(), 1); // the box about the broken file
        menu.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        QTest::keyClick(&menu, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(tables->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(tables));
        ratio = tables->devicePixelRatioF();
        problems = problemsOf(&menu, faces, overlaps) + menuProblems(menu.menuBar(), tables);
        tables->close();
    } else {
        // The real message box, as the Help entry opens it.
        ui::QtDialogs dialogs;
        ui::Menu menu({fakes.random, fakes.clock, dialogs, fakes.desktop, fakes.tables, fakes.sessions,
                       fakes.calendar, fakes.decks});
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            seen = true;
            ratio = box->devicePixelRatioF();
            problems = problemsOf(box, faces, overlaps);
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(10);
        menu.findChild<QAction *>(window)->trigger();
        QVERIFY(seen);
    }
    // QT_SCALE_FACTOR really took hold: the window is drawn at that ratio.
    QCOMPARE(ratio, scale);
    QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
