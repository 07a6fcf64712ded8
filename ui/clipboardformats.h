// The text forms rows take on the clipboard: tab-separated lines, which
// spreadsheets and the panes themselves paste, a Markdown table, and the
// program's own form, which keeps each row's fields exactly and the table
// it was rolled from.
#pragma once

#include "roworigin.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QMimeData;

namespace ui {

// One row as the panes show it: its Item, Scarcity and Cost lines.
using RowFields = std::array<QString, 3>;

// Rows with the table each came from (a default RowOrigin for a typed row).
struct CopiedRows {
    std::vector<RowFields> fields;
    std::vector<RowOrigin> origins;
};

// The program's own clipboard type for whole rows.
inline constexpr char RowsMimeType[] = "application/x-oddmentor-rows";

// Rows as tab-separated lines, one a row.
QString rowsAsText(const std::vector<RowFields> &rows);
// Rows as a Markdown table under the headings Item, Scarcity and Cost.
QString rowsAsMarkdown(const std::vector<RowFields> &rows);

// Rows in the program's own form, and back; nothing for bytes that are not
// in it. Read back, a field holds no line break.
QByteArray rowsAsData(const CopiedRows &rows);
std::optional<CopiedRows> rowsFromData(const QByteArray &data);
// Text whose every line holds exactly two tabs (Copy Rows, a spreadsheet's
// rows) as one row a line; nothing for any other text.
std::optional<std::vector<RowFields>> rowsFromTabText(const QString &text);

// Whole rows for the clipboard or a drag: tab-separated text and the
// program's own form.
QMimeData *rowsMimeData(const CopiedRows &rows);
// The rows that pasting source inserts whole: the program's own form, or
// tab-separated rows as typed rows; nothing for other text.
std::optional<CopiedRows> rowsOf(const QMimeData *source);

} // namespace ui
