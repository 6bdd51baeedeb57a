/*
 * Splits a query into lower-cased words and checks that each one occurs in an item's joined,
 * lower-cased text. matchesSearch runs both steps together; the separate halves serve callers that
 * keep each item's text cached.
 */
#include "ui/lists/list_search.h"

#include <QRegularExpression>

#include <algorithm>

namespace tessaly {

QStringList searchTerms(const QString& query)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return query.trimmed().toLower().split(blanks, Qt::SkipEmptyParts);
}

QString searchTextOf(const QStringList& fields)
{
    return fields.join(QLatin1Char(' ')).toLower();
}

bool containsAllTerms(const QString& searchText, const QStringList& terms)
{
    return std::all_of(terms.cbegin(), terms.cend(),
                       [&searchText](const QString& term) { return searchText.contains(term); });
}

bool matchesSearch(const QString& query, const QStringList& fields)
{
    const QStringList terms = searchTerms(query);
    // No terms means a blank query, which matches every item without building its text.
    return terms.isEmpty() || containsAllTerms(searchTextOf(fields), terms);
}

}  // namespace tessaly
