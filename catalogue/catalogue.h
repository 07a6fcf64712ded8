// catalogue/: the seven compiled-in item tables (tables/*.inc), plain C++ at
// the bottom of every dependency; it includes nothing of the project.
// Entry points: table(category) and the ItemTable and ItemRow types here.
//
// The seven compiled-in item tables. Read-only, constant-time lookups.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace catalogue {

// One row: all three fields are display text and are never parsed.
struct ItemRow {
    std::string_view name;
    std::string_view cost;     // "--" or amount, blank, unit ("2 cp")
    std::string_view scarcity; // "Common", "Uncommon" or "Rare"
};

// One category's rows, numbered 1 to rowCount().
class ItemTable {
public:
    constexpr ItemTable(std::string_view caption, std::span<const ItemRow> rows)
        : m_caption(caption), m_rows(rows)
    {}

    // The caption of the button that rolls this table, with its "&" marker.
    constexpr std::string_view caption() const { return m_caption; }
    constexpr int rowCount() const { return static_cast<int>(m_rows.size()); }
    // Row k, 1 <= k <= rowCount().
    constexpr const ItemRow &row(int k) const { return m_rows[static_cast<std::size_t>(k - 1)]; }

private:
    std::string_view m_caption;
    std::span<const ItemRow> m_rows;
};

inline constexpr int CategoryCount = 7;

// Category 1 to 7, in the order of the buttons from left to right.
const ItemTable &table(int category);

} // namespace catalogue
