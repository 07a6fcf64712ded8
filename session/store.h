// Where the journals are kept, and the time their changes are stamped with,
// behind small interfaces so tests can script both and make writes fail.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace session {

// A folder of files, each known by its name: the journals, or the decks.
// Used from a writer thread and the window's thread at once.
class Store {
public:
    virtual ~Store() = default;
    // The files kept, in any order.
    virtual QStringList names() const = 0;
    // A file's bytes; empty when it cannot be read.
    virtual QByteArray read(const QString &name) const = 0;
    // Writes a file whole, in place of the one of that name only once every
    // byte is on the disk; the old file stays as it was when that fails.
    // Returns why it failed, or an empty string.
    virtual QString replace(const QString &name, const QByteArray &bytes) = 0;
    // Adds bytes at a file's end and waits until they are on the disk. On
    // failure, some of them may have been written.
    virtual QString append(const QString &name, const QByteArray &bytes) = 0;
    // Takes a file away; returns why that failed, or an empty string.
    virtual QString remove(const QString &name) = 0;
    // Where the file is, as a message names it.
    virtual QString pathOf(const QString &name) const { return name; }
};

// The files of a folder on disk whose names end in suffix, the folder made
// when the first file is written.
// Whatever is written is flushed to the disk (fsync) before the call
// returns, and a file made or replaced is recorded in the folder as well,
// so a power cut right after a write loses none of it.
class FolderStore final : public Store {
public:
    explicit FolderStore(QString folder, QString suffix = QStringLiteral(".journal"))
        : m_folder(std::move(folder)), m_suffix(std::move(suffix))
    {}
    QString folder() const { return m_folder; }
    QStringList names() const override;
    QByteArray read(const QString &name) const override;
    QString replace(const QString &name, const QByteArray &bytes) override;
    QString append(const QString &name, const QByteArray &bytes) override;
    QString remove(const QString &name) override;
    QString pathOf(const QString &name) const override;

private:
    QString m_folder;
    QString m_suffix;
};

// The program's sessions folder: "sessions" in the XDG state folder,
// $XDG_STATE_HOME/Quillhollow/Oddmentor (by default under ~/.local/state).
QString standardSessionsFolder();
// The program's XDG state folder, $XDG_STATE_HOME/Quillhollow/Oddmentor.
QString standardStateFolder();

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace session
