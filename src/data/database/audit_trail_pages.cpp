/*
 * Builds the audit-trail screen's data from the local SQLite database. It returns one page of
 * filtered entries along with the actor and action choices, the counts and a change mark, and it
 * also counts and lists a selected set of ids. Each public method hands a closure to
 * m_database.run, which executes it on a Connection, and the method awaits the result as a
 * coroutine. The helpers build one shared filter condition together with its positional arguments.
 * The page, count and selection queries each append their own arguments in the same order as their
 * placeholders appear in the SQL text. Rows come back with every column as text and are turned
 * into AuditListEntry records, which keep unreadable times aside.
 */
#include "core/async.h"
#include "core/json.h"
#include "core/timestamp.h"
#include "data/database/audit_store.h"
#include "data/database/local_database.h"
#include "data/database/row_changes.h"
#include "data/database/sqlite/connection.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

// The audit rows and refusals written through the connection, so that the page can tell that nothing changed.
constexpr std::array kAuditTrailSources = {ChangeSource{"audit_log", "id"},
                                           ChangeSource{"audit_sync_rejections", "audit_id"}};
// trackChanges takes this same record in both auditTrailPage and auditTrailMark, so a page's mark
// and a bare mark are taken over the same two tables.
constexpr ChangeRecord kAuditTrailChanges{"audit_trail_changes", kAuditTrailSources};

// Every column the page shows, as text whatever was stored, null as empty text.
const QString kListedColumns = QStringLiteral(
    "id, CAST(occurred_at AS TEXT) AS occurred_at, COALESCE(CAST(actor_id AS TEXT), '') AS actor_id, "
    "COALESCE(CAST(branch_id AS TEXT), '') AS branch_id, COALESCE(CAST(action AS TEXT), '') AS action, "
    "COALESCE(CAST(entity_type AS TEXT), '') AS entity_type, COALESCE(CAST(entity_id AS TEXT), '') AS entity_id, "
    "COALESCE(CAST(description AS TEXT), '') AS description, COALESCE(CAST(remote_id AS TEXT), '') AS remote_id, "
    "COALESCE(CAST(before_value AS TEXT), '') AS before_value, "
    "COALESCE(CAST(after_value AS TEXT), '') AS after_value, COALESCE(CAST(reason AS TEXT), '') AS reason");

// Entries are ordered newest first by occurred_instant, and id DESC settles ties between entries
// of the same instant. This keeps the order, and so each LIMIT/OFFSET page, independent of how
// SQLite returns equal rows.
const QString kTrailOrder = QStringLiteral(" ORDER BY occurred_instant DESC, id DESC");

// The filters as a condition ("1" when there are none) and its arguments, appended to `arguments`.
QString auditFilterCondition(const AuditFilter& filter, QList<SqlValue>& arguments)
{
    QStringList conditions;
    // An empty field means no filter on that column. For example, actorId "u7" with an empty
    // action gives "actor_id = ?" and appends "u7" to the arguments.
    if (!filter.actorId.isEmpty()) {
        conditions.append(QStringLiteral("actor_id = ?"));
        arguments.append(filter.actorId);
    }
    if (!filter.action.isEmpty()) {
        conditions.append(QStringLiteral("action = ?"));
        arguments.append(filter.action);
    }
    // "1" is a true SQL expression, so a caller can always write WHERE followed by this text, even
    // with no filters.
    return conditions.isEmpty() ? QStringLiteral("1") : conditions.join(QStringLiteral(" AND "));
}

// The distinct values of a column, each found with one step through its index instead of a walk over the trail.
QStringList distinctAuditValues(Connection& connection, const QString& column)
{
    // Each recursive step asks for the smallest value greater than the last one found, and the
    // recursion stops when that inner MIN returns NULL. For values a, a, b, the steps give a, then
    // b, then NULL. MIN skips NULL, so NULL column values never appear in the result.
    const QList<Row> rows = connection.query(
        QStringLiteral("WITH RECURSIVE found(value) AS (SELECT MIN(%1) FROM audit_log UNION ALL "
                       "SELECT (SELECT MIN(%1) FROM audit_log WHERE %1 > value) FROM found WHERE value IS NOT NULL) "
                       "SELECT CAST(value AS TEXT) AS value FROM found WHERE value IS NOT NULL ORDER BY value")
            .arg(column));
    QStringList values;
    for (const Row& row : rows)
        values.append(row.text(QStringLiteral("value")));
    return values;
}

// Encodes the ids as one JSON array, so {3, 9} becomes [3,9]. The queries then expand it with
// json_each(?) as a single bound argument, however many ids there are.
QString auditIdListJson(const QList<qint64>& ids)
{
    Json list = Json::array();
    for (const qint64 id : ids)
        list.push_back(id);
    return toJsonText(list);
}

// The row as the record, its time kept as stored when it cannot be read (the record's own time is then 1970).
AuditListEntry auditListEntry(Row row)
{
    // A missing or null time is read as empty text and goes through the same parse check.
    const QString time = row.optionalText(QStringLiteral("occurred_at")).value_or(QString());
    if (tryParseIso(time))
        return {AuditEntry::fromMap(row), std::nullopt};
    // The placeholder time lets AuditEntry::fromMap build the entry. The raw stored text travels
    // in the second member so it is not lost.
    row.set(QStringLiteral("occurred_at"), QStringLiteral("1970-01-01T00:00:00Z"));
    return {AuditEntry::fromMap(row), time};
}

QList<AuditListEntry> auditListEntries(const QList<Row>& rows)
{
    QList<AuditListEntry> entries;
    entries.reserve(rows.size());
    for (const Row& row : rows)
        entries.append(auditListEntry(row));
    return entries;
}

qint64 auditCount(Connection& connection, const QString& sql, const QList<SqlValue>& arguments)
{
    // Every count query here yields exactly one row with a column n, because COUNT and
    // COALESCE(SUM(...), 0) return a row even when nothing matches. So first() always has a row to
    // read.
    return connection.query(sql, arguments).first().integer(QStringLiteral("n"));
}

}  // namespace

QCoro::Task<AuditTrailPage> AuditStore::auditTrailPage(AuditFilter filter, int pageIndex, int pageSize)
{
    auto running = m_database.run([filter, pageIndex, pageSize](Connection& connection) {
        AuditTrailPage page;
        // The mark is taken first, inside the same run and on the same connection as the reads
        // below.
        page.mark = trackChanges(connection, kAuditTrailChanges);
        page.filter = filter;
        for (const QString& actor : distinctAuditValues(connection, QStringLiteral("actor_id"))) {
            // Empty and SYSTEM actors are left out of the actor choices, while the action choices
            // keep every distinct value.
            if (!actor.isEmpty() && actor != QLatin1String("SYSTEM"))
                page.actors.append(actor);
        }
        page.actions = distinctAuditValues(connection, QStringLiteral("action"));

        QList<SqlValue> filterArguments;
        const QString condition = auditFilterCondition(filter, filterArguments);
        // The trail's kept counts (audit_counts.h) of the groups that pass, instead of a walk over the entries.
        page.filteredCount = auditCount(
            connection, QStringLiteral("SELECT COALESCE(SUM(entries), 0) AS n FROM audit_log_counts WHERE ") + condition,
            filterArguments);
        // This is ceiling division with a floor of one page, and it takes pageSize as positive.
        // With 0 entries it gives 1 page; with 45 entries and pageSize 20 it gives 3.
        const qint64 pages = std::max<qint64>(1, (page.filteredCount + pageSize - 1) / pageSize);
        // A requested index outside the range is pulled back to a real page, and the page reports
        // the index it actually used. With 3 pages, index 7 becomes 2 and -1 becomes 0.
        page.pageIndex = int(std::clamp<qint64>(pageIndex, 0, pages - 1));
        // The page's ids come from the index alone; only its own rows are read.
        QList<SqlValue> pageArguments = filterArguments;
        // LIMIT and OFFSET come after the condition's placeholders in the SQL, so they are
        // appended after the filter arguments. The offset is computed in 64 bits; page 2 with
        // pageSize 20 skips 40 rows.
        pageArguments << qint64(pageSize) << qint64(page.pageIndex) * pageSize;
        // The outer query repeats kTrailOrder because an IN (...) subquery does not carry its
        // ordering out to the rows it selects.
        page.entries = auditListEntries(
            connection.query(QStringLiteral("SELECT ") + kListedColumns +
                                 QStringLiteral(" FROM audit_log WHERE id IN (SELECT id FROM audit_log WHERE ") +
                                 condition + kTrailOrder + QStringLiteral(" LIMIT ? OFFSET ?)") + kTrailOrder,
                             pageArguments));
        // The few refusals are walked, each looked up in the trail: a join may walk the million entries instead.
        page.rejectedCount = auditCount(connection,
                                        QStringLiteral("SELECT COUNT(*) AS n FROM audit_sync_rejections r WHERE "
                                                       "EXISTS (SELECT 1 FROM audit_log a WHERE a.id = r.audit_id)"),
                                        {});
        return page;
    });
    // The coroutine suspends until the run finishes, then passes its result on to the caller.
    co_return co_await std::move(running);
}

QCoro::Task<ChangeMark> AuditStore::auditTrailMark()
{
    auto running = m_database.run([](Connection& connection) { return trackChanges(connection, kAuditTrailChanges); });
    co_return co_await std::move(running);
}

QCoro::Task<qint64> AuditStore::selectedAuditCount(AuditFilter filter, QList<qint64> selectedIds)
{
    const QString selected = auditIdListJson(selectedIds);
    auto running = m_database.run([filter, selected](Connection& connection) {
        // The JSON id list is the first argument because json_each(?) comes before the filter
        // condition in the SQL text.
        QList<SqlValue> arguments{selected};
        const QString condition = auditFilterCondition(filter, arguments);
        // Only selected ids that still exist and pass the filter are counted. A duplicated id
        // counts once, since IN only tests membership.
        return auditCount(connection,
                          QStringLiteral("SELECT COUNT(*) AS n FROM audit_log WHERE id IN "
                                         "(SELECT value FROM json_each(?)) AND ") +
                              condition,
                          arguments);
    });
    co_return co_await std::move(running);
}

QCoro::Task<qint64> AuditStore::auditEntryCount()
{
    auto running = m_database.run([](Connection& connection) {
        return auditCount(connection, QStringLiteral("SELECT COUNT(*) AS n FROM audit_log"), {});
    });
    co_return co_await std::move(running);
}

QCoro::Task<QList<AuditListEntry>> AuditStore::selectedAuditEntries(AuditFilter filter, QList<qint64> selectedIds)
{
    const QString selected = auditIdListJson(selectedIds);
    auto running = m_database.run([filter, selected](Connection& connection) {
        QList<SqlValue> arguments{selected};
        const QString condition = auditFilterCondition(filter, arguments);
        return connection.query(
            QStringLiteral("SELECT ") + kListedColumns +
                QStringLiteral(" FROM audit_log WHERE id IN (SELECT value FROM json_each(?)) AND ") + condition +
                kTrailOrder,
            arguments);
    });
    // The database run has returned by this point. The rows are then turned into entries in a
    // separate off-thread step, outside the connection's run.
    QList<Row> rows = co_await std::move(running);
    auto listing = runOffThread([rows = std::move(rows)] { return auditListEntries(rows); });
    co_return co_await std::move(listing);
}

}  // namespace tessaly
