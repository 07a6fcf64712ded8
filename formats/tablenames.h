// The names a reader gives the tables of a file: each new one told apart
// from those the file has so far, in constant time, so that a file of
// thousands of tables under one heading reads in time linear in its size.
#pragma once

#include "tablefile.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstddef>

namespace tables {

class TableNames {
public:
    // wanted, or wanted and a number when a table of file has that name
    // already; an empty wanted is the file's name (the builder names the
    // first such table), then the file's name and a number. file is the
    // same file at every call, its tables added to since the last.
    QString unique(const TextFile &file, const QString &wanted, const QString &fileName);

private:
    std::size_t m_seen = 0;     // the tables of the file whose names are in m_taken
    QSet<QString> m_taken;      // their names' keys
    bool m_unnamed = false;     // one of them is named after the file
    QHash<QString, int> m_next; // by a name's key: the first number not found taken after it
};

} // namespace tables
