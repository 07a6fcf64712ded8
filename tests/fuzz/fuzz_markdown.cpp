// Feeds the Markdown reader whole notes: pipe tables among prose, headings,
// code blocks and front matter, with roll columns and inline formatting.
#include "readercheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > fuzz::MaxInput)
        return -1;
    fuzz::checkReader(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                      tables::Format::Markdown);
    return 0;
}
