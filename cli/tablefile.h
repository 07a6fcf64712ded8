// The referee's own item tables: UTF-8 text, one row per line, fields
// item, scarcity, cost and an optional weight separated by tabs.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <vector>

namespace cli {

inline constexpr int MaxTableRows = 1'000'000;
inline constexpr std::uint32_t MaxWeight = 1'000'000;
inline constexpr qint64 MaxTableBytes = 64 * 1024 * 1024;

// One row to roll on. The fields are UTF-8 text as printed.
struct TableRow {
    QByteArray item;
    QByteArray scarcity;
    QByteArray cost; // "--" when the file leaves it empty
    std::uint32_t weight = 1;
};

// The rows of a table file, or why it was refused.
struct TableResult {
    std::vector<TableRow> rows;
    QString error; // empty when the rows were read
    int line = 0;  // line the error is on; 0 when it concerns the whole file
    bool ok() const { return error.isEmpty(); }
};

// Reads rows from the bytes of a table file. A byte-order mark at the start
// and CR LF line ends are accepted; blank lines and lines whose first
// non-blank character is '#' are skipped. Control characters, a CR inside a
// line and a byte-order mark anywhere else are refused.
TableResult parseTable(const QByteArray &bytes);

// Reads a table from device (standard input, say) to its end and parses it.
TableResult readTable(QIODevice &device);

// Reads and parses the file at path, refusing missing, unreadable and
// oversized files and folders.
TableResult readTableFile(const QString &path);

} // namespace cli
