/*
 * Runs Store writes on a QThread of their own. The owner's thread only posts into a mutex-guarded
 * hash and receives written through a queued connection.
 */
#include "filewriter.h"

#include <QHash>
#include <QMutex>
#include <QThread>

namespace session {

// Lives on the writer thread; the window's thread only touches what the
// mutex guards.
class FileWriterThread final : public QObject {
    Q_OBJECT
public:
    explicit FileWriterThread(Store &store) : m_store(store) {}

    void post(const QString &name, const QByteArray &bytes)
    {
        const QMutexLocker lock(&m_mutex);
        // Only the post that finds the hash empty queues writeWaiting. Later posts land in the
        // hash that call will swap out, replacing older bytes of the same name.
        const bool idle = m_waiting.isEmpty();
        m_waiting.insert(name, bytes);
        if (idle)
            QMetaObject::invokeMethod(this, &FileWriterThread::writeWaiting, Qt::QueuedConnection);
    }

    void writeWaiting()
    {
        QHash<QString, QByteArray> next;
        {
            const QMutexLocker lock(&m_mutex);
            // Writing outside the lock lets post go on queuing meanwhile.
            next.swap(m_waiting);
        }
        for (auto file = next.cbegin(); file != next.cend(); ++file)
            emit written(file.key(),
                         file.value().isNull() ? m_store.remove(file.key())
                                               : m_store.replace(file.key(), file.value()));
    }

signals:
    void written(const QString &name, const QString &error);

private:
    Store &m_store;
    QMutex m_mutex;
    QHash<QString, QByteArray> m_waiting; // guarded
};

FileWriter::FileWriter(Store &store, QObject *parent)
    : QObject(parent), m_writer(std::make_unique<FileWriterThread>(store)), m_thread(new QThread(this))
{
    m_thread->setObjectName(QStringLiteral("file writer"));
    m_writer->moveToThread(m_thread);
    connect(m_writer.get(), &FileWriterThread::written, this, &FileWriter::written, Qt::QueuedConnection);
    m_thread->start();
}

FileWriter::~FileWriter()
{
    // flush comes before quit, so posted files are written before the event loop stops.
    flush();
    m_thread->quit();
    m_thread->wait();
}

void FileWriter::write(const QString &name, const QByteArray &bytes)
{
    m_writer->post(name, bytes);
}

void FileWriter::flush()
{
    // Blocks until the writer thread has run this call and every queued call before it, so it must
    // not be called from that thread.
    QMetaObject::invokeMethod(m_writer.get(), &FileWriterThread::writeWaiting, Qt::BlockingQueuedConnection);
}

} // namespace session

#include "filewriter.moc"
