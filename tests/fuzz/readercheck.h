// What the harnesses of the Markdown, CSV and roll-table readers check for
// every input: a refusal is on one of the file's lines and gives no book;
// an accepted file gives tables with rows and weights in range, and its
// first table written out in the same format reads back to the same
// chances, each option of a choice as a row of its own.
#pragma once

#include "book.h"
#include "draw.h"
#include "export.h"
#include "formats.h"
#include "fuzzcheck.h"
#include "outcomes.h"

#include <QStringList>

#include <algorithm>

namespace fuzz {

// A field as written, with the names of the tables it rolls on left out:
// an export writes a name the way its reader takes it back ("{B&}" is the
// table B, and comes back as "{B}").
inline QByteArray shape(const tables::Field &field)
{
    tables::Field unnamed = field;
    for (tables::Part &part : unnamed.parts)
        if (part.kind == tables::Part::Kind::Table)
            part.text.clear();
    return tables::sourceText(unnamed);
}

// Every result of the first table with its chance, a choice of plain
// options ({a|b}) counted once for each option: a flat export writes a row
// for each.
inline QStringList finals(const std::shared_ptr<const tables::Book> &book)
{
    return testsupport::outcomes(book, 0, shape);
}

// Whether text holds a control character (C0 but tab and line feed, DEL,
// C1) that would reach a terminal printed as it is.
inline bool holdsControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != '\t' && u != '\n') || (u >= 0x7F && u <= 0x9F);
    });
}

inline void checkReader(const QByteArray &bytes, tables::Format format)
{
    // A CSV may end its lines in CR alone.
    const qsizetype lines = bytes.count('\n') + bytes.count('\r') - bytes.count("\r\n") + 1;
    const tables::Loaded loaded = tables::parseBook(bytes, QStringLiteral("fuzz"), format);
    if (!loaded.ok()) {
        check(!loaded.book, "a refused file gave a book anyway", bytes);
        check(!holdsControl(loaded.error), "a control character in a message", bytes);
        check(loaded.line >= 0 && loaded.line <= lines, "a refusal on no line of the file",
              loaded.message(QStringLiteral("fuzz")).toUtf8());
        return;
    }
    const tables::Book &book = *loaded.book;
    // Tables not read are on lines of the file, beside at least one read.
    check(loaded.refused.empty() || book.fileTableCount() > 0, "every table refused, yet a book", bytes);
    for (const tables::TableRefusal &gone : loaded.refused)
        if (gone.line < 0 || gone.line > lines || gone.reason.isEmpty() || holdsControl(gone.name)
            || holdsControl(gone.reason))
            fail("a table refused on no line, or its name or reason holds a control character",
                 loaded.refusals(QStringLiteral("fuzz")).join(QLatin1Char('\n')).toUtf8());
    for (int t = 0; t < book.fileTableCount(); ++t) {
        const tables::Table &table = book.tables()[std::size_t(t)];
        check(!table.rows.empty(), "a table without rows was accepted", bytes);
        check(!holdsControl(table.name), "a control character in a table's name", bytes);
        for (const tables::TableNote &note : table.notes)
            check(!holdsControl(note.text), "a control character in a note", bytes);
        for (const tables::Row &row : table.rows)
            check(row.weight >= 1 && row.weight <= tables::MaxWeight && row.line >= 1 && row.line <= lines,
                  "a row's weight or line out of range", bytes);
    }
    QString error;
    // Content whose format was told from the bytes is written as a .tsv.
    const tables::Format out = format == tables::Format::Sniff ? tables::Format::Tsv : format;
    const QByteArray written = tables::exportTable(loaded.book, 0, out, error);
    if (!error.isEmpty())
        return; // a chance too fine for whole weights, or a table CSV or JSON cannot hold
    const tables::Loaded back = tables::parseBook(written, QStringLiteral("fuzz"), out);
    check(back.ok(), "an export does not read back", written + '\n' + back.error.toUtf8());
    check(finals(back.book) == finals(loaded.book), "an export reads back to other chances", written);
}

} // namespace fuzz
