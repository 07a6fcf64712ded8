// Feeds the CSV reader. Besides the reader's checks, the records it splits
// a file into are written again with every field quoted, the way RFC 4180
// has it, and split again: the same fields must come back.
#include "readercheck.h"
#include "readers.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > fuzz::MaxInput)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char separator : {',', ';'}) {
        QString error;
        int line = 0;
        const std::vector<tables::CsvRecord> records = tables::readCsvRecords(bytes, separator, error, line);
        if (!error.isEmpty())
            continue;
        QByteArray quoted;
        for (const tables::CsvRecord &record : records) {
            for (std::size_t c = 0; c < record.cells.size(); ++c)
                quoted += (c ? QByteArray(1, separator) : QByteArray()) + '"'
                    + QByteArray(record.cells[c]).replace("\"", "\"\"") + '"';
            quoted += "\r\n";
        }
        const std::vector<tables::CsvRecord> again = tables::readCsvRecords(quoted, separator, error, line);
        fuzz::check(error.isEmpty() && again.size() == records.size(), "quoted records do not read back",
                    quoted);
        for (std::size_t r = 0; r < records.size(); ++r)
            fuzz::check(again[r].cells == records[r].cells, "a quoted record reads back changed", quoted);
    }
    fuzz::checkReader(bytes, tables::Format::Csv);
    return 0;
}
