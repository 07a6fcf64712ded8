// Find Table's narrowing: every table of the referee's own by its name, its
// file and its folder, narrowed by the words typed, in any order, with case
// and accents folded. Plain Qt Core, so that it is tested and measured
// without a window.
#pragma once

#include <QList>
#include <QString>

#include <vector>

namespace ui {

class TableFinder {
public:
    struct Entry {
        QString name;   // the table's name
        QString file;   // its file's name
        QString folder; // its folder below the tables folder, "a/b"; empty for none
    };

    // The entries to narrow, in the order of the Tables menu.
    void setEntries(std::vector<Entry> entries);
    const std::vector<Entry> &entries() const { return m_entries; }

    // The indexes in entries() of those holding every word of query, each
    // word anywhere in the name, file or folder: first those whose name
    // holds every word and starts with the first, then those whose name
    // holds every word, then the rest, each in the menu's order. Every
    // entry for a query of no words.
    QList<int> match(const QString &query) const;

    // text as matched: lower case, accents and other marks left out.
    static QString fold(const QString &text);

private:
    std::vector<Entry> m_entries;
    std::vector<QString> m_names;  // each entry's name, folded
    std::vector<QString> m_wholes; // each entry's name, file and folder, folded
};

} // namespace ui
