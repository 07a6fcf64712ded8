// Tables laid out in more than one pair of columns, as published notes do:
// a d66 grid of six by six results, one table in halves side by side, and
// columns each rolled on their own. Each turns a grid into the grids of a
// plain roll column and results.
#pragma once

#include "shape.h"

#include <QString>

#include <vector>

namespace tables {

// A grid whose header is a corner and the units 1 to 6 over six rows
// headed by the tens 1 to 6 becomes a d66 table of its 36 cells.
bool unfoldD66Grid(Grid &grid);

// A header of the same die and label twice or more ("| d100 | Result |
// d100 | Result |") is one table in halves: the rows of each half in turn.
bool joinHalves(Grid &grid);

// Whether prose (the text just above a table) says to roll on each column
// of a table with textColumns columns of results: "roll once for each
// column", "roll a d4 for each part", "roll 2d100".
bool rollsEachColumn(const QString &prose, int textColumns);

// A roll column and several columns of results, each column rolled on its
// own: a grid per column, named by its header, and first the grid of the
// table itself, whose one row joins one draw from each ("{Adjective}
// {Noun}"). Empty when the grid is not of that shape. file gives the names
// taken already.
std::vector<Grid> splitColumns(const Grid &grid, const TextFile &file, const QString &fileName);

} // namespace tables
