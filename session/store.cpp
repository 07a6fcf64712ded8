#include "store.h"

#include "producttexts.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace session {
namespace {

// Waits until what was written to the open file is on the disk.
bool sync(int handle)
{
#if defined(Q_OS_UNIX)
    return ::fsync(handle) == 0;
#else
    Q_UNUSED(handle);
    return true;
#endif
}

// Records the folder's entries on the disk, so a file just made or renamed
// into it survives a power cut.
void syncFolder(const QString &folder)
{
#if defined(Q_OS_UNIX)
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
#else
    Q_UNUSED(folder);
#endif
}

} // namespace

QStringList FolderStore::names() const
{
    return QDir(m_folder).entryList({QLatin1Char('*') + m_suffix}, QDir::Files);
}

QByteArray FolderStore::read(const QString &name) const
{
    QFile file(m_folder + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString FolderStore::replace(const QString &name, const QByteArray &bytes)
{
    if (!QDir().mkpath(m_folder))
        return QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(m_folder));
    QSaveFile file(m_folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush() || !sync(int(file.handle()))) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    syncFolder(m_folder);
    return {};
}

QString FolderStore::append(const QString &name, const QByteArray &bytes)
{
    // Unbuffered, so a write the disk refuses fails here and not later.
    QFile file(m_folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return file.errorString();
    // A write cut short says why only when the rest is written again.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return file.errorString();
        done += n;
    }
    if (!sync(int(file.handle())))
        return qt_error_string(errno);
    return {};
}

QString FolderStore::remove(const QString &name)
{
    QFile file(m_folder + QLatin1Char('/') + name);
    if (!file.exists() || file.remove())
        return {};
    return file.errorString();
}

QString FolderStore::pathOf(const QString &name) const
{
    return QDir::toNativeSeparators(m_folder + QLatin1Char('/') + name);
}

QString standardSessionsFolder()
{
    return standardStateFolder() + QStringLiteral("/sessions");
}

QString standardStateFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rules ignore a relative path.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QLatin1Char('/') + QLatin1String(product::BrandName) + QLatin1Char('/')
        + QLatin1String(product::ProductName);
}

} // namespace session
