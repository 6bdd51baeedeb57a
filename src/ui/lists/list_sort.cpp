/*
 * Sorts and filters a list's entries for display. ListIndex holds the entries of one reload and,
 * when first asked, builds an ascending order of positions by name or by id and each entry's
 * lower-cased search text. visible() then filters against the cached texts and walks the cached
 * order forwards or backwards as the sort code says. sortedPositions and sortedItems order the
 * same way once, without caching, and the code helpers map sort codes to labels, keys and
 * directions.
 */
#include "ui/lists/list_sort.h"

#include "ui/lists/list_search.h"

#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

namespace tessaly {

namespace {

// Ascending by the key of each position; the keys are viewed in place so that a comparison reads the texts directly.
template <typename KeyOf>
QList<qsizetype> ascendingPositions(qsizetype count, KeyOf keyOf)
{
    // The views point into the caller's key strings, which must outlive the sort; std::sort is not
    // stable, so equal keys end up in any order.
    std::vector<std::pair<QStringView, qsizetype>> keyed;
    keyed.reserve(size_t(count));
    for (qsizetype position = 0; position < count; ++position)
        keyed.emplace_back(QStringView(keyOf(position)), position);
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& left, const auto& right) { return left.first.compare(right.first) < 0; });
    QList<qsizetype> positions;
    positions.reserve(count);
    for (const auto& each : keyed)
        positions.append(each.second);
    return positions;
}

bool sortsDescending(const QString& sortCode)
{
    // Any code ending in "desc" sorts descending, such as "name_desc" and "id_desc"; all others
    // ascend.
    return sortCode.endsWith(QLatin1String("desc"));
}

}  // namespace

const QStringList& sortCodes()
{
    static const QStringList codes{QStringLiteral("name_asc"), QStringLiteral("name_desc"), QStringLiteral("id_asc"),
                                   QStringLiteral("id_desc")};
    return codes;
}

bool isSortCode(const QString& text)
{
    return sortCodes().contains(text);
}

QString sortLabel(const QString& code)
{
    if (code == QLatin1String("name_desc"))
        return QStringLiteral("Nama Z\u2013A");
    if (code == QLatin1String("id_asc"))
        return QStringLiteral("ID A\u2013Z");
    if (code == QLatin1String("id_desc"))
        return QStringLiteral("ID Z\u2013A");
    // Any code other than the three above gets the name-ascending label.
    return QStringLiteral("Nama A\u2013Z");
}

bool sortsById(const QString& sortCode)
{
    // Only codes starting with "id_" sort by id; every other code sorts by name.
    return sortCode.startsWith(QLatin1String("id_"));
}

ListEntry listEntry(const QString& id, const QString& name, const QStringList& searchFields)
{
    return {id, name, searchFields};
}

QList<qsizetype> sortedPositions(const QList<QString>& lowerKeys, const QString& sortCode)
{
    QList<qsizetype> positions = ascendingPositions(
        lowerKeys.size(), [&lowerKeys](qsizetype position) -> const QString& { return lowerKeys.at(position); });
    if (sortsDescending(sortCode))
        std::reverse(positions.begin(), positions.end());
    return positions;
}

ListIndex::ListIndex(QList<ListEntry> entries) : m_entries(std::move(entries)) {}

ListIndex presortedListIndex(QList<ListEntry> entries, const QString& sortCode)
{
    ListIndex index(std::move(entries));
    // An empty query only builds the order for the sort code; the search texts are made next so
    // that the first search does not wait.
    index.visible(QString(), sortCode);
    index.makeSearchTexts();
    return index;
}

QStringList sortedTexts(const QSet<QString>& texts)
{
    QStringList sorted(texts.cbegin(), texts.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

const QList<qsizetype>& ListIndex::order(bool byId)
{
    // Each order is built once and kept; the lower-cased keys are a local copy that stays alive
    // until the positions are read, because the sort views them in place.
    std::optional<QList<qsizetype>>& order = byId ? m_byId : m_byName;
    if (!order) {
        QList<QString> keys;
        keys.reserve(m_entries.size());
        for (const ListEntry& entry : std::as_const(m_entries))
            keys.append((byId ? entry.id : entry.name).toLower());
        order = ascendingPositions(keys.size(),
                                   [&keys](qsizetype position) -> const QString& { return keys.at(position); });
    }
    return *order;
}

void ListIndex::makeSearchTexts()
{
    // Once there is one text per entry, the texts are done; the fields are emptied as they are
    // read, so a second pass could not rebuild them.
    if (m_searchTexts.size() == m_entries.size())
        return;
    m_searchTexts.reserve(m_entries.size());
    // The fields are read for nothing else: kept beside their search text, they would double a long list's memory.
    for (ListEntry& entry : m_entries)
        m_searchTexts.append(searchTextOf(std::exchange(entry.searchFields, {})));
}

QList<qsizetype> ListIndex::visible(const QString& query, const QString& sortCode)
{
    const QList<qsizetype>& sorted = order(sortsById(sortCode));
    // Matching reads the entries in their stored order, which is far quicker than hopping through them in
    // sorted order; the sorted walk then only looks up the marks.
    const QStringList terms = searchTerms(query);
    std::vector<char> matches;
    if (!terms.isEmpty()) {
        makeSearchTexts();
        matches.resize(size_t(m_entries.size()));
        for (qsizetype position = 0; position < m_entries.size(); ++position)
            matches[size_t(position)] = containsAllTerms(m_searchTexts.at(position), terms) ? 1 : 0;
    }
    QList<qsizetype> positions;
    // Without a query every sorted position is kept, so exactly that many are reserved; with a
    // query the count is unknown.
    positions.reserve(terms.isEmpty() ? sorted.size() : 0);
    const auto keepMatching = [&](qsizetype position) {
        // An empty mark vector means there is no query, so every position passes.
        if (matches.empty() || matches[size_t(position)])
            positions.append(position);
    };
    // Descending walks the single ascending order backwards instead of sorting again, so
    // "name_asc" and "name_desc" share m_byName; for example, ascending positions [2, 0, 1] are
    // shown as [1, 0, 2].
    if (sortsDescending(sortCode))
        std::for_each(sorted.crbegin(), sorted.crend(), keepMatching);
    else
        std::for_each(sorted.cbegin(), sorted.cend(), keepMatching);
    return positions;
}

}  // namespace tessaly
