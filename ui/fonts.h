#pragma once

#include <QFont>

namespace ui {

// Registers every font the program carries. decorativeFont() registers the
// face it needs by itself; this is for code that names the faces directly.
void installFonts();

// The decorative hand-drawn face of the headings: "ChickenScratch" where it
// is installed, otherwise the Cabin Sketch face built into the program.
QFont decorativeFont(qreal pointSize, bool bold);

// Arial, or a metric-compatible face (Liberation Sans) where it is missing.
QFont arialFont(qreal pointSize, bool bold);

} // namespace ui
