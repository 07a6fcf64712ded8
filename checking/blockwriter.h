// Text written to a device in large blocks, so a million lines cost a few
// dozen writes: what --check and the command line's results go through.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <initializer_list>
#include <memory>

namespace checking {

// Collects output and hands it to the device a megabyte at a time. Keeps
// the first write error.
class BlockWriter {
public:
    explicit BlockWriter(QIODevice &device);
    void write(QByteArrayView bytes);
    // The pieces of one line, in one step.
    void write(std::initializer_list<QByteArrayView> pieces);
    // Writes what is left; false when any write failed.
    bool finish();
    QString errorString() const { return m_error; }

private:
    void flush();
    void writeOut(const char *bytes, qsizetype size);
    QIODevice &m_device;
    // One block, filled to m_used: a plain array, since a result's pieces
    // are short and each costs no more than copying its bytes.
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_used = 0;
    QString m_error;
};

} // namespace checking
