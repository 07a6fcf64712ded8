/*
 * Finds deck files by name in one folder and turns their bytes into a ShelvedDeck. load caps the
 * read and passes the bytes to shelve, which runs readDeck and puts the shown path and the line
 * before any reason. save and remove return an empty string on success and the reason otherwise.
 */
#include "deckshelf.h"

#include "store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace session {

QString standardDecksFolder()
{
    return standardStateFolder() + QStringLiteral("/decks");
}

QString standardTableDecksFolder()
{
    return standardStateFolder() + QStringLiteral("/table-decks");
}

ShelvedDeck shelve(QByteArrayView bytes, const QString &shown)
{
    ShelvedDeck shelved;
    shelved.exists = true;
    DeckRead read = readDeck(bytes);
    if (read.ok())
        shelved.deck = std::move(read.deck);
    else
        shelved.error = (read.line > 0 ? QStringLiteral("%1:%2: ").arg(shown).arg(read.line)
                                       : shown + QStringLiteral(": "))
            + read.error;
    return shelved;
}

QString DeckShelf::pathOf(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".deck");
}

ShelvedDeck DeckShelf::load(const QString &name) const
{
    QFile file(pathOf(name));
    // No file is not an error: exists stays false and the deck is fresh.
    if (!file.exists())
        return {};
    const QString shown = QDir::toNativeSeparators(file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {true, {}, shown + QStringLiteral(": ") + file.errorString()};
    // A deck file is a few lines per row; past this it is something else.
    constexpr qint64 Most = 64 * 1024 * 1024;
    // Reading one byte past Most tells a file over the cap from one exactly at it.
    const QByteArray bytes = file.read(Most + 1);
    if (file.error() != QFileDevice::NoError)
        return {true, {}, shown + QStringLiteral(": ") + file.errorString()};
    if (bytes.size() > Most)
        return {true, {}, shown + QStringLiteral(": too large for a deck")};
    return shelve(bytes, shown);
}

QString DeckShelf::save(const QString &name, const Deck &deck, const QString &about) const
{
    return FolderStore(m_folder).replace(name + QStringLiteral(".deck"), writeDeck(deck, about));
}

QString DeckShelf::remove(const QString &name) const
{
    QFile file(pathOf(name));
    if (!file.exists() || file.remove())
        return {};
    return file.errorString();
}

bool DeckShelf::isName(const QString &name)
{
    // A leading '.' rules out hidden names, "." and "..". The < 128 test keeps letters and digits
    // to ASCII, which isLetterOrNumber alone would not.
    if (name.isEmpty() || name.size() > 100 || name.front() == QLatin1Char('.'))
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_')
            && c != QLatin1Char('.'))
            return false;
    return true;
}

QString DeckShelf::nameFor(const QString &path, const QString &table)
{
    // SHA-1 of the path, a newline and the table's name key, as 40 hex digits: a fixed-length name
    // that isName also accepts.
    return QString::fromLatin1(
        QCryptographicHash::hash((path + QLatin1Char('\n') + tables::nameKey(table)).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex());
}

} // namespace session
