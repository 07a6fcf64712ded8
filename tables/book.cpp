#include "book.h"

#include "catalogue.h"
#include "hugepages.h"
#include "roller.h"
#include "tablefile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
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
    // Tables not read, in the order found; their name keys with their lines,
    // so that no reference to one falls through to a built-in table.
    std::vector<TableRefusal> refusals;
    QHash<QString, int> refusedKeys;
    QString firstName;
    // The file table each node of the book was compiled for; -1 once that
    // table is refused.
    std::vector<int> nodeOwner;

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
    static bool parseDice(const QString &text, Part &part, QString &why, bool *malformed = nullptr)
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
            if (malformed)
                *malformed = true;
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
        const qint64 m = number(sides, MaxSides);
        const qint64 k = operand.isEmpty() ? 0 : number(operand, 1'000'000);
        if (n < 1 || n > 100)
            why = QStringLiteral("'%1' rolls %2 %3; roll 1 to 100")
                      .arg(shown, count, n == 1 ? QStringLiteral("die") : QStringLiteral("dice"));
        else if (m < 2 || m > MaxSides)
            why = QStringLiteral("'%1' has dice of %2 %3; dice have 2 to %4")
                      .arg(shown, sides, m == 1 ? QStringLiteral("side") : QStringLiteral("sides"))
                      .arg(MaxSides);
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

    // Why a brace that looked like dice was no NdM+K, by its text.
    QHash<QByteArray, QString> malformedDice;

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
                // "{B\}": the escaped brace is a character, so nothing closes the '{'.
                const qsizetype close = closingBrace(text, i);
                if (close < 0)
                    return fail(line,
                                QStringLiteral("a '{' without its '}' (write \\{ for the character itself)"));
                const QByteArrayView bytes = QByteArrayView(text).sliced(i + 1, close - i - 1);
                i = close;
                flush();
                Part part;
                // Braces inside braces: a construct, compiled once every
                // table is known.
                if (bytes.contains('{')) {
                    part.kind = Part::Kind::Table;
                    part.text = trimSpaces(bytes).toByteArray();
                    field.parts.push_back(part);
                    continue;
                }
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
                bool malformed = false;
                if (parseDice(inside, part, why, &malformed)) {
                    if (malformed) {
                        // Not today's NdM+K: perhaps a roll or a count of
                        // the language's own, read once the names are known.
                        part.kind = Part::Kind::Table;
                        part.text = inside.toUtf8();
                        malformedDice.insert(part.text, why);
                    } else if (!why.isEmpty()) {
                        return fail(line, why);
                    }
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

    void refuse(const QString &name, int line, const QString &reason)
    {
        const QString shown = name.isEmpty() ? firstName : name;
        refusals.push_back({shown, line, withoutControls(reason)});
        refusedKeys.insert(nameKey(shown), line);
    }

    // Why source cannot be a table of this book by its name; empty when it can.
    QString nameFault(const TextTable &source) const
    {
        Part dice;
        QString why;
        if (!source.name.isEmpty() && parseDice(source.name, dice, why))
            return QStringLiteral(
                       "a table cannot be named '%1': {%1} would read as a dice roll, not as the table")
                .arg(source.name);
        const QString key = nameKey(source.name.isEmpty() ? firstName : source.name);
        int earlier = -1;
        if (const auto named = book.m_named.constFind(key); named != book.m_named.constEnd())
            earlier = book.m_tables[std::size_t(*named)].line;
        else if (const auto gone = refusedKeys.constFind(key); gone != refusedKeys.constEnd())
            earlier = *gone;
        if (earlier >= 0 && !source.name.isEmpty())
            return QStringLiteral("a second table named '%1' (the first is on line %2)")
                .arg(source.name)
                .arg(earlier);
        if (book.m_unnamed >= 0 && nameKey(firstName) == key)
            return QStringLiteral("a second table named '%1' (the rows before the first [Name] line "
                                  "are the table '%2', named after the file)")
                .arg(source.name, firstName);
        return QString();
    }

    // Compiles source into table; false, with error set, when a row cannot be.
    bool compileTable(const TextTable &source, Table &table)
    {
        table.rows.reserve(source.rows.size());
        preferHugePages(table.rows);
        for (const TextRow &textRow : source.rows) {
            // Made in place: a million rows moved once more cost a tenth of the read.
            Row &row = table.rows.emplace_back();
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
        }
        return true;
    }

    bool build(TextFile &text, const QString &fileName)
    {
        firstName = fileName;
        refusals = text.refused;
        for (const TableRefusal &gone : refusals)
            refusedKeys.insert(nameKey(gone.name.isEmpty() ? firstName : gone.name), gone.line);
        book.m_kept = text.kept;
        for (TextTable &source : text.tables) {
            Table table;
            table.name = source.name.isEmpty() ? firstName : source.name;
            table.line = source.line;
            table.noRepeats = source.noRepeats;
            table.notes = source.notes;
            // Two tables of one name would make every reference ambiguous.
            QString why = nameFault(source);
            if (why.isEmpty() && !compileTable(source, table)) {
                why = error;
                source.line = errorLine;
                error.clear();
            }
            // The rows as read go once compiled: a file's rows are never
            // held twice over, as read and as compiled, beyond one table's.
            std::vector<TextRow>().swap(source.rows);
            if (!why.isEmpty()) {
                refuse(source.name, source.line, why);
                continue;
            }
            if (source.name.isEmpty())
                book.m_unnamed = int(book.m_tables.size());
            else
                book.m_named.insert(nameKey(source.name), int(book.m_tables.size()));
            book.m_tables.push_back(std::move(table));
        }
        book.m_fileTables = int(book.m_tables.size());
        addBuiltIns(book);

        // Names in the order they appear. Files name the same few tables
        // over and over: each name is looked up once. A brace that names no
        // table is read as a roll, a count, a choice, a variable or a
        // condition (language.h). A name of a refused table refuses the
        // table that rolls on it, rather than rolling on a built-in table
        // of that name.
        const auto notRead = [this](const QString &name) {
            const auto gone = refusedKeys.constFind(nameKey(name));
            return gone == refusedKeys.constEnd()
                ? QString()
                : QStringLiteral("rolls on table '%1', which was not read (line %2)").arg(name).arg(*gone);
        };
        constexpr int NotRead = -2;
        QHash<QByteArray, int> resolved;
        BraceCompiler braces(
            book.m_nodes,
            [this](const QString &name) {
                return refusedKeys.contains(nameKey(name)) ? -1 : book.find(name);
            },
            [this, notRead](const QString &name) {
                const QString gone = notRead(name);
                return !gone.isEmpty()
                    ? gone
                    : QStringLiteral("no table named '%1'; the tables are %2").arg(name, tableList());
            });
        std::vector<std::optional<TableRefusal>> bad(std::size_t(book.m_fileTables));
        for (int t = 0; t < book.m_fileTables; ++t)
            for (Row &row : book.m_tables[std::size_t(t)].rows)
                for (Field *field : {&row.item, &row.scarcity, &row.cost})
                    for (Part &part : field->parts) {
                        if (part.kind != Part::Kind::Table || bad[std::size_t(t)])
                            continue;
                        auto known = resolved.constFind(part.text);
                        if (known == resolved.constEnd()) {
                            const QString name = QString::fromUtf8(part.text);
                            known = resolved.insert(
                                part.text, refusedKeys.contains(nameKey(name)) ? NotRead : book.find(name));
                        }
                        if (*known >= 0) {
                            part.table = *known;
                            continue;
                        }
                        QString why = *known == NotRead ? notRead(QString::fromUtf8(part.text)) : QString();
                        if (why.isEmpty()) {
                            const std::size_t before = book.m_nodes.size();
                            braces.brace(part.text, row.line, part, why, malformedDice.value(part.text));
                            nodeOwner.resize(book.m_nodes.size(), t);
                            if (why.isEmpty())
                                continue;
                            // The constructs of a brace that failed belong to no table.
                            std::fill(nodeOwner.begin() + std::ptrdiff_t(before), nodeOwner.end(), -1);
                        }
                        part.table = -1;
                        bad[std::size_t(t)] = TableRefusal{book.m_tables[std::size_t(t)].name, row.line, why};
                    }
        dropBad(bad);
        for (int t = 0; t < book.m_fileTables; ++t) {
            for (Row &row : book.m_tables[std::size_t(t)].rows) {
                if (row.standsFor != WholeRow)
                    continue;
                const Part &only = row.item.parts[0];
                row.standsFor = only.kind == Part::Kind::Table ? only.table : -1;
                // A line that is only a count stands for that many whole rows.
                row.severalRows = only.kind == Part::Kind::Node && book.node(only).kind == Node::Kind::Count;
            }
            setWeights(book.m_tables[std::size_t(t)]);
        }
        // A variable read that nothing sets, a count out of range and the
        // like refuse the table whose brace it is; the rest is checked again.
        for (;;) {
            int line = 0, at = -1;
            QString why;
            if (braces.finish([this](int t) { return int(book.m_tables[std::size_t(t)].rows.size()); },
                              [this](int node) { return nodeOwner[std::size_t(node)] >= 0; }, line, why, at))
                break;
            const int t = nodeOwner[std::size_t(at)];
            bad.assign(std::size_t(book.m_fileTables), std::nullopt);
            bad[std::size_t(t)] = TableRefusal{book.m_tables[std::size_t(t)].name, line, why};
            dropBad(bad);
        }
        book.m_variables = braces.variableNames();
        // A cycle, a chain too deep or a result too long refuses the table
        // it was found in (and those rolling on it); the rest is checked again.
        while (!checkGraph()) {
            bad.assign(std::size_t(book.m_fileTables), std::nullopt);
            for (auto &[t, refusal] : deep)
                bad[std::size_t(t)] = std::move(refusal);
            if (deep.empty())
                bad[std::size_t(failedTable)] =
                    TableRefusal{book.m_tables[std::size_t(failedTable)].name, errorLine, error};
            deep.clear();
            error.clear();
            dropBad(bad);
        }
        if (book.m_fileTables == 0 && !refusals.empty())
            return fail(refusals.front().line, refusals.front().reason);
        return true;
    }

    // Refuses the tables marked in bad and every table rolling on one of
    // them, and takes them out of the book, every index moved to match.
    void dropBad(std::vector<std::optional<TableRefusal>> &bad)
    {
        const int n = book.m_fileTables;
        std::vector<std::vector<std::pair<int, int>>> rollersOf(static_cast<std::size_t>(n)); // table, line
        std::vector<int> queue;
        for (int t = 0; t < n; ++t) {
            if (bad[std::size_t(t)]) {
                queue.push_back(t);
                continue;
            }
            for (const auto &[next, line] : references(t))
                if (next >= 0 && next < n)
                    rollersOf[std::size_t(next)].emplace_back(t, line);
        }
        if (queue.empty())
            return;
        for (std::size_t q = 0; q < queue.size(); ++q)
            for (const auto &[by, line] : rollersOf[std::size_t(queue[q])])
                if (!bad[std::size_t(by)]) {
                    const Table &gone = book.m_tables[std::size_t(queue[q])];
                    bad[std::size_t(by)] =
                        TableRefusal{book.m_tables[std::size_t(by)].name, line,
                                     QStringLiteral("rolls on table '%1', which was not read (line %2)")
                                         .arg(gone.name)
                                         .arg(gone.line)};
                    queue.push_back(by);
                }
        for (int t : queue)
            refuse(bad[std::size_t(t)]->name, bad[std::size_t(t)]->line, bad[std::size_t(t)]->reason);

        std::vector<int> moved(book.m_tables.size(), -1);
        std::vector<Table> kept;
        kept.reserve(book.m_tables.size());
        for (std::size_t t = 0; t < book.m_tables.size(); ++t)
            if (int(t) >= n || !bad[t]) {
                moved[t] = int(kept.size());
                kept.push_back(std::move(book.m_tables[t]));
            }
        const auto move = [&moved](int &table) {
            if (table >= 0)
                table = moved[std::size_t(table)];
        };
        const auto moveParts = [&move](auto &parts) {
            for (Part &part : parts)
                if (part.kind == Part::Kind::Table)
                    move(part.table);
        };
        for (Table &table : kept)
            for (Row &row : table.rows) {
                move(row.standsFor);
                for (Field *field : {&row.item, &row.scarcity, &row.cost})
                    moveParts(field->parts);
            }
        // The constructs of a refused table stay in the book, read by no row.
        for (std::size_t i = 0; i < book.m_nodes.size(); ++i) {
            move(nodeOwner[i]);
            Node &node = book.m_nodes[i];
            move(node.table);
            for (std::vector<Part> &body : node.bodies)
                moveParts(body);
        }
        for (auto named = book.m_named.begin(); named != book.m_named.end();)
            if (const int to = moved[std::size_t(*named)]; to >= 0)
                *named++ = to;
            else
                named = book.m_named.erase(named);
        book.m_unnamed = book.m_unnamed >= 0 ? moved[std::size_t(book.m_unnamed)] : -1;
        book.m_fileTables -= int(queue.size());
        book.m_tables = std::move(kept);
    }

    // Calls take(table) for every table the parts roll on, inside the
    // language's constructs too.
    void forEachTable(const std::vector<Part> &parts, const std::function<void(int)> &take) const
    {
        tablesRolledBy(book, parts, take);
    }

    static bool hasNode(const std::vector<Part> &parts)
    {
        return std::any_of(parts.begin(), parts.end(),
                           [](const Part &p) { return p.kind == Part::Kind::Node; });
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
                forEachTable(f->parts, [&](int table) { out.emplace_back(table, row.line); });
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

    std::vector<int> path;                          // the tables checkGraph is in
    int failedTable = -1;                           // the table checkGraph failed in
    bool tooDeep = false;                           // checkGraph failed for a chain deeper than MaxDepth
    std::vector<std::pair<int, TableRefusal>> deep; // the tables on chains too deep, and why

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
        std::vector<int> order;
        path.clear();
        tooDeep = false;
        // The most a variable can print: the longest value any setter gives.
        std::vector<qint64> variableLength(std::size_t(book.m_variables.size()), 0);

        const auto width = [](std::int64_t v) { return qint64(QByteArray::number(qlonglong(v)).size()); };
        const std::function<qint64(const std::vector<Part> &)> partsLength =
            [&](const std::vector<Part> &parts) {
                qint64 length = 0;
                for (const Part &part : parts) {
                    if (part.kind == Part::Kind::Text)
                        length += part.text.size();
                    else if (part.kind == Part::Kind::Dice)
                        length += widestRoll(part);
                    else if (part.kind == Part::Kind::Table)
                        length += longestItem[std::size_t(part.table)];
                    else
                        length +=
                            nodeLength(book.node(part), partsLength, longestItem, variableLength, width);
                    length = std::min(length, qint64(1) << 40);
                }
                return length;
            };
        const auto fieldLength = [&](const Field &field) {
            return field.text.size() + partsLength(field.parts);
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
                    failedTable = t;
                    return fail(line,
                                QStringLiteral("tables roll on each other for ever: %1")
                                    .arg(cycle.join(QStringLiteral(" \u2192 "))));
                }
                // Refused before going deeper, so a chain of thousands of
                // tables never recurses past the limit.
                if (state[std::size_t(next)] == New && path.size() > std::size_t(MaxDepth))
                    return tooDeep = true,
                           fail(line,
                                QStringLiteral("references nest deeper than %1 tables, starting at '%2'")
                                    .arg(MaxDepth)
                                    .arg(book.m_tables[std::size_t(path.front())].name));
                if (state[std::size_t(next)] == New && !visit(next))
                    return false;
                depth[std::size_t(t)] = std::max(depth[std::size_t(t)], depth[std::size_t(next)] + 1);
                if (depth[std::size_t(t)] > MaxDepth)
                    return tooDeep = true,
                           fail(line,
                                QStringLiteral("references nest deeper than %1 tables, starting at '%2'")
                                    .arg(MaxDepth)
                                    .arg(book.m_tables[std::size_t(t)].name));
            }
            path.pop_back();
            state[std::size_t(t)] = Done;
            order.push_back(t);
            return true;
        };
        // A chain too deep costs every table on it; the other tables are
        // checked on in the same pass, so a chain of thousands of tables
        // is walked once, not once for each piece of it refused.
        for (int t = 0; t < book.m_fileTables; ++t) {
            if (state[std::size_t(t)] != New || visit(t))
                continue;
            if (!tooDeep)
                return false;
            for (const int p : path) {
                state[std::size_t(p)] = Done;
                deep.push_back({p, TableRefusal{book.m_tables[std::size_t(p)].name, errorLine, error}});
            }
            path.clear();
            error.clear();
            tooDeep = false;
        }
        if (!deep.empty())
            return false;

        // Tables measured after the tables they roll on. A variable printed
        // before its setter was measured counts again in a later pass.
        const int passes = book.m_variables.isEmpty() ? 1 : 3;
        for (int pass = 1; pass <= passes; ++pass)
            for (const int t : order) {
                Table &table = book.m_tables[std::size_t(t)];
                qint64 item = 0, result = 0;
                for (Row &row : table.rows) {
                    if (row.standsFor >= 0) {
                        const Table &target = book.m_tables[std::size_t(row.standsFor)];
                        item = std::max(item, longestItem[std::size_t(row.standsFor)]);
                        result = std::max(result, longestResult[std::size_t(row.standsFor)]);
                        row.language = target.language;
                        table.severalRows = table.severalRows || target.severalRows;
                        table.language = table.language || row.language;
                        continue;
                    }
                    const qint64 rowItem = fieldLength(row.item);
                    const qint64 rowResult = rowItem + fieldLength(row.scarcity) + fieldLength(row.cost);
                    if (rowResult > MaxResultBytes && pass == passes)
                        return failedTable = t,
                               fail(row.line,
                                    row.rolls
                                        ? QStringLiteral("a result of this row could be longer than 1 MiB")
                                        : QStringLiteral("this row is longer than 1 MiB"));
                    item = std::max(item, rowItem);
                    result = std::max(result, rowResult);
                    for (const Field *f : {&row.item, &row.scarcity, &row.cost}) {
                        if (f->isPlain())
                            continue;
                        row.language = row.language || hasNode(f->parts);
                        forEachTable(f->parts, [&](int next) {
                            row.language = row.language || book.m_tables[std::size_t(next)].language;
                        });
                    }
                    table.severalRows = table.severalRows || row.severalRows;
                    table.language = table.language || row.language;
                }
                longestItem[std::size_t(t)] = item;
                longestResult[std::size_t(t)] = result;
                table.longest = result;
            }
        return true;
    }

    // The most bytes a construct can print.
    template<typename PartsLength, typename Width>
    qint64 nodeLength(const Node &node, const PartsLength &partsLength,
                      const std::vector<qint64> &longestItem, std::vector<qint64> &variableLength,
                      const Width &width) const
    {
        qint64 most = 0;
        switch (node.kind) {
        case Node::Kind::Number: return std::max(width(node.number.low), width(node.number.high));
        case Node::Kind::Count: return node.number.high * (longestItem[std::size_t(node.table)] + 2);
        case Node::Kind::Get: return variableLength[std::size_t(node.variable)];
        case Node::Kind::Set: {
            const qint64 value = partsLength(node.bodies[0]);
            qint64 &known = variableLength[std::size_t(node.variable)];
            known = std::max(known, value);
            return node.silent ? 0 : value;
        }
        case Node::Kind::Choice:
        case Node::Kind::If:
            for (const std::vector<Part> &body : node.bodies)
                most = std::max(most, partsLength(body));
            return most;
        }
        return most;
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

// Appends the decimal digits of value.
void appendNumber(QByteArray &out, std::int64_t value)
{
    char digits[24];
    char *end = digits + sizeof digits, *at = end;
    const bool negative = value < 0;
    std::uint64_t v = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    do {
        *--at = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        *--at = '-';
    appendBytes(out, at, end - at);
}

// Appends the decimal digits of a dice roll.
void rollDice(const Part &part, roller::RandomSource &source, QByteArray &out)
{
    // The dice's values a batch at a time: one call to the source per
    // batch, the same values in the same order as one call per die.
    constexpr int Batch = 64;
    double values[Batch];
    std::int64_t sum = 0;
    for (int done = 0; done < part.count; done += Batch) {
        const int n = std::min(Batch, part.count - done);
        source.fill(values, n);
        for (int i = 0; i < n; ++i)
            sum += roller::rollFor(values[i], part.sides);
    }
    switch (part.op) {
    case '+': sum += part.operand; break;
    case '-': sum -= part.operand; break;
    case '*': sum *= part.operand; break;
    default: break;
    }
    appendNumber(out, sum);
}

const Row &drawRow(const Book &book, int table, roller::RandomSource &source, int *number = nullptr)
{
    const Table &t = book.tables()[std::size_t(table)];
    const int k = t.weights.rowFor(source.next());
    if (number)
        *number = k;
    return t.rows[std::size_t(k - 1)];
}

void appendField(const Book &book, const Field &field, roller::RandomSource &source, QByteArray &out,
                 Variables &vars)
{
    if (!field.text.isEmpty())
        appendBytes(out, field.text.constData(), field.text.size());
    appendParts(book, field.parts, source, out, vars);
}

} // namespace

void appendItem(const Book &book, int table, roller::RandomSource &source, QByteArray &out, Variables &vars,
                int row)
{
    const Row *r = row > 0 ? &book.tables()[std::size_t(table)].rows[std::size_t(row - 1)]
                           : &drawRow(book, table, source);
    while (r->standsFor >= 0)
        r = &drawRow(book, r->standsFor, source);
    appendField(book, r->item, source, out, vars);
}

void appendParts(const Book &book, const std::vector<Part> &parts, roller::RandomSource &source,
                 QByteArray &out, Variables &vars)
{
    for (const Part &part : parts) {
        switch (part.kind) {
        case Part::Kind::Text: appendBytes(out, part.text.constData(), part.text.size()); break;
        case Part::Kind::Dice: rollDice(part, source, out); break;
        case Part::Kind::Table: appendItem(book, part.table, source, out, vars); break;
        case Part::Kind::Node: appendNode(book, book.node(part), source, out, vars); break;
        }
    }
}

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
    // A heading, a roll table's name or a file's name may hold a control
    // character (an escape sequence, say), and a message or a note may
    // quote one: none of them carries it on.
    if (!text.ok())
        return refused(text.line, withoutControls(text.error));
    for (TextTable &table : text.tables) {
        table.name = withoutControls(std::move(table.name));
        for (TableNote &note : table.notes)
            note.text = withoutControls(std::move(note.text));
    }
    for (TableRefusal &gone : text.refused) {
        gone.name = withoutControls(std::move(gone.name));
        gone.reason = withoutControls(std::move(gone.reason));
    }
    BookBuilder builder;
    if (!builder.build(text, withoutControls(firstName)))
        return refused(builder.errorLine, withoutControls(builder.error));
    Loaded loaded;
    loaded.book = std::make_shared<const Book>(std::move(builder.book));
    loaded.refused = std::move(builder.refusals);
    std::stable_sort(loaded.refused.begin(), loaded.refused.end(),
                     [](const TableRefusal &a, const TableRefusal &b) { return a.line < b.line; });
    return loaded;
}

QStringList Loaded::refusals(const QString &file) const
{
    QStringList lines;
    for (const TableRefusal &gone : refused)
        lines << QStringLiteral("%1:%2: table '%3' not read: %4")
                     .arg(file)
                     .arg(gone.line)
                     .arg(gone.name, gone.reason);
    return lines;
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
    if (!book.variableNames().isEmpty())
        result.variables.reset(int(book.variableNames().size()));
    int i = 0;
    for (auto [field, out] : {std::pair{&r.item, &result.item}, std::pair{&r.scarcity, &result.scarcity},
                              std::pair{&r.cost, &result.cost}}) {
        QByteArray &buffer = result.buffers[i++];
        if (field->isPlain()) {
            *out = field->text;
            continue;
        }
        buffer.resize(0);
        appendField(book, *field, source, buffer, result.variables);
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
        case Part::Kind::Table:
        case Part::Kind::Node: out += '{' + part.text + '}'; break;
        }
    }
    return out;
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

int drawUnique(const Table &table, roller::RandomSource &source, std::vector<char> &drawn)
{
    drawn.resize(table.rows.size(), 0);
    int row = 0;
    do
        row = table.weights.rowFor(source.next());
    while (drawn[std::size_t(row - 1)]);
    drawn[std::size_t(row - 1)] = 1;
    return row;
}

void tablesRolledBy(const Book &book, const std::vector<Part> &parts, const std::function<void(int)> &take)
{
    for (const Part &part : parts) {
        if (part.kind == Part::Kind::Table) {
            take(part.table);
        } else if (part.kind == Part::Kind::Node) {
            const Node &node = book.node(part);
            if (node.kind == Node::Kind::Count)
                take(node.table);
            for (const std::vector<Part> &body : node.bodies)
                tablesRolledBy(book, body, take);
        }
    }
}

void appendNode(const Book &book, const Node &node, roller::RandomSource &source, QByteArray &out,
                Variables &vars)
{
    const auto number = [&](int v) {
        return vars.set[std::size_t(v)] ? vars.number[std::size_t(v)] : std::int64_t(0);
    };
    switch (node.kind) {
    case Node::Kind::Number: appendNumber(out, rollDiceExpr(node.number, source, number)); break;
    case Node::Kind::Count: {
        const std::int64_t count = rollDiceExpr(node.number, source, number);
        // Each draw starts from the variables as they are here, and what it
        // sets is forgotten after it: the draws are alike.
        const Variables before = vars;
        std::vector<char> drawn;
        const Table &table = book.tables()[std::size_t(node.table)];
        for (std::int64_t i = 0; i < count; ++i) {
            if (i > 0)
                appendBytes(out, ", ", 2);
            appendItem(book, node.table, source, out, vars,
                       node.unique ? drawUnique(table, source, drawn) : 0);
            vars = before;
        }
        break;
    }
    case Node::Kind::Choice: {
        const std::uint64_t pick = std::min<std::uint64_t>(
            std::uint64_t(source.next() * double(node.totalWeight)), node.totalWeight - 1);
        std::uint64_t below = 0;
        std::size_t option = 0;
        while (option + 1 < node.weights.size() && pick >= below + node.weights[option])
            below += node.weights[option++];
        appendParts(book, node.bodies[option], source, out, vars);
        break;
    }
    case Node::Kind::Set: {
        QByteArray value;
        appendParts(book, node.bodies[0], source, value, vars);
        const std::size_t v = std::size_t(node.variable);
        vars.number[v] = numberOf(value);
        vars.set[v] = 1;
        if (!node.silent)
            appendBytes(out, value.constData(), value.size());
        vars.text[v] = std::move(value);
        break;
    }
    case Node::Kind::Get:
        if (vars.set[std::size_t(node.variable)])
            appendBytes(out, vars.text[std::size_t(node.variable)].constData(),
                        vars.text[std::size_t(node.variable)].size());
        break;
    case Node::Kind::If: {
        bool yes;
        if (node.variable >= 0) {
            const std::size_t v = std::size_t(node.variable);
            static const QByteArray nothing;
            yes = holds(node, 0, vars.set[v] ? &vars.text[v] : &nothing);
        } else {
            yes = holds(node, rollDiceExpr(node.number, source, number), nullptr);
        }
        appendParts(book, node.bodies[yes ? 0 : 1], source, out, vars);
        break;
    }
    }
}

} // namespace tables
