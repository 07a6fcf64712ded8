#include "weighted.h"

#include "roller.h"

#include <algorithm>

namespace roller {

WeightedRows::WeightedRows(std::span<const std::uint32_t> weights)
{
    m_cumulative.reserve(weights.size());
    std::uint64_t total = 0;
    for (const std::uint32_t w : weights)
        m_cumulative.push_back(total += w);
    if (total == 0 || total == std::uint64_t(rowCount()))
        return;
    // Units in buckets of a power of two, about two buckets a row; each
    // bucket keeps the first row its least unit can fall in.
    while (((total - 1) >> m_shift) >= std::uint64_t(2 * rowCount()))
        ++m_shift;
    m_guide.resize(std::size_t((total - 1) >> m_shift) + 1);
    int row = 0;
    for (std::size_t b = 0; b < m_guide.size(); ++b) {
        while (m_cumulative[std::size_t(row)] <= (std::uint64_t(b) << m_shift))
            ++row;
        m_guide[b] = row;
    }
}

int WeightedRows::rowFor(double r) const
{
    const std::uint64_t total = totalWeight();
    if (total == std::uint64_t(rowCount()))
        return rollFor(r, rowCount());
    // The unit of weight r lands on, then the first row whose running total
    // passes it.
    // Truncating floors the product, which is not below 0.
    const auto unit = std::min(std::uint64_t(std::max(r * double(total), 0.0)), total - 1);
    // From the first row of the unit's bucket, a few steps at most.
    std::size_t k = std::size_t(m_guide[std::size_t(unit >> m_shift)]);
    while (m_cumulative[k] <= unit)
        ++k;
    return static_cast<int>(k) + 1;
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
