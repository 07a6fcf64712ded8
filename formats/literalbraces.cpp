#include "literalbraces.h"

#include "book.h"

#include <algorithm>

#include <QHash>
#include <QSet>

namespace tables {
namespace {

class Bracer {
public:
    Bracer(const TextFile &file, const QString &firstName)
    {
        for (const TextTable &t : file.tables)
            m_names.insert(nameKey(t.name.isEmpty() ? firstName : t.name));
        // A table the reader refused is still the file's: a brace naming
        // it refuses its own table, rather than reading as text.
        for (const TableRefusal &gone : file.refused)
            m_names.insert(nameKey(gone.name.isEmpty() ? firstName : gone.name));
    }

    // Whether "{inside}" is the table language's: a table of the file, a
    // built-in table, or a roll (one that goes wrong keeps its message).
    bool isLanguage(const QByteArray &inside)
    {
        const auto known = m_verdicts.constFind(inside);
        if (known != m_verdicts.constEnd())
            return *known;
        const QString name = QString::fromUtf8(inside).trimmed();
        bool language = false;
        if (!name.isEmpty()) {
            language = m_names.contains(nameKey(name)) || builtInBook()->find(name) >= 0;
            if (!language) {
                // The language itself tells a roll: in a file of one row, an
                // unknown name is the only way it can be refused for this.
                TextFile one;
                one.tables.push_back({QString(), 1, {{'{' + inside + '}', {}, {}, 1, 1}}, false, {}});
                const Loaded loaded = compileBook(one, QStringLiteral("{}"));
                language = loaded.ok() || !loaded.error.startsWith(QLatin1String("no table named"));
                // A choice between words alone ("{5e|Polymorph}") is what
                // other tools write in their notes; a choice is the
                // language's only where one of its options is.
                if (language && inside.contains('|') && !inside.contains('$'))
                    language = anyOptionIsLanguage(inside);
            }
        }
        m_verdicts.insert(inside, language);
        return language;
    }

    bool anyOptionIsLanguage(const QByteArray &choice)
    {
        for (QByteArray option : choice.split('|')) {
            // A weight ("3:Garnet") is no part of what the option says.
            const qsizetype colon = option.indexOf(':');
            if (colon > 0 && std::all_of(option.cbegin(), option.cbegin() + colon, [](char c) {
                    return (c >= '0' && c <= '9') || c == ' ';
                }))
                option = option.sliced(colon + 1);
            if (!option.trimmed().isEmpty() && isLanguage(option))
                return true;
        }
        return false;
    }

    // Where the brace at open closes, counting the braces inside it; -1
    // when it never does, or only past the 16 levels the language nests.
    static qsizetype matchingClose(const QByteArray &field, qsizetype open)
    {
        int depth = 0;
        for (qsizetype i = open; i < field.size(); ++i) {
            if (field[i] == '\\')
                ++i;
            else if (field[i] == '{' && ++depth > 16)
                return -1;
            else if (field[i] == '}' && --depth == 0)
                return i;
        }
        return -1;
    }

    // Whether a brace with no brace inside it, somewhere in text, is the
    // language's. One pass: a brace is innermost when no other opens
    // before it closes.
    bool holdsLanguage(QByteArrayView text)
    {
        qsizetype open = -1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == '{') {
                open = i;
            } else if (text[i] == '}' && open >= 0) {
                if (isLanguage(text.sliced(open + 1, i - open - 1).toByteArray()))
                    return true;
                open = -1;
            }
        }
        return false;
    }

    // The field with its foreign braces escaped; notes each new literal.
    void fix(QByteArray &field, TextTable &table, int line)
    {
        if (!field.contains('{') && !field.contains('}'))
            return;
        QByteArray out;
        qsizetype copied = 0;
        bool escaped = false;
        const auto escape = [&](qsizetype at) {
            out += QByteArrayView(field).sliced(copied, at - copied);
            out += '\\';
            copied = at;
            escaped = true;
        };
        const auto note = [&](QByteArrayView literal) {
            const QString text = QString::fromUtf8(literal);
            if (m_noted.contains(text))
                return;
            m_noted.insert(text);
            table.notes.push_back(
                {line,
                 QStringLiteral("'%1' read as text: %2")
                     .arg(text,
                          text.size() == 1 ? QStringLiteral("a brace without its partner")
                                           : QStringLiteral("it names no table and is no roll"))});
        };
        for (qsizetype i = 0; i < field.size(); ++i) {
            const char c = field[i];
            if (c == '\\' && i + 1 < field.size()
                && (field[i + 1] == '{' || field[i + 1] == '}' || field[i + 1] == '\\')) {
                ++i;
            } else if (c == '}') {
                escape(i);
                note("}");
            } else if (c == '{') {
                const qsizetype close = field.indexOf('}', i + 1);
                const qsizetype nested = field.indexOf('{', i + 1);
                if (nested >= 0 && nested < close) {
                    // A brace holding braces ("{a {Gems}|{2d6} gp}") is the
                    // language's where a brace inside it is: it is written
                    // whole, as one construct.
                    const qsizetype end = matchingClose(field, i);
                    if (end > 0 && holdsLanguage(QByteArrayView(field).sliced(i + 1, end - i - 1))) {
                        i = end;
                        continue;
                    }
                }
                if (close < 0 || (nested >= 0 && nested < close) || field[close - 1] == '\\') {
                    escape(i);
                    note("{");
                    continue;
                }
                if (!isLanguage(field.sliced(i + 1, close - i - 1))) {
                    escape(i);
                    escape(close);
                    note(QByteArrayView(field).sliced(i, close - i + 1));
                }
                i = close;
            }
        }
        if (!escaped)
            return;
        out += QByteArrayView(field).sliced(copied);
        field = std::move(out);
    }

private:
    QSet<QString> m_names;
    QHash<QByteArray, bool> m_verdicts;
    QSet<QString> m_noted;
};

} // namespace

void literalForeignBraces(TextFile &file, const QString &firstName)
{
    if (!file.ok())
        return;
    Bracer bracer(file, firstName);
    for (TextTable &table : file.tables)
        for (TextRow &row : table.rows)
            for (QByteArray *field : {&row.item, &row.scarcity, &row.cost})
                bracer.fix(*field, table, row.line);
}

} // namespace tables
