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

QByteArray fromView(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray tsvLine(const TableRow &row)
{
    return row.item + '\t' + row.scarcity + '\t' + row.cost + '\n';
}

QByteArray jsonObject(const RollTable &table, int rowNumber)
{
    const TableRow &row = table.rows[std::size_t(rowNumber - 1)];
    const QJsonObject object{
        {QStringLiteral("item"), QString::fromUtf8(row.item)},
        {QStringLiteral("scarcity"), QString::fromUtf8(row.scarcity)},
        {QStringLiteral("cost"), QString::fromUtf8(row.cost)},
        {QStringLiteral("category"), table.category},
        {QStringLiteral("row"), rowNumber},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

RollTable builtInTable(int category)
{
    const catalogue::ItemTable &table = catalogue::table(category);
    RollTable result{QString::fromUtf8(fromView(table.caption())).remove(QLatin1Char('&')), {}};
    result.rows.reserve(std::size_t(table.rowCount()));
    for (int k = 1; k <= table.rowCount(); ++k) {
        const catalogue::ItemRow &row = table.row(k);
        result.rows.push_back({fromView(row.name), fromView(row.scarcity), fromView(row.cost), 1});
    }
    return result;
}

QByteArray dumpTable(int category)
{
    // Every built-in row weighs 1, so the optional weight field is left out.
    const RollTable table = builtInTable(category);
    QByteArray out = "# " + table.category.toUtf8()
        + ", a built-in oddmentor table. Fields separated by tabs: item, scarcity, cost and an optional "
          "weight (1 by default)\n";
    for (const TableRow &row : table.rows)
        out += tsvLine(row);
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

void Columns::widen(const std::vector<QByteArray> &cells)
{
    if (m_widths.size() < cells.size())
        m_widths.resize(cells.size(), 0);
    for (std::size_t i = 0; i < cells.size(); ++i)
        m_widths[i] = std::max(m_widths[i], characters(cells[i]));
}

QByteArray Columns::line(const std::vector<QByteArray> &cells) const
{
    QByteArray out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        out += cells[i];
        if (i + 1 < cells.size())
            out += QByteArray(m_widths[i] - characters(cells[i]) + 2, ' ');
    }
    return out + '\n';
}

void writeRolls(BlockWriter &out, const RollTable &table, const std::vector<int> &drawn, Format format)
{
    // Each distinct row is formatted once, however often it is drawn.
    std::vector<QByteArray> lines(table.rows.size());
    const auto lineFor = [&](int rowNumber) -> const QByteArray & {
        return lines[std::size_t(rowNumber - 1)];
    };
    const auto cells = [&](int k) {
        const TableRow &row = table.rows[std::size_t(k - 1)];
        return std::vector<QByteArray>{row.item, row.scarcity, row.cost};
    };

    switch (format) {
    case Format::Text: {
        // Columns as wide as the rows actually drawn need.
        const std::vector<QByteArray> header{"Item", "Scarcity", "Cost"};
        std::vector<bool> used(table.rows.size(), false);
        Columns columns;
        columns.widen(header);
        for (const int k : drawn) {
            if (!used[std::size_t(k - 1)])
                columns.widen(cells(k));
            used[std::size_t(k - 1)] = true;
        }
        out.write(columns.line(header));
        for (const int k : drawn) {
            if (lineFor(k).isNull())
                lines[std::size_t(k - 1)] = columns.line(cells(k));
            out.write(lineFor(k));
        }
        break;
    }
    case Format::Tsv:
        out.write("item\tscarcity\tcost\n");
        for (const int k : drawn) {
            if (lineFor(k).isNull())
                lines[std::size_t(k - 1)] = tsvLine(table.rows[std::size_t(k - 1)]);
            out.write(lineFor(k));
        }
        break;
    case Format::Json:
        // One compact object per line, so the array streams out in blocks
        // instead of being built whole in memory first.
        out.write("[\n");
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const int k = drawn[i];
            if (lineFor(k).isNull())
                lines[std::size_t(k - 1)] = jsonObject(table, k);
            out.write(lineFor(k));
            out.write(i + 1 < drawn.size() ? ",\n" : "\n");
        }
        out.write("]\n");
        break;
    }
}

} // namespace cli
