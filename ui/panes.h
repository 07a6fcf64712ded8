// The three result panes of the main window.
#pragma once

#include "roller.h"

#include <QString>
#include <QTextCursor>

#include <array>

class QPlainTextEdit;

namespace ui {

// The pane's whole text with every line ending in CR LF, as the report
// saves it. The document stores paragraphs, so line ends are made here.
QString paneText(const QPlainTextEdit *pane);

// Inserts text at the end of the pane in time proportional to the text,
// whatever the pane already holds. CR LF becomes a paragraph break.
void appendToPane(QPlainTextEdit *pane, const QString &text);

// The roller's view of the three panes of a window for one request. Each
// pane's appends form one edit, so the panes lay out and notify once per
// request instead of once per line.
class WidgetPanes final : public roller::ResultPanes {
public:
    WidgetPanes(QPlainTextEdit *item, QPlainTextEdit *cost, QPlainTextEdit *scarcity);
    ~WidgetPanes() override;
    WidgetPanes(const WidgetPanes &) = delete;
    WidgetPanes &operator=(const WidgetPanes &) = delete;

    void append(Pane pane, std::string_view text) override;

private:
    std::array<QTextCursor, 3> m_ends; // Item, Cost, Scarcity
};

} // namespace ui
