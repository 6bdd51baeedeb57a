#pragma once

#include <QHash>
#include <QString>

#include <list>

struct sqlite3_stmt;

namespace tessaly {

// Prepared statements kept between runs by their SQL text, so that a text run again is not parsed again. It holds
// only idle statements (reset, bindings cleared): a statement taken out belongs to its taker until it is given
// back. At most `capacity` are kept; the one used least recently goes first.
class StatementCache {
public:
    explicit StatementCache(qsizetype capacity);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // Whether statements of this text may be kept: those that read or change rows. A PRAGMA or a schema statement
    // may be worked out while it is prepared, so it is prepared anew at every run.
    static bool keeps(const QString& sql);

    // The kept statement of this text, taken out of the cache; nullptr when none is kept.
    sqlite3_stmt* take(const QString& sql);
    // Keeps an idle statement of this text. When the text already has one kept (two of its runs were open at
    // once), the statement given back is finalised instead.
    void giveBack(const QString& sql, sqlite3_stmt* statement);
    // Finalises every kept statement.
    void clear();

    qsizetype size() const { return m_byText.size(); }
    qsizetype capacity() const { return m_capacity; }

private:
    struct Kept {
        QString sql;
        sqlite3_stmt* statement;
    };

    qsizetype m_capacity;
    // Most recently given back first.
    std::list<Kept> m_recency;
    QHash<QString, std::list<Kept>::iterator> m_byText;
};

}  // namespace tessaly
