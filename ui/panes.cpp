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

namespace {

// A cursor at the end of the document with an edit block open. Inside an
// edit block the cursor does not lay out the block it lands on to remember
// its x position, which the end of a long pane would pay for on every append.
QTextCursor openEnd(QTextDocument *document)
{
    QTextCursor end(document);
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    return end;
}

// The document stores paragraphs: CR LF becomes a paragraph break.
QString paragraphs(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

} // namespace

void appendToPane(QPlainTextEdit *pane, const QString &text)
{
    QTextCursor end = openEnd(pane->document());
    end.insertText(paragraphs(text));
    end.endEditBlock();
}

WidgetPanes::WidgetPanes(QPlainTextEdit *item, QPlainTextEdit *cost, QPlainTextEdit *scarcity)
    : m_ends{openEnd(item->document()), openEnd(cost->document()), openEnd(scarcity->document())}
{}

WidgetPanes::~WidgetPanes()
{
    for (QTextCursor &end : m_ends)
        end.endEditBlock();
}

void WidgetPanes::append(Pane pane, std::string_view text)
{
    // The cursor stays behind what it inserts, so it is always at the end.
    m_ends[std::size_t(pane)].insertText(paragraphs(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

} // namespace ui
