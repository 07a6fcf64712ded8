// Writes files of a Store whole on a thread of its own, as the journal
// does, so that no write holds up the window.
#pragma once

#include "store.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace session {

class FileWriterThread;

// Hands files to a writer thread, which writes, for each name, only the
// newest bytes waiting: a file changed many times while a write is under
// way is written once more, as it is then.
class FileWriter final : public QObject {
    Q_OBJECT
public:
    explicit FileWriter(Store &store, QObject *parent = nullptr);
    // Writes what is waiting, then stops the thread.
    ~FileWriter() override;

    // Queues bytes to take the file's place whole (Store::replace); null
    // bytes take the file away.
    void write(const QString &name, const QByteArray &bytes);
    // Waits until everything queued is written.
    void flush();

signals:
    // A write queued for name is done, or error says why it failed.
    void written(const QString &name, const QString &error);

private:
    std::unique_ptr<FileWriterThread> m_writer;
    QThread *m_thread;
};

} // namespace session
