#include "output.h"

#include "catalogue.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace cli {
namespace {

constexpr qsizetype BlockSize = 1 << 20;

// Characters in UTF-8 text: every byte that does not continue a sequence.
qsizetype characters(QByteArrayView text)
{
    qsizetype n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

QByteArrayView view(std::string_view text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

} // namespace

QByteArray dumpTable(int category)
{
    // Every built-in row weighs 1, so the optional weight field is left out.
    const catalogue::ItemTable &table = catalogue::table(category);
    QByteArray out = "# " + view(table.caption()).toByteArray().replace("&", "")
        + ", a built-in oddmentor table. Fields separated by tabs: item, scarcity, cost and an optional "
          "weight (1 by default)\n";
    for (int k = 1; k <= table.rowCount(); ++k) {
        const catalogue::ItemRow &row = table.row(k);
        out += view(row.name).toByteArray() + '\t' + view(row.scarcity).toByteArray() + '\t'
            + view(row.cost).toByteArray() + '\n';
    }
    return out;
}

BlockWriter::BlockWriter(QIODevice &device) : m_device(device)
{
    m_buffer.reserve(BlockSize + 4096);
}

void BlockWriter::write(QByteArrayView bytes)
{
    // In place rather than through QByteArray::append: results come in many
    // short pieces.
    const qsizetype at = m_buffer.size();
    m_buffer.resize(at + bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(m_buffer.data() + at, bytes.data(), std::size_t(bytes.size()));
    if (m_buffer.size() >= BlockSize)
        flush();
}

void BlockWriter::flush()
{
    // After a failure the rest is dropped: nothing more can reach the reader.
    for (qsizetype done = 0; m_error.isEmpty() && done < m_buffer.size();) {
        const qint64 n = m_device.write(m_buffer.constData() + done, m_buffer.size() - done);
        if (n <= 0)
            m_error = m_device.errorString();
        else
            done += qsizetype(n);
    }
    m_buffer.resize(0); // keeps the block's memory for the next one, unlike clear()
}

bool BlockWriter::finish()
{
    flush();
    return m_error.isEmpty();
}

void Columns::widen(std::initializer_list<QByteArrayView> cells)
{
    if (m_widths.size() < cells.size())
        m_widths.resize(cells.size(), 0);
    std::size_t i = 0;
    for (const QByteArrayView cell : cells) {
        m_widths[i] = std::min(MaxWidth, std::max(m_widths[i], characters(cell)));
        ++i;
    }
}

QByteArray Columns::line(std::initializer_list<QByteArrayView> cells) const
{
    QByteArray out;
    std::size_t i = 0;
    for (const QByteArrayView cell : cells) {
        out += cell;
        if (++i < cells.size())
            out += QByteArray(std::max<qsizetype>(m_widths[i - 1] - characters(cell), 0) + 2, ' ');
    }
    return out + '\n';
}

void Columns::write(BlockWriter &out, std::initializer_list<QByteArrayView> cells) const
{
    out.write(line(cells));
}

namespace {

// Lines already formatted for results that are a row's text as written,
// by the table and row they ended on: such a row is formatted once however
// often it comes up.
class LineCache {
public:
    // The line for r, made by make; kept from its second use on, so rows
    // that come up once (every row, with --unique) cost no keeping. Made
    // afresh for a result with rolls in it.
    template<typename Make> QByteArrayView line(const tables::Result &r, Make make)
    {
        if (r.rolled) {
            m_fresh = make();
            return m_fresh;
        }
        if (m_lines.size() <= std::size_t(r.finalTable))
            m_lines.resize(std::size_t(r.finalTable) + 1);
        auto &lines = m_lines[std::size_t(r.finalTable)];
        if (lines.size() < std::size_t(r.finalRow))
            lines.resize(std::size_t(r.finalRow));
        QByteArray &cached = lines[std::size_t(r.finalRow - 1)];
        if (!cached.isEmpty())
            return cached;
        if (cached.isNull()) {
            cached = QByteArray(""); // seen once: empty, not null, nothing allocated
            m_fresh = make();
            return m_fresh;
        }
        cached = make();
        return cached;
    }

private:
    std::vector<std::vector<QByteArray>> m_lines;
    QByteArray m_fresh;
};

} // namespace

void writeRolls(BlockWriter &out, const QString &category, int table, Format format, const Results &results)
{
    switch (format) {
    case Format::Text: {
        // Columns as wide as the results actually drawn need: a first pass
        // measures them, a second prints the same results.
        Columns columns;
        columns.widen({"Item", "Scarcity", "Cost"});
        LineCache measured;
        results([&](const tables::Result &r) {
            measured.line(r, [&] {
                columns.widen({r.item, r.scarcity, r.cost});
                return QByteArrayLiteral("measured");
            });
        });
        columns.write(out, {"Item", "Scarcity", "Cost"});
        LineCache lines;
        results([&](const tables::Result &r) {
            out.write(lines.line(r, [&] { return columns.line({r.item, r.scarcity, r.cost}); }));
        });
        break;
    }
    case Format::Tsv: {
        out.write("item\tscarcity\tcost\n");
        LineCache lines;
        results([&](const tables::Result &r) {
            if (r.rolled) { // made once only: straight out, piece by piece
                for (const QByteArrayView piece :
                     {QByteArrayView(r.item), QByteArrayView("\t"), QByteArrayView(r.scarcity),
                      QByteArrayView("\t"), QByteArrayView(r.cost), QByteArrayView("\n")})
                    out.write(piece);
                return;
            }
            out.write(lines.line(r, [&] {
                return r.item.toByteArray() + '\t' + r.scarcity.toByteArray() + '\t' + r.cost.toByteArray()
                    + '\n';
            }));
        });
        break;
    }
    case Format::Json: {
        // One compact object per line, so the array streams out in blocks
        // instead of being built whole in memory first.
        out.write("[");
        bool first = true;
        // A result that is a row as written, not reached through another
        // table, is formatted once however often it comes up.
        std::vector<QByteArray> asWritten;
        results([&](const tables::Result &r) {
            out.write(first ? "\n" : ",\n");
            first = false;
            const bool same = !r.rolled && r.finalRow == r.row && r.finalTable == table;
            if (same && std::size_t(r.row) <= asWritten.size()
                && !asWritten[std::size_t(r.row - 1)].isNull()) {
                out.write(asWritten[std::size_t(r.row - 1)]);
                return;
            }
            const QJsonObject object{
                {QStringLiteral("item"), QString::fromUtf8(r.item)},
                {QStringLiteral("scarcity"), QString::fromUtf8(r.scarcity)},
                {QStringLiteral("cost"), QString::fromUtf8(r.cost)},
                {QStringLiteral("category"), category},
                {QStringLiteral("row"), r.row},
            };
            const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
            if (same) {
                if (asWritten.size() < std::size_t(r.row))
                    asWritten.resize(std::size_t(r.row));
                asWritten[std::size_t(r.row - 1)] = line;
            }
            out.write(line);
        });
        out.write("\n]\n");
        break;
    }
    }
}

} // namespace cli
