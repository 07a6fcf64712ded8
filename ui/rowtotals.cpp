/*
 * Turns rows into a total row or into groups. countedItem splits a trailing "×N" off an item line,
 * and withCount puts it back before the line's closing ". ". groupRows keys each row by its item
 * without the count and its other two lines, then adds counts into the group where that key first
 * appeared. totalRow passes each counted row's cost, without its closing period, and its count to
 * tables::Total.
 */
#include "rowtotals.h"

#include "total.h"

#include <QHash>
#include <QRegularExpression>

namespace ui {
namespace {

const QChar Times(0x00d7);

// A line without the ". " a roll ends it with.
QString bare(const QString &line)
{
    QString text = line.trimmed();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

bool isEmpty(const RowLines &row)
{
    return row[0].trimmed().isEmpty() && row[1].trimmed().isEmpty() && row[2].trimmed().isEmpty();
}

bool isTotal(const RowLines &row)
{
    static const QRegularExpression total(QStringLiteral("^Total of \\d+ items?(, \\d+ without a price)?$"));
    // A total row also needs an empty Scarcity line, so an item that merely reads like a total is
    // still counted.
    return total.match(row[0]).hasMatch() && row[1].isEmpty();
}

} // namespace

CountedItem countedItem(const QString &item)
{
    // A count has one to nine digits with no leading zero, so it always fits in an int. For
    // example, "Opal ×3. " yields "Opal. " with count 3.
    static const QRegularExpression counted(QStringLiteral("^(.*) \\x{00d7}([1-9]\\d{0,8})(\\.? *)$"));
    const QRegularExpressionMatch m = counted.match(item);
    if (!m.hasMatch())
        return {item, 1};
    return {m.captured(1) + m.captured(3), m.captured(2).toInt()};
}

QString withCount(const QString &item, int count)
{
    if (count == 1)
        return item;
    // Before the roll's ". ", so the row still reads as a sentence.
    static const QRegularExpression end(QStringLiteral("\\.? *$"));
    // The pattern can match empty at the end, so it always matches. For example, "Opal. " with
    // count 3 becomes "Opal ×3. ".
    const qsizetype at = end.match(item).capturedStart();
    return item.first(at) + QLatin1Char(' ') + Times + QString::number(count) + item.sliced(at);
}

RowLines totalRow(const std::vector<RowLines> &rows)
{
    tables::Total total;
    for (const RowLines &row : rows)
        if (!isEmpty(row) && !isTotal(row))
            total.add(bare(row[2]).toUtf8(), countedItem(row[0]).count);
    QString item = QStringLiteral("Total of %1 %2")
                       .arg(total.results())
                       .arg(total.results() == 1 ? QStringLiteral("item") : QStringLiteral("items"));
    if (total.withoutPrice() > 0)
        item += QStringLiteral(", %1 without a price").arg(total.withoutPrice());
    return {item, QString(), QString::fromUtf8(total.text())};
}

std::vector<RowGroup> groupRows(const std::vector<RowLines> &rows)
{
    std::vector<RowGroup> groups;
    QHash<QString, std::size_t> seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CountedItem item = countedItem(rows[i][0]);
        // Tabs never reach a pane's line, so they keep the lines apart.
        const QString key = item.item + QLatin1Char('\t') + rows[i][1] + QLatin1Char('\t') + rows[i][2];
        const auto at = seen.constFind(key);
        if (at == seen.cend()) {
            seen.insert(key, groups.size());
            groups.push_back({{item.item, rows[i][1], rows[i][2]}, 0, {}});
        }
        // A new key's group is the one just pushed, so "Opal ×2. " and "Opal. " merge into one
        // group with count 3.
        RowGroup &group = groups[at == seen.cend() ? groups.size() - 1 : *at];
        group.count += item.count;
        group.members.push_back(int(i));
    }
    for (RowGroup &group : groups)
        group.lines[0] = withCount(group.lines[0], group.count);
    return groups;
}

} // namespace ui
