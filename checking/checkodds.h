// What --check adds for a table: the exact figures of its counts, rolls,
// choices, variables and conditions, the expected number per roll of each
// row its results end at, and the expected value of one roll.
#pragma once

#include "blockwriter.h"
#include "book.h"
#include "draw.h"

namespace checking {

void writeOdds(BlockWriter &out, const tables::Book &book, int table, const tables::Filter &filter);

} // namespace checking
