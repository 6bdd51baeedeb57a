/*
 * Keeps idle prepared statements in a list ordered from most to least recently given back, with a
 * hash from SQL text to each list node so that take() and giveBack() find an entry without a scan.
 * A caller asks keeps() whether a text may be cached, take()s a statement before running it and
 * giveBack()s it afterwards. While a statement is taken, the cache holds no entry for it, so
 * neither eviction nor clear() finalises it.
 */
#include "data/database/sqlite/statement_cache.h"

#include <QStringView>

#include <sqlite3.h>

namespace tessaly {

StatementCache::StatementCache(qsizetype capacity) : m_capacity(capacity) {}

StatementCache::~StatementCache()
{
    clear();
}

bool StatementCache::keeps(const QString& sql)
{
    static const QStringList kRowStatements = {QStringLiteral("SELECT"),  QStringLiteral("INSERT"),
                                               QStringLiteral("UPDATE"),  QStringLiteral("DELETE"),
                                               QStringLiteral("REPLACE"), QStringLiteral("WITH")};
    // A keyword counts only as a whole word. "  select 1" trims to "select 1", matches SELECT and
    // has a space after it, so it is kept. "WITHOUT" starts with WITH, but the next character is a
    // letter, so it is not.
    const QStringView text = QStringView(sql).trimmed();
    for (const QString& keyword : kRowStatements) {
        if (text.startsWith(keyword, Qt::CaseInsensitive) &&
            (text.size() == keyword.size() || !text.at(keyword.size()).isLetterOrNumber()))
            return true;
    }
    return false;
}

sqlite3_stmt* StatementCache::take(const QString& sql)
{
    const auto found = m_byText.constFind(sql);
    if (found == m_byText.cend())
        return nullptr;
    const auto kept = found.value();
    sqlite3_stmt* statement = kept->statement;
    // Both the hash entry and the list node go, so from here on the caller alone owns the
    // statement.
    m_byText.erase(found);
    m_recency.erase(kept);
    return statement;
}

void StatementCache::giveBack(const QString& sql, sqlite3_stmt* statement)
{
    // The statement is finalised rather than kept in two cases: a capacity of zero or less caches
    // nothing, and a text can hold only one entry in the hash.
    if (m_capacity <= 0 || m_byText.contains(sql)) {
        sqlite3_finalize(statement);
        return;
    }
    if (m_byText.size() >= m_capacity) {
        // oldest refers into the list, so its text must be used for the hash removal before
        // pop_back destroys the node.
        const Kept& oldest = m_recency.back();
        sqlite3_finalize(oldest.statement);
        m_byText.remove(oldest.sql);
        m_recency.pop_back();
    }
    m_recency.push_front({sql, statement});
    // The hash stores the iterator of the new front node; std::list iterators stay valid while
    // other nodes are added or removed.
    m_byText.insert(sql, m_recency.begin());
}

void StatementCache::clear()
{
    for (const Kept& kept : m_recency)
        sqlite3_finalize(kept.statement);
    m_recency.clear();
    m_byText.clear();
}

}  // namespace tessaly
