// The decks of the window's tables, held in memory once read, so that a
// roll deals without touching the disk; each deck that changed is written
// a moment later on a writer thread, and at the latest as the program ends.
#pragma once

#include "deckshelf.h"
#include "filewriter.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <map>
#include <memory>

namespace session {

class TableDecks final : public QObject {
    Q_OBJECT
public:
    // How long after a change its deck is handed to the writer, so that a
    // run of rolls is written once.
    static constexpr int Delay = 200; // ms
    // A write the disk refused is tried again after this long.
    static constexpr int RetryDelay = 5000; // ms

    // The decks are files of store, each "name.deck". Quitting the
    // application writes what changed.
    explicit TableDecks(Store &store, QObject *parent = nullptr);
    // Writes what changed and waits for it.
    ~TableDecks() override;

    // The deck called name, of the table numbered table in book: read from
    // the store the first time it is asked for and held from then on, and
    // fitted to the table as book has it. exists is false while the table
    // is not dealt without repeats.
    ShelvedDeck &find(const QString &name, const std::shared_ptr<const tables::Book> &book, int table);
    // The deck found under name was dealt from; about says in its file
    // what it is for.
    void changed(const QString &name, const QString &about);
    // Starts the deck afresh, every card in, even one that could not be read.
    void shuffleBack(const QString &name, const std::shared_ptr<const tables::Book> &book, int table,
                     const QString &about);
    // The table is dealt with repeats again: its deck goes.
    void remove(const QString &name);

    // The deck held under name, as dealt so far; null when there is none.
    const Deck *deck(const QString &name) const;

    // Hands every change to the writer now and waits until it is written.
    void flush();
    // Why the last write of a deck failed; empty while every write works.
    QString fault() const;
    Store &store() const { return m_store; }

signals:
    // fault() changed.
    void faultChanged(const QString &fault);

private:
    struct Held {
        ShelvedDeck shelved;
        QString about;
        std::weak_ptr<const tables::Book> fittedBook; // the book and table it was last fitted to
        int fittedTable = -1;
    };
    Held &held(const QString &name);
    void handOver();
    void written(const QString &file, const QString &error);

    Store &m_store;
    std::map<QString, Held> m_held;
    QSet<QString> m_changed;          // names whose decks the writer has not been given
    QHash<QString, QString> m_faults; // file names whose last write failed, and why
    FileWriter m_writer;
    QTimer m_delay, m_retry;
};

} // namespace session
