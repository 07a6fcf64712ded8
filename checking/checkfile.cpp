#include "checkfile.h"

#include "checkodds.h"

#include <QBuffer>
#include <QStringList>

namespace checking {
namespace {

// The readings the reader inferred from the table's shape, one a line.
void writeNotes(BlockWriter &out, const tables::Table &table)
{
    for (const tables::TableNote &note : table.notes)
        out.write(
            QStringLiteral("[%1] line %2: %3\n").arg(table.name).arg(note.line).arg(note.text).toUtf8());
}

} // namespace

// "3 rows", "1 row".
QString counted(qsizetype n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// --check: every row of every table (or the picked one) with its chance.
// A table that nothing passes is shown as such: only the rolled one must
// have rows that pass. A row that stands for a whole row of another table
// gives its share of that table, whose rows are listed once, under it: the
// chance of each of them through the row is the share times its chance
// there. So the output grows with the file, however many rows stand for
// one table.
void writeCheck(BlockWriter &out, const std::vector<tables::Draw> &draws, const tables::Book &book,
                const tables::Filter &filter, Notes notes)
{
    const bool filtered = !filter.isEmpty();
    const auto writeChance = [&](const tables::Chance &chance) {
        const QByteArray fraction = chance.text();
        out.write(fraction);
        out.write(fraction.isEmpty() ? "" : " (");
        out.write(chance.percent());
        out.write(fraction.isEmpty() ? "  " : ")  ");
    };
    if (notes == Notes::First)
        for (int t = 0; t < book.fileTableCount(); ++t)
            writeNotes(out, book.tables()[std::size_t(t)]);
    std::vector<bool> shown(book.tables().size(), false);
    for (const tables::Draw &draw : draws)
        shown[std::size_t(&draw.table() - book.tables().data())] = true;
    std::vector<int> through; // tables rows stand for that no draw shows, in order
    // Written piece by piece: a file may have a million rows.
    const auto writeTable = [&](const tables::Draw &draw, int t, bool nothingPasses, int canPass) {
        const tables::Table &table = book.tables()[std::size_t(t)];
        // What the reader inferred from the table's shape comes first.
        if (notes == Notes::BeforeEachTable)
            writeNotes(out, table);
        QString header = QStringLiteral("[%1]%2: %3, total weight %4")
                             .arg(table.name,
                                  table.category > 0   ? QStringLiteral(" built in")
                                      : table.line > 0 ? QStringLiteral(" line %1").arg(table.line)
                                                       : QString(),
                                  counted(qsizetype(table.rows.size()), "row", "rows"))
                             .arg(table.weights.totalWeight());
        if (filtered)
            header += QStringLiteral("; %1 can pass the filter")
                          .arg(nothingPasses ? QStringLiteral("no row") : counted(canPass, "row", "rows"));
        out.write(header.toUtf8() + '\n');
        if (nothingPasses)
            return;
        draw.forEachChance(t, [&](const tables::Draw::RowChance &rc) {
            const tables::Row &row = table.rows[std::size_t(rc.row - 1)];
            out.write(row.line > 0 ? "  line " : "  row ");
            out.write(QByteArray::number(row.line > 0 ? row.line : rc.row));
            out.write(": ");
            writeChance(rc.chance);
            out.write(tables::sourceText(row.item));
            if (row.standsFor >= 0) {
                out.write(" (stands for a whole row: its share of each chance under [");
                out.write(book.tables()[std::size_t(row.standsFor)].name.toUtf8());
                out.write("])");
                if (rc.chance.value > 0 && !shown[std::size_t(row.standsFor)]) {
                    shown[std::size_t(row.standsFor)] = true;
                    through.push_back(row.standsFor);
                }
            } else if (row.severalRows) {
                const int target = book.node(row.item.parts[0]).table;
                out.write(" (stands for that many whole rows of [");
                out.write(book.tables()[std::size_t(target)].name.toUtf8());
                out.write("])");
                if (rc.chance.value > 0 && !shown[std::size_t(target)]) {
                    shown[std::size_t(target)] = true;
                    through.push_back(target);
                }
            } else {
                out.write(" | ");
                out.write(tables::sourceText(row.scarcity));
                out.write(" | ");
                out.write(tables::sourceText(row.cost));
            }
            out.write("\n");
        });
    };
    for (const tables::Draw &draw : draws) {
        const int t = int(&draw.table() - book.tables().data());
        writeTable(draw, t, draw.nothingPasses(), draw.rowsThatCanPass());
        if (!draw.nothingPasses())
            writeOdds(out, book, t, filter);
    }
    // The tables only rows standing for them reach, each once.
    for (std::size_t i = 0; i < through.size(); ++i) {
        const tables::Draw &any = draws.front();
        int canPass = 0;
        any.forEachChance(through[i],
                          [&](const tables::Draw::RowChance &rc) { canPass += rc.chance.value > 0; });
        writeTable(any, through[i], false, canPass);
    }

    // Tables the first table never rolls on, directly or through others.
    std::vector<bool> reached(book.tables().size(), false);
    std::vector<int> todo{0};
    reached[0] = true;
    while (!todo.empty()) {
        const int t = todo.back();
        todo.pop_back();
        for (const tables::Row &row : book.tables()[std::size_t(t)].rows)
            for (const tables::Field *f : {&row.item, &row.scarcity, &row.cost})
                tables::tablesRolledBy(book, f->parts, [&](int next) {
                    if (!reached[std::size_t(next)]) {
                        reached[std::size_t(next)] = true;
                        todo.push_back(next);
                    }
                });
    }
    QStringList unreached;
    for (int t = 1; t < book.fileTableCount(); ++t)
        if (!reached[std::size_t(t)])
            unreached << book.tables()[std::size_t(t)].name;
    if (!unreached.isEmpty())
        out.write(QStringLiteral("Not reached from '%1', the table --table rolls: %2 (--pick rolls them)\n")
                      .arg(book.tables()[0].name, unreached.join(QStringLiteral(", ")))
                      .toUtf8());
}

QString weighTables(const std::shared_ptr<const tables::Book> &book, int table, bool all,
                    const tables::Filter &filter, std::vector<tables::Draw> &draws)
{
    for (int t = all ? 0 : table; t < (all ? book->fileTableCount() : table + 1); ++t) {
        if (draws.empty())
            draws.emplace_back(book, t, filter);
        else
            draws.push_back(draws.front().other(t));
        const tables::Draw &draw = draws.back();
        // --check shows a table nothing passes; a roll cannot draw from one.
        if (!draw.error().isEmpty() && !(all && t > 0 && draw.nothingPasses()))
            return draw.error();
    }
    return {};
}

QByteArray howItWasRead(const tables::Loaded &loaded, const QString &file)
{
    if (!loaded.ok())
        return loaded.message(file).toUtf8() + '\n';
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    BlockWriter out(text);
    for (const QString &line : loaded.refusals(file))
        out.write(line.toUtf8() + '\n');
    std::vector<tables::Draw> draws;
    if (const QString why = weighTables(loaded.book, 0, true, {}, draws); !why.isEmpty())
        out.write(why.toUtf8() + '\n');
    else
        writeCheck(out, draws, *loaded.book, {}, Notes::First);
    out.finish();
    return text.data();
}

} // namespace checking
