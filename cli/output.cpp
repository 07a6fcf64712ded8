#include "output.h"

#include "catalogue.h"

#include <QJsonDocument>
#include <QJsonObject>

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
    m_buffer.append(bytes);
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

void Columns::write(BlockWriter &out, std::initializer_list<QByteArrayView> cells) const
{
    static const QByteArray spaces(MaxWidth + 2, ' ');
    std::size_t i = 0;
    for (const QByteArrayView cell : cells) {
        out.write(cell);
        if (++i < cells.size())
            out.write(
                QByteArrayView(spaces).first(std::max<qsizetype>(m_widths[i - 1] - characters(cell), 0) + 2));
    }
    out.write("\n");
}

void writeRolls(BlockWriter &out, const QString &category, Format format, const Results &results)
{
    switch (format) {
    case Format::Text: {
        // Columns as wide as the results actually drawn need: a first pass
        // measures them, a second prints the same results.
        Columns columns;
        columns.widen({"Item", "Scarcity", "Cost"});
        results([&](const tables::Result &r) { columns.widen({r.item, r.scarcity, r.cost}); });
        columns.write(out, {"Item", "Scarcity", "Cost"});
        results([&](const tables::Result &r) { columns.write(out, {r.item, r.scarcity, r.cost}); });
        break;
    }
    case Format::Tsv:
        out.write("item\tscarcity\tcost\n");
        results([&](const tables::Result &r) {
            out.write(r.item);
            out.write("\t");
            out.write(r.scarcity);
            out.write("\t");
            out.write(r.cost);
            out.write("\n");
        });
        break;
    case Format::Json: {
        // One compact object per line, so the array streams out in blocks
        // instead of being built whole in memory first.
        out.write("[");
        bool first = true;
        results([&](const tables::Result &r) {
            const QJsonObject object{
                {QStringLiteral("item"), QString::fromUtf8(r.item)},
                {QStringLiteral("scarcity"), QString::fromUtf8(r.scarcity)},
                {QStringLiteral("cost"), QString::fromUtf8(r.cost)},
                {QStringLiteral("category"), category},
                {QStringLiteral("row"), r.row},
            };
            out.write(first ? "\n" : ",\n");
            out.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
            first = false;
        });
        out.write("\n]\n");
        break;
    }
    }
}

} // namespace cli
