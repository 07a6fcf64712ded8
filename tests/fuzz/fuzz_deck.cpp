// Feeds the deck file's reader. A deck it reads writes back to the same
// deck, byte for byte the second time; fitted to a small table, the cards
// it has left are dealt exactly once each before it goes back whole.
#include "deck.h"
#include "formats.h"
#include "fuzzcheck.h"

#include <cstdint>
#include <vector>

namespace {

// Deals in order: the first card left each time.
struct FirstCard final : roller::RandomSource {
    void reseed(float) override {}
    double next() override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > fuzz::MaxInput)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const session::DeckRead read = session::readDeck(bytes);
    if (!read.ok()) {
        fuzz::check(read.deck == session::Deck(), "a refused deck has cards dealt", bytes);
        fuzz::check(read.line >= 0 && read.line <= bytes.count('\n') + 1, "the error's line is past the end",
                    bytes);
        return 0;
    }
    const QByteArray written = session::writeDeck(read.deck, QString::fromUtf8(bytes.left(80)));
    const session::DeckRead again = session::readDeck(written);
    fuzz::check(again.ok() && again.deck == read.deck, "a deck written reads back otherwise", written);
    fuzz::check(session::writeDeck(again.deck) == session::writeDeck(read.deck), "a deck writes two ways",
                written);

    // Rows 1 and 3 are written alike: their keys are the hash and the
    // hash with ".2".
    static const auto book =
        tables::parseBook("A\tCommon\t1 cp\t3\nB\tRare\t2 cp\nA\tCommon\t1 cp\t2\n", QStringLiteral("t"))
            .book;
    const tables::Table &table = book->tables()[0];
    session::Deck deck = read.deck;
    deck.fit(table);
    fuzz::check(deck.cards() == 6 && deck.left() >= 1 && deck.left() <= 6,
                "the cards left do not fit the table", bytes);
    std::vector<std::uint64_t> left;
    for (int r = 1; r <= deck.rowCount(); ++r)
        left.push_back(deck.left(r));
    const int shuffles = deck.shuffles();
    FirstCard source;
    std::vector<std::uint64_t> dealt(left.size(), 0);
    for (std::uint64_t n = deck.left(); n > 0; --n)
        ++dealt[std::size_t(deck.deal(source) - 1)];
    fuzz::check(dealt == left, "the cards dealt are not those left", bytes);
    fuzz::check(deck.left() == 6 && deck.shuffles() == shuffles + 1, "a dealt deck did not go back whole",
                bytes);
    return 0;
}
