#include "output.h"

#include "catalogue.h"
#include "export.h"
#include "total.h"

#include <QChar>
#include <QHash>

#include <algorithm>
#include <iterator>
#include <utility>

namespace cli {
namespace {

// Whether a terminal draws the code point two columns wide: the wide and
// full-width blocks (CJK, Hangul, kana, full-width forms) and the emoji
// drawn as pictures.
bool wide(char32_t c)
{
    static constexpr std::pair<char32_t, char32_t> blocks[] = {
        {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
        {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
        {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
        {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
        {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
        {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
        {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
        {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
        {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
        {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
        {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
        {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
        {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
        {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
        {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
        {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
        {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
        {0x30000, 0x3FFFD},
    };
    const auto at = std::upper_bound(std::begin(blocks), std::end(blocks), c,
                                     [](char32_t v, const auto &b) { return v < b.first; });
    return at != std::begin(blocks) && c <= std::prev(at)->second;
}

// The bytes tables::appendJsonString() writes for text.
qint64 jsonStringSize(QByteArrayView text)
{
    qint64 n = 2 + text.size();
    for (const char c : text) {
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t')
            n += 1;
        else if (static_cast<unsigned char>(c) < 0x20)
            n += 5;
    }
    return n;
}

QByteArrayView view(std::string_view text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

} // namespace

// The columns a terminal gives UTF-8 text: two for a wide character, none
// for a combining mark or an invisible format character, one for the rest
// (and for a byte that does not decode).
qsizetype columns(QByteArrayView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++n;
            ++i;
            continue;
        }
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t c = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
        bool ok = length > 1 && i + length <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!ok) {
            ++n;
            ++i;
            continue;
        }
        i += length;
        const QChar::Category category = QChar::category(uint(c));
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing
            || (category == QChar::Other_Format && c != 0x00AD) || (c >= 0x1160 && c <= 0x11FF))
            continue;
        n += wide(c) ? 2 : 1;
    }
    return n;
}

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

ByteCounter::ByteCounter(qint64 limit) : m_limit(limit)
{
    open(QIODevice::WriteOnly);
}

qint64 ByteCounter::writeData(const char *, qint64 size)
{
    if (m_written + size > m_limit) {
        setErrorString(QStringLiteral("more than %1 bytes").arg(m_limit));
        return -1;
    }
    m_written += size;
    return size;
}

void Columns::widen(std::initializer_list<QByteArrayView> cells)
{
    if (m_widths.size() < cells.size())
        m_widths.resize(cells.size(), 0);
    std::size_t i = 0;
    for (const QByteArrayView cell : cells) {
        m_widths[i] = std::min(MaxWidth, std::max(m_widths[i], columns(cell)));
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
            out += QByteArray(std::max<qsizetype>(m_widths[i - 1] - columns(cell), 0) + 2, ' ');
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

namespace {

// Results alike in every field, once, in the order they first come.
struct Group {
    QByteArray item, scarcity, cost;
    int row = 0;
    qint64 count = 0;
};

std::vector<Group> grouped(const Results &results)
{
    std::vector<Group> groups;
    QHash<QByteArray, std::size_t> seen;
    QByteArray key;
    results([&](const tables::Result &r) {
        // Tabs and line ends never reach a field, so they keep the fields apart.
        key.resize(0);
        key += r.item;
        key += '\t';
        key += r.scarcity;
        key += '\t';
        key += r.cost;
        const auto at = seen.constFind(key);
        if (at != seen.cend()) {
            ++groups[*at].count;
            return;
        }
        seen.insert(key, groups.size());
        groups.push_back({r.item.toByteArray(), r.scarcity.toByteArray(), r.cost.toByteArray(), r.row, 1});
    });
    return groups;
}

// The total after the results: a line of text, a last tsv row (with the
// count of results in the count column when grouped), or a last JSON object
// with the sum in copper as exact decimal digits.
void writeTotal(BlockWriter &out, Format format, const tables::Total &total, bool grouped)
{
    switch (format) {
    case Format::Text: out.write({total.line(), "\n"}); break;
    case Format::Tsv: {
        QByteArray item = "Total of " + QByteArray::number(total.results())
            + (total.results() == 1 ? " result" : " results");
        if (total.withoutPrice() > 0)
            item += ", " + QByteArray::number(total.withoutPrice()) + " without a price";
        out.write(
            {item, "\t\t", total.text(), grouped ? "\t" + QByteArray::number(total.results()) : "", "\n"});
        break;
    }
    case Format::Json: {
        const tables::Copper copper = total.copper();
        QByteArray line = "{\"copper\":";
        tables::appendJsonString(line,
                                 (copper.whole.isEmpty() ? QByteArray("0") : copper.whole)
                                     + (copper.fraction.isEmpty() ? "" : "." + copper.fraction));
        line += ",\"results\":" + QByteArray::number(total.results()) + ",\"total\":";
        tables::appendJsonString(line, total.text());
        line += ",\"withoutPrice\":" + QByteArray::number(total.withoutPrice()) + '}';
        out.write(line);
        break;
    }
    }
}

// Grouped results: the item followed by " ×3" in text, a count column in
// tsv, a count member in JSON; each price the price of one.
void writeGroups(BlockWriter &out, const QString &category, Format format, const std::vector<Group> &groups,
                 bool withTotal)
{
    tables::Total total;
    for (const Group &g : groups)
        total.add(g.cost, g.count);
    switch (format) {
    case Format::Text: {
        std::vector<QByteArray> items;
        Columns columns;
        columns.widen({"Item", "Scarcity", "Cost"});
        for (const Group &g : groups) {
            items.push_back(g.count > 1 ? g.item + " \xc3\x97" + QByteArray::number(g.count) : g.item);
            columns.widen({items.back(), g.scarcity, g.cost});
        }
        columns.write(out, {"Item", "Scarcity", "Cost"});
        for (std::size_t i = 0; i < groups.size(); ++i)
            columns.write(out, {items[i], groups[i].scarcity, groups[i].cost});
        break;
    }
    case Format::Tsv:
        out.write("item\tscarcity\tcost\tcount\n");
        for (const Group &g : groups)
            out.write({g.item, "\t", g.scarcity, "\t", g.cost, "\t", QByteArray::number(g.count), "\n"});
        break;
    case Format::Json: {
        out.write("[");
        QByteArray categoryJson;
        tables::appendJsonString(categoryJson, category.toUtf8());
        for (const Group &g : groups) {
            QByteArray line = &g == &groups.front() ? "\n" : ",\n";
            line += "{\"category\":" + categoryJson + ",\"cost\":";
            tables::appendJsonString(line, g.cost);
            line += ",\"count\":" + QByteArray::number(g.count) + ",\"item\":";
            tables::appendJsonString(line, g.item);
            line += ",\"row\":" + QByteArray::number(g.row) + ",\"scarcity\":";
            tables::appendJsonString(line, g.scarcity);
            out.write(line + '}');
        }
        if (withTotal)
            out.write(groups.empty() ? "\n" : ",\n");
        break;
    }
    }
    if (withTotal)
        writeTotal(out, format, total, true);
    if (format == Format::Json)
        out.write("\n]\n");
}

} // namespace

void writeRolls(BlockWriter &out, const QString &category, int table, Format format, const Results &results,
                Summary summary)
{
    if (summary.group) {
        writeGroups(out, category, format, grouped(results), summary.total);
        return;
    }
    tables::Total total;
    const auto count = [&](const tables::Result &r) {
        if (summary.total)
            total.add(r.cost);
    };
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
            count(r);
            out.write(lines.line(r, [&] { return columns.line({r.item, r.scarcity, r.cost}); }));
        });
        break;
    }
    case Format::Tsv: {
        // A row as written goes out as one line made once; a rolled result
        // piece by piece, straight into the block.
        out.write("item\tscarcity\tcost\n");
        LineCache lines;
        results([&](const tables::Result &r) {
            count(r);
            if (r.rolled)
                out.write({r.item, "\t", r.scarcity, "\t", r.cost, "\n"});
            else
                out.write(lines.line(r, [&] {
                    QByteArray line = r.item.toByteArray();
                    line += '\t';
                    line += r.scarcity;
                    line += '\t';
                    line += r.cost;
                    line += '\n';
                    return line;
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
        QByteArray categoryJson, line;
        tables::appendJsonString(categoryJson, category.toUtf8());
        results([&](const tables::Result &r) {
            count(r);
            out.write(first ? "\n" : ",\n");
            first = false;
            const bool same = !r.rolled && r.finalRow == r.row && r.finalTable == table;
            if (same && std::size_t(r.row) <= asWritten.size()
                && !asWritten[std::size_t(r.row - 1)].isNull()) {
                out.write(asWritten[std::size_t(r.row - 1)]);
                return;
            }
            // The members in the order QJsonObject once wrote them: by name.
            line.resize(0);
            line += "{\"category\":";
            line += categoryJson;
            line += ",\"cost\":";
            tables::appendJsonString(line, r.cost);
            line += ",\"item\":";
            tables::appendJsonString(line, r.item);
            line += ",\"row\":";
            line += QByteArray::number(r.row);
            line += ",\"scarcity\":";
            tables::appendJsonString(line, r.scarcity);
            line += '}';
            if (same) {
                if (asWritten.size() < std::size_t(r.row))
                    asWritten.resize(std::size_t(r.row));
                asWritten[std::size_t(r.row - 1)] = line;
            }
            out.write(line);
        });
        if (summary.total)
            out.write(first ? "\n" : ",\n");
        break;
    }
    }
    if (summary.total)
        writeTotal(out, format, total, false);
    if (format == Format::Json)
        out.write("\n]\n");
}

OutputSize::OutputSize(const QString &category, Format format) : m_format(format)
{
    const QByteArray name = category.toUtf8();
    m_categoryJson = jsonStringSize(name);
    int i = 0;
    for (const QByteArrayView header : {"Item", "Scarcity", "Cost"})
        m_columns[i++].widest = columns(header);
}

void OutputSize::add(const tables::Result &r)
{
    ++m_results;
    switch (m_format) {
    case Format::Text: {
        int i = 0;
        for (const QByteArrayView cell : {r.item, r.scarcity, r.cost}) {
            Column &c = m_columns[i++];
            const qsizetype width = columns(cell);
            c.bytes += cell.size();
            c.widest = std::max<qint64>(c.widest, width);
            if (width <= Columns::MaxWidth) {
                ++c.narrow;
                c.narrowColumns += width;
            }
        }
        break;
    }
    case Format::Tsv: m_bytes += r.item.size() + r.scarcity.size() + r.cost.size() + 3; break;
    case Format::Json:
        // ",\n" or "\n", then {"category":…,"cost":…,"item":…,"row":…,"scarcity":…}
        m_bytes += (m_results == 1 ? 1 : 2) + 48 + m_categoryJson + jsonStringSize(r.cost)
            + jsonStringSize(r.item) + jsonStringSize(r.scarcity) + QByteArray::number(r.row).size();
        break;
    }
}

qint64 OutputSize::atLeast() const
{
    if (m_format != Format::Text)
        return total();
    // Every line holds its cells, two spaces after each of the first two
    // and its line end.
    qint64 n = m_results * 5;
    for (const Column &c : m_columns)
        n += c.bytes;
    return n;
}

qint64 OutputSize::total() const
{
    switch (m_format) {
    case Format::Tsv: return 19 + m_bytes;     // "item\tscarcity\tcost\n"
    case Format::Json: return 1 + m_bytes + 3; // "[", the lines, "\n]\n"
    case Format::Text: break;
    }
    // A cell up to MaxWidth columns is padded to its column's width, a
    // wider one overflows it; two spaces follow each cell but the last.
    qint64 n = 0;
    const qint64 headerWidths[3] = {4, 8, 4};
    for (int i = 0; i < 3; ++i) {
        const Column &c = m_columns[i];
        const qint64 width = std::min<qint64>(c.widest, Columns::MaxWidth);
        n += headerWidths[i] + c.bytes; // "Item", "Scarcity", "Cost" are ASCII
        if (i < 2)
            n += (width - headerWidths[i] + 2) + width * c.narrow - c.narrowColumns + 2 * m_results;
    }
    return n + 1 + m_results; // line ends
}

} // namespace cli
