/*
 * Builds a pane's text for the report, with CR LF between its lines.
 */
#include "panes.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace ui {

QString paneText(const QPlainTextEdit *pane)
{
    QString text = pane->document()->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

} // namespace ui
