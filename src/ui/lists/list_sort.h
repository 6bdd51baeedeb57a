#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// The orders a list can be shown in. Codes as stored in the settings: "name_asc", "name_desc", "id_asc",
// "id_desc"; a list without a stored order sorts by name ascending.
inline const QString kDefaultSortCode = QStringLiteral("name_asc");

// The four codes in the order of the sort menu.
const QStringList& sortCodes();
bool isSortCode(const QString& text);
// "Nama A–Z", "Nama Z–A", "ID A–Z", "ID Z–A" (in both languages).
QString sortLabel(const QString& code);

// Lists up to this size are indexed at once on a reload, larger ones on the thread pool.
inline constexpr qsizetype kIndexInPlaceLimit = 5000;

// One item of a list as its search and its order see it, made once when the list is (re)loaded.
struct ListEntry {
    QString id;
    QString name;
    // The item's searchable texts (searchTextOf), let go once its index has made their search text.
    QStringList searchFields;
};
ListEntry listEntry(const QString& id, const QString& name, const QStringList& searchFields);

// The entries of a list's items, in their order.
template <typename Item, typename MakeEntry>
QList<ListEntry> listEntries(const QList<Item>& items, MakeEntry makeEntry)
{
    QList<ListEntry> entries;
    entries.reserve(items.size());
    for (const Item& item : items)
        entries.append(makeEntry(item));
    return entries;
}

// The entries of a list, made once per reload, with the orders and search texts they have been asked for.
class ListIndex {
public:
    ListIndex() = default;
    explicit ListIndex(QList<ListEntry> entries);

    const QList<ListEntry>& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }

    // The positions of the entries that match the query, in the order of the sort code. The entries are sorted by
    // a key the first time it is asked for, and their search texts are made at the first search; after that a
    // search only filters. So a list shows its first rows without lower-casing every text of every item.
    QList<qsizetype> visible(const QString& query, const QString& sortCode);
    // Makes the search texts ahead of the first search.
    void makeSearchTexts();

private:
    QList<ListEntry> m_entries;
    // Positions by ascending name and by ascending id, made on first use.
    std::optional<QList<qsizetype>> m_byName;
    std::optional<QList<qsizetype>> m_byId;
    // Each entry's lower-cased search text, made at the first search.
    QStringList m_searchTexts;

    const QList<qsizetype>& order(bool byId);
};

// An index of the entries with the order of the sort code sorted and the search texts made ahead, as a reload makes
// it (on the thread pool for a long list), so that neither the list's first screen nor its first search waits.
ListIndex presortedListIndex(QList<ListEntry> entries, const QString& sortCode);
// The texts in ascending order of their character codes.
QStringList sortedTexts(const QSet<QString>& texts);

// The positions 0..keys.size()-1 ordered by their lower-cased keys compared by character code, reversed for a
// code ending in "desc". Positions with equal keys keep no defined order.
QList<qsizetype> sortedPositions(const QList<QString>& lowerKeys, const QString& sortCode);
bool sortsById(const QString& sortCode);

// A new list of the items in the order of the sort code: by id for the "id_" codes, else by name, lower-cased and
// compared by character code (no locale collation). The input is not changed.
template <typename T, typename IdOf, typename NameOf>
QList<T> sortedItems(const QString& sortCode, const QList<T>& items, IdOf idOf, NameOf nameOf)
{
    const bool byId = sortsById(sortCode);
    QList<QString> keys;
    keys.reserve(items.size());
    for (const T& item : items)
        keys.append(QString(byId ? idOf(item) : nameOf(item)).toLower());
    QList<T> sorted;
    sorted.reserve(items.size());
    for (const qsizetype position : sortedPositions(keys, sortCode))
        sorted.append(items.at(position));
    return sorted;
}

}  // namespace tessaly
