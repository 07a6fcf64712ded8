// Feeds the roll-table reader. Its JSON parser is its own (to keep each
// result's line); Qt's parser is the model: a file this reader takes as
// tables must be JSON to Qt as well.
#include "readercheck.h"
#include "readers.h"

#include <QJsonDocument>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > fuzz::MaxInput)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tables::TextFile file = tables::parseRollTables(bytes, QStringLiteral("fuzz"));
    if (file.ok()) {
        QJsonParseError error;
        const QByteArray json = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
        QJsonDocument::fromJson(json, &error);
        fuzz::check(error.error == QJsonParseError::NoError, "taken as tables but not JSON to Qt", bytes);
    }
    fuzz::checkReader(bytes, tables::Format::Json);
    return 0;
}
