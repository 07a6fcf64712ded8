// What the command line prints: rolled results as aligned text, TSV or
// JSON, and built-in tables as table files, written to a device in large
// blocks.
#pragma once

#include "blockwriter.h"
#include "book.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

namespace cli {

enum class Format { Text, Tsv, Json };

// The built-in table of a category (1 to 7) in the table-file format, under
// a '#' line naming it, so that it rolls back through --table.
QByteArray dumpTable(int category);

using checking::BlockWriter;

// A device that keeps nothing and counts what is written to it, failing
// once more than limit bytes would be written.
class ByteCounter final : public QIODevice {
public:
    explicit ByteCounter(qint64 limit);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    qint64 m_limit, m_written = 0;
};

// The columns a terminal gives UTF-8 text: two for a wide character, none
// for a combining mark or an invisible format character, one for the rest
// (and for a byte that does not decode).
qsizetype columns(QByteArrayView text);

// Lines of cells padded to the widest cell of each column, two spaces
// apart, with no padding after the last column. Widths count the columns a
// terminal gives each cell and stop at MaxWidth: a longer cell overflows its column, so a huge cell
// costs its own bytes and no padding on every other line.
class Columns {
public:
    static constexpr qsizetype MaxWidth = 40;
    void widen(std::initializer_list<QByteArrayView> cells);
    QByteArray line(std::initializer_list<QByteArrayView> cells) const;
    void write(BlockWriter &out, std::initializer_list<QByteArrayView> cells) const;

private:
    std::vector<qsizetype> m_widths;
};

// Calls its argument once for every result of a run, in order; called
// again, it gives the same results.
using Results = std::function<void(const std::function<void(const tables::Result &)> &)>;

// What --total and --group add to the results.
struct Summary {
    bool total = false; // a last line (text), row (tsv) or object (json) with the sum of the prices
    bool group = false; // identical results once, with their count
};

// Writes the results in the given format; category names the rolled table,
// the table'th of its book, in JSON.
void writeRolls(BlockWriter &out, const QString &category, int table, Format format, const Results &results,
                Summary summary = {});

// The bytes writeRolls() prints for the same results, counted without
// writing them, one result at a time.
class OutputSize {
public:
    OutputSize(const QString &category, Format format);
    void add(const tables::Result &r);
    // The bytes so far: exact for tsv and json; for text, the least the
    // lines can take until every result is in and the widths are known.
    qint64 atLeast() const;
    // The bytes of the whole output, once every result has been added.
    qint64 total() const;

private:
    struct Column {
        qint64 bytes = 0, narrow = 0, narrowColumns = 0, widest = 0; // narrow: cells up to MaxWidth
    };
    Format m_format;
    qint64 m_categoryJson = 0;
    qint64 m_results = 0, m_bytes = 0;
    Column m_columns[3];
};

} // namespace cli
