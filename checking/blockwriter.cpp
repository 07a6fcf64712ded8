#include "blockwriter.h"

#include <cstring>

namespace checking {
namespace {

constexpr qsizetype BlockSize = 1 << 20;

} // namespace

BlockWriter::BlockWriter(QIODevice &device) : m_device(device), m_buffer(new char[BlockSize]) {}

void BlockWriter::write(QByteArrayView bytes)
{
    write({bytes});
}

void BlockWriter::write(std::initializer_list<QByteArrayView> pieces)
{
    qsizetype n = 0;
    for (const QByteArrayView piece : pieces)
        n += piece.size();
    if (m_used + n > BlockSize) {
        flush();
        if (n > BlockSize) { // wider than a block: straight to the device
            for (const QByteArrayView piece : pieces)
                writeOut(piece.data(), piece.size());
            return;
        }
    }
    char *at = m_buffer.get() + m_used;
    for (const QByteArrayView piece : pieces) {
        // A tab or a line end byte by byte: a call to memcpy costs more.
        if (piece.size() <= 2)
            for (const char c : piece)
                *at++ = c;
        else
            at = static_cast<char *>(std::memcpy(at, piece.data(), std::size_t(piece.size()))) + piece.size();
    }
    m_used = at - m_buffer.get();
}

void BlockWriter::flush()
{
    writeOut(m_buffer.get(), m_used);
    m_used = 0;
}

void BlockWriter::writeOut(const char *bytes, qsizetype size)
{
    // After a failure the rest is dropped: nothing more can reach the reader.
    for (qsizetype done = 0; m_error.isEmpty() && done < size;) {
        const qint64 n = m_device.write(bytes + done, size - done);
        if (n <= 0)
            m_error = m_device.errorString();
        else
            done += qsizetype(n);
    }
}

bool BlockWriter::finish()
{
    flush();
    return m_error.isEmpty();
}

} // namespace checking
