// A file name as the system gives it, in bytes, and back. Bytes that are
// not UTF-8 (a name from a Latin-1 system, say) are kept as the code points
// U+DC80 to U+DCFF, so such a file can still be named, opened and shown.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tables {

QString pathFromBytes(QByteArrayView bytes);
QByteArray bytesOfPath(const QString &path);

} // namespace tables
