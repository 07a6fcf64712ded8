/*
 * Keeps the window's panes in a session journal and offers kept sessions again from the File menu.
 * A change to the rows sets a flag and starts a short single-shot timer; when it fires, keepNow
 * reads the panes and hands them to the journal only if the flag was set. The journal's kept
 * signal reports any error; showKept then shows a disabled fault line and arms a retry timer that
 * forces another keep. Closing the window and quitting both keep first and then flush the journal.
 * The File menu refills its reopen entries each time it opens, and choosing one replaces all panes
 * through RowEdits.
 */
#include "sessionkeeper.h"

#include "journalformat.h"
#include "rowedits.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace ui {
namespace {

// A write the disk refused is tried again after this long, even when
// nothing changes meanwhile.
constexpr int RetryDelay = 5000; // ms

// A session as the File menu lists it: "2026-12-13 17:12, 42 rows".
QString describe(const session::StoredSession &s)
{
    return QStringLiteral("%1, %2 %3")
        .arg(s.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
        .arg(s.rows)
        .arg(s.rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
}

} // namespace

SessionKeeper::SessionKeeper(QWidget *window, QMenu *file, RowEdits *edits,
                             const std::array<QPlainTextEdit *, 3> &panes, session::Store &store,
                             const session::Clock &clock)
    : QObject(window), m_edits(edits), m_panes(panes), m_store(store), m_journal(store, clock)
{
    setObjectName(QStringLiteral("sessionKeeper"));
    m_delay.setSingleShot(true);
    m_delay.setInterval(Delay);
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryDelay);
    connect(&m_delay, &QTimer::timeout, this, [this] { keepNow(); });
    // Setting the flag first makes keepNow write again after a refused write, even when no row
    // changed since.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        m_changed = true;
        keepNow();
    });
    connect(edits, &RowEdits::rowsChanged, this, [this] {
        m_changed = true;
        // The timer is not restarted on later changes, so steady typing is still kept: changes at
        // 0, 150 and 300 ms keep at 200 ms, then at 500 ms.
        if (!m_delay.isActive())
            m_delay.start();
    });
    connect(&m_journal, &session::Journal::kept, this, &SessionKeeper::showKept);
    // Quit and the close button end the program at once: what changed since
    // the last write is handed over and written before the window goes.
    window->installEventFilter(this);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &SessionKeeper::keepAndWait);

    // A null insertion point appends, so an empty File menu still gets the three entries.
    QAction *last = file->actions().isEmpty() ? nullptr : file->actions().constLast();
    m_reopen = new QAction(QStringLiteral("&Reopen Last Session"), file);
    m_reopen->setObjectName(QStringLiteral("reopenmen"));
    m_recent = new QMenu(QStringLiteral("Recent Sessio&ns"), file);
    m_recent->setObjectName(QStringLiteral("sessionsmen"));
    m_fault = new QAction(file);
    m_fault->setObjectName(QStringLiteral("sessionfaultmen"));
    m_fault->setEnabled(false);
    m_fault->setVisible(false);
    file->insertAction(last, m_reopen);
    file->insertMenu(last, m_recent);
    file->insertAction(last, m_fault);
    connect(file, &QMenu::aboutToShow, this, &SessionKeeper::fillMenu);
    connect(m_reopen, &QAction::triggered, this, [this] {
        const QList<session::StoredSession> sessions = session::storedSessions(m_store, m_journal.name());
        if (!sessions.isEmpty())
            reopen(sessions.first().name);
    });
}

bool SessionKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only watched and passed on, so keeping never stops the window from closing.
    if (event->type() == QEvent::Close)
        keepAndWait();
    return QObject::eventFilter(watched, event);
}

void SessionKeeper::keepAndWait()
{
    keepNow();
    // Changes are handed over first, so the flush waits for them too.
    m_journal.flush();
}

session::Panes SessionKeeper::read(bool rawText) const
{
    session::Panes p;
    for (std::size_t j = 0; j < m_panes.size(); ++j) {
        // The document's own text, rows ended by U+2029: a copy of its
        // pieces and no more, so reading never holds up the window.
        p.texts[j] = m_panes[j]->document()->toRawText();
        // The journal gets the raw U+2029 row ends; only panes() turns them into newlines.
        if (!rawText)
            p.texts[j].replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    for (const RowOrigin &o : m_edits->sources())
        p.sources.push_back({o.category, o.file, o.table});
    p.origins = m_edits->originIds();
    return p;
}

session::Panes SessionKeeper::panes() const
{
    return read(false);
}

quint64 SessionKeeper::keepNow()
{
    m_delay.stop();
    // Clears the flag and tests its old value in one step; with no change since the last keep,
    // nothing reaches the journal and 0 is returned.
    if (!std::exchange(m_changed, false))
        return 0;
    return m_journal.keep(read(true));
}

bool SessionKeeper::reopen(const QString &name)
{
    const session::Replayed kept = session::readJournal(m_store.read(name));
    // A journal that replays to nothing usable leaves the panes as they are.
    if (!kept.valid)
        return false;
    std::vector<RowOrigin> sources;
    for (const session::Origin &o : kept.panes.sources)
        sources.push_back({o.category, o.file, o.table});
    m_edits->replaceAll(kept.panes.texts, sources, kept.panes.origins);
    return true;
}

void SessionKeeper::fillMenu()
{
    const QList<session::StoredSession> sessions = session::storedSessions(m_store, m_journal.name());
    m_reopen->setEnabled(!sessions.isEmpty());
    m_recent->clear();
    m_recent->setEnabled(!sessions.isEmpty());
    // Access keys 1 to 9, then 0 for the tenth.
    for (qsizetype i = 0; i < sessions.size() && i < session::KeptSessions; ++i) {
        const QString key = QString::number((i + 1) % 10);
        QAction *entry =
            m_recent->addAction(QLatin1Char('&') + key + QLatin1Char(' ') + describe(sessions[i]));
        entry->setObjectName(QStringLiteral("sessionmen%1").arg(i + 1));
        // The name is captured by value, so each entry reopens its own session after the list is
        // rebuilt.
        connect(entry, &QAction::triggered, this, [this, name = sessions[i].name] { reopen(name); });
    }
}

void SessionKeeper::showKept(quint64, const QString &error)
{
    m_fault->setText(QStringLiteral("Session not kept: ") + error);
    // A keep without error hides the line again; only an error arms the retry.
    m_fault->setVisible(!error.isEmpty());
    if (!error.isEmpty())
        m_retry.start();
}

} // namespace ui
