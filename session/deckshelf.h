// The folders decks are kept in, a file each, in the XDG state folder: the
// decks the command line names, and the decks of the windows' tables, known
// by the table file's path and the table's name.
#pragma once

#include "deck.h"

#include <QString>

namespace session {

// $XDG_STATE_HOME/Quillhollow/Oddmentor, by default under ~/.local/state.
QString standardStateFolder();
// "decks" in it, for --deck NAME; "table-decks" for the windows' tables.
QString standardDecksFolder();
QString standardTableDecksFolder();

// A deck as found in its file.
struct ShelvedDeck {
    bool exists = false; // there is a file: the deck is dealt from
    Deck deck;           // as read; fresh when there is no file
    QString error;       // why the file cannot be read or is no deck: "file:line: reason"
};

// The deck in bytes, a file shown as shown in its errors.
ShelvedDeck shelve(QByteArrayView bytes, const QString &shown);

class DeckShelf {
public:
    explicit DeckShelf(QString folder) : m_folder(std::move(folder)) {}
    QString folder() const { return m_folder; }

    ShelvedDeck load(const QString &name) const;
    // Writes the deck whole in place of its file (QSaveFile); about says in
    // the file what it is for. Returns why it failed, or an empty string.
    QString save(const QString &name, const Deck &deck, const QString &about) const;
    // Takes the deck's file away; returns why it failed, or an empty string.
    QString remove(const QString &name) const;
    QString pathOf(const QString &name) const;

    // Whether a name given on the command line makes a deck's file name:
    // letters, digits, '-', '_' and '.', not first, at most 100.
    static bool isName(const QString &name);
    // The name of the deck of the table called table in the file at path.
    static QString nameFor(const QString &path, const QString &table);

private:
    QString m_folder;
};

} // namespace session
