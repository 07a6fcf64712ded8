// A store of journals or decks in memory whose disk can fill up or refuse writes, and a
// calendar the tests set, for the session journal.
#pragma once

#include "store.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace testsupport {

class FakeStore final : public session::Store {
public:
    QMap<QString, QByteArray> files() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_files;
    }
    void setFiles(const QMap<QString, QByteArray> &files)
    {
        const QMutexLocker lock(&m_mutex);
        m_files = files;
    }
    // Bytes all files together may hold from now on, -1 for no limit (an
    // append that does not fit writes what fits, as a full disk does), and
    // when refused is set, the reason every write fails with.
    void setLimits(qsizetype bytes, const QString &refused = {})
    {
        const QMutexLocker lock(&m_mutex);
        m_capacity = bytes;
        m_refusal = refused;
    }

    QStringList names() const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_files.keys();
    }
    QByteArray read(const QString &name) const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_files.value(name);
    }
    QString replace(const QString &name, const QByteArray &bytes) override
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_refusal.isEmpty())
            return m_refusal;
        if (m_capacity >= 0 && used() - m_files.value(name).size() + bytes.size() > m_capacity)
            return QStringLiteral("No space left on device");
        m_files[name] = bytes;
        return {};
    }
    QString append(const QString &name, const QByteArray &bytes) override
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_refusal.isEmpty())
            return m_refusal;
        if (!m_files.contains(name))
            return QStringLiteral("No such file or directory");
        const qsizetype room = m_capacity < 0 ? bytes.size() : std::max<qsizetype>(0, m_capacity - used());
        m_files[name] += bytes.left(room);
        return room < bytes.size() ? QStringLiteral("No space left on device") : QString();
    }
    QString remove(const QString &name) override
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_refusal.isEmpty())
            return m_refusal;
        m_files.remove(name);
        return {};
    }

private:
    qsizetype used() const
    {
        qsizetype n = 0;
        for (const QByteArray &b : m_files)
            n += b.size();
        return n;
    }
    mutable QMutex m_mutex;
    QMap<QString, QByteArray> m_files;
    qsizetype m_capacity = -1;
    QString m_refusal;
};

// Stands still at the time set, 2026-12-13 18:30 UTC unless a test moves it.
class FakeCalendar final : public session::Clock {
public:
    QDateTime at = QDateTime(QDate(2026, 12, 13), QTime(18, 30), Qt::UTC);
    QDateTime now() const override { return at; }
};

} // namespace testsupport
