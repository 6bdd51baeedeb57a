/*
 * Keeps audit_log_counts in step with audit_log through three triggers. The table holds entry
 * counts grouped by actor, action and pending state. keepAuditCounts first checks that the table
 * and all three named triggers exist. When any is missing, it drops the triggers and the table,
 * recounts the whole trail in one grouped insert and creates the triggers again. The insert
 * trigger adds one to the entry's group, the delete trigger takes one away, and the update trigger
 * does both when a counted column changes.
 */
#include "data/database/audit_counts.h"

#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/transaction.h"

#include <QStringList>

namespace tessaly {

namespace {

// These names are checked in sqlite_master, dropped and created by position. Positions 0, 1 and 2
// must stay insert, delete and update, matching the CREATE statements below.
const QStringList kAuditCountTriggers = {QStringLiteral("audit_log_counts_insert"),
                                         QStringLiteral("audit_log_counts_delete"),
                                         QStringLiteral("audit_log_counts_update")};

bool auditCountsKept(Connection& connection)
{
    if (!connection.tableExists(QStringLiteral("audit_log_counts")))
        return false;
    const QList<Row> triggers = connection.query(
        QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'audit_log' "
                       "AND name IN (?, ?, ?)"),
        {kAuditCountTriggers.at(0), kAuditCountTriggers.at(1), kAuditCountTriggers.at(2)});
    // Only all three triggers present counts as kept; for example, finding two of three leads to a
    // full rebuild.
    return triggers.first().integer(QStringLiteral("n")) == kAuditCountTriggers.size();
}

// An entry's count is added to its group's row; an actor or action that is null (files of old versions) gets a row
// of its own each time, which adds up the same.
const QString kCountNewEntry = QStringLiteral(
    "INSERT INTO audit_log_counts (actor_id, action, pending, entries) "
    "VALUES (NEW.actor_id, NEW.action, NEW.synced_at IS NULL, 1) "
    "ON CONFLICT (actor_id, action, pending) DO UPDATE SET entries = entries + 1;");
// Takes one from a single matching row. IS is used because a NULL actor or action never matches
// with =. The entries > 0 test picks a row still holding a count, which matters when NULL keys
// left several rows for one group.
const QString kUncountOldEntry = QStringLiteral(
    "UPDATE audit_log_counts SET entries = entries - 1 WHERE rowid = (SELECT rowid FROM "
    "audit_log_counts WHERE actor_id IS OLD.actor_id AND action IS OLD.action AND "
    "pending = (OLD.synced_at IS NULL) AND entries > 0 LIMIT 1);");

}  // namespace

void keepAuditCounts(Connection& connection)
{
    if (auditCountsKept(connection))
        return;
    // The drops, the recount and the trigger creation are committed together at the end.
    Transaction transaction(connection);
    // Any of the three triggers still present is dropped first, so the CREATE TRIGGER statements
    // below do not collide with it.
    for (const QString& trigger : kAuditCountTriggers)
        connection.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(trigger));
    // Counted in one pass over the table in its order: through an index, every entry would be looked up apart.
    connection.executeScript(QStringLiteral(
        "DROP TABLE IF EXISTS audit_log_counts;"
        "CREATE TABLE audit_log_counts (actor_id TEXT, action TEXT, pending INTEGER NOT NULL, "
        "entries INTEGER NOT NULL, UNIQUE (actor_id, action, pending));"
        "INSERT INTO audit_log_counts (actor_id, action, pending, entries) "
        "SELECT actor_id, action, synced_at IS NULL, COUNT(*) FROM audit_log NOT INDEXED GROUP BY 1, 2, 3;"));
    connection.executeScript(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON audit_log BEGIN %2 END;")
                                 .arg(kAuditCountTriggers.at(0), kCountNewEntry));
    connection.executeScript(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON audit_log BEGIN %2 END;")
                                 .arg(kAuditCountTriggers.at(1), kUncountOldEntry));
    // Fires only when a row's group changes. For example, setting synced_at on a pending row moves
    // one count from pending 1 to pending 0 of the same actor and action. An update that keeps all
    // three the same leaves the counts alone.
    connection.executeScript(
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF actor_id, action, synced_at ON audit_log WHEN "
                       "OLD.actor_id IS NOT NEW.actor_id OR OLD.action IS NOT NEW.action OR "
                       "(OLD.synced_at IS NULL) <> (NEW.synced_at IS NULL) BEGIN %2 %3 END;")
            .arg(kAuditCountTriggers.at(2), kUncountOldEntry, kCountNewEntry));
    transaction.commit();
}

}  // namespace tessaly
