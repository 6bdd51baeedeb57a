#include "ui/lists/list_sort.h"

#include "ui/lists/list_search.h"

#include <QStringView>

#include <algorithm>
#include <numeric>

namespace tessaly {

namespace {

template <typename KeyOf>
void sortByKey(QList<qsizetype>& positions, KeyOf keyOf, bool descending)
{
    std::sort(positions.begin(), positions.end(), [&keyOf, descending](qsizetype left, qsizetype right) {
        const int order = QStringView(keyOf(left)).compare(QStringView(keyOf(right)));
        return descending ? order > 0 : order < 0;
    });
}

bool sortsDescending(const QString& sortCode)
{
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
    return QStringLiteral("Nama A\u2013Z");
}

bool sortsById(const QString& sortCode)
{
    return sortCode.startsWith(QLatin1String("id_"));
}

ListEntry listEntry(const QString& id, const QString& name, const QStringList& searchFields)
{
    return {id, id.toLower(), name.toLower(), searchTextOf(searchFields)};
}

QList<qsizetype> sortedPositions(const QList<QString>& lowerKeys, const QString& sortCode)
{
    QList<qsizetype> positions(lowerKeys.size());
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    sortByKey(positions, [&lowerKeys](qsizetype position) -> const QString& { return lowerKeys.at(position); },
              sortsDescending(sortCode));
    return positions;
}

QList<qsizetype> visibleEntries(const QList<ListEntry>& entries, const QString& query, const QString& sortCode)
{
    const QStringList terms = searchTerms(query);
    QList<qsizetype> positions;
    positions.reserve(entries.size());
    for (qsizetype position = 0; position < entries.size(); ++position) {
        if (containsAllTerms(entries.at(position).searchText, terms))
            positions.append(position);
    }
    const bool byId = sortsById(sortCode);
    sortByKey(
        positions,
        [&entries, byId](qsizetype position) -> const QString& {
            const ListEntry& entry = entries.at(position);
            return byId ? entry.lowerId : entry.lowerName;
        },
        sortsDescending(sortCode));
    return positions;
}

}  // namespace tessaly
