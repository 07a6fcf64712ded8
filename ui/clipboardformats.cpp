#include "clipboardformats.h"

namespace ui {
namespace {

// A pane's line as a cell of a copied row: without the ". " a roll ends
// its fields with, and without tabs, which would start another cell.
QString cell(QString line)
{
    const bool rolled = line.endsWith(QLatin1String(". "));
    line = line.trimmed();
    if (rolled)
        line.chop(1);
    return line.replace(QLatin1Char('\t'), QLatin1Char(' '));
}

} // namespace

QString rowsAsText(const std::vector<RowFields> &rows)
{
    QString text;
    for (const RowFields &row : rows) {
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (j > 0)
                text += QLatin1Char('\t');
            text += cell(row[j]);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString rowsAsMarkdown(const std::vector<RowFields> &rows)
{
    QString text = QStringLiteral("| Item | Scarcity | Cost |\n| --- | --- | --- |\n");
    for (const RowFields &row : rows) {
        text += QLatin1Char('|');
        for (const QString &field : row)
            text += QLatin1Char(' ') + cell(field).replace(QLatin1Char('|'), QLatin1String("\\|"))
                + QLatin1String(" |");
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace ui
