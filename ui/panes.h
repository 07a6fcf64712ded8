// The three result panes of the main window.
#pragma once

#include <QString>

class QPlainTextEdit;

namespace ui {

// The pane's whole text with every line ending in CR LF, as the report
// saves it. The document stores paragraphs, so line ends are made here.
QString paneText(const QPlainTextEdit *pane);

} // namespace ui
