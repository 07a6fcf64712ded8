// Numbers as referees write them in a brace: 2d6+1d4+1, 4d6kh3, 2d20kl1,
// 4d6dl1, 1d100/10, (1d4+1)*10, and $n for the number a variable holds.
// Each die keeps its own exact distribution, so --check can weigh them.
#pragma once

#include "exact.h"
#include "randomsource.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tables {

struct DiceExpr {
    enum class Op : char { Number, Dice, Variable, Add, Sub, Mul, Div };
    struct Step {
        Op op = Op::Number;
        bool highest = true;                // Dice: keeps its highest `keep` dice, or its lowest
        int count = 0, sides = 0, keep = 0; // Dice: countDsides, keep == count keeps them all
        std::int64_t value = 0;             // Number: the number; Variable: its index
    };
    std::vector<Step> steps;        // postfix
    std::int64_t low = 0, high = 0; // the least and the most it comes to, once bound()
    bool readsVariables() const;
    bool isOneNumber() const { return steps.size() == 1 && steps[0].op == Op::Number; }
};

// Any number a brace works out stays within this, so sums and products
// never overflow.
inline constexpr std::int64_t MaxNumber = 1'000'000'000'000'000;

// The most sides a die may have: a virtual tabletop's inline rolls go to
// [[1d10000]] and beyond; a price filter that cannot weigh such a die
// within its budget says so.
inline constexpr int MaxSides = 1'000'000;

// Reads the longest dice expression at the start of text. Returns the bytes
// it takes (0 when text does not start with one); sets why for one that is
// out of range (101d6, 2d1, 4d6kh5). variable gives the index of a named
// variable ("n" for $n).
qsizetype parseDiceExpr(QByteArrayView text, DiceExpr &expr, QString &why,
                        const std::function<int(QByteArrayView name)> &variable);

// Works out low and high from the ranges of the variables it reads; sets
// why when it may divide by zero or pass MaxNumber.
bool boundDiceExpr(DiceExpr &expr, const std::function<std::pair<std::int64_t, std::int64_t>(int)> &range,
                   QString &why);

// Rolls it, one uniform value per die in the order written. number(i)
// gives the value of variable i.
std::int64_t rollDiceExpr(const DiceExpr &expr, roller::RandomSource &source,
                          const std::function<std::int64_t(int)> &number);

// A distribution of whole numbers: each value with the number of equally
// likely outcomes that give it, out of total.
struct Distribution {
    std::vector<std::pair<std::int64_t, Wide>> counts; // by value, ascending
    Wide total = 1;
    Exact chance(std::size_t i) const { return Exact::of(counts[i].second, total); }
};

// The exact distribution of expr, spending work from budget (false when it
// runs out or the outcomes no longer fit 128 bits).
bool diceDistribution(const DiceExpr &expr, const std::function<std::int64_t(int)> &number, qint64 &budget,
                      Distribution &out);

// countDsides, the way today's plain rolls are kept: op '+', '-' or '*' with operand.
DiceExpr plainDice(int count, int sides, char op, std::int64_t operand);

} // namespace tables
