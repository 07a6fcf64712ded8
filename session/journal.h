// Writes the window's session to its journal file as it changes, on a
// thread of its own, so no write ever holds up typing or rolling.
#pragma once

#include "keptpanes.h"
#include "store.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace session {

// How many sessions besides the one being written are kept.
inline constexpr int KeptSessions = 10;

class JournalWriter;

// Hands states of the panes to a writer thread, which writes the newest of
// those waiting: a record of what changed since the last one written, or
// the whole session again through Store::replace after the file has grown
// to twice its size or a write has failed (so a torn record never has
// another after it, and the file on disk stays whole meanwhile). The file
// is made with the first state; once that is written, all but the
// KeptSessions newest other sessions are removed.
class Journal final : public QObject {
    Q_OBJECT
public:
    Journal(Store &store, const Clock &clock, QObject *parent = nullptr);
    // Writes what is waiting, then stops the thread.
    ~Journal() override;

    // Queues panes to be written, stamped with the clock's time; returns
    // the number that kept() reports for it. Rows may end with U+2029, as a
    // text document's raw text ends them, rather than '\n'.
    quint64 keep(Panes panes);
    // Waits until everything queued is written.
    void flush();
    // The file this session is written to; empty until its first write.
    QString name() const;

signals:
    // A write is done: every state up to number is on the disk, or error
    // says why the last one is not.
    void kept(quint64 number, const QString &error);

private:
    std::unique_ptr<JournalWriter> m_writer;
    QThread *m_thread;
    const Clock &m_clock;
    quint64 m_numbered = 0;
};

// A stored session as the File menu lists it.
struct StoredSession {
    QString name;
    QDateTime at; // the last change kept
    int rows = 0; // rows with text
};

// The sessions in store whose journals hold at least one good record, the
// newest first, without except.
QList<StoredSession> storedSessions(const Store &store, const QString &except = {});

} // namespace session
