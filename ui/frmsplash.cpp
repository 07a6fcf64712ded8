#include "frmsplash.h"

#include "appinfo.h"
#include "fonts.h"
#include "icon.h"
#include "menu.h"
#include "producttexts.h"
#include "twips.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace ui {
namespace {

constexpr int ClientWidth = 7488;
constexpr int ClientHeight = 4236;

enum class Sizing { Fixed, WordWrap, AutoSize };

// An auto-sized label fits its text; a right-aligned one keeps its right edge
// so a longer text grows to the left and stays inside the frame.
void fitToText(QLabel *l)
{
    const QSize hint = l->sizeHint();
    QRect r = l->geometry();
    if (l->alignment() & Qt::AlignRight)
        r.setLeft(r.right() + 1 - hint.width());
    else
        r.setWidth(hint.width());
    r.setHeight(hint.height());
    l->setGeometry(r);
}

QLabel *label(QWidget *frame, const char *name, const QString &text, const TwipRect &twips, const QFont &font,
              Qt::Alignment alignment, Sizing sizing)
{
    auto *l = new QLabel(text, frame);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    l->setAlignment(alignment | Qt::AlignTop);
    l->setWordWrap(sizing == Sizing::WordWrap);
    place(l, twips);
    // The title's box runs past the frame's right edge, where the frame
    // would cut it off anyway; ending it inside the frame lets a long title
    // wrap where it can still be read.
    const int right = frame->contentsRect().right();
    if (l->geometry().right() > right)
        l->resize(right + 1 - l->x(), l->height());
    if (sizing == Sizing::AutoSize)
        fitToText(l);
    return l;
}

// A frameless splash is a plain widget to a screen reader; announce it as the
// window it is, named by its title.
QAccessibleInterface *splashAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(frmSplash::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void ClickFrame::mousePressEvent(QMouseEvent *event)
{
    // Clicks on a label or the picture reach the frame too; only those on
    // the frame's own surface count.
    m_pressed = event->button() == Qt::LeftButton && !childAt(event->position().toPoint());
    QFrame::mousePressEvent(event);
}

void ClickFrame::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint()) && !childAt(event->position().toPoint());
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

frmSplash::frmSplash(const Platform &platform, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_platform(platform)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(splashAccessible), true);
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QLatin1String(product::AppInfo::Title));
    setWindowIcon(programIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    const QRect client = twipRect(this, {0, 0, ClientWidth, ClientHeight});
    setFixedSize(client.size());

    auto *frame1 = new ClickFrame(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    place(frame1, {150, 60, 7056, 4050});
    connect(frame1, &ClickFrame::clicked, this, &frmSplash::Frame1_Click);

    auto *imgLogo = new QLabel(frame1);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(programIcon());
    imgLogo->setScaledContents(true);
    imgLogo->setAccessibleName(QStringLiteral("Oddmentor logo"));
    place(imgLogo, {360, 795, 1815, 2385});

    const QFont small = arialFont(8.4, false);
    label(frame1, "lblLicenseTo", QLatin1String(product::MakerNotice), {0, 240, 6852, 252}, small,
          Qt::AlignRight, Sizing::Fixed);
    lblProductName = label(frame1, "lblProductName", QStringLiteral("Oddmentor"), {2160, 1140, 5892, 504},
                           decorativeFont(18, true), Qt::AlignLeft, Sizing::WordWrap);
    label(frame1, "lblPlatform", QStringLiteral("Windows 98"), {5040, 2340, 1812, 360}, arialFont(15.6, true),
          Qt::AlignRight, Sizing::AutoSize);
    lblVersion = label(frame1, "lblVersion", QStringLiteral("V 1.0"), {6300, 2700, 564, 288},
                       arialFont(12, true), Qt::AlignRight, Sizing::AutoSize);
    label(frame1, "lblCopyright", QStringLiteral("Curios for every table from"), {4560, 3015, 2415, 255},
          small, Qt::AlignLeft, Sizing::Fixed);
    label(frame1, "lblCompany", QStringLiteral("Vozurezi VED Ododivezu"), {4560, 3270, 2415, 255}, small,
          Qt::AlignLeft, Sizing::Fixed);
    label(frame1, "lblWarning",
          QStringLiteral("Brought to you by Quillhollow: ") + QLatin1String(product::SiteAddress),
          {150, 3660, 6855, 195}, small, Qt::AlignLeft, Sizing::Fixed);

    // Key preview: the window sees every key first, whichever child has focus.
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    Form_Load();
}

void frmSplash::Form_Load()
{
    lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                            .arg(product::AppInfo::Major)
                            .arg(product::AppInfo::Minor)
                            .arg(product::AppInfo::Revision));
    fitToText(lblVersion);
    lblProductName->setText(QLatin1String(product::AppInfo::Title));
}

void frmSplash::Form_KeyPress()
{
    handOver();
}

void frmSplash::Frame1_Click()
{
    handOver();
}

bool frmSplash::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Only keys that produce a character: not Shift alone, arrows or F keys.
        if (!static_cast<QKeyEvent *>(event)->text().isEmpty()) {
            Form_KeyPress();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    activateWindow();
    setFocus();
}

void frmSplash::handOver()
{
    if (m_menu)
        return;
    // Show the main window before the splash closes, so the program always
    // has a window and does not end in between.
    m_menu = new Menu(m_platform);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu->show();
    close();
}

} // namespace ui
