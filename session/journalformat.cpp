/*
 * Encodes and replays the journal file: a header of magic bytes and a version, then records, each
 * framed by a payload length and a CRC of the payload. Every payload starts with a kind ('S' for a
 * whole snapshot, 'D' for a change against the state before), a time and a row count. Writer and
 * Reader do the little-endian encoding, with texts written as UTF-16 units. readJournal applies
 * records in order and stops at the first one that is torn, fails its check or would leave the
 * panes uneven.
 */
#include "journalformat.h"

#include <QtEndian>

#include <array>
#include <limits>

namespace session {
namespace {

constexpr char Magic[] = "ODDJ";
constexpr quint8 Version = 1;
// The header is the four magic bytes and the version; each record starts with a 32-bit payload
// length and a 32-bit checksum.
constexpr qsizetype HeaderSize = 5;
constexpr qsizetype RecordHead = 8;

// Built at compile time for the byte-at-a-time CRC in crc32. Entry n is n put through eight right
// shifts, xoring the constant whenever a 1 bit falls off.
constexpr std::array<quint32, 256> crcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

class Writer {
public:
    void u8(quint8 v) { m_bytes.append(char(v)); }
    void u16(quint16 v) { put(v); }
    void u32(quint32 v) { put(v); }
    void i32(qint32 v) { put(v); }
    void i64(qint64 v) { put(v); }
    void text(QStringView s)
    {
        // A text is its count of UTF-16 units, then each unit, so surrogate pairs pass through as
        // two units.
        u32(quint32(s.size()));
        for (QChar c : s)
            u16(c.unicode());
    }
    void source(const Origin &o)
    {
        i32(o.category);
        text(o.file);
        text(o.table);
    }
    void origins(const quint16 *from, qsizetype count)
    {
        u32(quint32(count));
        for (qsizetype i = 0; i < count; ++i)
            u16(from[i]);
    }
    // The payload framed as a record.
    QByteArray record() const
    {
        QByteArray framed(RecordHead, Qt::Uninitialized);
        qToLittleEndian(quint32(m_bytes.size()), framed.data());
        qToLittleEndian(crc32(m_bytes), framed.data() + 4);
        return framed + m_bytes;
    }

private:
    template<typename T> void put(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        m_bytes.append(b, sizeof(T));
    }
    QByteArray m_bytes;
};

// Reads a payload; any read past its end leaves ok false.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_bytes.size(); }
    quint8 u8() { return get<quint8>(); }
    quint16 u16() { return get<quint16>(); }
    quint32 u32() { return get<quint32>(); }
    qint32 i32() { return get<qint32>(); }
    qint64 i64() { return get<qint64>(); }
    QString text()
    {
        const quint32 units = u32();
        // Each unit takes two bytes, so a count above half of what is left is refused before the
        // string is allocated. Example: 10 bytes left allow at most 5 units.
        if (!m_ok || units > quint64(m_bytes.size() - m_at) / 2) {
            m_ok = false;
            return {};
        }
        QString s(qsizetype(units), Qt::Uninitialized);
        for (QChar &c : s)
            c = QChar(u16());
        return s;
    }
    Origin source()
    {
        Origin o;
        o.category = i32();
        o.file = text();
        o.table = text();
        return o;
    }
    std::vector<quint16> origins()
    {
        const quint32 count = u32();
        if (!m_ok || count > quint64(m_bytes.size() - m_at) / 2) {
            m_ok = false;
            return {};
        }
        std::vector<quint16> o(count);
        for (quint16 &v : o)
            v = u16();
        return o;
    }

private:
    template<typename T> T get()
    {
        // Once a read fails, every later read returns 0 without moving, so a caller may read a
        // whole payload and test ok() once.
        if (!m_ok || m_bytes.size() - m_at < qsizetype(sizeof(T))) {
            m_ok = false;
            return 0;
        }
        const T v = qFromLittleEndian<T>(m_bytes.data() + m_at);
        m_at += sizeof(T);
        return v;
    }
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

void start(Writer &w, char kind, const QDateTime &at, const Panes &panes)
{
    // Every payload begins alike, so readJournal reads the kind, the time in milliseconds and the
    // rows with text before it knows which record it holds.
    w.u8(quint8(kind));
    w.i64(at.toMSecsSinceEpoch());
    w.u32(quint32(panes.rowsWithText()));
}

// The part of the two that differs: the length of what they start with
// and of what they end with, not overlapping.
template<typename T>
std::pair<qsizetype, qsizetype> sameEnds(const T *a, qsizetype na, const T *b, qsizetype nb)
{
    // Example: "abcXYdef" and "abcZdef" give head 3 and tail 3, so the change is "XY" to "Z". The
    // tail is bounded by na - head, so "aa" and "aaa" give head 2 and tail 0.
    qsizetype head = 0;
    while (head < na && head < nb && a[head] == b[head])
        ++head;
    qsizetype tail = 0;
    while (tail < na - head && tail < nb - head && a[na - 1 - tail] == b[nb - 1 - tail])
        ++tail;
    return {head, tail};
}

// Where a replace of removed units at pos fits in size units.
bool fits(quint32 pos, quint32 removed, qsizetype size)
{
    // pos + removed is never formed, so neither can overflow. With size 5, pos 5 and removed 0
    // fit, but pos 3 and removed 3 do not.
    return pos <= quint64(size) && removed <= quint64(size) - pos;
}

// The journal's state while it is read: the panes and their row counts,
// kept as each record changes them, so a record that would leave the panes
// uneven is caught without counting every row again.
struct Replay {
    Panes panes;
    std::array<qsizetype, 3> rows{};
};

bool readSnapshot(Reader &r, Replay &state)
{
    // Reading into a fresh Replay and assigning it only on success leaves state as it was when the
    // snapshot is bad. An empty text counts as one row.
    Replay next;
    for (std::size_t j = 0; j < 3; ++j) {
        next.panes.texts[j] = r.text();
        next.rows[j] = next.panes.texts[j].count(QLatin1Char('\n')) + 1;
    }
    const quint32 sources = r.u32();
    for (quint32 i = 0; r.ok() && i < sources; ++i)
        next.panes.sources.push_back(r.source());
    next.panes.origins = r.origins();
    // A snapshot must use up its payload exactly and leave the panes level.
    if (!r.ok() || !r.atEnd() || !next.panes.isLevel())
        return false;
    state = std::move(next);
    return true;
}

bool readDelta(Reader &r, Replay &state)
{
    struct TextChange {
        quint32 pos, removed;
        QString added;
    };
    std::array<TextChange, 3> texts;
    for (TextChange &t : texts) {
        t.pos = r.u32();
        t.removed = r.u32();
        t.added = r.text();
    }
    std::vector<Origin> sources;
    const quint32 count = r.u32();
    for (quint32 i = 0; r.ok() && i < count; ++i)
        sources.push_back(r.source());
    const quint32 pos = r.u32();
    const quint32 removed = r.u32();
    const std::vector<quint16> origins = r.origins();
    // Everything is read and checked before state changes, so a rejected delta leaves the replay
    // as the last good record left it. The sum bound keeps each source nameable by a 16-bit
    // origin.
    if (!r.ok() || !r.atEnd() || !fits(pos, removed, qsizetype(state.panes.origins.size()))
        || state.panes.sources.size() + sources.size() > std::numeric_limits<quint16>::max())
        return false;
    for (std::size_t j = 0; j < 3; ++j)
        if (!fits(texts[j].pos, texts[j].removed, state.panes.texts[j].size()))
            return false;
    // rows is the origin count after the edit, and every text's row count must match it. Example:
    // 4 origins with 1 removed and 2 added give 5, and so does a 4-row text that loses one newline
    // and gains two.
    const qsizetype rows = qsizetype(state.panes.origins.size()) - removed + qsizetype(origins.size());
    const std::size_t knownSources = state.panes.sources.size() + sources.size();
    // An origin may be at most the number of sources known once this record's sources are added.
    for (quint16 o : origins)
        if (o > knownSources)
            return false;
    std::array<qsizetype, 3> after{};
    for (std::size_t j = 0; j < 3; ++j) {
        // The slice stays in range because fits passed for this text above.
        const QStringView gone = QStringView(state.panes.texts[j]).sliced(texts[j].pos, texts[j].removed);
        after[j] = state.rows[j] - gone.count(QLatin1Char('\n')) + texts[j].added.count(QLatin1Char('\n'));
        if (after[j] != rows)
            return false;
    }
    for (std::size_t j = 0; j < 3; ++j)
        state.panes.texts[j].replace(texts[j].pos, texts[j].removed, texts[j].added);
    state.rows = after;
    state.panes.sources.insert(state.panes.sources.end(), sources.begin(), sources.end());
    auto &o = state.panes.origins;
    o.erase(o.begin() + pos, o.begin() + pos + removed);
    o.insert(o.begin() + pos, origins.begin(), origins.end());
    return true;
}

} // namespace

quint32 crc32(QByteArrayView bytes)
{
    static constexpr std::array<quint32, 256> table = crcTable();
    // Starts from all ones and inverts at the end. Each byte picks its table entry by the low byte
    // of the running value xored with it.
    quint32 c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray journalHeader()
{
    return QByteArray(Magic, 4) + char(Version);
}

QByteArray snapshotRecord(const Panes &panes, const QDateTime &at)
{
    Writer w;
    start(w, 'S', at, panes);
    for (const QString &text : panes.texts)
        w.text(text);
    w.u32(quint32(panes.sources.size()));
    for (const Origin &o : panes.sources)
        w.source(o);
    w.origins(panes.origins.data(), qsizetype(panes.origins.size()));
    return w.record();
}

QByteArray deltaRecord(const Panes &from, const Panes &to, const QDateTime &at)
{
    // A delta can only append sources. When to's sources do not start with all of from's, this
    // returns an empty array, and the journal writes a snapshot instead.
    if (to.sources.size() < from.sources.size()
        || !std::equal(from.sources.begin(), from.sources.end(), to.sources.begin()))
        return {};
    Writer w;
    start(w, 'D', at, to);
    for (std::size_t j = 0; j < 3; ++j) {
        const QString &a = from.texts[j], &b = to.texts[j];
        const auto [head, tail] = sameEnds(a.constData(), a.size(), b.constData(), b.size());
        w.u32(quint32(head));
        // removed is the length of from's changed middle, and the text written is to's middle,
        // which readDelta puts at head.
        w.u32(quint32(a.size() - head - tail));
        w.text(QStringView(b).sliced(head, b.size() - head - tail));
    }
    w.u32(quint32(to.sources.size() - from.sources.size()));
    for (auto o = to.sources.begin() + qsizetype(from.sources.size()); o != to.sources.end(); ++o)
        w.source(*o);
    const qsizetype na = qsizetype(from.origins.size()), nb = qsizetype(to.origins.size());
    const auto [head, tail] = sameEnds(from.origins.data(), na, to.origins.data(), nb);
    w.u32(quint32(head));
    w.u32(quint32(na - head - tail));
    w.origins(to.origins.data() + head, nb - head - tail);
    return w.record();
}

Replayed readJournal(QByteArrayView bytes)
{
    Replayed result;
    // A short or foreign header gives a result with no records, which is not valid.
    if (bytes.size() < HeaderSize || bytes.first(4) != QByteArrayView(Magic, 4)
        || quint8(bytes[4]) != Version)
        return result;
    Replay state;
    qsizetype at = HeaderSize;
    // Fewer than RecordHead bytes left, a length past the end or a bad checksum ends the replay,
    // so a torn tail keeps every record before it.
    while (bytes.size() - at >= RecordHead) {
        const quint32 length = qFromLittleEndian<quint32>(bytes.data() + at);
        const quint32 sum = qFromLittleEndian<quint32>(bytes.data() + at + 4);
        if (length > quint64(bytes.size() - at - RecordHead))
            break;
        const QByteArrayView payload = bytes.sliced(at + RecordHead, length);
        if (crc32(payload) != sum)
            break;
        Reader r(payload);
        const quint8 kind = r.u8();
        const qint64 time = r.i64();
        const quint32 rows = r.u32();
        // Only the first record may be a delta's base: it is a snapshot.
        const bool read =
            kind == 'S' ? readSnapshot(r, state) : kind == 'D' && result.records > 0 && readDelta(r, state);
        // A record that cannot be read ends the replay as a torn one does. A later 'S' replaces
        // the whole state, since readSnapshot rebuilds it from nothing.
        if (!read)
            break;
        result.at = QDateTime::fromMSecsSinceEpoch(time, Qt::UTC);
        result.rows = int(std::min<quint32>(rows, std::numeric_limits<int>::max()));
        ++result.records;
        at += RecordHead + length;
        result.goodBytes = at;
    }
    result.valid = result.records > 0;
    result.panes = std::move(state.panes);
    return result;
}

} // namespace session
