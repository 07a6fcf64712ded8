// Feeds the session journal's reader. Whatever it reads must be level
// panes, the same when only the good records are read, and the same again
// once written whole as a snapshot; the tail it stopped at is never read.
#include "fuzzcheck.h"
#include "journalformat.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > fuzz::MaxInput)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const session::Replayed read = session::readJournal(bytes);
    fuzz::check(read.goodBytes <= bytes.size(), "good bytes past the end", bytes);
    fuzz::check(read.valid == (read.records > 0), "valid without records", bytes);
    if (!read.valid)
        return 0;
    fuzz::check(read.panes.isLevel(), "replayed panes are uneven", bytes);

    const session::Replayed good = session::readJournal(bytes.first(read.goodBytes));
    fuzz::check(good.panes == read.panes && good.records == read.records && good.at == read.at,
                "the good records alone read otherwise", bytes);

    const QByteArray again = session::journalHeader() + session::snapshotRecord(read.panes, read.at);
    const session::Replayed back = session::readJournal(again);
    fuzz::check(back.valid && back.panes == read.panes && back.at == read.at
                    && back.rows == read.panes.rowsWithText(),
                "a snapshot of the panes reads back otherwise", again);
    const QByteArray unchanged = again + session::deltaRecord(read.panes, read.panes, read.at);
    fuzz::check(session::readJournal(unchanged).panes == read.panes, "an empty delta changes the panes",
                unchanged);
    return 0;
}
