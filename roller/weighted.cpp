#include "weighted.h"

#include "roller.h"

#include <algorithm>
#include <cmath>

namespace roller {

WeightedRows::WeightedRows(std::span<const std::uint32_t> weights)
{
    m_cumulative.reserve(weights.size());
    std::uint64_t total = 0;
    for (const std::uint32_t w : weights)
        m_cumulative.push_back(total += w);
}

int WeightedRows::rowFor(double r) const
{
    const std::uint64_t total = totalWeight();
    if (total == std::uint64_t(rowCount()))
        return rollFor(r, rowCount());
    // The unit of weight r lands on, then the first row whose running total
    // passes it.
    const auto unit = std::min(std::uint64_t(std::floor(r * double(total))), total - 1);
    const auto at = std::upper_bound(m_cumulative.begin(), m_cumulative.end(), unit);
    return static_cast<int>(at - m_cumulative.begin()) + 1;
}

std::vector<int> drawRows(RandomSource &source, const WeightedRows &rows, int count)
{
    std::vector<int> drawn;
    drawn.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        drawn.push_back(rows.rowFor(source.next()));
    return drawn;
}

} // namespace roller
