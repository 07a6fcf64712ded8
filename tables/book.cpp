#include "book.h"

#include "catalogue.h"
#include "roller.h"
#include "tablefile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace tables {

// Builds a book from the text of a file: compiles every field, resolves
// every name, and refuses cycles, deep nesting and oversized results.
struct BookBuilder {
    static constexpr int WholeRow = -2; // standsFor until the name is resolved
    Book book;
    QString error;
    int errorLine = 0;

    bool fail(int line, const QString &reason)
    {
        if (error.isEmpty()) {
            error = reason;
            errorLine = line;
        }
        return false;
    }

    static void addBuiltIns(Book &book)
    {
        for (int c = 1; c <= catalogue::CategoryCount; ++c) {
            const catalogue::ItemTable &source = catalogue::table(c);
            Table table;
            table.name = QString::fromUtf8(source.caption().data(), qsizetype(source.caption().size()))
                             .remove(QLatin1Char('&'));
            table.category = c;
            table.rows.reserve(std::size_t(source.rowCount()));
            const auto plain = [](std::string_view text) {
                Field f;
                f.text = QByteArray(text.data(), qsizetype(text.size()));
                return f;
            };
            for (int k = 1; k <= source.rowCount(); ++k) {
                const catalogue::ItemRow &row = source.row(k);
                table.rows.push_back({plain(row.name), plain(row.scarcity), plain(row.cost), 1, 0, -1});
                table.longest =
                    std::max(table.longest, qint64(row.name.size() + row.scarcity.size() + row.cost.size()));
            }
            setWeights(table);
            book.m_tables.push_back(std::move(table));
        }
    }

    static void setWeights(Table &table)
    {
        std::vector<std::uint32_t> weights;
        weights.reserve(table.rows.size());
        for (const Row &row : table.rows)
            weights.push_back(row.weight);
        table.weights = roller::WeightedRows(weights);
    }

    // Whether text is a dice roll such as 2d6, d20, 1d4+1 or 3d6*10, read
    // into part; false when it is not one (a table name). Sets why for one
    // that is malformed or out of range. Read by hand: a million rows of
    // dice must load in well under a second.
    static bool parseDice(const QString &text, Part &part, QString &why)
    {
        qsizetype i = 0;
        const auto digits = [&] {
            const qsizetype from = i;
            while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
                ++i;
            return text.sliced(from, i - from);
        };
        const auto spaces = [&] {
            while (i < text.size() && text[i] == QLatin1Char(' '))
                ++i;
        };
        const QString count = digits();
        const bool d = i < text.size() && (text[i] == QLatin1Char('d') || text[i] == QLatin1Char('D'));
        const bool digitAfter = d && i + 1 < text.size() && text[i + 1].isDigit();
        if (!d || (count.isEmpty() && !digitAfter))
            return false; // "dragons", "3", "gems"
        ++i;
        const QString sides = digits();
        spaces();
        QChar op;
        QString operand;
        if (i < text.size()
            && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-') || text[i] == QLatin1Char('*'))) {
            op = text[i++];
            spaces();
            operand = digits();
        }
        const QString shown = QStringLiteral("{%1}").arg(text);
        if (sides.isEmpty() || i < text.size() || (!op.isNull() && operand.isEmpty())) {
            why = QStringLiteral("'%1' is not a dice roll: write {NdM}, {dM}, {NdM+K}, {NdM-K} or {NdM*K}")
                      .arg(shown);
            return true;
        }
        // Leading zeros count for nothing; past nine digits a number is out
        // of every range, and is not read, so it cannot overflow.
        const auto number = [](QString digitsOf, qint64 limit) {
            while (digitsOf.size() > 1 && digitsOf.front() == QLatin1Char('0'))
                digitsOf.remove(0, 1);
            return digitsOf.size() > 9 ? limit + 1 : digitsOf.toLongLong();
        };
        const qint64 n = count.isEmpty() ? 1 : number(count, 100);
        const qint64 m = number(sides, 1000);
        const qint64 k = operand.isEmpty() ? 0 : number(operand, 1'000'000);
        if (n < 1 || n > 100)
            why = QStringLiteral("'%1' rolls %2 %3; roll 1 to 100")
                      .arg(shown, count, n == 1 ? QStringLiteral("die") : QStringLiteral("dice"));
        else if (m < 2 || m > 1000)
            why = QStringLiteral("'%1' has dice of %2 %3; dice have 2 to 1000")
                      .arg(shown, sides, m == 1 ? QStringLiteral("side") : QStringLiteral("sides"));
        else if (k > 1'000'000)
            why = QStringLiteral("'%1' adds or multiplies by %2; the number may be 0 to 1000000")
                      .arg(shown, operand);
        part.kind = Part::Kind::Dice;
        part.count = int(n);
        part.sides = int(m);
        part.op = op.isNull() ? 0 : op.toLatin1();
        part.operand = k;
        return true;
    }

    // One copy of each name for all the parts that name it.
    std::unordered_map<std::string_view, QByteArray> nameCopies;
    QByteArray sharedName(QByteArrayView name)
    {
        const std::string_view key(name.data(), std::size_t(name.size()));
        if (const auto known = nameCopies.find(key); known != nameCopies.end())
            return known->second;
        const QByteArray copy = name.toByteArray();
        nameCopies.emplace(std::string_view(copy.constData(), std::size_t(copy.size())), copy);
        return copy;
    }

    static bool isAscii(QByteArrayView text)
    {
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }

    // Whether text starts as parseDice() takes a dice roll: digits, then d
    // or D with a digit after it unless digits came first.
    static bool looksLikeDice(QByteArrayView text)
    {
        qsizetype i = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i >= text.size() || (text[i] != 'd' && text[i] != 'D'))
            return false;
        return i > 0 || (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9');
    }

    // Compiles one field; the names of tables it rolls on are resolved once
    // every table of the file is known.
    bool compile(const QByteArray &text, int line, Field &field)
    {
        // Most fields roll nothing: they keep the file's bytes as they are.
        if (std::none_of(text.begin(), text.end(),
                         [](char c) { return c == '{' || c == '}' || c == '\\'; })) {
            field.text = text;
            return true;
        }
        QByteArray literal;
        const auto flush = [&] {
            if (!literal.isEmpty())
                field.parts.push_back({.kind = Part::Kind::Text, .text = literal});
            literal.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Ordinary characters a run at a time.
            qsizetype run = i;
            while (run < text.size() && text[run] != '{' && text[run] != '}' && text[run] != '\\')
                ++run;
            if (run > i) {
                literal.append(text.constData() + i, run - i);
                i = run;
                if (i == text.size())
                    break;
            }
            const char c = text[i];
            if (c == '\\' && i + 1 < text.size()
                && (text[i + 1] == '{' || text[i + 1] == '}' || text[i + 1] == '\\')) {
                literal += text[++i];
            } else if (c == '}') {
                return fail(line,
                            QStringLiteral("a '}' without its '{' (write \\} for the character itself)"));
            } else if (c == '{') {
                const qsizetype close = text.indexOf('}', i + 1);
                const qsizetype nested = text.indexOf('{', i + 1);
                // "{B\}": the escaped brace is a character, so nothing closes the '{'.
                if (close < 0 || (nested >= 0 && nested < close) || text[close - 1] == '\\')
                    return fail(line,
                                QStringLiteral("a '{' without its '}' (write \\{ for the character itself)"));
                const QByteArrayView bytes = QByteArrayView(text).sliced(i + 1, close - i - 1);
                i = close;
                flush();
                Part part;
                // A plain ASCII name is taken as it is: a million rows naming
                // a table load without a trip through QString each.
                const QByteArrayView name = trimSpaces(bytes);
                if (!name.isEmpty() && isAscii(name) && !looksLikeDice(name)) {
                    part.kind = Part::Kind::Table;
                    part.text = sharedName(name);
                    field.parts.push_back(part);
                    continue;
                }
                const QString inside = QString::fromUtf8(bytes).trimmed();
                if (inside.isEmpty())
                    return fail(line,
                                QStringLiteral("'{}' rolls nothing: put a dice roll or a table name inside"));
                QString why;
                if (parseDice(inside, part, why)) {
                    if (!why.isEmpty())
                        return fail(line, why);
                } else {
                    part.kind = Part::Kind::Table;
                    part.text = inside.toUtf8(); // the name as written, for showing the field again
                }
                field.parts.push_back(part);
            } else {
                literal += c;
            }
        }
        flush();
        // Only escapes: plain text after all.
        if (field.parts.size() <= 1 && (field.parts.empty() || field.parts[0].kind == Part::Kind::Text)) {
            field.text = field.parts.empty() ? QByteArray() : field.parts[0].text;
            field.parts.clear();
        }
        return true;
    }

    bool build(TextFile &text, const QString &firstName)
    {
        book.m_kept = text.kept;
        for (TextTable &source : text.tables) {
            Table table;
            table.name = source.name.isEmpty() ? firstName : source.name;
            table.line = source.line;
            table.noRepeats = source.noRepeats;
            table.notes = source.notes;
            // Two tables of one name would make every reference ambiguous.
            Part dice;
            QString why;
            if (!source.name.isEmpty() && parseDice(source.name, dice, why))
                return fail(source.line,
                            QStringLiteral("a table cannot be named '%1': {%1} would read as a "
                                           "dice roll, not as the table")
                                .arg(source.name));
            if (source.name.isEmpty()) {
                book.m_unnamed = int(book.m_tables.size());
            } else {
                const QString key = nameKey(source.name);
                if (const auto earlier = book.m_named.constFind(key); earlier != book.m_named.constEnd())
                    return fail(source.line,
                                QStringLiteral("a second table named '%1' (the first is on line %2)")
                                    .arg(source.name)
                                    .arg(book.m_tables[std::size_t(*earlier)].line));
                if (book.m_unnamed >= 0 && nameKey(firstName) == key)
                    return fail(
                        source.line,
                        QStringLiteral("a second table named '%1' (the rows before the first [Name] line "
                                       "are the table '%2', named after the file)")
                            .arg(source.name, firstName));
                book.m_named.insert(key, int(book.m_tables.size()));
            }
            table.rows.reserve(source.rows.size());
            for (const TextRow &textRow : source.rows) {
                Row row;
                row.weight = textRow.weight;
                row.line = textRow.line;
                for (auto [from, to] :
                     {std::pair{&TextRow::item, &Row::item}, std::pair{&TextRow::scarcity, &Row::scarcity},
                      std::pair{&TextRow::cost, &Row::cost}}) {
                    if (!compile(textRow.*from, row.line, row.*to))
                        return false;
                }
                // A row that is nothing but a roll on a table stands for a
                // whole row of it: item, scarcity and cost.
                if (row.item.parts.size() == 1 && row.item.parts[0].kind == Part::Kind::Table
                    && textRow.scarcity.isEmpty() && textRow.cost.isEmpty())
                    row.standsFor = WholeRow;
                if (textRow.cost.isEmpty())
                    row.cost.text = QByteArrayLiteral("--");
                row.rolls = !row.item.isPlain() || !row.scarcity.isPlain() || !row.cost.isPlain();
                table.rows.push_back(std::move(row));
            }
            // The rows as read go once compiled: a file's rows are never
            // held twice over, as read and as compiled, beyond one table's.
            std::vector<TextRow>().swap(source.rows);
            book.m_tables.push_back(std::move(table));
        }
        book.m_fileTables = int(book.m_tables.size());
        addBuiltIns(book);

        // Names in the order they appear. Files name the same few tables
        // over and over: each name is looked up once.
        QHash<QByteArray, int> resolved;
        for (int t = 0; t < book.m_fileTables; ++t)
            for (Row &row : book.m_tables[std::size_t(t)].rows)
                for (Field *field : {&row.item, &row.scarcity, &row.cost})
                    for (Part &part : field->parts) {
                        if (part.kind != Part::Kind::Table)
                            continue;
                        auto known = resolved.constFind(part.text);
                        if (known == resolved.constEnd())
                            known = resolved.insert(part.text, book.find(QString::fromUtf8(part.text)));
                        if (*known < 0)
                            return fail(row.line,
                                        QStringLiteral("no table named '%1'; the tables are %2")
                                            .arg(QString::fromUtf8(part.text), tableList()));
                        part.table = *known;
                    }
        for (int t = 0; t < book.m_fileTables; ++t) {
            for (Row &row : book.m_tables[std::size_t(t)].rows)
                if (row.standsFor == WholeRow)
                    row.standsFor = row.item.parts[0].table;
            setWeights(book.m_tables[std::size_t(t)]);
        }
        return checkGraph();
    }

    QString tableList() const
    {
        QStringList names;
        for (int t = 0; t < book.m_fileTables; ++t)
            names << book.m_tables[std::size_t(t)].name;
        for (int c = 1; c <= catalogue::CategoryCount; ++c)
            names << shortName(c);
        return names.join(QStringLiteral(", "));
    }

    // Every table a row of table t rolls on, with the line of the row.
    std::vector<std::pair<int, int>> references(int t) const
    {
        std::vector<std::pair<int, int>> out;
        for (const Row &row : book.m_tables[std::size_t(t)].rows)
            for (const Field *f : {&row.item, &row.scarcity, &row.cost})
                for (const Part &part : f->parts)
                    if (part.kind == Part::Kind::Table)
                        out.emplace_back(part.table, row.line);
        return out;
    }

    // The most bytes a dice roll can print: the digits and sign of its
    // lowest or its highest total, whichever is wider.
    static qint64 widestRoll(const Part &part)
    {
        std::int64_t low = part.count, high = std::int64_t(part.count) * part.sides;
        if (part.op == '+') {
            low += part.operand;
            high += part.operand;
        } else if (part.op == '-') {
            low -= part.operand;
            high -= part.operand;
        } else if (part.op == '*') {
            low *= part.operand;
            high *= part.operand;
        }
        const auto width = [](std::int64_t v) { return qint64(QByteArray::number(qlonglong(v)).size()); };
        return std::max(width(low), width(high));
    }

    // Refuses cycles, chains of more than MaxDepth references and rows whose
    // rolled result could pass MaxResultBytes; the longest result of each
    // table is worked out on the way, once per table.
    bool checkGraph()
    {
        const int n = int(book.m_tables.size());
        enum State { New, Open, Done };
        std::vector<State> state(std::size_t(n), New);
        std::vector<int> depth(std::size_t(n), 0);
        std::vector<qint64> longestItem(std::size_t(n), 0), longestResult(std::size_t(n), 0);
        std::vector<int> path;

        const auto fieldLength = [&](const Field &field) {
            qint64 length = field.text.size();
            for (const Part &part : field.parts) {
                if (part.kind == Part::Kind::Text)
                    length += part.text.size();
                else if (part.kind == Part::Kind::Dice)
                    length += widestRoll(part);
                else
                    length += longestItem[std::size_t(part.table)];
                length = std::min(length, qint64(1) << 40);
            }
            return length;
        };

        std::function<bool(int)> visit = [&](int t) -> bool {
            state[std::size_t(t)] = Open;
            path.push_back(t);
            for (const auto &[next, line] : references(t)) {
                if (state[std::size_t(next)] == Open) {
                    QStringList cycle;
                    for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at)
                        cycle << book.m_tables[std::size_t(*at)].name;
                    cycle << book.m_tables[std::size_t(next)].name;
                    return fail(line,
                                QStringLiteral("tables roll on each other for ever: %1")
                                    .arg(cycle.join(QStringLiteral(" \u2192 "))));
                }
                // Refused before going deeper, so a chain of thousands of
                // tables never recurses past the limit.
                if (state[std::size_t(next)] == New && path.size() > std::size_t(MaxDepth))
                    return fail(line,
                                QStringLiteral("references nest deeper than %1 tables, starting at '%2'")
                                    .arg(MaxDepth)
                                    .arg(book.m_tables[std::size_t(path.front())].name));
                if (state[std::size_t(next)] == New && !visit(next))
                    return false;
                depth[std::size_t(t)] = std::max(depth[std::size_t(t)], depth[std::size_t(next)] + 1);
                if (depth[std::size_t(t)] > MaxDepth)
                    return fail(line,
                                QStringLiteral("references nest deeper than %1 tables, starting at '%2'")
                                    .arg(MaxDepth)
                                    .arg(book.m_tables[std::size_t(t)].name));
            }
            qint64 item = 0, result = 0;
            for (const Row &row : book.m_tables[std::size_t(t)].rows) {
                if (row.standsFor >= 0) {
                    item = std::max(item, longestItem[std::size_t(row.standsFor)]);
                    result = std::max(result, longestResult[std::size_t(row.standsFor)]);
                    continue;
                }
                const qint64 rowItem = fieldLength(row.item);
                const qint64 rowResult = rowItem + fieldLength(row.scarcity) + fieldLength(row.cost);
                if (rowResult > MaxResultBytes)
                    return fail(row.line,
                                row.rolls ? QStringLiteral("a result of this row could be longer than 1 MiB")
                                          : QStringLiteral("this row is longer than 1 MiB"));
                item = std::max(item, rowItem);
                result = std::max(result, rowResult);
            }
            longestItem[std::size_t(t)] = item;
            longestResult[std::size_t(t)] = result;
            book.m_tables[std::size_t(t)].longest = result;
            path.pop_back();
            state[std::size_t(t)] = Done;
            return true;
        };
        for (int t = 0; t < book.m_fileTables; ++t)
            if (state[std::size_t(t)] == New && !visit(t))
                return false;
        return true;
    }
};

namespace {

Loaded refused(int line, const QString &reason)
{
    Loaded loaded;
    loaded.error = reason;
    loaded.line = line;
    return loaded;
}

// Appends bytes to out in place: cheaper than QByteArray::append, which
// goes through the general insert, for the many short pieces of a result.
void appendBytes(QByteArray &out, const char *bytes, qsizetype n)
{
    const qsizetype at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, bytes, std::size_t(n));
}

// Appends the decimal digits of a dice roll.
void rollDice(const Part &part, roller::RandomSource &source, QByteArray &out)
{
    std::int64_t sum = 0;
    for (int i = 0; i < part.count; ++i)
        sum += roller::rollFor(source.next(), part.sides);
    switch (part.op) {
    case '+': sum += part.operand; break;
    case '-': sum -= part.operand; break;
    case '*': sum *= part.operand; break;
    default: break;
    }
    char digits[24];
    char *end = digits + sizeof digits;
    char *at = end;
    const bool negative = sum < 0;
    std::uint64_t value = negative ? std::uint64_t(-sum) : std::uint64_t(sum);
    do {
        *--at = char('0' + value % 10);
        value /= 10;
    } while (value);
    if (negative)
        *--at = '-';
    appendBytes(out, at, end - at);
}

const Row &drawRow(const Book &book, int table, roller::RandomSource &source, int *number = nullptr)
{
    const Table &t = book.tables()[std::size_t(table)];
    const int k = t.weights.rowFor(source.next());
    if (number)
        *number = k;
    return t.rows[std::size_t(k - 1)];
}

void appendField(const Book &book, const Field &field, roller::RandomSource &source, QByteArray &out);

// Appends the item of one row drawn from table, its rolls done.
void appendItem(const Book &book, int table, roller::RandomSource &source, QByteArray &out)
{
    const Row *row = &drawRow(book, table, source);
    while (row->standsFor >= 0)
        row = &drawRow(book, row->standsFor, source);
    appendField(book, row->item, source, out);
}

void appendField(const Book &book, const Field &field, roller::RandomSource &source, QByteArray &out)
{
    appendBytes(out, field.text.constData(), field.text.size());
    for (const Part &part : field.parts) {
        switch (part.kind) {
        case Part::Kind::Text: appendBytes(out, part.text.constData(), part.text.size()); break;
        case Part::Kind::Dice: rollDice(part, source, out); break;
        case Part::Kind::Table: appendItem(book, part.table, source, out); break;
        }
    }
}

} // namespace

int Book::find(const QString &text) const
{
    const QString key = nameKey(text);
    // A named table of the file, then the file's unnamed first table, then
    // a built-in one.
    if (const auto named = m_named.constFind(key); named != m_named.constEnd())
        return *named;
    if (m_unnamed >= 0 && nameKey(m_tables[std::size_t(m_unnamed)].name) == key)
        return m_unnamed;
    const int category = categoryNamed(text);
    for (int t = m_fileTables; t < int(m_tables.size()); ++t)
        if (m_tables[std::size_t(t)].category == category)
            return t;
    return -1;
}

QString Loaded::message(const QString &file) const
{
    return (line > 0 ? QStringLiteral("%1:%2: ").arg(file).arg(line) : file + QStringLiteral(": ")) + error;
}

Loaded compileBook(TextFile text, const QString &firstName)
{
    if (!text.ok())
        return refused(text.line, text.error);
    BookBuilder builder;
    if (!builder.build(text, firstName))
        return refused(builder.errorLine, builder.error);
    Loaded loaded;
    loaded.book = std::make_shared<const Book>(std::move(builder.book));
    return loaded;
}

std::shared_ptr<const Book> builtInBook()
{
    static const std::shared_ptr<const Book> book = [] {
        Book b;
        BookBuilder::addBuiltIns(b);
        return std::make_shared<const Book>(std::move(b));
    }();
    return book;
}

void rollResult(const Book &book, int table, roller::RandomSource &source, Result &result)
{
    int top = 0;
    drawRow(book, table, source, &top);
    rollFromRow(book, table, top, source, result);
}

void rollFromRow(const Book &book, int table, int row, roller::RandomSource &source, Result &result)
{
    const Row *at = &book.tables()[std::size_t(table)].rows[std::size_t(row - 1)];
    int final = table, number = row;
    while (at->standsFor >= 0) {
        final = at->standsFor;
        at = &drawRow(book, final, source, &number);
    }
    rollRow(book, final, number, source, result);
    result.row = row;
}

void rollRow(const Book &book, int table, int row, roller::RandomSource &source, Result &result)
{
    const Row &r = book.tables()[std::size_t(table)].rows[std::size_t(row - 1)];
    result.row = row;
    result.finalTable = table;
    result.finalRow = row;
    result.rolled = r.rolls;
    if (!r.rolls) { // the common case, a row as written
        result.item = r.item.text;
        result.scarcity = r.scarcity.text;
        result.cost = r.cost.text;
        return;
    }
    int i = 0;
    for (auto [field, out] : {std::pair{&r.item, &result.item}, std::pair{&r.scarcity, &result.scarcity},
                              std::pair{&r.cost, &result.cost}}) {
        QByteArray &buffer = result.buffers[i++];
        if (field->isPlain()) {
            *out = field->text;
            continue;
        }
        buffer.resize(0);
        appendField(book, *field, source, buffer);
        *out = buffer;
    }
}

QByteArray sourceText(const Field &field)
{
    if (field.isPlain() && std::none_of(field.text.begin(), field.text.end(), [](char c) {
            return c == '{' || c == '}' || c == '\\';
        }))
        return field.text;
    QByteArray out;
    const Part plain{.kind = Part::Kind::Text, .text = field.text};
    const std::vector<Part> &parts = field.isPlain() ? std::vector<Part>{plain} : field.parts;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const Part &part = parts[p];
        switch (part.kind) {
        case Part::Kind::Text:
            // A backslash needs one before it only where it would otherwise
            // escape what follows: a brace, a backslash, or the next roll.
            for (qsizetype i = 0; i < part.text.size(); ++i) {
                const char c = part.text[i];
                const char next =
                    i + 1 < part.text.size() ? part.text[i + 1] : (p + 1 < parts.size() ? '{' : 0);
                if (c == '{' || c == '}' || (c == '\\' && (next == '{' || next == '}' || next == '\\')))
                    out += '\\';
                out += c;
            }
            break;
        case Part::Kind::Dice:
            out += '{' + QByteArray::number(part.count) + 'd' + QByteArray::number(part.sides);
            if (part.op)
                out += part.op + QByteArray::number(qlonglong(part.operand));
            out += '}';
            break;
        case Part::Kind::Table: out += '{' + part.text + '}'; break;
        }
    }
    return out;
}

roller::DrawnRow TableRows::draw(roller::RandomSource &source)
{
    const Table &table = m_book->tables()[std::size_t(m_table)];
    if (table.noRepeats) {
        // Drawn again until a row not yet drawn comes up; once every row
        // has, they all may come up again.
        if (m_drawnCount == table.rows.size() || m_drawn.empty()) {
            m_drawn.assign(table.rows.size(), false);
            m_drawnCount = 0;
        }
        do
            rollResult(*m_book, m_table, source, m_result);
        while (m_drawn[std::size_t(m_result.row - 1)]);
        m_drawn[std::size_t(m_result.row - 1)] = true;
        ++m_drawnCount;
    } else {
        rollResult(*m_book, m_table, source, m_result);
    }
    const auto view = [](QByteArrayView b) { return std::string_view(b.data(), std::size_t(b.size())); };
    return {view(m_result.item), view(m_result.cost), view(m_result.scarcity)};
}

QString nameKey(const QString &name)
{
    return QString(name).remove(QLatin1Char('&')).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

QString shortName(int category)
{
    const std::string_view caption = catalogue::table(category).caption();
    return nameKey(QString::fromUtf8(caption.data(), qsizetype(caption.size())));
}

int categoryNamed(const QString &text)
{
    bool number = !text.isEmpty();
    for (const QChar c : text)
        number = number && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (number) {
        const int n = text.toInt();
        return n >= 1 && n <= catalogue::CategoryCount ? n : 0;
    }
    static const QStringList names = [] {
        QStringList all;
        for (int c = 1; c <= catalogue::CategoryCount; ++c)
            all << shortName(c);
        return all;
    }();
    return int(names.indexOf(nameKey(text))) + 1;
}

} // namespace tables
