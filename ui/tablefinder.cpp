/*
 * Narrows a list of tables to those matching typed words, ignoring case and accents. setEntries
 * folds each name once and joins name, file and folder, so match compares only folded text.
 * Matches are ranked in three groups and keep the menu's order within each.
 */
#include "tablefinder.h"

#include <QStringList>

namespace ui {

QString TableFinder::fold(const QString &text)
{
    // Decomposed, an accented letter is its base letter and a mark.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            out += c;
    }
    return out;
}

void TableFinder::setEntries(std::vector<Entry> entries)
{
    m_entries = std::move(entries);
    m_names.clear();
    m_wholes.clear();
    m_names.reserve(m_entries.size());
    m_wholes.reserve(m_entries.size());
    for (const Entry &e : m_entries) {
        m_names.push_back(fold(e.name));
        // A word never runs from one part into the next.
        m_wholes.push_back(m_names.back() + QLatin1Char('\n') + fold(e.file) + QLatin1Char('\n')
                           + fold(e.folder));
    }
}

QList<int> TableFinder::match(const QString &query) const
{
    // A blank query gives no words, so every entry passes and lands in the first group.
    const QStringList words = fold(query).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<int> best, inName, rest;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const QString &name = m_names[std::size_t(i)];
        const QString &whole = m_wholes[std::size_t(i)];
        bool all = true, allInName = true;
        for (const QString &word : words) {
            if (!whole.contains(word)) {
                all = false;
                break;
            }
            allInName = allInName && name.contains(word);
        }
        if (!all)
            continue;
        // For "dra ca", the name "Dragon Cave" ranks first, "Cave Dragons" second, and a table
        // whose file alone holds "ca" last.
        if (!allInName)
            rest << i;
        else if (words.isEmpty() || name.startsWith(words.first()))
            best << i;
        else
            inName << i;
    }
    return best + inName + rest;
}

} // namespace ui
