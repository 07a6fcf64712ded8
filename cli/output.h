// What the command line prints: drawn rows as aligned text, TSV or JSON, and
// built-in tables as table files, written to a device in large blocks.
#pragma once

#include "tablefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <vector>

namespace cli {

enum class Format { Text, Tsv, Json };

// A table to roll on: a built-in one or the referee's own.
struct RollTable {
    QString category; // the caption without '&', or the file's name without extension
    std::vector<TableRow> rows;
};

RollTable builtInTable(int category);

// The built-in table of a category (1 to 7) in the table-file format, under
// a '#' line naming it, so that it rolls back through --table.
QByteArray dumpTable(int category);

// Collects output and hands it to the device a megabyte at a time, so a
// million lines cost a few dozen writes. Keeps the first write error.
class BlockWriter {
public:
    explicit BlockWriter(QIODevice &device);
    void write(QByteArrayView bytes);
    // Writes what is left; false when any write failed.
    bool finish();
    QString errorString() const { return m_error; }

private:
    void flush();
    QIODevice &m_device;
    QByteArray m_buffer;
    QString m_error;
};

// Lines of cells padded to the widest cell of each column, two spaces
// apart, with no padding after the last column. Widths count characters.
class Columns {
public:
    void widen(const std::vector<QByteArray> &cells);
    QByteArray line(const std::vector<QByteArray> &cells) const;

private:
    std::vector<qsizetype> m_widths;
};

// Writes the drawn rows (row numbers from 1) of table in the given format.
void writeRolls(BlockWriter &out, const RollTable &table, const std::vector<int> &drawn, Format format);

} // namespace cli
