/*
 * Holds the seven item tables as constant arrays filled from include files, each paired with its
 * button caption in category order. The code checks at compile time that every table has the
 * expected row count and mix of scarcities and unpriced rows. table() maps a category from 1
 * upward onto that array.
 */
#include "catalogue.h"

#include <algorithm>
#include <array>

namespace catalogue {
namespace {

constexpr ItemRow ModelsAndMiniatures[] = {
#include "tables/models_and_miniatures.inc"
};
constexpr ItemRow FinishedItems[] = {
#include "tables/finished_items.inc"
};
constexpr ItemRow Minerals[] = {
#include "tables/minerals.inc"
};
constexpr ItemRow CommonMaterials[] = {
#include "tables/common_materials.inc"
};
constexpr ItemRow AnimalSpecimens[] = {
#include "tables/animal_specimens.inc"
};
constexpr ItemRow PlantSpecimens[] = {
#include "tables/plant_specimens.inc"
};
constexpr ItemRow OtherMaterials[] = {
#include "tables/other_materials.inc"
};

// Entry i is category i + 1, and each caption keeps its "&" marker.
constexpr std::array<ItemTable, CategoryCount> Tables = {{
    {"&Models and Miniatures", ModelsAndMiniatures},
    {"&Finished Items", FinishedItems},
    {"M&inerals", Minerals},
    {"&Common Materials", CommonMaterials},
    {"&Animal Specimens", AnimalSpecimens},
    {"&Plant Specimens", PlantSpecimens},
    {"&Other Materials", OtherMaterials},
}};

// The size and mix of every table is part of the product: a content edit
// that breaks one must not compile.
struct Mix {
    int rows, common, uncommon, rare, unpriced;
};

constexpr Mix mixOf(const ItemTable &t)
{
    // Scarcities are matched as exact text, so a row with any other spelling counts under none of
    // the three.
    Mix m{t.rowCount(), 0, 0, 0, 0};
    for (int k = 1; k <= t.rowCount(); ++k) {
        const ItemRow &r = t.row(k);
        m.common += r.scarcity == "Common";
        m.uncommon += r.scarcity == "Uncommon";
        m.rare += r.scarcity == "Rare";
        // Unpriced rows are counted apart from scarcity, so one row can add to both.
        m.unpriced += r.cost == "--";
    }
    return m;
}

constexpr bool hasMix(int category, Mix want)
{
    const Mix m = mixOf(Tables[static_cast<std::size_t>(category - 1)]);
    return m.rows == want.rows && m.common == want.common && m.uncommon == want.uncommon
        && m.rare == want.rare && m.unpriced == want.unpriced;
}

// The three scarcity counts sum to the row count in every table, here 12 + 24 + 42 = 78, so every
// row carries one of the three scarcities.
static_assert(hasMix(1, {78, 12, 24, 42, 0}), "Models and Miniatures: wrong size or mix");
static_assert(hasMix(2, {55, 13, 26, 16, 0}), "Finished Items: wrong size or mix");
static_assert(hasMix(3, {50, 19, 17, 14, 0}), "Minerals: wrong size or mix");
static_assert(hasMix(4, {83, 60, 21, 2, 24}), "Common Materials: wrong size or mix");
static_assert(hasMix(5, {80, 33, 24, 23, 24}), "Animal Specimens: wrong size or mix");
static_assert(hasMix(6, {41, 26, 9, 6, 18}), "Plant Specimens: wrong size or mix");
static_assert(hasMix(7, {45, 7, 10, 28, 7}), "Other Materials: wrong size or mix");

} // namespace

const ItemTable &table(int category)
{
    // There is no range check: the caller must pass a category from 1 to CategoryCount.
    return Tables[static_cast<std::size_t>(category - 1)];
}

} // namespace catalogue
