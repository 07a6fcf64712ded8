#include "formats.h"

#include "hugepages.h"
#include "literalbraces.h"
#include "readers.h"
#include "shape.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tables {
namespace {

// A file refused before it was read: compiling a refused file gives its
// reason back as the book's.
Loaded refused(int line, const QString &reason)
{
    return compileBook(refusal(line, reason), QString());
}

} // namespace

TextFile parseFile(const QByteArray &bytes, Format format, const QString &fileName)
{
    if (bytes.size() > MaxTableBytes) {
        return refusal(0, QStringLiteral("file is larger than 64 MiB"));
    }
    if (format == Format::Sniff) {
        if (isPlainList(bytes))
            return parsePlainList(bytes, fileName);
        format = sniffFormat(bytes);
    }
    switch (format) {
    case Format::Markdown:
    case Format::Csv: {
        // Braces in notes and spreadsheets are the language's only where
        // they name a table or roll; a roll table's texts have none.
        TextFile file = format == Format::Csv ? parseCsv(bytes, fileName) : parseMarkdown(bytes, fileName);
        literalForeignBraces(file, fileName);
        return file;
    }
    case Format::Json: return parseRollTables(bytes, fileName);
    case Format::Sniff:
    case Format::Tsv: break;
    }
    return parseTsv(bytes);
}

Loaded parseBook(const QByteArray &bytes, const QString &firstName, Format format)
{
    return compileBook(parseFile(bytes, format, firstName), firstName);
}

Loaded readBook(QIODevice &device, const QString &firstName, Format format)
{
    QString error;
    const QByteArray bytes = readDevice(device, error);
    if (!error.isEmpty())
        return refused(0, error);
    return parseBook(bytes, firstName, format);
}

Loaded readBookFile(const QString &path, Format format)
{
    if (format == Format::Sniff)
        format = formatOfPath(path);
    const QString name = QFileInfo(path).completeBaseName();
#ifdef Q_OS_UNIX
    // Opened by the bytes of its name, which need not be UTF-8.
    const int fd = ::open(bytesOfPath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return refused(0,
                       errno == ENOENT || errno == ENOTDIR
                           ? QStringLiteral("no such file")
                           : QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat info;
    const bool isFolder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    const qint64 size = S_ISREG(info.st_mode) ? qint64(info.st_size) : 0;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return refused(0, QStringLiteral("no such file"));
    const bool isFolder = info.isDir();
    const qint64 size = info.isFile() ? info.size() : 0;
    QFile file(path);
    if (!isFolder && !file.open(QIODevice::ReadOnly))
        return refused(0, QStringLiteral("cannot be read: %1").arg(file.errorString()));
#endif
    if (isFolder)
        return refused(0, QStringLiteral("is a folder, not a table file"));
    if (size > MaxTableBytes)
        return refused(0, QStringLiteral("file is larger than 64 MiB"));
    return readBook(file, name, format);
}

QByteArray readDevice(QIODevice &device, QString &error)
{
    // Reads to the end, one byte past the limit at most so that a pipe that
    // goes on and on is refused too; a pipe hands its bytes over in pieces.
    QByteArray bytes;
    // A file's size is known: one allocation, never grown by copying.
    if (!device.isSequential()) {
        bytes.reserve(qsizetype(std::min(device.size() - device.pos() + 1, MaxTableBytes + 1)));
        preferHugePages(bytes.constData(), std::size_t(bytes.capacity()));
    }
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = device.read(chunk, std::min(qint64(sizeof chunk), MaxTableBytes + 1 - bytes.size()));
        if (n < 0) {
            error = QStringLiteral("cannot be read: %1").arg(device.errorString());
            return QByteArray();
        }
        if (n == 0)
            break;
        bytes.append(chunk, qsizetype(n));
        if (bytes.size() > MaxTableBytes)
            break;
    }
    return bytes;
}

} // namespace tables
