#pragma once

#include <QPixmap>

namespace ui {

// The program's 32 x 32, 16-colour icon, decoded from data compiled into the
// program: no image plugin has to be found and loaded at start-up.
QPixmap programIcon();

} // namespace ui
