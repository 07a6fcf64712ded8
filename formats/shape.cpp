#include "shape.h"

#include "book.h"
#include "entities.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numeric>

namespace tables {

namespace {

enum class Role { Further, Item, Scarcity, Cost, Weight, Roll };

Role roleNamed(QByteArrayView header)
{
    const QByteArray name = trimSpaces(header).toByteArray().toLower();
    if (name == "item" || name == "name" || name == "result")
        return Role::Item;
    if (name == "scarcity" || name == "rarity")
        return Role::Scarcity;
    if (name == "cost" || name == "price" || name == "value")
        return Role::Cost;
    if (name == "weight")
        return Role::Weight;
    return Role::Further;
}

// A header meant as a roll: "dice: ...", or a die such as d20, 2d6, d%.
bool looksLikeRoll(QByteArrayView header)
{
    const QByteArray text = trimSpaces(header).toByteArray().toLower();
    if (text.startsWith("dice:"))
        return true;
    qsizetype i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    return i + 1 < text.size() && text[i] == 'd'
        && ((text[i + 1] >= '0' && text[i + 1] <= '9') || text[i + 1] == '%');
}

// A weight written in a cell, spaces around it allowed; 0 when it is none.
std::uint32_t wholeWeight(QByteArrayView text)
{
    return parseWeight(trimSpaces(text));
}

// A number as a roll cell writes it: digits, "00" meaning 100 on a d100,
// a minus sign below zero (a roll table's "1d6-2" shows -1).
std::optional<qint64> rollNumber(QByteArrayView text, bool hundred)
{
    if (text.startsWith('-')) {
        const auto value = rollNumber(text.sliced(1), false);
        return value ? std::optional<qint64>(-*value) : std::nullopt;
    }
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (hundred && text == "00")
        return 100;
    return value;
}

// The numbers of a roll cell: "7", "01–05", "96-00", "1 to 3", "13, 14".
bool rollRanges(QByteArrayView cell, bool hundred, std::vector<std::pair<qint64, qint64>> &out)
{
    out.clear();
    for (QByteArrayView part : QByteArray(cell.data(), cell.size()).split(',')) {
        part = trimSpaces(part);
        qsizetype i = part.startsWith('-') ? 1 : 0;
        while (i < part.size() && part[i] >= '0' && part[i] <= '9')
            ++i;
        const auto low = rollNumber(part.first(i), hundred);
        if (!low)
            return false;
        QByteArrayView rest = trimSpaces(part.sliced(i));
        if (rest.isEmpty()) {
            out.emplace_back(*low, *low);
            continue;
        }
        for (const char *dash : {"-", "\xE2\x80\x93", "\xE2\x80\x94", "to", "TO", "To"})
            if (rest.startsWith(dash)) {
                rest = trimSpaces(rest.sliced(qsizetype(std::strlen(dash))));
                break;
            }
        if (rest.size() == trimSpaces(part.sliced(i)).size())
            return false; // no dash
        const auto high = rollNumber(rest, hundred);
        if (!high)
            return false;
        out.emplace_back(*low, *high);
    }
    return !out.empty();
}

// Runs of numbers as a message gives them: "12", "12 and 13",
// "12, 13 and 20", a run of three or more as "12 to 19".
QString numberList(const std::vector<std::pair<qint64, qint64>> &runs)
{
    QStringList pieces;
    for (const auto &[low, high] : runs) {
        if (high - low >= 2)
            pieces << QStringLiteral("%1 to %2").arg(low).arg(high);
        else
            for (qint64 n = low; n <= high; ++n)
                pieces << QString::number(n);
    }
    if (pieces.size() == 1)
        return pieces.front();
    const QString last = pieces.takeLast();
    return pieces.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

void refuse(TextFile &file, int line, const QString &reason)
{
    if (file.error.isEmpty()) {
        file.error = reason;
        file.line = line;
    }
}

} // namespace

TextFile refusal(int line, const QString &reason)
{
    TextFile file;
    refuse(file, line, reason);
    return file;
}

std::uint64_t Die::outcomes() const
{
    return ways.empty() ? std::uint64_t(highest - lowest + 1)
                        : std::accumulate(ways.begin(), ways.end(), std::uint64_t(0));
}

std::uint64_t Die::waysOf(qint64 n) const
{
    if (n < lowest || n > highest)
        return 0;
    return ways.empty() ? 1 : ways[std::size_t(n - lowest)];
}

std::optional<Die> parseDie(QStringView text, bool tensAndUnits)
{
    QString t = text.trimmed().toString().toLower();
    if (t.startsWith(u"dice:"))
        t = t.sliced(5).trimmed();
    t.remove(QLatin1Char(' '));
    Die die;
    die.text = t;
    if (t == u"d%" || t == u"1d%") {
        die.hundred = true;
        die.lowest = 1;
        die.highest = 100;
        return die;
    }
    if (tensAndUnits && (t == u"d66" || t == u"1d66")) {
        // Two d6, the first the tens: 11 to 16, 21 to 26, ... 61 to 66.
        die.lowest = 11;
        die.highest = 66;
        die.ways.assign(56, 0);
        for (int tens = 1; tens <= 6; ++tens)
            for (int units = 1; units <= 6; ++units)
                die.ways[std::size_t(tens * 10 + units - 11)] = 1;
        return die;
    }
    // One die may have as many sides as a roll table's weights add up to;
    // several of at most 1000 sides.
    static thread_local const QRegularExpression form(
        QStringLiteral("^(\\d{0,3})d(\\d{1,13})(?:([+-])(\\d{1,6}))?$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const int count = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
    const qint64 sides = m.captured(2).toLongLong();
    const int shift = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt() * (m.captured(3) == u"-" ? -1 : 1);
    die.hundred = count == 1 && sides == 100 && shift == 0;
    die.lowest = count + shift;
    // A roll table of one result has the formula 1d1.
    if (count == 1 && sides >= 1 && sides < (qint64(1) << 40)) {
        die.highest = sides + shift;
        return die;
    }
    // Every way must count exactly: sides^count below 2^53.
    if (count < 1 || count > 100 || sides < 2 || sides > 1000 || count * std::log2(double(sides)) > 53)
        return std::nullopt;
    std::vector<std::uint64_t> ways{1}; // the sum of no dice is 0
    for (int d = 0; d < count; ++d) {
        std::vector<std::uint64_t> next(ways.size() + std::size_t(sides - 1), 0);
        for (std::size_t s = 0; s < ways.size(); ++s)
            for (qint64 f = 0; f < sides; ++f)
                next[s + std::size_t(f)] += ways[s];
        ways = std::move(next);
    }
    die.ways = std::move(ways);
    die.highest = die.lowest + qint64(die.ways.size()) - 1;
    return die;
}

bool isColumnName(QByteArrayView cell)
{
    return roleNamed(cell) != Role::Further;
}

bool namesColumns(const std::vector<QByteArray> &cells)
{
    return std::any_of(cells.begin(), cells.end(),
                       [](const QByteArray &c) { return roleNamed(c) != Role::Further || looksLikeRoll(c); });
}

QString cleanCell(QByteArray &cell)
{
    // Read without writing: a cell that needs nothing keeps sharing its bytes.
    bool spaced = false;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const auto c = static_cast<unsigned char>(cell.at(i));
        if (c == '\n' || c == '\r' || c == '\t') {
            spaced = true;
        } else if (c < 0x20 || c == 0x7F
                   || (c == 0xC2 && i + 1 < cell.size()
                       && static_cast<unsigned char>(cell.at(i + 1)) <= 0x9F)) {
            const uint code = c == 0xC2 ? static_cast<unsigned char>(cell.at(i + 1)) : c;
            return QStringLiteral("control character U+%1")
                .arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        }
    }
    // Line breaks inside a cell become single spaces: a result is one line.
    if (spaced)
        cell = cell.simplified();
    else if (cell.startsWith(' ') || cell.endsWith(' '))
        cell = trimSpaces(cell).toByteArray();
    return QString();
}

QString tableNameFrom(QString text)
{
    static thread_local const QRegularExpression leadingRoll(
        QStringLiteral("^\\s*(dice:\\s*)?\\d*[dD](\\d+([+-]\\d+)?\\b|%)[\\s:\\-\\x{2013}\\x{2014}]*"));
    // What the table language would read as dice ("3D printing", "2dogs"),
    // which no table name may be.
    static thread_local const QRegularExpression diceLike(QStringLiteral("^(\\d*[dD]\\d|\\d+[dD])"));
    text = text.simplified();
    const QRegularExpressionMatch roll = leadingRoll.match(text);
    const QString rest = text.sliced(roll.capturedLength());
    if (diceLike.match(rest).hasMatch())
        return QStringLiteral("Table ") + rest;
    return rest;
}

void addGrid(const Grid &grid, TextFile &file)
{
    const std::size_t columns = std::max<std::size_t>(grid.header.size(), 1);
    std::vector<Role> roles(columns, Role::Further);
    std::optional<Die> die;
    int rollColumn = -1;
    const auto firstOf = [&](Role role) {
        const auto at = std::find(roles.begin(), roles.end(), role);
        return at == roles.end() ? -1 : int(at - roles.begin());
    };
    // A column headed "Roll" or "Die" whose cells are all numbers, ranges
    // or lists is meant as the roll column, but does not say which die:
    // read as text, its ranges would weigh nothing. Such a header names no
    // column, so in a CSV it is the first row.
    const std::vector<QByteArray> *header = grid.hasHeader ? &grid.header
        : grid.rows.empty()                                ? nullptr
                                                           : &grid.rows.front().cells;
    const std::size_t firstRow = grid.hasHeader ? 0 : 1;
    if (header && grid.rows.size() > firstRow
        && std::none_of(header->begin(), header->end(), [](const QByteArray &h) { return looksLikeRoll(h); }))
        for (std::size_t c = 0; c < header->size(); ++c) {
            const QByteArray name = trimSpaces((*header)[c]).toByteArray().toLower();
            if (name != "roll" && name != "rolls" && name != "die" && name != "dice")
                continue;
            std::vector<std::pair<qint64, qint64>> numbers;
            if (std::all_of(grid.rows.begin() + qsizetype(firstRow), grid.rows.end(),
                            [&](const Grid::Line &row) {
                                return c >= row.cells.size() || trimSpaces(row.cells[c]).isEmpty()
                                    || rollRanges(trimSpaces(row.cells[c]), true, numbers);
                            }))
                return refuse(
                    file, grid.line,
                    QStringLiteral("the column '%1' holds the numbers of a die but does not name it: "
                                   "head it with the die, such as d20, d100 or 2d6")
                        .arg(QString::fromUtf8(trimSpaces((*header)[c]))));
        }
    if (grid.hasHeader && namesColumns(grid.header)) {
        for (std::size_t c = 0; c < grid.header.size(); ++c) {
            const QByteArray &name = grid.header[c];
            if (looksLikeRoll(name)) {
                if (rollColumn >= 0)
                    continue; // a second roll column joins the item
                die = parseDie(QString::fromUtf8(trimSpaces(name)), !grid.formula);
                if (!die)
                    return refuse(file, grid.line,
                                  QStringLiteral("'%1' is no roll: a roll column is headed by a die such as "
                                                 "d100, d%, 1d20, 2d6, 3d6 or d66")
                                      .arg(QString::fromUtf8(trimSpaces(name))));
                rollColumn = int(c);
                roles[c] = Role::Roll;
            } else if (const Role role = roleNamed(name); role != Role::Further && firstOf(role) < 0) {
                roles[c] = role;
            }
        }
        if (firstOf(Role::Item) < 0) {
            const int further = firstOf(Role::Further);
            if (further < 0)
                return refuse(file, grid.line,
                              QStringLiteral("no item column: name one Item, Name or Result, or add a column "
                                             "for the items"));
            roles[std::size_t(further)] = Role::Item;
        }
    } else {
        // As in a .tsv: item, scarcity, cost, weight.
        const Role order[] = {Role::Item, Role::Scarcity, Role::Cost, Role::Weight};
        std::size_t widest = columns;
        for (const Grid::Line &row : grid.rows)
            widest = std::max(widest, row.cells.size());
        roles.assign(widest, Role::Further);
        for (std::size_t c = 0; c < std::min<std::size_t>(widest, 4); ++c)
            roles[c] = order[c];
    }
    // A Weight column counts only when every cell of it is a weight; one
    // that gives pounds or stones is a further column, as is one beside
    // the roll that decides the weights.
    if (const int w = firstOf(Role::Weight); w >= 0) {
        bool weights = rollColumn < 0;
        for (const Grid::Line &row : grid.rows)
            if (std::size_t(w) < row.cells.size() && !trimSpaces(row.cells[std::size_t(w)]).isEmpty()
                && wholeWeight(row.cells[std::size_t(w)]) == 0)
                weights = false;
        if (!weights)
            roles[std::size_t(w)] = Role::Further;
    }

    TextTable table;
    table.name = grid.name;
    table.line = grid.line;
    table.rows.reserve(grid.rows.size());
    std::size_t rowsSoFar = 0;
    for (const TextTable &t : file.tables)
        rowsSoFar += t.rows.size();
    // The numbers of each row, for the coverage check; a die's ways
    // summed up to each number, for the weights.
    struct Span {
        qint64 low, high;
        std::size_t row;
    };
    std::vector<Span> spans;
    std::vector<std::pair<qint64, qint64>> ranges;
    std::vector<std::uint64_t> ways, below;
    if (die && !die->ways.empty()) {
        below.assign(die->ways.size() + 1, 0);
        std::partial_sum(die->ways.begin(), die->ways.end(), below.begin() + 1);
    }
    const auto waysIn = [&](qint64 low, qint64 high) {
        return below.empty()
            ? std::uint64_t(high - low + 1)
            : below[std::size_t(high - die->lowest + 1)] - below[std::size_t(low - die->lowest)];
    };
    const QString dieName = die ? die->text : QString();

    for (const Grid::Line &row : grid.rows) {
        const auto cell = [&](int c) -> QByteArrayView {
            return c >= 0 && std::size_t(c) < row.cells.size() ? trimSpaces(row.cells[std::size_t(c)])
                                                               : QByteArrayView();
        };
        if (std::all_of(row.cells.begin(), row.cells.end(),
                        [](const QByteArray &c) { return trimSpaces(c).isEmpty(); }))
            continue; // a blank row of a spreadsheet
        TextRow out;
        out.line = row.line;
        out.item = cell(firstOf(Role::Item)).toByteArray();
        out.scarcity = cell(firstOf(Role::Scarcity)).toByteArray();
        out.cost = cell(firstOf(Role::Cost)).toByteArray();
        for (std::size_t c = 0; c < row.cells.size(); ++c)
            if ((c >= roles.size() || roles[c] == Role::Further) && !cell(int(c)).isEmpty())
                out.item += (out.item.isEmpty() ? "" : " \xE2\x80\x94 ") + cell(int(c)).toByteArray();
        if (out.item.isEmpty())
            return refuse(file, row.line, QStringLiteral("the item is empty"));
        if (const int w = firstOf(Role::Weight); w >= 0 && !cell(w).isEmpty())
            out.weight = wholeWeight(cell(w));
        if (die) {
            const QByteArrayView numbers = cell(rollColumn);
            if (!rollRanges(numbers, die->hundred, ranges))
                return refuse(
                    file, row.line,
                    QStringLiteral("'%1' in the %2 column is not a number, a range such as 01\u201305 "
                                   "or a list such as 13, 14")
                        .arg(QString::fromUtf8(numbers), dieName));
            std::uint64_t weight = 0;
            for (auto [low, high] : ranges) {
                if (low > high)
                    return refuse(file, row.line,
                                  QStringLiteral("the range %1 to %2 runs backwards").arg(low).arg(high));
                for (const qint64 n : {low, high})
                    if (die->waysOf(n) == 0)
                        return refuse(file, row.line,
                                      QStringLiteral("number %1 is not on %2 (it shows %3 to %4)")
                                          .arg(n)
                                          .arg(dieName)
                                          .arg(die->lowest)
                                          .arg(die->highest));
                spans.push_back({low, high, table.rows.size()});
                weight += waysIn(low, high);
            }
            ways.push_back(weight);
        } else if (out.weight == 0) {
            return refuse(file, row.line,
                          QStringLiteral("weight '%1' is not a whole number from 1 to 1000000")
                              .arg(QString::fromUtf8(cell(firstOf(Role::Weight)))));
        }
        if (rowsSoFar + table.rows.size() >= std::size_t(MaxTableRows))
            return refuse(file, row.line, QStringLiteral("more than 1000000 rows"));
        table.rows.push_back(std::move(out));
    }
    if (table.rows.empty())
        return refuse(file, grid.line,
                      grid.name.isEmpty() ? QStringLiteral("the table has no rows below its header")
                                          : QStringLiteral("table '%1' has no rows").arg(grid.name));
    if (die) {
        // Every number of the die in one row: sorted, the spans must meet
        // end to end.
        std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.low < b.low; });
        std::vector<std::pair<qint64, qint64>> missing;
        // The numbers from..to that the die can show and no row holds, as runs.
        const auto noteMissing = [&](qint64 from, qint64 to) {
            for (qint64 n = from; n <= to; ++n) {
                if (die->ways.empty()) { // every number shows: the gap is one run
                    missing.emplace_back(n, to);
                    return;
                }
                if (die->waysOf(n) == 0)
                    continue;
                if (!missing.empty() && missing.back().second == n - 1)
                    missing.back().second = n;
                else
                    missing.emplace_back(n, n);
            }
        };
        qint64 next = die->lowest; // the first number not yet in a row
        const Span *last = nullptr;
        for (const Span &span : spans) {
            if (last && span.low <= last->high) {
                const int a = table.rows[last->row].line, b = table.rows[span.row].line;
                return refuse(
                    file, std::max(a, b),
                    a == b ? QStringLiteral("number %1 of %2 is twice in this row").arg(span.low).arg(dieName)
                           : QStringLiteral("number %1 of %2 is in two rows, lines %3 and %4")
                                 .arg(span.low)
                                 .arg(dieName)
                                 .arg(std::min(a, b))
                                 .arg(std::max(a, b)));
            }
            noteMissing(next, span.low - 1);
            next = span.high + 1;
            last = &span;
        }
        noteMissing(next, die->highest);
        if (!missing.empty()) {
            const bool one = missing.size() == 1 && missing[0].first == missing[0].second;
            return refuse(file, grid.line,
                          QStringLiteral("%1 %2 of %3 %4 in no row")
                              .arg(one ? QStringLiteral("number") : QStringLiteral("numbers"),
                                   numberList(missing), dieName,
                                   one ? QStringLiteral("is") : QStringLiteral("are")));
        }
        // Exact weights: the ways each row comes up, in lowest terms only
        // when a row would pass the largest weight.
        std::uint64_t common = 0;
        for (const std::uint64_t w : ways)
            common = std::gcd(common, w);
        const bool reduce =
            std::any_of(ways.begin(), ways.end(), [](std::uint64_t w) { return w > MaxWeight; });
        for (std::size_t r = 0; r < ways.size(); ++r) {
            const std::uint64_t w = reduce ? ways[r] / common : ways[r];
            if (w > MaxWeight)
                return refuse(file, table.rows[r].line,
                              QStringLiteral("this row comes up in %1 of the %2 ways %3 can fall; a weight "
                                             "stops at 1000000")
                                  .arg(ways[r])
                                  .arg(die->outcomes())
                                  .arg(dieName));
            table.rows[r].weight = std::uint32_t(w);
        }
    }
    file.tables.push_back(std::move(table));
}

} // namespace tables

namespace tables {

QString uniqueName(const TextFile &file, const QString &wanted, const QString &fileName)
{
    QStringList taken;
    bool unnamed = false;
    for (const TextTable &t : file.tables) {
        taken << nameKey(t.name.isEmpty() ? fileName : t.name);
        unnamed = unnamed || t.name.isEmpty();
    }
    if (wanted.isEmpty() && !unnamed && !taken.contains(nameKey(fileName)))
        return QString();
    const QString base = wanted.isEmpty() ? fileName : wanted;
    if (!taken.contains(nameKey(base)))
        return base;
    for (int n = 2;; ++n)
        if (const QString name = QStringLiteral("%1 %2").arg(base).arg(n); !taken.contains(nameKey(name)))
            return name;
}

namespace {

bool isWordByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c & 0x80);
}

} // namespace

namespace {

void appendCharacter(char32_t code, QByteArray &out)
{
    if (code == '{' || code == '}' || code == '\\')
        out += '\\'; // the character itself, not a roll
    out += QString::fromUcs4(&code, 1).toUtf8();
}

} // namespace

qsizetype decodeEntity(QByteArrayView text, QByteArray &out)
{
    // The longest name, "CounterClockwiseContourIntegral", has 31 letters.
    const qsizetype end = text.first(std::min<qsizetype>(text.size(), 34)).indexOf(';');
    if (end < 2)
        return 0;
    const QByteArrayView name = text.sliced(1, end - 1);
    char32_t code = 0;
    if (name.startsWith('#')) {
        bool ok = false;
        const QByteArray digits = name.sliced(1).toByteArray();
        code = digits.startsWith('x') || digits.startsWith('X') ? digits.sliced(1).toUInt(&ok, 16)
                                                                : digits.toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return 0;
    } else {
        char32_t points[2];
        const int count = htmlEntity(name, points);
        if (count == 0)
            return 0;
        // A no-break space is a space in a result; a soft hyphen shows nothing.
        if (name == "nbsp")
            out += ' ';
        else if (name != "shy")
            for (int p = 0; p < count; ++p)
                appendCharacter(points[p], out);
        return end + 1;
    }
    appendCharacter(code, out);
    return end + 1;
}

QByteArray plainText(QByteArrayView s)
{
    // Most cells are plain: they share the file's bytes, copied nowhere.
    if (std::none_of(s.begin(), s.end(), [](char c) {
            return c == '*' || c == '`' || c == '[' || c == '<' || c == '&' || c == '\\';
        }))
        return QByteArray::fromRawData(s.data(), s.size());
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\\' && i + 1 < s.size() && s[i + 1] == '|') {
            out += '|'; // a pipe inside a Markdown cell
            i += 2;
        } else if (c == '\\' && i + 1 < s.size() && s[i + 1] && std::strchr("{}\\", s[i + 1])) {
            out += s.sliced(i, 2); // an escape of the table language
            i += 2;
        } else if (c == '{') {
            // A roll or a table's name, "{2d6*10}", stays as written.
            const qsizetype close = s.indexOf('}', i);
            const qsizetype end = close < 0 ? s.size() : close + 1;
            out += s.sliced(i, end - i);
            i = end;
        } else if (c == '`') {
            ++i;
        } else if (c == '*') {
            qsizetype j = i;
            while (j < s.size() && s[j] == '*')
                ++j;
            // Kept between two words ("2*3"); emphasis otherwise.
            if (i > 0 && j < s.size() && isWordByte(s[i - 1]) && isWordByte(s[j]))
                out += s.sliced(i, j - i);
            i = j;
        } else if (c == '[' && s.sliced(i).startsWith("[[")) {
            const qsizetype close = s.indexOf("]]", i + 2);
            if (close < 0) {
                out += c;
                ++i;
                continue;
            }
            const QByteArrayView inner = s.sliced(i + 2, close - i - 2);
            const qsizetype bar = inner.indexOf('|');
            out += plainText(bar < 0 ? inner : inner.sliced(bar + 1));
            i = close + 2;
        } else if (c == '[') {
            const qsizetype close = s.indexOf(']', i + 1);
            if (close > 0 && close + 1 < s.size() && s[close + 1] == '(') {
                const qsizetype paren = s.indexOf(')', close + 2);
                if (paren > 0) {
                    out += plainText(s.sliced(i + 1, close - i - 1));
                    i = paren + 1;
                    continue;
                }
            }
            out += c;
            ++i;
        } else if (c == '<') {
            const qsizetype close = s.indexOf('>', i + 1);
            const bool tag = close > i + 1 && close - i < 200
                && (std::isalpha(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '/')
                && !s.sliced(i + 1, close - i - 1).contains('<');
            if (!tag) {
                out += c;
                ++i;
                continue;
            }
            const QByteArray name = s.sliced(i + 1, close - i - 1).toByteArray().toLower();
            // Tags that end a line or a block leave a space between words.
            if (name.startsWith("br") || name.startsWith("/p") || name.startsWith("p")
                || name.startsWith("/li") || name.startsWith("/div") || name.startsWith("/h"))
                out += ' ';
            i = close + 1;
        } else if (c == '&') {
            const qsizetype n = decodeEntity(s.sliced(i), out);
            if (n == 0)
                out += c;
            i += std::max<qsizetype>(n, 1);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace tables
