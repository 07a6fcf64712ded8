#include "panes.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace ui {

QString paneText(const QPlainTextEdit *pane)
{
    QString text = pane->document()->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void appendToPane(QPlainTextEdit *pane, const QString &text)
{
    QString paragraphs = text;
    paragraphs.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QTextCursor cursor(pane->document());
    // Inside an edit block the cursor does not lay out the block it lands
    // on to remember its x position, which the end of a long pane would
    // otherwise pay for on every append.
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(paragraphs);
    cursor.endEditBlock();
}

WidgetPanes::WidgetPanes(QPlainTextEdit *item, QPlainTextEdit *cost, QPlainTextEdit *scarcity)
    : m_ends{QTextCursor(item->document()), QTextCursor(cost->document()),
             QTextCursor(scarcity->document())}
{
    for (QTextCursor &end : m_ends) {
        end.beginEditBlock();
        end.movePosition(QTextCursor::End);
    }
}

WidgetPanes::~WidgetPanes()
{
    for (QTextCursor &end : m_ends)
        end.endEditBlock();
}

void WidgetPanes::append(Pane pane, std::string_view text)
{
    // The cursor stays behind what it inserts, so it is always at the end.
    QString paragraphs = QString::fromUtf8(text.data(), qsizetype(text.size()));
    paragraphs.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_ends[std::size_t(pane)].insertText(paragraphs);
}

} // namespace ui
