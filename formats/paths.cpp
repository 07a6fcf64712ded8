/*
 * Turns a file name's bytes into a QString and back without loss: valid UTF-8 is decoded, and each
 * other byte becomes U+DC00 plus the byte, which bytesOfPath writes back as that byte.
 */
#include "paths.h"

namespace tables {

QString pathFromBytes(QByteArrayView bytes)
{
    QString path;
    path.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        // The longest valid UTF-8 sequence at i: 1 to 4 bytes.
        qsizetype length = 0;
        // The loop stops at the first n whose slice is valid, and shorter prefixes of a multibyte
        // sequence are never valid, so C3 A9 gives length 2.
        for (qsizetype n = 1; n <= 4 && i + n <= bytes.size() && length == 0; ++n)
            if (bytes.sliced(i, n).isValidUtf8() && (n == 1 || (uchar(bytes[i]) >= 0xC0)))
                length = n;
        if (length > 0) {
            // Decoded by hand: QString::fromUtf8 and fromUcs4 drop a U+FEFF they start with.
            char32_t code = length == 1 ? uchar(bytes[i]) : uchar(bytes[i]) & (0x7F >> length);
            for (qsizetype k = 1; k < length; ++k)
                code = (code << 6) | (uchar(bytes[i + k]) & 0x3F);
            if (QChar::requiresSurrogates(code)) {
                path += QChar(QChar::highSurrogate(code));
                path += QChar(QChar::lowSurrogate(code));
            } else {
                path += QChar(char16_t(code));
            }
            i += length;
        } else {
            // ASCII bytes always decode above, so this code unit falls in 0xDC80 to 0xDCFF.
            path += QChar(char16_t(0xDC00 + uchar(bytes[i])));
            ++i;
        }
    }
    return path;
}

QByteArray bytesOfPath(const QString &path)
{
    QByteArray bytes;
    qsizetype from = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        // A low surrogate right after a high one is half of a real pair and stays UTF-8.
        const bool lone = u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !path[i - 1].isHighSurrogate());
        if (lone) {
            bytes += path.sliced(from, i - from).toUtf8();
            bytes += char(u - 0xDC00);
            from = i + 1;
        }
    }
    return bytes + path.sliced(from).toUtf8();
}

} // namespace tables
