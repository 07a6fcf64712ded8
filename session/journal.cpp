#include "journal.h"

#include "journalformat.h"

#include <QMutex>
#include <QThread>

#include <algorithm>
#include <optional>

namespace session {
namespace {

const QString Suffix = QStringLiteral(".journal");

// Past this many bytes of changes beyond its snapshot the file is written
// whole again, so reopening it never replays a long evening of small steps.
constexpr qsizetype Slack = 64 * 1024;

// A name for a new session that sorts after the ones made before it: the
// time, then a number for several started within one millisecond.
QString newName(const QDateTime &at, const QStringList &taken)
{
    const QString stem = at.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    for (int n = 1;; ++n) {
        const QString name = stem + QStringLiteral("-%1").arg(n, 3, 10, QLatin1Char('0')) + Suffix;
        if (!taken.contains(name))
            return name;
    }
}

// The journals' names, newest first.
QStringList newestFirst(QStringList names)
{
    names.removeIf([](const QString &n) { return !n.endsWith(Suffix); });
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

} // namespace

// Lives on the writer thread; the window's thread only touches what the
// mutex guards.
class JournalWriter final : public QObject {
    Q_OBJECT
public:
    explicit JournalWriter(Store &store) : m_store(store) {}

    void post(Panes panes, const QDateTime &at, quint64 number)
    {
        const QMutexLocker lock(&m_mutex);
        const bool idle = !m_waiting.has_value();
        m_waiting = Waiting{std::move(panes), at, number};
        if (idle)
            QMetaObject::invokeMethod(this, &JournalWriter::writeWaiting, Qt::QueuedConnection);
    }

    void writeWaiting()
    {
        std::optional<Waiting> next;
        {
            const QMutexLocker lock(&m_mutex);
            next.swap(m_waiting);
        }
        if (next)
            write(std::move(*next));
    }

    QString name() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_name;
    }

signals:
    void kept(quint64 number, const QString &error);

private:
    struct Waiting {
        Panes panes;
        QDateTime at;
        quint64 number;
    };

    void write(Waiting next)
    {
        Panes &now = next.panes;
        // Done here rather than by the window's thread, which only copies.
        for (QString &text : now.texts)
            text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        now.level();
        if (m_written && *m_written == now) {
            emit kept(next.number, {});
            return;
        }
        QByteArray record;
        if (m_written && m_fileSize <= 2 * m_snapshotSize + Slack)
            record = deltaRecord(*m_written, now, next.at);
        QString error;
        bool first = false;
        if (!record.isEmpty()) {
            error = m_store.append(m_name, record);
            m_fileSize += record.size();
        } else {
            QString name = this->name();
            first = name.isEmpty();
            if (first)
                name = newName(next.at, m_store.names());
            const QByteArray whole = journalHeader() + snapshotRecord(now, next.at);
            error = m_store.replace(name, whole);
            if (error.isEmpty()) {
                const QMutexLocker lock(&m_mutex);
                m_name = name;
            }
            m_fileSize = m_snapshotSize = whole.size();
        }
        if (!error.isEmpty()) {
            // What is on the disk may end in a torn record: the next write
            // starts the file again, whole.
            m_written.reset();
            emit kept(next.number, error);
            return;
        }
        m_written = std::move(now);
        if (first)
            removeOldSessions();
        emit kept(next.number, {});
    }

    void removeOldSessions()
    {
        const QStringList names = newestFirst(m_store.names());
        int others = 0;
        for (const QString &name : names)
            if (name != m_name && ++others > KeptSessions)
                m_store.remove(name);
    }

    Store &m_store;
    mutable QMutex m_mutex;
    std::optional<Waiting> m_waiting; // guarded
    QString m_name;                   // guarded
    std::optional<Panes> m_written;   // as the file's records leave them
    qsizetype m_fileSize = 0;
    qsizetype m_snapshotSize = 0;
};

Journal::Journal(Store &store, const Clock &clock, QObject *parent)
    : QObject(parent),
      m_writer(std::make_unique<JournalWriter>(store)),
      m_thread(new QThread(this)),
      m_clock(clock)
{
    m_thread->setObjectName(QStringLiteral("journal"));
    m_writer->moveToThread(m_thread);
    connect(m_writer.get(), &JournalWriter::kept, this, &Journal::kept, Qt::QueuedConnection);
    m_thread->start();
}

Journal::~Journal()
{
    flush();
    m_thread->quit();
    m_thread->wait();
}

quint64 Journal::keep(Panes panes)
{
    m_writer->post(std::move(panes), m_clock.now(), ++m_numbered);
    return m_numbered;
}

void Journal::flush()
{
    QMetaObject::invokeMethod(m_writer.get(), &JournalWriter::writeWaiting, Qt::BlockingQueuedConnection);
}

QString Journal::name() const
{
    return m_writer->name();
}

QList<StoredSession> storedSessions(const Store &store, const QString &except)
{
    QList<StoredSession> sessions;
    for (const QString &name : newestFirst(store.names())) {
        if (name == except)
            continue;
        const Replayed replayed = readJournal(store.read(name));
        if (replayed.valid)
            sessions.append({name, replayed.at, replayed.rows});
    }
    return sessions;
}

} // namespace session

#include "journal.moc"
