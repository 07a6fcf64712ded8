#include "tablenames.h"

#include "book.h"

namespace tables {

QString TableNames::unique(const TextFile &file, const QString &wanted, const QString &fileName)
{
    if (file.tables.size() < m_seen) {
        // A table refused after it was added took its name back with it.
        *this = TableNames();
    }
    for (; m_seen < file.tables.size(); ++m_seen) {
        const QString &name = file.tables[m_seen].name;
        m_taken.insert(nameKey(name.isEmpty() ? fileName : name));
        m_unnamed = m_unnamed || name.isEmpty();
    }
    if (wanted.isEmpty() && !m_unnamed && !m_taken.contains(nameKey(fileName)))
        return QString();
    const QString base = wanted.isEmpty() ? fileName : wanted;
    const QString key = nameKey(base);
    if (!m_taken.contains(key))
        return base;
    // Names are only ever added: a number found taken stays taken.
    int &n = m_next[key];
    for (n = std::max(n, 2);; ++n)
        if (const QString name = QStringLiteral("%1 %2").arg(base).arg(n); !m_taken.contains(nameKey(name)))
            return name;
}

} // namespace tables
