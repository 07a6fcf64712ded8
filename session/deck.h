// A deck: a table's rows dealt like cards. A row of weight w is w cards; no
// card comes twice until every card has been dealt, and then the deck is
// shuffled back by itself. The deck knows each row by its text, so an edit
// of the table keeps the cards of the rows still in it. Kept as a small
// text file in the XDG state folder (deckshelf.h).
#pragma once

#include "book.h"
#include "randomsource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace session {

struct DeckRead;

// What tells a row from the others: a hash of its three fields as written,
// with ".2", ".3", ... on the second and later rows written alike.
std::vector<QByteArray> rowKeys(const tables::Table &table);

class Deck {
public:
    // Takes the rows of table as they read now: a row kept from before keeps
    // its dealt cards (no more than its weight), a new row comes in whole,
    // a row that is gone is forgotten. Must come before deal() and left().
    // A table whose every card is then dealt is shuffled back.
    void fit(const tables::Table &table);

    // Deals one card with one uniform value from source and returns its row
    // (from 1); once it was the last card, every card goes back in.
    int deal(roller::RandomSource &source);
    // Every card back in, by hand.
    void shuffleBack();

    // The cards still to deal of row (from 1), and of the whole table.
    std::uint64_t left(int row) const;
    std::uint64_t left() const { return m_left; }
    std::uint64_t cards() const { return m_cards; }
    int rowCount() const { return int(m_weights.size()); }
    // How often the deck was shuffled back by itself, every card dealt.
    int shuffles() const { return m_shuffles; }

    // The dealt cards by row key, as kept in the file: only rows with at
    // least one card dealt.
    const std::map<QByteArray, std::uint32_t> &dealt() const { return m_dealt; }
    friend bool operator==(const Deck &a, const Deck &b)
    {
        return a.m_dealt == b.m_dealt && a.m_shuffles == b.m_shuffles;
    }

private:
    friend struct DeckRead readDeck(QByteArrayView bytes);
    void refill(); // the counts and the tree from m_dealt
    void take(int row, std::int64_t cards);

    std::map<QByteArray, std::uint32_t> m_dealt;
    int m_shuffles = 0;
    // The table as fitted.
    std::vector<QByteArray> m_keys;
    std::vector<std::uint32_t> m_weights;
    std::vector<std::uint64_t> m_tree; // cards left, as a Fenwick tree over the rows
    std::uint64_t m_left = 0, m_cards = 0;
};

// A deck file as read: the deck, or why it cannot be (with its line, 0 for
// the whole file).
struct DeckRead {
    Deck deck;
    QString error;
    int line = 0;
    bool ok() const { return error.isEmpty(); }
};

// The deck as its file holds it: a first line naming the format, the
// shuffles, then a line of key and cards dealt for each row with any dealt.
// about goes into the file as a comment saying what the deck is for.
QByteArray writeDeck(const Deck &deck, const QString &about = {});
DeckRead readDeck(QByteArrayView bytes);

// A table's rows dealt from a deck, as the windows roll them: each draw
// deals a card and rolls its row's fields.
class DeckRows final : public roller::RowSource {
public:
    // deck must be fitted to table; it outlives the rows.
    DeckRows(std::shared_ptr<const tables::Book> book, int table, Deck &deck)
        : m_book(std::move(book)), m_table(table), m_deck(deck)
    {}
    roller::DrawnRow draw(roller::RandomSource &source) override;
    // Deals a card and rolls its row into result.
    void deal(roller::RandomSource &source, tables::Result &result);

private:
    std::shared_ptr<const tables::Book> m_book;
    int m_table;
    Deck &m_deck;
    tables::Result m_result;
};

} // namespace session
