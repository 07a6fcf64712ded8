/*
 * Builds and drives the main window: a green client area of labels, category buttons, three result
 * panes, batch-size options and Clear and Quit, under File and Help menus. A category button or a
 * Tables entry rolls through rollBatch, which reads the checked option for the count, hands the
 * roll to RowEdits as one history step, then has PaneRows bring the last rows into view. RowEdits
 * rolls a row again through reroll, which takes the built-in catalogue for a nonzero category and
 * asks OwnTables for the file's table otherwise. The constructor's order matters: the menus exist
 * before the controls, so access keys can be checked against menu titles, and before OwnTables and
 * SessionKeeper, which look up the Help and File menus by object name.
 */
#include "menu.h"

#include "appinfo.h"
#include "captionbutton.h"
#include "catalogue.h"
#include "fonts.h"
#include "icon.h"
#include "owntables.h"
#include "panerows.h"
#include "panes.h"
#include "producttexts.h"
#include "reportfile.h"
#include "reporttext.h"
#include "resultpane.h"
#include "rowcommands.h"
#include "rowedits.h"
#include "sessionkeeper.h"
#include "twips.h"
#include "windowstyle.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>
#include <array>

namespace ui {
namespace {

// Green is the background of the client, labels and options; Lime marks the title, Cyan the
// headings and options.
constexpr QColor Green(0, 64, 0);
constexpr QColor Lime(0, 255, 0);
constexpr QColor Cyan(0, 255, 255);

// The category buttons from left to right; button i rolls category i.
constexpr std::array<TwipRect, catalogue::CategoryCount> CategoryButtons = {{
    {120, 600, 972, 492},
    {1200, 600, 972, 492},
    {2280, 600, 972, 492},
    {3360, 600, 972, 492},
    {4440, 600, 972, 492},
    {5520, 600, 972, 492},
    {6600, 600, 972, 492},
}};

// The client area's size in twips; the constructor converts it with twipRect and adds the menu
// bar's height on top.
constexpr int ClientWidth = 7656;
constexpr int ClientHeight = 4380;

// Sets only the text and background roles; every other role stays as the widget's palette already
// has it, so the window palette still decides how buttons and selections look.
void setColours(QWidget *w, const QColor &text, const QColor &background)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, background);
    w->setPalette(palette);
}

// An auto-sized, word-wrapping label: the width is kept and the height
// follows the text.
QLabel *label(QWidget *parent, const char *name, const QString &text, const TwipRect &r, const QFont &font,
              const QColor &colour)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setColours(l, colour, Green);
    place(l, r);
    // Keeps the placed width and takes the height the wrapped text needs, so the rect's height is
    // only a starting value and a long maker notice grows downward instead of being clipped.
    l->resize(l->width(), l->heightForWidth(l->width()));
    return l;
}

ResultPane *pane(QWidget *parent, const char *name, const QString &heading, const TwipRect &r)
{
    auto *p = new ResultPane(parent);
    p->setObjectName(QLatin1String(name));
    p->setAccessibleName(heading);
    // With the vertical bar always shown, the pane's text width stays the same whether or not its
    // rows overflow.
    p->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    p->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus on instead of typing a tab, so the tab order set in buildControls
    // carries on through the panes.
    p->setTabChangesFocus(true);
    place(p, r);
    return p;
}

QRadioButton *option(QWidget *parent, const char *name, const QString &caption, const TwipRect &r)
{
    auto *o = new QRadioButton(caption, parent);
    o->setObjectName(QLatin1String(name));
    o->setAccessibleName(caption);
    o->setFont(arialFont(10.2, false));
    setColours(o, Cyan, Green);
    place(o, r);
    return o;
}

// A group that only names its controls for a screen reader; the options sit
// on the green as if it were not there.
class Unframed : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    // Painting nothing hides the box's frame and title, while the group still holds the three
    // options and names them for a screen reader.
    void paintEvent(QPaintEvent *) override {}
};

CaptionButton *button(QWidget *parent, const char *name, const QString &caption, const TwipRect &r)
{
    auto *b = new CaptionButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // The accessible name drops the '&' access-key markers, so "C&lear" is read as "Clear".
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    b->setAutoDefault(false);
    place(b, r);
    return b;
}

} // namespace

// The Help menu's three texts; the first two end with the maker notice and the site address from
// product texts.
QString aboutTrovikText()
{
    return QStringLiteral("Trovik V 1.0 rolls random ordinary items for the referee of a "
                          "role-playing game.\n")
        + QLatin1String(product::MakerNotice);
}

QString aboutQuillhollowText()
{
    return QStringLiteral("Quillhollow is one of the net's largest repositories of RPG related "
                          "programs and fantasy fonts. You can find them at ")
        + QLatin1String(product::SiteAddress);
}

QString usingTrovikText()
{
    return QStringLiteral(
        "Using the Oddmentor is fairly simple. Just click the box with the item type you're "
        "interested in (for example, Minerals or Plant Specimens), and a random item of that "
        "type appears in the text box. You can save the contents of the text box by selecting "
        "'File - Save'.");
}

// The roller draws on the platform's random source and clock rather than its own.
Menu::Menu(const Platform &platform, QWidget *parent)
    : QMainWindow(parent), m_platform(platform), m_roller(platform.random, platform.clock)
{
    setObjectName(QStringLiteral("Menu"));
    setWindowTitle(QLatin1String(product::AppInfo::Title));
    setWindowIcon(programIcon());
    // Resizable, but without a maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // The window's own palette: controls read the same on any desktop theme.
    setPalette(windowPalette());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setAutoFillBackground(true);
    setColours(client, Qt::white, Green);
    setCentralWidget(client);

    buildMenus();
    buildControls(client);
    // One WindowStyle, owned by the window through setParent, is shared by every button of the
    // client, the radio options included; it comes after buildControls so that all of them exist.
    auto *style = new WindowStyle;
    style->setParent(this);
    for (QAbstractButton *b : client->findChildren<QAbstractButton *>())
        b->setStyle(style);
    // OwnTables comes after the menus and controls: it adds an entry to the Help menu it finds by
    // name and watches the panes it finds as children. Its callback gives category 0, which marks
    // a row as coming from a file, so reroll asks OwnTables for that table again.
    m_ownTables = new OwnTables(this, platform,
                                [this](roller::RowSource &rows, const QString &file, const QString &table) {
                                    rollOwnTable(rows, {0, file, table});
                                });
    // Needs m_edits and the panes that buildControls made.
    keepSessions();

    const QRect size = twipRect(this, {0, 0, ClientWidth, ClientHeight});
    // The menu bar's height is added so the client area below it gets the full twip size.
    resize(size.width(), size.height() + menuBar()->sizeHint().height());
}

void Menu::buildMenus()
{
    // The object names matter: keepSessions looks up "filemen" and OwnTables looks up "helpmen" by
    // name.
    QMenu *filemen = menuBar()->addMenu(QStringLiteral("&File"));
    filemen->setObjectName(QStringLiteral("filemen"));
    QAction *savemen = filemen->addAction(QStringLiteral("&Save as File"));
    savemen->setObjectName(QStringLiteral("savemen"));
    savemen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction *exitmen = filemen->addAction(QStringLiteral("E&xit"));
    exitmen->setObjectName(QStringLiteral("exitmen"));

    QMenu *helpmen = menuBar()->addMenu(QStringLiteral("&Help"));
    helpmen->setObjectName(QStringLiteral("helpmen"));
    QAction *aboutmen = helpmen->addAction(QStringLiteral("A&bout Trovik"));
    aboutmen->setObjectName(QStringLiteral("aboutmen"));
    QAction *abouttmen = helpmen->addAction(QStringLiteral("About &Quillhollow"));
    abouttmen->setObjectName(QStringLiteral("abouttmen"));
    QAction *usemen = helpmen->addAction(QStringLiteral("&Using Trovik"));
    usemen->setObjectName(QStringLiteral("usemen"));
    usemen->setShortcut(QKeySequence(Qt::Key_F1));

    connect(savemen, &QAction::triggered, this, &Menu::savemen_Click);
    connect(exitmen, &QAction::triggered, this, &Menu::exitmen_Click);
    connect(aboutmen, &QAction::triggered, this, &Menu::aboutmen_Click);
    connect(abouttmen, &QAction::triggered, this, &Menu::abouttmen_Click);
    connect(usemen, &QAction::triggered, this, &Menu::usemen_Click);
}

// The SessionKeeper is parented to the window, which keeps it; it gets the panes as item,
// scarcity, cost, their order on screen.
void Menu::keepSessions()
{
    // The panes journaled as they change; the File menu opens kept sessions.
    new SessionKeeper(this, menuBar()->findChild<QMenu *>(QStringLiteral("filemen")), m_edits,
                      {Text1, Text3, Text2}, m_platform.sessions, m_platform.calendar);
}

void Menu::buildControls(QWidget *client)
{
    // The title in the decorative face, in lime; the maker notice beside it in white.
    label(client, "Label1", QLatin1String(product::AppInfo::Title), {120, 120, 4572, 372},
          decorativeFont(18, false), Lime);
    label(client, "Label2", QLatin1String(product::MakerNotice), {4920, 120, 2652, 348},
          arialFont(10.2, false), Qt::white);

    auto *line1 = new QWidget(client);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setAutoFillBackground(true);
    setColours(line1, Qt::red, Qt::red);
    // The red rule is zero twips high; adjusted adds one pixel so it shows as a thin line across
    // the client.
    line1->setGeometry(twipRect(line1, {120, 480, 7560 - 120, 0}).adjusted(0, 0, 0, 1));

    QList<QWidget *> tabOrder;
    QList<CaptionButton *> categoryButtons;
    // Categories count from 1: button i sits at CategoryButtons[i - 1] and is named Command plus
    // i. The lambda captures its category by value, so each button rolls its own.
    for (int category = 1; category <= catalogue::CategoryCount; ++category) {
        const auto caption = catalogue::table(category).caption();
        const QByteArray name = "Command" + QByteArray::number(category);
        auto *b =
            button(client, name.constData(), QString::fromUtf8(caption.data(), qsizetype(caption.size())),
                   CategoryButtons[std::size_t(category - 1)]);
        connect(b, &QPushButton::clicked, this, [this, category] { Command_Click(category); });
        tabOrder << b;
        categoryButtons << b;
    }
    // A menu title and a category button may share an access key, as "&File"
    // and "&Finished Items" do; Qt would then take the first Alt+F only to
    // move the focus to the button. The menu keeps the key; the button keeps
    // its underlined letter and is reached by click, Tab and Space.
    QList<QKeySequence> menuKeys;
    // Only File and Help are in the menu bar at this point, so only their access keys are
    // compared.
    for (const QAction *menu : menuBar()->actions())
        menuKeys << QKeySequence::mnemonic(menu->text());
    for (CaptionButton *b : categoryButtons)
        if (menuKeys.contains(b->shortcut()))
            b->setShortcut(QKeySequence());
    // The captions wrap inside the narrow buttons; where the default font is
    // too large for one of them, all seven step down together.
    qreal captionSize = categoryButtons.first()->font().pointSizeF();
    for (const CaptionButton *b : categoryButtons)
        captionSize = std::min(captionSize, b->fittingPointSize());
    for (CaptionButton *b : categoryButtons) {
        QFont f = b->font();
        f.setPointSizeF(captionSize);
        b->setFont(f);
    }

    const QFont headingFont = arialFont(12, true);
    QLabel *label4 =
        label(client, "Label4", QStringLiteral("Item"), {120, 1080, 732, 288}, headingFont, Cyan);
    QLabel *label6 =
        label(client, "Label6", QStringLiteral("Scarcity"), {4200, 1080, 924, 288}, headingFont, Cyan);
    QLabel *label5 =
        label(client, "Label5", QStringLiteral("Cost"), {6000, 1080, 732, 288}, headingFont, Cyan);

    // Text3 is the middle Scarcity pane and Text2 the Cost pane on the right; wherever the panes
    // are passed on, they go as item, scarcity, cost.
    ResultPane *item = pane(client, "Text1", QStringLiteral("Item"), {120, 1320, 3972, 2292});
    ResultPane *scarcity = pane(client, "Text3", QStringLiteral("Scarcity"), {4200, 1320, 1692, 2292});
    ResultPane *cost = pane(client, "Text2", QStringLiteral("Cost"), {6000, 1320, 1572, 2292});
    Text1 = item;
    Text3 = scarcity;
    Text2 = cost;
    // RowEdits holds the rows of the panes and their history; to roll a row again it calls reroll,
    // whose false tells it the row's table is gone.
    m_rows = new PaneRows(Text1, Text3, Text2, this);
    m_edits = new RowEdits(this, {item, scarcity, cost},
                           [this](const RowOrigin &origin, int count, roller::ResultPanes &panes) {
                               return reroll(origin, count, panes);
                           });
    // Owned by the window, so no pointer to it is kept.
    new RowCommands(this, m_edits, {item, scarcity, cost});
    // The headings reach 48 twips into the panes below them. Drawn on top,
    // the tail of the y in "Scarcity" shows instead of being cut off by the
    // pane's edge; clicks there still reach the pane.
    for (QLabel *heading : {label4, label6, label5}) {
        heading->setAttribute(Qt::WA_TransparentForMouseEvents);
        heading->raise();
    }

    Option1 = option(client, "Option1", QStringLiteral("1 Item"), {120, 3720, 972, 252});
    Option2 = option(client, "Option2", QStringLiteral("5 Items"), {960, 3720, 972, 252});
    Option3 = option(client, "Option3", QStringLiteral("10 Items"), {1920, 3720, 1212, 252});
    // The options stay where they are in the window, inside a group that a
    // screen reader announces.
    auto *group = new Unframed(client);
    group->setObjectName(QStringLiteral("batchSize"));
    group->setAccessibleName(QStringLiteral("Batch size"));
    // The group covers the union of the three options. Each option is then reparented into it and
    // moved by the group's offset, so it stays at the same place in the client: an option at the
    // group's own corner ends at (0, 0).
    group->setGeometry(Option1->geometry() | Option2->geometry() | Option3->geometry());
    // The button group, owned by the window, keeps the three options to one checked.
    auto *batch = new QButtonGroup(this);
    batch->setObjectName(QStringLiteral("batchSizeButtons"));
    for (QRadioButton *o : {Option1, Option2, Option3}) {
        const QPoint at = o->pos() - group->pos();
        o->setParent(group);
        o->move(at);
        batch->addButton(o);
    }
    // One option is checked from the start, so BatchSize always sees a selection.
    Option1->setChecked(true);
    tabOrder << Option1 << Option2 << Option3;

    auto *command9 = button(client, "Command9", QStringLiteral("C&lear"), {5520, 3720, 972, 372});
    auto *command8 = button(client, "Command8", QStringLiteral("&Quit"), {6600, 3720, 972, 372});
    connect(command9, &QPushButton::clicked, this, &Menu::Command9_Click);
    connect(command8, &QPushButton::clicked, this, &Menu::Command8_Click);
    tabOrder << command9 << command8 << Text1 << Text2 << Text3;

    label(client, "Label3", QStringLiteral("Visit Quillhollow: ") + QLatin1String(product::SiteAddress),
          {3600, 4080, 3972, 228}, arialFont(10.2, false), Qt::white);

    // Chains each control to the next in the list; the focus starts on the first category button.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    tabOrder.first()->setFocus();
}

void Menu::Command_Click(int category)
{
    const catalogue::ItemTable &table = catalogue::table(category);
    // The origin records the category with no file or table, so a reroll finds the built-in table
    // by its number.
    rollBatch({category, {}, {}},
              [&](int count, roller::ResultPanes &panes) { m_roller.RollItems(table, count, panes); });
}

void Menu::rollOwnTable(roller::RowSource &rows, const RowOrigin &origin)
{
    // The origin here comes from OwnTables, with category 0 and the file and table that a reroll
    // looks up again.
    rollBatch(origin, [&](int count, roller::ResultPanes &panes) { m_roller.RollItems(rows, count, panes); });
}

bool Menu::reroll(const RowOrigin &origin, int count, roller::ResultPanes &panes)
{
    // A nonzero category is always a built-in table, which is always there; for a file's table,
    // OwnTables returns false when the file or the table is gone, and reroll passes that on.
    if (origin.category != 0) {
        m_roller.RollItems(catalogue::table(origin.category), count, panes);
        return true;
    }
    return m_ownTables->rollOn(origin.file, origin.table,
                               [&](roller::RowSource &rows) { m_roller.RollItems(rows, count, panes); });
}

void Menu::openTableFiles(const QStringList &paths)
{
    m_ownTables->open(paths);
}

void Menu::rollBatch(const RowOrigin &origin,
                     const std::function<void(int count, roller::ResultPanes &panes)> &roll)
{
    // The count follows whichever of the three options is checked.
    const int count = roller::BatchSize(Option1->isChecked(), Option2->isChecked(), Option3->isChecked());
    // One step of the window's history, whose rows remember their table.
    m_edits->roll(origin, [&](roller::ResultPanes &panes) { roll(count, panes); });
    // After the roll the panes show their last rows, where the new ones are.
    m_rows->showLastRows();
}

void Menu::Command9_Click()
{
    // Empties the panes at once, as one step of the window's history.
    m_edits->clear();
}

void Menu::Command8_Click()
{
    // Closes every top-level window, then ends the event loop even if a window refused to close.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void Menu::exitmen_Click()
{
    // Exit on the File menu does what Quit does.
    Command8_Click();
}

void Menu::savemen_Click()
{
    QString name =
        m_platform.dialogs.input(this, QStringLiteral("Saving File"), QStringLiteral("Enter File Name"));
    // An empty answer still saves, under this fixed name.
    if (name.isEmpty())
        name = QStringLiteral("I forgot to enter a file name");

    // The report holds the panes in the system's 8-bit encoding.
    const std::string text = report::ReportText(paneText(Text1).toLocal8Bit().toStdString(),
                                                paneText(Text3).toLocal8Bit().toStdString(),
                                                paneText(Text2).toLocal8Bit().toStdString());
    // The report goes to the platform's desktop folder; saved.path is the name it was written to,
    // or tried, and both boxes show it.
    const report::SaveResult saved = report::saveReport(m_platform.desktop.path(), name, text);
    const QString title = QLatin1String(product::AppInfo::Title);
    if (saved.ok) {
        m_platform.dialogs.message(this, title, QStringLiteral("File saved to the Desktop as ") + saved.path);
    } else {
        m_platform.dialogs.warning(
            this, title,
            QStringLiteral("The report could not be saved as %1.\n\n%2\n\nYour items are still "
                           "in the window: you can save them again once that is put right.")
                .arg(saved.path, saved.error));
    }
}

void Menu::aboutmen_Click()
{
    // Each Help box goes through the platform's dialogs, titled with the program's title.
    m_platform.dialogs.message(this, QLatin1String(product::AppInfo::Title), aboutTrovikText());
}

void Menu::abouttmen_Click()
{
    m_platform.dialogs.message(this, QLatin1String(product::AppInfo::Title), aboutQuillhollowText());
}

void Menu::usemen_Click()
{
    m_platform.dialogs.message(this, QLatin1String(product::AppInfo::Title), usingTrovikText());
}

} // namespace ui
