#include "shape.h"

#include "book.h"
#include "entities.h"
#include "hugepages.h"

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
    // The labels spreadsheets put over these columns, in the languages
    // referees most often keep their tables in.
    static const std::initializer_list<std::pair<const char16_t *, Role>> labels = {
        {u"item", Role::Item},           {u"name", Role::Item},         {u"result", Role::Item},
        {u"gegenstand", Role::Item},     {u"objet", Role::Item},        {u"nom", Role::Item},
        {u"objeto", Role::Item},         {u"nombre", Role::Item},       {u"предмет", Role::Item},
        {u"название", Role::Item},       {u"scarcity", Role::Scarcity}, {u"rarity", Role::Scarcity},
        {u"seltenheit", Role::Scarcity}, {u"rareté", Role::Scarcity},   {u"rareza", Role::Scarcity},
        {u"редкость", Role::Scarcity},   {u"cost", Role::Cost},         {u"price", Role::Cost},
        {u"value", Role::Cost},          {u"preis", Role::Cost},        {u"kosten", Role::Cost},
        {u"prix", Role::Cost},           {u"coût", Role::Cost},         {u"precio", Role::Cost},
        {u"coste", Role::Cost},          {u"costo", Role::Cost},        {u"стоимость", Role::Cost},
        {u"цена", Role::Cost},           {u"weight", Role::Weight},     {u"%", Role::Weight},
        {u"chance", Role::Weight},       {u"odds", Role::Weight},       {u"freq", Role::Weight},
        {u"frequency", Role::Weight},    {u"count", Role::Weight},
    };
    const QString name = QString::fromUtf8(trimSpaces(header)).toLower();
    for (const auto &[label, role] : labels)
        if (name == QStringView(label))
            return role;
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
    if (!(i + 1 < text.size() && text[i] == 'd'
          && ((text[i + 1] >= '0' && text[i + 1] <= '9') || text[i + 1] == '%')))
        return false;
    // "d6 torches" is an item that begins like a die, not a roll header.
    const QByteArray rest = text.sliced(i).simplified();
    const qsizetype space = rest.indexOf(' ');
    return space < 0 || !std::isalpha(static_cast<unsigned char>(rest.at(space + 1)));
}

// A header that names a column of die numbers without naming the die.
bool namesRollColumn(QByteArrayView header)
{
    const QByteArray name = trimSpaces(header).toByteArray().toLower();
    return name == "roll" || name == "rolls" || name == "die" || name == "dice" || name == "#"
        || name == "no." || name == "no";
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
    if (hundred && (text == "00" || text == "0"))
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

// An open end of a roll column: "2 or less", "≤ 2", "12+", "12 or more",
// "≥ 12". Returns -1 for a low end, 1 for a high one, 0 for none.
int openEnd(QByteArrayView cell, qint64 &number)
{
    static thread_local const QRegularExpression low(
        QStringLiteral("^(?:(?:\u2264|<=?)\\s*(\\d{1,9})|(\\d{1,9})\\s*(?:or less|or lower|or fewer|-)|"
                       "(\\d{1,9})\\s*or\\s*(?:under|below))$"),
        QRegularExpression::CaseInsensitiveOption);
    static thread_local const QRegularExpression high(
        QStringLiteral(
            "^(?:(?:\u2265|>=?)\\s*(\\d{1,9})|(\\d{1,9})\\s*(?:\\+|or more|or higher|or greater|or above))$"),
        QRegularExpression::CaseInsensitiveOption);
    // Most cells are words or plain numbers: no pattern to try.
    if (cell.isEmpty()
        || !(std::isdigit(static_cast<unsigned char>(cell.front())) || cell.front() == '<'
             || cell.front() == '>' || cell.startsWith("\xE2\x89")))
        return 0;
    if (std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const QString text = QString::fromUtf8(cell);
    for (const auto &[form, end] : {std::pair{&low, -1}, std::pair{&high, 1}}) {
        const QRegularExpressionMatch m = form->match(text);
        if (!m.hasMatch())
            continue;
        for (int g = 1; g <= m.lastCapturedIndex(); ++g)
            if (!m.captured(g).isEmpty())
                number = m.captured(g).toLongLong();
        return end;
    }
    return 0;
}

// The numbers of one cell of a roll column, open ends reaching to the die's
// lowest or highest number (to themselves while the die is not known yet);
// "-2" is an open end on a die that shows no number below 1. Sets open for
// an open end.
bool rollCell(QByteArrayView cell, const Die *die, std::vector<std::pair<qint64, qint64>> &out, bool &open)
{
    cell = trimSpaces(cell);
    open = false;
    qint64 n = 0;
    int end = openEnd(cell, n);
    if (end == 0 && cell.startsWith('-') && (!die || die->lowest >= 1)) {
        const auto number = rollNumber(cell.sliced(1), false);
        if (number && *number >= 1) {
            end = -1;
            n = *number;
        }
    }
    if (end != 0) {
        open = true;
        out.clear();
        if (!die)
            out.emplace_back(n, n);
        else if (end < 0)
            out.emplace_back(std::min(die->lowest, n), n);
        else
            out.emplace_back(n, std::max(die->highest, n));
        return true;
    }
    if (!rollRanges(cell, die && die->hundred, out))
        return false;
    // "0" is 10 on a d10.
    if (die && die->ways.empty() && die->lowest == 1 && die->highest == 10)
        for (auto &span : out)
            if (span == std::pair<qint64, qint64>(0, 0))
                span = {10, 10};
    return true;
}

enum class Kind { Empty, Number, Price, Text };

// What a cell holds, for telling a header from the rows below it.
Kind kindOf(QByteArrayView cell)
{
    cell = trimSpaces(cell);
    if (cell.isEmpty())
        return Kind::Empty;
    std::vector<std::pair<qint64, qint64>> numbers;
    bool open = false;
    if (rollCell(cell, nullptr, numbers, open))
        return Kind::Number;
    const auto first = static_cast<unsigned char>(cell.front());
    if (!std::isdigit(first) && first != '$' && first != 0xE2 && first != 0xC2)
        return Kind::Text;
    static thread_local const QRegularExpression price(
        QStringLiteral("^[$\u20AC\u00A3]?\\s*\\d[\\d,.]*\\s*(cp|sp|ep|gp|pp|gc|sc|cc|gold|silver|copper|"
                       "gold pieces?|silver pieces?|copper pieces?|g|s|c|d|p|\\$|\u20AC|\u00A3)?\\.?$"),
        QRegularExpression::CaseInsensitiveOption);
    return price.match(QString::fromUtf8(cell)).hasMatch() ? Kind::Price : Kind::Text;
}

// The die a column's numbers tile without naming it: 1 to N for the usual
// dice, 2 to 12 as 2d6, 3 to 18 as 3d6, a "0" as 10 or 100 where the other
// rows show it. Empty when they tile none.
QString dieTiled(std::vector<std::pair<qint64, qint64>> spans, QString &zero)
{
    zero.clear();
    for (auto &span : spans)
        if (span.first > 0 && span.second == 0) // "96-00"
            span.second = 100;
    const auto isZero = [](const std::pair<qint64, qint64> &s) { return s.first == 0 && s.second == 0; };
    const auto zeros = std::count_if(spans.begin(), spans.end(), isZero);
    if (zeros > 1)
        return QString();
    spans.erase(std::remove_if(spans.begin(), spans.end(), isZero), spans.end());
    if (spans.empty())
        return QString();
    std::sort(spans.begin(), spans.end());
    qint64 next = spans.front().first;
    for (const auto &[low, high] : spans) {
        if (low != next || high < low)
            return QString();
        next = high + 1;
    }
    const qint64 lowest = spans.front().first, highest = next - 1;
    if (zeros == 1) {
        if (lowest != 1 || (highest != 9 && highest != 99))
            return QString();
        zero = QStringLiteral(", 0 as %1").arg(highest + 1);
        return QStringLiteral("d%1").arg(highest + 1);
    }
    static constexpr qint64 dice[] = {4, 6, 8, 10, 12, 20, 30, 100};
    if (lowest == 1 && std::find(std::begin(dice), std::end(dice), highest) != std::end(dice))
        return QStringLiteral("d%1").arg(highest);
    if (lowest == 2 && highest == 12)
        return QStringLiteral("2d6");
    if (lowest == 3 && highest == 18)
        return QStringLiteral("3d6");
    return QString();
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
        // The ways of a sum with one die more are those of the sides sums
        // below it: a sliding window, so 5d1000 costs thousands of steps
        // rather than millions. No partial sum passes the outcomes, below 2^53.
        const std::size_t width = std::size_t(sides);
        std::vector<std::uint64_t> next(ways.size() + width - 1, 0);
        std::uint64_t window = 0;
        for (std::size_t s = 0; s < next.size(); ++s) {
            if (s < ways.size())
                window += ways[s];
            if (s >= width)
                window -= ways[s - width];
            next[s] = window;
        }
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

bool namesRollFirst(const std::vector<QByteArray> &cells)
{
    return !cells.empty() && (looksLikeRoll(cells.front()) || namesRollColumn(cells.front()));
}

bool namesLanguageColumns(const std::vector<QByteArray> &cells)
{
    const Role order[] = {Role::Item, Role::Scarcity, Role::Cost, Role::Weight};
    if (cells.empty() || cells.size() > 4 || trimSpaces(cells.front()).isEmpty())
        return false;
    for (std::size_t c = 0; c < cells.size(); ++c)
        if (!trimSpaces(cells[c]).isEmpty() && roleNamed(cells[c]) != order[c])
            return false;
    return true;
}

bool isLabel(QByteArrayView cell)
{
    return kindOf(cell) == Kind::Text;
}

bool isRollCell(QByteArrayView cell)
{
    return kindOf(cell) == Kind::Number;
}

bool isHeaderRow(const std::vector<QByteArray> &first, const std::vector<Grid::Line> &rest, std::size_t from,
                 bool &byKinds)
{
    byKinds = false;
    if (namesColumns(first))
        return true;
    byKinds = labelsOverOtherKinds(first, rest, from);
    return byKinds;
}

namespace {

// Short labels over sentences: in two or more columns, every label of the
// first row one or two words and no sentence, every cell below it four
// words or more ("extreme,moderate,nuisance" over the effects of a surge).
bool wordsOverSentences(const std::vector<QByteArray> &first, const std::vector<Grid::Line> &rest,
                        std::size_t from)
{
    const auto words = [](QByteArrayView cell) {
        cell = trimSpaces(cell);
        return cell.isEmpty() ? 0 : int(cell.count(' ')) + 1;
    };
    if (first.size() < 2 || rest.size() < from + 2)
        return false;
    for (std::size_t c = 0; c < first.size(); ++c) {
        const QByteArrayView label = trimSpaces(first[c]);
        if (words(label) < 1 || words(label) > 2 || label.endsWith('.') || label.endsWith('!')
            || label.endsWith('?'))
            return false;
        for (std::size_t r = from; r < rest.size(); ++r) {
            const QByteArrayView cell = c < rest[r].cells.size() ? QByteArrayView(rest[r].cells[c]) : "";
            if (words(cell) < 4)
                return false;
        }
    }
    return true;
}

} // namespace

bool labelsOverOtherKinds(const std::vector<QByteArray> &first, const std::vector<Grid::Line> &rest,
                          std::size_t from)
{
    // Labels: text in every cell that is filled, the first one filled.
    if (first.empty() || trimSpaces(first.front()).isEmpty()
        || std::any_of(first.begin(), first.end(), [](const QByteArray &c) {
               const Kind kind = kindOf(c);
               return kind != Kind::Text && kind != Kind::Empty;
           }))
        return false;
    for (std::size_t c = 0; c < first.size(); ++c) {
        if (kindOf(first[c]) != Kind::Text)
            continue;
        bool other = true, filled = false;
        for (std::size_t r = from; r < rest.size() && other; ++r) {
            const Kind kind = c < rest[r].cells.size() ? kindOf(rest[r].cells[c]) : Kind::Empty;
            other = kind != Kind::Text;
            filled = filled || kind != Kind::Empty;
        }
        if (other && filled)
            return true;
    }
    return wordsOverSentences(first, rest, from);
}

QString cleanCell(QByteArray &cell, int *lineBreaks)
{
    // Read without writing: a cell that needs nothing keeps sharing its bytes.
    bool spaced = false;
    int breaks = 0;
    if (lineBreaks)
        *lineBreaks = 0;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const auto c = static_cast<unsigned char>(cell.at(i));
        if (c == '\n' || c == '\r' || c == '\t') {
            spaced = true;
            breaks += c == '\n' || (c == '\r' && (i + 1 == cell.size() || cell.at(i + 1) != '\n'));
        } else if (c < 0x20 || c == 0x7F
                   || (c == 0xC2 && i + 1 < cell.size()
                       && static_cast<unsigned char>(cell.at(i + 1)) <= 0x9F)) {
            const uint code = c == 0xC2 ? static_cast<unsigned char>(cell.at(i + 1)) : c;
            if (lineBreaks)
                *lineBreaks = breaks;
            return QStringLiteral("control character U+%1")
                .arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        }
    }
    if (lineBreaks)
        *lineBreaks = breaks;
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

namespace {

void addGridRows(const Grid &grid, TextFile &file)
{
    const std::size_t columns = std::max<std::size_t>(grid.header.size(), 1);
    std::vector<Role> roles(columns, Role::Further);
    std::optional<Die> die;
    int rollColumn = -1;
    std::vector<TableNote> notes;
    const auto firstOf = [&](Role role) {
        const auto at = std::find(roles.begin(), roles.end(), role);
        return at == roles.end() ? -1 : int(at - roles.begin());
    };
    std::size_t widest = columns;
    for (const Grid::Line &row : grid.rows)
        widest = std::max(widest, row.cells.size());
    const auto blank = [](const Grid::Line &row) {
        return std::all_of(row.cells.begin(), row.cells.end(),
                           [](const QByteArray &c) { return trimSpaces(c).isEmpty(); });
    };
    const auto cellOf = [](const Grid::Line &row, std::size_t c) {
        return c < row.cells.size() ? trimSpaces(row.cells[c]) : QByteArrayView();
    };
    if (grid.labelled)
        notes.push_back({grid.line, QStringLiteral("read as the header: labels over cells of another kind")});
    std::size_t filledRows = 0;
    for (const Grid::Line &row : grid.rows)
        filledRows += !blank(row);

    // A column of die numbers that names no die: headed "Roll", "Die", "#"
    // and the like, or the first of a file without a header. Read as text
    // its ranges would weigh nothing, so the numbers it tiles name the die,
    // and numbers that tile no usual die are refused.
    const bool dieNamed = grid.hasHeader
        && std::any_of(grid.header.begin(), grid.header.end(),
                       [](const QByteArray &h) { return looksLikeRoll(h); });
    int candidate = -1;
    if (!dieNamed && !grid.formula && grid.hasHeader) {
        const auto at = std::find_if(grid.header.begin(), grid.header.end(), namesRollColumn);
        candidate = at == grid.header.end() ? -1 : int(at - grid.header.begin());
    } else if (!grid.hasHeader && !grid.formula && widest >= 2) {
        candidate = 0;
    }
    if (candidate >= 0 && filledRows > 0) {
        std::vector<std::pair<qint64, qint64>> spans, numbers;
        bool all = true, ranged = false;
        for (const Grid::Line &row : grid.rows) {
            bool open = false;
            if (blank(row))
                continue;
            if (!rollCell(cellOf(row, std::size_t(candidate)), nullptr, numbers, open)) {
                all = false;
                break;
            }
            ranged = ranged || open || numbers.size() > 1 || numbers.front().first != numbers.front().second;
            spans.insert(spans.end(), numbers.begin(), numbers.end());
        }
        QString zero;
        const QString tiled = all ? dieTiled(spans, zero) : QString();
        if (!tiled.isEmpty()) {
            die = parseDie(tiled);
            rollColumn = candidate;
            notes.push_back({grid.line,
                             QStringLiteral("%1, read as %2 from the %3 %4\u2013%5%6")
                                 .arg(filledRows == 1 ? QStringLiteral("1 row")
                                                      : QStringLiteral("%1 rows").arg(filledRows),
                                      tiled, ranged ? QStringLiteral("ranges") : QStringLiteral("numbers"))
                                 .arg(die->lowest)
                                 .arg(die->highest)
                                 .arg(zero)});
        } else if (all && (grid.hasHeader || ranged)) {
            return refuse(
                file, grid.line,
                grid.hasHeader
                    ? QStringLiteral("the column '%1' holds the numbers of a die but does not name it: "
                                     "add the die to the column's header, e.g. \"d8\"")
                          .arg(QString::fromUtf8(trimSpaces(grid.header[std::size_t(candidate)])))
                    : QStringLiteral("the first column holds the numbers of a die but does not name it: "
                                     "add a header row naming the die, e.g. \"d8\""));
        }
    }
    if (grid.hasHeader && (namesColumns(grid.header) || rollColumn >= 0 || grid.labelled)) {
        for (std::size_t c = 0; c < grid.header.size(); ++c) {
            const QByteArray &name = grid.header[c];
            if (int(c) == rollColumn) {
                roles[c] = Role::Roll;
            } else if (looksLikeRoll(name)) {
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
        // A lone text column headed Value, Price or Cost whose cells are
        // no prices holds the items.
        if (const int cost = firstOf(Role::Cost);
            cost >= 0 && firstOf(Role::Item) < 0 && firstOf(Role::Further) < 0
            && std::any_of(grid.rows.begin(), grid.rows.end(), [&](const Grid::Line &row) {
                   return kindOf(cellOf(row, std::size_t(cost))) == Kind::Text;
               }))
            roles[std::size_t(cost)] = Role::Item;
        if (firstOf(Role::Item) < 0) {
            const int further = firstOf(Role::Further);
            if (further < 0)
                return refuse(file, grid.line,
                              QStringLiteral("no item column: name one Item, Name or Result, or add a column "
                                             "for the items"));
            roles[std::size_t(further)] = Role::Item;
        }
    } else {
        // As in a .tsv: item, scarcity, cost, weight; after the roll column
        // of a file without a header.
        roles.assign(widest, Role::Further);
        const Role order[] = {Role::Item, Role::Scarcity, Role::Cost, Role::Weight};
        const std::size_t from = rollColumn == 0 ? 1 : 0;
        if (rollColumn == 0)
            roles[0] = Role::Roll;
        for (std::size_t c = from; c < std::min<std::size_t>(widest, from + 4); ++c)
            roles[c] = order[c - from];
        // Two columns, the second only whole numbers: items and weights.
        if (!grid.hasHeader && rollColumn < 0 && widest == 2 && filledRows > 0
            && std::all_of(grid.rows.begin(), grid.rows.end(), [&](const Grid::Line &row) {
                   return blank(row) || wholeWeight(cellOf(row, 1)) > 0;
               })) {
            roles[1] = Role::Weight;
            notes.push_back({grid.line, QStringLiteral("the second column read as weights")});
        }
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

    // Columns of no role of their own are joined to the item: say which,
    // by their labels, or by number where they have none.
    QStringList joined;
    std::vector<std::size_t> unlabelled;
    for (std::size_t c = 0; c < widest; ++c) {
        if (c < roles.size() && roles[c] != Role::Further)
            continue;
        if (std::none_of(grid.rows.begin(), grid.rows.end(),
                         [&](const Grid::Line &row) { return !cellOf(row, c).isEmpty(); }))
            continue;
        const QByteArrayView label =
            grid.hasHeader && c < grid.header.size() ? trimSpaces(grid.header[c]) : "";
        if (label.isEmpty())
            unlabelled.push_back(c + 1);
        joined << (label.isEmpty() ? QString::number(c + 1)
                                   : QLatin1Char('\'') + QString::fromUtf8(label) + QLatin1Char('\''));
    }
    if (joined.size() == 1) {
        notes.push_back(
            {grid.line, QStringLiteral("column %1 joined to the item after \" \u2014 \"").arg(joined[0])});
    } else if (!joined.isEmpty()) {
        const bool run = unlabelled.size() == std::size_t(joined.size())
            && unlabelled.back() - unlabelled.front() + 1 == unlabelled.size();
        const QString last = joined.takeLast();
        notes.push_back({grid.line,
                         QStringLiteral("columns %1 joined to the item, each after \" \u2014 \"")
                             .arg(run ? QStringLiteral("%1 to %2").arg(joined[0], last)
                                      : joined.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last)});
    }

    TextTable table;
    table.name = grid.name;
    table.line = grid.line;
    table.rows.reserve(grid.rows.size());
    preferHugePages(table.rows);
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
    // A cell as written points into the bytes the file keeps, as a .tsv's
    // field does; one the reader put together is copied.
    const QByteArrayView kept(file.kept);
    const auto keptField = [&](QByteArrayView text) {
        if (!text.isEmpty() && text.data() >= kept.data()
            && text.data() + text.size() <= kept.data() + kept.size())
            return QByteArray::fromRawData(text.data(), text.size());
        return text.toByteArray();
    };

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
        out.item = keptField(cell(firstOf(Role::Item)));
        out.scarcity = keptField(cell(firstOf(Role::Scarcity)));
        out.cost = keptField(cell(firstOf(Role::Cost)));
        for (std::size_t c = 0; c < row.cells.size(); ++c)
            if ((c >= roles.size() || roles[c] == Role::Further) && !cell(int(c)).isEmpty())
                out.item += (out.item.isEmpty() ? "" : " \xE2\x80\x94 ") + cell(int(c)).toByteArray();
        if (out.item.isEmpty())
            return refuse(file, row.line, QStringLiteral("the item is empty"));
        if (const int w = firstOf(Role::Weight); w >= 0 && !cell(w).isEmpty())
            out.weight = wholeWeight(cell(w));
        if (die) {
            const QByteArrayView numbers = cell(rollColumn);
            bool open = false;
            if (!rollCell(numbers, &*die, ranges, open))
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
    table.notes = std::move(notes);
    file.tables.push_back(std::move(table));
}

} // namespace

void addGrid(const Grid &grid, TextFile &file)
{
    if (!file.ok())
        return;
    const std::size_t before = file.tables.size();
    addGridRows(grid, file);
    if (file.ok())
        return;
    // This table alone is not read; the file's other tables are.
    file.tables.resize(before);
    file.refused.push_back({grid.name, file.line, file.error});
    file.error.clear();
    file.line = 0;
}

} // namespace tables

namespace tables {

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

qsizetype htmlTag(QByteArrayView s, qsizetype i, bool &breaks)
{
    const qsizetype close = s.indexOf('>', i + 1);
    const bool tag = close > i + 1 && close - i < 200
        && (std::isalpha(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '/')
        && !s.sliced(i + 1, close - i - 1).contains('<');
    if (!tag)
        return 0;
    const QByteArray name = s.sliced(i + 1, close - i - 1).toByteArray().toLower();
    // Tags that end a line or a block leave a space between words.
    breaks = name.startsWith("br") || name.startsWith("/p") || name.startsWith("p") || name.startsWith("/li")
        || name.startsWith("/div") || name.startsWith("/h");
    return close + 1 - i;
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
            bool breaks = false;
            const qsizetype n = htmlTag(s, i, breaks);
            if (n == 0)
                out += c;
            else if (breaks)
                out += ' ';
            i += std::max<qsizetype>(n, 1);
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
