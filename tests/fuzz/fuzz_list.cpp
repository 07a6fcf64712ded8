// Feeds the readers through the format the bytes look like, as standard
// input and files of other suffixes are read: plain lists of one result a
// line, numbered or not, and the formats they are told apart from.
#include "readercheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > fuzz::MaxInput)
        return -1;
    fuzz::checkReader(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                      tables::Format::Sniff);
    return 0;
}
