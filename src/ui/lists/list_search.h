#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

// The matching rule of every list's search field: the query's words, lower-cased, must all occur in the item's
// searchable texts joined by one blank and lower-cased, in any order, also inside words or across two texts.
// A blank query matches every item.
bool matchesSearch(const QString& query, const QStringList& fields);

// The two halves of matchesSearch, for lists that keep each item's search text from one reload to the next:
// the query's lower-cased words (none for a blank query) and an item's lower-cased search text.
QStringList searchTerms(const QString& query);
QString searchTextOf(const QStringList& fields);
bool containsAllTerms(const QString& searchText, const QStringList& terms);

}  // namespace tessaly
