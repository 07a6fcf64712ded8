#pragma once

#include <QFont>

namespace ui {

// The decorative hand-drawn face of the headings: "ChickenScratch" where it
// is installed, otherwise the Cabin Sketch face of that weight built into
// the program.
QFont decorativeFont(qreal pointSize, bool bold);

// Arial, or a metric-compatible face (Liberation Sans) where it is missing.
QFont arialFont(qreal pointSize, bool bold);

} // namespace ui
