/*
 * Keeps each deck in m_held from its first read, fitting it again only when the book or the table
 * changes. A change marks the name in m_changed and starts the Delay timer; handOver() then gives
 * the writer every marked deck, and an empty array for one that does not exist. written() records
 * each file's last failure in m_faults, emits faultChanged only when fault() changes, and starts
 * m_retry, which marks every failed file again.
 */
#include "tabledecks.h"

#include <QCoreApplication>

namespace session {
namespace {

const QString Suffix = QStringLiteral(".deck");

QString fileOf(const QString &name)
{
    return name + Suffix;
}

// Compares ownership, not addresses, so another book at a reused address never matches, and a book
// that has gone never matches either; in both cases the deck is fitted again.
bool sameBook(const std::weak_ptr<const tables::Book> &a, const std::shared_ptr<const tables::Book> &b)
{
    return !a.owner_before(b) && !b.owner_before(a) && !a.expired();
}

} // namespace

TableDecks::TableDecks(Store &store, QObject *parent) : QObject(parent), m_store(store), m_writer(store)
{
    setObjectName(QStringLiteral("tableDecks"));
    m_delay.setSingleShot(true);
    m_delay.setInterval(Delay);
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryDelay);
    connect(&m_delay, &QTimer::timeout, this, &TableDecks::handOver);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        for (const QString &file : m_faults.keys())
            m_changed.insert(file.chopped(Suffix.size()));
        handOver();
    });
    connect(&m_writer, &FileWriter::written, this, &TableDecks::written);
    // Without an application instance, as in a test, the destructor alone writes what changed.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TableDecks::flush);
}

TableDecks::~TableDecks()
{
    flush();
}

TableDecks::Held &TableDecks::held(const QString &name)
{
    auto at = m_held.find(name);
    if (at != m_held.end())
        return at->second;
    Held &h = m_held[name];
    const QString file = fileOf(name);
    const QByteArray bytes = m_store.read(file);
    // An empty read of a file the store lists is kept as an error rather than as no deck, so the
    // file is not overwritten by a fresh deck.
    if (!bytes.isEmpty())
        h.shelved = shelve(bytes, m_store.pathOf(file));
    else if (m_store.names().contains(file))
        h.shelved = {true, {}, m_store.pathOf(file) + QStringLiteral(": the file cannot be read")};
    return h;
}

ShelvedDeck &TableDecks::find(const QString &name, const std::shared_ptr<const tables::Book> &book, int table)
{
    Held &h = held(name);
    // Fitting works out every row's key: once for each book read.
    if (h.shelved.exists && h.shelved.error.isEmpty()
        && !(h.fittedTable == table && sameBook(h.fittedBook, book))) {
        h.shelved.deck.fit(book->tables()[std::size_t(table)]);
        h.fittedBook = book;
        h.fittedTable = table;
    }
    return h.shelved;
}

const Deck *TableDecks::deck(const QString &name) const
{
    const auto at = m_held.find(name);
    return at != m_held.end() && at->second.shelved.exists && at->second.shelved.error.isEmpty()
        ? &at->second.shelved.deck
        : nullptr;
}

void TableDecks::changed(const QString &name, const QString &about)
{
    m_held[name].about = about;
    m_changed.insert(name);
    if (!m_delay.isActive())
        m_delay.start();
}

void TableDecks::shuffleBack(const QString &name, const std::shared_ptr<const tables::Book> &book, int table,
                             const QString &about)
{
    Held &h = held(name);
    // An unreadable deck is replaced, and resetting fittedBook makes find() fit it afresh.
    if (!h.shelved.error.isEmpty())
        h.shelved = {};
    h.shelved.exists = true;
    h.fittedBook.reset();
    find(name, book, table).deck.shuffleBack();
    changed(name, about);
}

void TableDecks::remove(const QString &name)
{
    Held &h = held(name);
    // The entry goes back to its defaults and is handed over at once, without waiting for the
    // delay.
    h = {};
    m_changed.insert(name);
    handOver();
}

void TableDecks::handOver()
{
    m_delay.stop();
    for (const QString &name : std::as_const(m_changed)) {
        const Held &h = m_held[name];
        m_writer.write(fileOf(name), h.shelved.exists ? writeDeck(h.shelved.deck, h.about) : QByteArray());
    }
    m_changed.clear();
}

void TableDecks::flush()
{
    handOver();
    m_writer.flush();
}

void TableDecks::written(const QString &file, const QString &error)
{
    // Taken before the change, so that faultChanged is emitted only when the reason shown actually
    // differs.
    const QString before = fault();
    if (error.isEmpty())
        m_faults.remove(file);
    else
        m_faults.insert(file, error);
    if (!error.isEmpty())
        m_retry.start();
    if (const QString now = fault(); now != before)
        emit faultChanged(now);
}

QString TableDecks::fault() const
{
    // One reason is enough: the disk refuses every deck alike.
    return m_faults.isEmpty() ? QString() : m_faults.cbegin().value();
}

} // namespace session
