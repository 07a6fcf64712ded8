#include "reportfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace report {

namespace {

// A character takes two to four bytes in UTF-8.
QString numberWord(qsizetype n)
{
    static const char *const words[] = {"two", "three", "four"};
    return n >= 2 && n <= 4 ? QLatin1String(words[n - 2]) : QString::number(n);
}

// The limit is in bytes, so a name of letters such as "é", which take two,
// is refused long before it reaches 244 characters; the message says so.
QString nameTooLong(const QString &name)
{
    const int limit = MaxFileNameBytes - 4;
    QStringList wide; // "é takes two" for the first few characters over one byte
    QStringList seen;
    for (qsizetype i = 0; i < name.size() && wide.size() < 3;) {
        const qsizetype units = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString character = name.mid(i, units);
        i += units;
        const qsizetype size = QFile::encodeName(character).size();
        if (size > 1 && !seen.contains(character)) {
            seen << character;
            wide << QStringLiteral("%1 takes %2").arg(character, numberWord(size));
        }
    }
    if (wide.isEmpty())
        return QStringLiteral("The file name is too long. Use a name of at most %1 characters.").arg(limit);
    const QString last = wide.takeLast();
    const QString which =
        wide.isEmpty() ? last : wide.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return QStringLiteral("The file name is too long: a name may take at most %1 bytes, and %2, so this one "
                          "takes %3. Use a shorter name.")
        .arg(limit)
        .arg(which)
        .arg(QFile::encodeName(name).size());
}

// Why the file failed, in the system's words ("No space left on device").
QString failure(const QSaveFile &file)
{
    const QString reason = file.errorString();
    if (reason.isEmpty() || reason == QLatin1String("Unknown error"))
        return QStringLiteral("The disk did not accept the report.");
    return reason;
}

// Writes every byte of text, or says why not. The file is unbuffered, so each
// write reaches the system at once: a buffered report would only be written
// when QSaveFile::commit() closes the file, and Qt 6.4 ignores a failure
// there and renames the incomplete file over the old one.
QString writeAll(QSaveFile &file, const std::string &text)
{
    const char *data = text.data();
    qint64 left = qint64(text.size());
    while (left > 0) {
        // A full disk or a file-size limit first takes part of a write
        // without an error; the next write for the rest then fails with it.
        const qint64 written = file.write(data, left);
        if (written <= 0)
            return failure(file);
        data += written;
        left -= written;
    }
#ifdef Q_OS_UNIX
    // Network and FUSE file systems may report a lost write only when the
    // data is synced; commit() syncs as well but ignores the result. A file
    // system that cannot sync at all says so with EINVAL or ENOTSUP.
    if (fsync(file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP)
        return qt_error_string(errno);
#endif
    return {};
}

} // namespace

SaveResult saveReport(const QString &folder, const QString &name, const std::string &text)
{
    const QString fileName = name + QStringLiteral(".rtf");
    // Joined by hand: QDir::filePath() takes a name that starts with ":" for a
    // resource path and drops the folder.
    QString filePath = QDir(folder).path();
    if (!filePath.endsWith(QLatin1Char('/')))
        filePath += QLatin1Char('/');
    filePath += fileName;
    SaveResult result;
    result.path = QDir::toNativeSeparators(filePath);

    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        result.error = QStringLiteral("A file name cannot contain \"/\" or \"\\\": the report "
                                      "is always saved in the Desktop folder itself.");
        return result;
    }
    // The system would cut the name at a null character and write another file.
    if (name.contains(QChar(0))) {
        result.error = QStringLiteral("A file name cannot contain a null character.");
        return result;
    }
    if (QFile::encodeName(fileName).size() > MaxFileNameBytes) {
        result.error = nameTooLong(name);
        return result;
    }
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() && !folderInfo.isDir()) {
        result.error =
            QStringLiteral("The Desktop folder %1 is not a folder.").arg(QDir::toNativeSeparators(folder));
        return result;
    }
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("The Desktop folder %1 could not be created.")
                           .arg(QDir::toNativeSeparators(folder));
        return result;
    }

    if (QFileInfo(filePath).isDir()) {
        result.error = QStringLiteral("There is a folder of that name on the Desktop.");
        return result;
    }

    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.error = failure(file);
        return result;
    }
    result.error = writeAll(file, text);
    if (!result.error.isEmpty()) {
        // The temporary file is removed and the old report left as it was.
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.error = failure(file);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace report
