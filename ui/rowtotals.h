// Rows added up and grouped, as Insert Total Row and Group Rows do it: a
// group is one row whose item carries its count ("Opal ×3. "), each price
// the price of one; a total row sums the prices of the rows above it
// exactly, counting a group as many times as it stands for.
#pragma once

#include <QString>

#include <array>
#include <vector>

namespace ui {

// One row as the panes show it: its Item, Scarcity and Cost lines.
using RowLines = std::array<QString, 3>;

// An item and how many it stands for: "Opal ×3. " is "Opal. " three
// times; the ". " a roll ends its lines with stays at the end.
struct CountedItem {
    QString item;
    int count = 1;
};
CountedItem countedItem(const QString &item);
QString withCount(const QString &item, int count);

// The row Insert Total Row adds: "Total of 12 items" (", 2 without a
// price" when some have none), no scarcity, the sum in gold, silver and
// copper. Empty rows and total rows are left out, so a total over totals
// counts nothing twice.
RowLines totalRow(const std::vector<RowLines> &rows);

// Rows alike in all three lines (counts set aside), in the order each first
// comes: the row with the summed count, and which of the rows it merges.
struct RowGroup {
    RowLines lines;
    int count = 0;
    std::vector<int> members; // indices into the rows grouped
};
std::vector<RowGroup> groupRows(const std::vector<RowLines> &rows);

} // namespace ui
