// Where a row of the result panes came from, as the rows, the clipboard and
// the session journal remember it.
#pragma once

#include <QString>

namespace ui {

// Where a rolled row came from: a built-in category, or a table of one of
// the referee's own files, by the file's absolute path and the table's name.
struct RowOrigin {
    int category = 0; // 1 to 7; 0 for a table of a file
    QString file;
    QString table;
    int draws = 1; // a grouped row stands for this many draws, and rerolls as many
    bool operator==(const RowOrigin &) const = default;
};

} // namespace ui
