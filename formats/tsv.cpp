// Tab-separated text, the table language's own form (tables/tablefile.cpp
// reads its lines), with the rule of the files spreadsheets save: a first
// row that names the columns is no item.
#include "readers.h"
#include "shape.h"

namespace tables {
namespace {

// A row of column names: Item, Scarcity, Cost, Weight and the like, the
// first one not empty.
bool isHeaderRow(const QByteArrayView *fields, int count)
{
    for (int f = 0; f < count; ++f)
        if (!fields[f].isEmpty() && !isColumnName(fields[f]))
            return false;
    return !fields[0].isEmpty();
}

} // namespace

TextFile parseTsv(const QByteArray &bytes)
{
    return parseText(bytes, isHeaderRow);
}

} // namespace tables
