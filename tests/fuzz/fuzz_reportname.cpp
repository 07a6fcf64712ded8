// Feeds saveReport the file name typed into the save dialog. The first byte
// picks how the rest becomes the name: as UTF-8, or as raw UTF-16 code units
// so that lone surrogates and NULs get through. Whatever the name, the report
// is either written whole under exactly that name into the folder, or
// refused with a message and nothing left behind; nothing ever lands beside
// the folder.
#include "fuzzcheck.h"
#include "reportfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

const std::string Text = "{\\rtf1 Items:\\par Tiny bag.\\par}\r\n";

QString nameFrom(const std::uint8_t *data, std::size_t size)
{
    const auto *rest = reinterpret_cast<const char *>(data + 1);
    if ((data[0] & 1) == 0)
        return QString::fromUtf8(rest, qsizetype(size - 1));
    QString name;
    for (std::size_t i = 0; i + 1 < size - 1; i += 2)
        name += QChar(char16_t(std::uint8_t(rest[i]) | std::uint8_t(rest[i + 1]) << 8));
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > fuzz::MaxInput)
        return -1;
    // One folder for the whole run, emptied after every input.
    static QTemporaryDir temp;
    fuzz::check(temp.isValid(), "no temporary folder");
    const QString folder = temp.filePath(QStringLiteral("Desktop"));

    const QString name = nameFrom(data, size);
    const report::SaveResult saved = report::saveReport(folder, name, Text);
    const QByteArray shownName = name.toUtf8();

    const auto everything = QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System;
    const QStringList besides = QDir(temp.path()).entryList(everything);
    fuzz::check(besides.isEmpty() || besides == QStringList{QStringLiteral("Desktop")},
                "something was written beside the folder", besides.join(u'|').toUtf8());
    const QStringList inside = QDir(folder).entryList(everything);
    if (saved.ok) {
        fuzz::check(saved.error.isEmpty(), "saved with an error message", shownName);
        fuzz::check(
            saved.path == QDir::toNativeSeparators(folder + QLatin1Char('/') + name + QStringLiteral(".rtf")),
            "saved under another path", saved.path.toUtf8());
        fuzz::check(inside.size() == 1, "not exactly one file in the folder", inside.join(u'|').toUtf8());
        fuzz::check(QFile::encodeName(inside.first()) == QFile::encodeName(name + QStringLiteral(".rtf")),
                    "saved under another name", shownName);
        QFile file(folder + QLatin1Char('/') + inside.first());
        fuzz::check(file.open(QIODevice::ReadOnly), "the saved file cannot be read", shownName);
        fuzz::check(file.readAll() == QByteArray::fromStdString(Text), "the saved file is not the report",
                    shownName);
    } else {
        fuzz::check(!saved.error.isEmpty(), "refused without a message", shownName);
        fuzz::check(inside.isEmpty(), "a refusal left files behind", inside.join(u'|').toUtf8());
    }
    QDir(folder).removeRecursively();
    return 0;
}
