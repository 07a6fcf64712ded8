/*
 * Deals a table's rows like cards from a deck: a row of weight w holds w cards, and what has been
 * dealt is counted per row key. A key is the SHA-1 of the row's fields, with ".n" for repeats, so
 * counts follow rows through table edits. A Fenwick tree over the cards left per row lets deal
 * pick a uniform card and remove it quickly; dealing the last card counts a shuffle and refills.
 * fit must run before deal. writeDeck and readDeck keep the shuffle count and dealt counts as text
 * lines.
 */
#include "deck.h"

#include <QCryptographicHash>
#include <QHash>
#include <QList>

#include <algorithm>
#include <bit>
#include <limits>

namespace session {
namespace {

const QByteArray Header = QByteArrayLiteral("Oddmentor deck 1");
const QByteArray ShufflesWord = QByteArrayLiteral("shuffles ");

// A whole number as the file writes it: digits, no sign, no leading zero,
// at most most. None for anything else.
std::optional<std::uint64_t> number(QByteArrayView text, std::uint64_t most)
{
    // More than 20 digits cannot fit in 64 bits, and a leading zero is refused so each count has
    // one spelling.
    if (text.isEmpty() || text.size() > 20 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const std::uint64_t digit = std::uint64_t(c - '0');
        // Overflow is tested before multiplying. For example, with most 255, value 25 and digit 6,
        // (255 - 6) / 10 is 24 < 25, so 256 is refused, while digit 5 gives 25 and 255 is
        // accepted.
        if (value > (most - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// A row key as rowKeys() makes it.
bool isKey(QByteArrayView key)
{
    // The first 40 characters must be a lowercase hex digest, as toHex() writes it.
    const QByteArrayView hash = key.first(std::min<qsizetype>(key.size(), 40));
    if (hash.size() != 40 || !std::all_of(hash.begin(), hash.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
        return false;
    if (key.size() == 40)
        return true;
    // A longer key must be the digest, a dot and a count of at least 2, the suffix rowKeys gives a
    // repeat; ".1" is refused because the first copy has none.
    const std::optional<std::uint64_t> nth = key[40] == '.' ? number(key.sliced(41), 1u << 30) : std::nullopt;
    return nth && *nth >= 2;
}

} // namespace

std::vector<QByteArray> rowKeys(const tables::Table &table)
{
    std::vector<QByteArray> keys;
    keys.reserve(table.rows.size());
    QHash<QByteArray, int> seen;
    for (const tables::Row &row : table.rows) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const tables::Field *field : {&row.item, &row.scarcity, &row.cost}) {
            hash.addData(tables::sourceText(*field));
            // A zero byte after each field keeps the boundaries in the hash, so "ab","c" and
            // "a","bc" differ.
            hash.addData(QByteArrayView("", 1)); // a field's end, which no field holds
        }
        const QByteArray key = hash.result().toHex();
        // Identical rows share a digest; the second gets ".2" and the third ".3", so every key in
        // the table is distinct.
        const int nth = ++seen[key];
        keys.push_back(nth == 1 ? key : key + '.' + QByteArray::number(nth));
    }
    return keys;
}

void Deck::fit(const tables::Table &table)
{
    m_keys = rowKeys(table);
    m_weights.clear();
    for (const tables::Row &row : table.rows)
        m_weights.push_back(row.weight);
    // Only counts for keys still present survive, each capped at the row's weight now: 3 dealt of
    // a row cut to weight 2 keeps 2.
    std::map<QByteArray, std::uint32_t> kept;
    for (std::size_t r = 0; r < m_keys.size(); ++r)
        if (const auto it = m_dealt.find(m_keys[r]); it != m_dealt.end())
            kept[m_keys[r]] = std::min(it->second, m_weights[r]);
    std::erase_if(kept, [](const auto &entry) { return entry.second == 0; });
    m_dealt = std::move(kept);
    refill();
    // The kept counts may cover every card, which leaves the deck spent, so it shuffles as deal
    // would; an empty table counts no shuffle.
    if (m_left == 0 && m_cards > 0) {
        m_dealt.clear();
        ++m_shuffles;
        refill();
    }
}

void Deck::refill()
{
    const std::size_t n = m_weights.size();
    // A 1-based Fenwick tree of cards left per row; index 0 is unused.
    m_tree.assign(n + 1, 0);
    m_left = m_cards = 0;
    for (std::size_t r = 0; r < n; ++r) {
        const auto it = m_dealt.find(m_keys[r]);
        const std::uint64_t left = m_weights[r] - (it == m_dealt.end() ? 0 : it->second);
        m_cards += m_weights[r];
        m_left += left;
        m_tree[r + 1] += left;
        // Each node's finished sum is added to its parent, the index plus its lowest set bit: node
        // 5 goes to 6, and nodes 4 and 6 go to 8.
        if (const std::size_t up = (r + 1) + ((r + 1) & (~(r + 1) + 1)); up <= n)
            m_tree[up] += m_tree[r + 1];
    }
}

void Deck::take(int row, std::int64_t cards)
{
    for (std::size_t i = std::size_t(row); i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] -= std::uint64_t(cards);
    m_left -= std::uint64_t(cards);
}

std::uint64_t Deck::left(int row) const
{
    const auto it = m_dealt.find(m_keys[std::size_t(row - 1)]);
    return m_weights[std::size_t(row - 1)] - (it == m_dealt.end() ? 0 : it->second);
}

int Deck::deal(roller::RandomSource &source)
{
    // The card numbered unit among those left, counted in row order.
    std::uint64_t unit = std::min(std::uint64_t(source.next() * double(m_left)), m_left - 1);
    std::size_t at = 0;
    // Descends from the largest power of two, stepping over nodes whose sum is at most the card
    // number. With rows holding 2, 3 and 1 cards, card 4 skips tree[1] = 2 and lands in row 2.
    for (std::size_t step = std::bit_floor(m_tree.size() - 1); step > 0; step >>= 1)
        if (at + step < m_tree.size() && m_tree[at + step] <= unit) {
            at += step;
            unit -= m_tree[at];
        }
    const int row = int(at + 1);
    ++m_dealt[m_keys[at]];
    take(row, 1);
    // Dealing the last card starts the next shuffle at once.
    if (m_left == 0) {
        m_dealt.clear();
        ++m_shuffles;
        refill();
    }
    return row;
}

// Returns every card without counting a shuffle.
void Deck::shuffleBack()
{
    m_dealt.clear();
    refill();
}

QByteArray writeDeck(const Deck &deck, const QString &about)
{
    QByteArray out = Header + '\n';
    if (!about.isEmpty())
        out += "# " + about.toUtf8().replace('\n', ' ') + '\n';
    out += ShufflesWord + QByteArray::number(deck.shuffles()) + '\n';
    for (const auto &[key, dealt] : deck.dealt())
        out += key + ' ' + QByteArray::number(dealt) + '\n';
    return out;
}

DeckRead readDeck(QByteArrayView bytes)
{
    DeckRead read;
    const auto refuse = [&read](int line, const QString &why) {
        read = {};
        read.line = line;
        read.error = why;
        return std::move(read);
    };
    if (!bytes.startsWith(Header + '\n'))
        return refuse(1, QStringLiteral("not a deck of this program"));
    // With a final line end, indexOf below always finds one.
    if (!bytes.endsWith('\n'))
        return refuse(0, QStringLiteral("cut short: the last line has no end"));
    bool shuffles = false;
    int line = 1;
    for (qsizetype at = Header.size() + 1; at < bytes.size();) {
        ++line;
        const qsizetype end = bytes.indexOf('\n', at);
        const QByteArrayView text = bytes.sliced(at, end - at);
        at = end + 1;
        if (text.startsWith('#'))
            continue;
        if (text.startsWith(ShufflesWord)) {
            const auto n = number(text.sliced(ShufflesWord.size()), std::numeric_limits<int>::max());
            if (!n || shuffles)
                return refuse(line,
                              shuffles ? QStringLiteral("the shuffles twice")
                                       : QStringLiteral("the shuffles are not a count"));
            read.deck.m_shuffles = int(*n);
            shuffles = true;
            continue;
        }
        const qsizetype space = text.indexOf(' ');
        const QByteArrayView key = space < 0 ? text : text.first(space);
        // A missing or malformed count becomes 0 and is refused with the key, matching fit, which
        // keeps no zero count.
        const std::uint64_t dealt = space < 0
            ? 0
            : number(text.sliced(space + 1), std::numeric_limits<std::uint32_t>::max()).value_or(0);
        if (!isKey(key) || dealt == 0)
            return refuse(line, QStringLiteral("not a row's key and the cards dealt of it"));
        if (!read.deck.m_dealt.emplace(key.toByteArray(), std::uint32_t(dealt)).second)
            return refuse(line, QStringLiteral("a row twice"));
    }
    if (!shuffles)
        return refuse(0, QStringLiteral("the shuffles are missing"));
    return read;
}

void DeckRows::deal(roller::RandomSource &source, tables::Result &result)
{
    // The deck picks the row, then rollFromRow fills result from it and is given source as well.
    tables::rollFromRow(*m_book, m_table, m_deck.deal(source), source, result);
}

roller::DrawnRow DeckRows::draw(roller::RandomSource &source)
{
    deal(source, m_result);
    // The views point into m_result, so they stay valid until the next draw, as RowSource
    // requires.
    const auto view = [](QByteArrayView b) { return std::string_view(b.data(), std::size_t(b.size())); };
    return {view(m_result.item), view(m_result.cost), view(m_result.scarcity), {}};
}

} // namespace session
