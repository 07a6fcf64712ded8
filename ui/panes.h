// The three result panes of the main window.
#pragma once

#include "roller.h"

#include <QString>

class QPlainTextEdit;

namespace ui {

// The pane's whole text with every line ending in CR LF, as the report
// saves it. The document stores paragraphs, so line ends are made here.
QString paneText(const QPlainTextEdit *pane);

// Inserts text at the end of the pane in time proportional to the text,
// whatever the pane already holds. CR LF becomes a paragraph break.
void appendToPane(QPlainTextEdit *pane, const QString &text);

// The roller's view of the three panes of a window.
class WidgetPanes final : public roller::ResultPanes {
public:
    WidgetPanes(QPlainTextEdit *item, QPlainTextEdit *cost, QPlainTextEdit *scarcity)
        : m_item(item), m_cost(cost), m_scarcity(scarcity) {}
    void append(Pane pane, std::string_view text) override;

private:
    QPlainTextEdit *m_item;
    QPlainTextEdit *m_cost;
    QPlainTextEdit *m_scarcity;
};

} // namespace ui
