#include "reportfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace report {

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
        result.error = QStringLiteral("The file name is too long. Use a name of at most %1 "
                                      "characters.")
                           .arg(MaxFileNameBytes - 4);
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
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    const auto size = qint64(text.size());
    if (file.write(text.data(), size) != size) {
        result.error = file.errorString();
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace report
