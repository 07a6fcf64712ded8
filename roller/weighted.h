// Draws rows with unequal chances: row k of a table whose rows carry whole
// number weights comes up with chance weight_k / total weight.
#pragma once

#include "randomsource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace roller {

class WeightedRows {
public:
    // Every weight must be at least 1; the total must stay below 2^53 so that
    // a uniform draw still reaches every unit of it.
    WeightedRows() = default;
    explicit WeightedRows(std::span<const std::uint32_t> weights);

    int rowCount() const { return static_cast<int>(m_cumulative.size()); }
    std::uint64_t totalWeight() const { return m_cumulative.empty() ? 0 : m_cumulative.back(); }

    // The row number, 1 to rowCount(), that a uniform value r in [0, 1)
    // selects. With every weight 1 this is exactly rollFor(r, rowCount()),
    // the arithmetic of the category buttons.
    int rowFor(double r) const;

private:
    std::vector<std::uint64_t> m_cumulative; // running totals, one per row
    std::vector<int> m_guide;                // by unit >> m_shift: the first row that unit can select
    int m_shift = 0;
};

// Draws count row numbers, one uniform value from source per row.
std::vector<int> drawRows(RandomSource &source, const WeightedRows &rows, int count);

} // namespace roller
