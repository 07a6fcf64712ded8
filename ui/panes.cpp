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
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(paragraphs);
}

void WidgetPanes::append(Pane pane, std::string_view text)
{
    QPlainTextEdit *target = pane == Pane::Item ? m_item : pane == Pane::Cost ? m_cost : m_scarcity;
    appendToPane(target, QString::fromUtf8(text.data(), qsizetype(text.size())));
}

} // namespace ui
