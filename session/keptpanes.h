// session/: the window's panes kept on disk as they change, so that a
// crash, kill -9 or a power cut loses at most the last second, and an
// earlier session can be opened again. Plain Qt Core; it includes nothing
// of the windows. Entry points: Journal writes a session (journal.h),
// readJournal() and storedSessions() read them back (journalformat.h,
// journal.h); Store and Clock are where the files and the time come from.
#pragma once

#include <QString>

#include <array>
#include <vector>

namespace session {

// The table a rolled row came from: a built-in category, or a table of one
// of the referee's files, by the file's absolute path and the table's name.
struct Origin {
    int category = 0; // 1 to 7; 0 for a table of a file
    QString file;
    QString table;
    bool operator==(const Origin &) const = default;
};

// What the three panes hold, read across as one table of rows.
struct Panes {
    // Item, Scarcity and Cost; each row ends with '\n' but the last.
    std::array<QString, 3> texts;
    // The tables rows were rolled from.
    std::vector<Origin> sources;
    // One per row: 0 for a typed row, else 1 + an index into sources.
    std::vector<quint16> origins;

    bool operator==(const Panes &) const = default;

    // Rows with text in any pane.
    int rowsWithText() const;
    // Every pane holds origins.size() rows and every origin names a source.
    bool isLevel() const;
    // Pads the panes with empty rows, and origins with typed ones, up to
    // the longest of them; an origin that names no source becomes typed.
    void level();
};

} // namespace session
