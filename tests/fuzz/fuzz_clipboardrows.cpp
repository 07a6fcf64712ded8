// Feeds the readers of rows pasted into the panes: the first byte picks the
// program's own clipboard form or tab-separated text. Rows read in the own
// form are written again and read back the same; no field ever holds a line
// break, which would put the panes' rows out of step; tab-separated rows
// have three fields without a tab, and as many come back from Copy Rows.
#include "clipboardformats.h"
#include "fuzzcheck.h"

#include <cstdint>

namespace {

bool oneLine(const QString &field)
{
    for (const QChar c : field)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > fuzz::MaxInput)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        const std::optional<std::vector<ui::RowFields>> rows = ui::rowsFromTabText(QString::fromUtf8(bytes));
        if (!rows)
            return 0;
        for (const ui::RowFields &row : *rows)
            for (const QString &field : row)
                fuzz::check(!field.contains(QLatin1Char('\t')) && oneLine(field),
                            "a field holds a tab or a line break", bytes);
        const std::optional<std::vector<ui::RowFields>> again = ui::rowsFromTabText(ui::rowsAsText(*rows));
        fuzz::check(again && again->size() == rows->size(), "copied rows do not paste back as many", bytes);
        return 0;
    }
    const std::optional<ui::CopiedRows> rows = ui::rowsFromData(bytes);
    if (!rows)
        return 0;
    fuzz::check(rows->fields.size() == rows->origins.size() && !rows->fields.empty(),
                "rows and origins differ", bytes);
    for (const ui::RowFields &row : rows->fields)
        for (const QString &field : row)
            fuzz::check(oneLine(field), "a field holds a line break", bytes);
    const QByteArray written = ui::rowsAsData(*rows);
    const std::optional<ui::CopiedRows> again = ui::rowsFromData(written);
    fuzz::check(again && again->fields == rows->fields && again->origins == rows->origins,
                "rows written again read back changed", written);
    return 0;
}
