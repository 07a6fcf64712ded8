// Writes a report into a folder, all or nothing.
#pragma once

#include <QString>

#include <string>

namespace report {

struct SaveResult {
    bool ok = false;
    QString path;  // the full native path written, or that would have been
    QString error; // why it failed, in plain words; empty on success
};

// The longest file name, in bytes, that can still be replaced atomically:
// the temporary file beside it adds seven bytes to the 255 that file
// systems allow.
inline constexpr int MaxFileNameBytes = 248;

// Saves text as folder/name + ".rtf", creating the folder when it is missing.
// The file is written to a temporary file and renamed over the old one only
// when every byte has reached the disk, so a failure (a full disk, a file-size
// limit) leaves any earlier report untouched and no temporary file behind. A name
// with a path separator is refused: the report stays in the folder.
SaveResult saveReport(const QString &folder, const QString &name, const std::string &text);

} // namespace report
