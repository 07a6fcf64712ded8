// A session's journal file: a header, then records that each hold the
// panes whole (a snapshot) or what changed since the record before (a
// delta). Each record is its payload's length and CRC-32, then the payload,
// so a write cut short by a crash or a power cut shows as a record that is
// too short or fails its checksum, and reading stops before it.
//
//   file    = "ODDJ" u8 version(1) record*
//   record  = u32 length, u32 crc32(payload), payload        (little-endian)
//   payload = u8 kind ('S' or 'D'), i64 time (ms since the epoch, UTC),
//             u32 rows with text, body
//   'S'     = 3 x text, u32 n, n x source, u32 m, m x u16 origin
//   'D'     = 3 x (u32 pos, u32 removed, text added),
//             u32 n, n x source (appended to the sources),
//             u32 pos, u32 removed, u32 m, m x u16 origin (put in their place)
//   text    = u32 UTF-16 units, the units; source = i32 category, text file, text table
//
// Positions count UTF-16 units of the pane's text, rows joined by '\n'.
#pragma once

#include "keptpanes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

namespace session {

// The CRC-32 of IEEE 802.3 (as zlib and PNG use).
quint32 crc32(QByteArrayView bytes);

// What a journal file starts with.
QByteArray journalHeader();
// A record of panes whole, and one of what changed from from to to (or an
// empty array when to's sources do not extend from's: write a snapshot).
QByteArray snapshotRecord(const Panes &panes, const QDateTime &at);
QByteArray deltaRecord(const Panes &from, const Panes &to, const QDateTime &at);

struct Replayed {
    bool valid = false;      // the header and at least one record read
    Panes panes;             // as of the last good record
    QDateTime at;            // when that record's change was made
    int rows = 0;            // its rows with text
    int records = 0;         // records read
    qsizetype goodBytes = 0; // where the last good record ends
};

// The panes as the journal's records leave them, up to the first record
// that is cut short, fails its checksum or does not fit the panes.
Replayed readJournal(QByteArrayView bytes);

} // namespace session
