/*
 * Keeps the outbox table sync_queue and the counts derived from it. Each method hands one lambda
 * to LocalDatabase::run and awaits its result. A request enters as a pending row, pending() hands
 * the push a batch of them, and markSynced or markFailed records the answer. A row whose
 * last_error begins with a parking prefix is left out of batches until prepareRetry clears the
 * error or archiveSyncEntry takes it out of the pending set. The counting methods add pending
 * closings and a recorded photo sync error to the row counts, so the figures cover more than
 * sync_queue.
 */
#include "data/database/outbox_store.h"

#include "data/database/sqlite/transaction.h"

#include "core/app_error.h"
#include "data/database/local_database.h"
#include "data/database/outbox_writer.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Both are compared verbatim with a row's endpoint column. The expenses endpoint exempts rows from
// one parking prefix, and the batch endpoint identifies uploads of local inventory batches.
const QString kExpensesEndpoint = QStringLiteral("/api/v1/financial/expenses");
const QString kInventoryBatchesEndpoint = QStringLiteral("/api/v1/commercial/inventory-batches");

// The beginnings of the failure texts that hold a pending row back until the user retries or archives it. They
// must stay in step with the texts the push fails such rows with.
struct ParkingPrefix {
    QString text;
    // When true, the prefix parks a row only if its endpoint is not the expenses endpoint. A
    // matching failure on that endpoint stays in the batches and is sent again.
    bool exceptExpenses = false;
};

const QList<ParkingPrefix>& parkingPrefixes()
{
    static const QList<ParkingPrefix> prefixes = {
        {QStringLiteral("Laci tidak dapat dibuka")},
        {QStringLiteral("Tindakan keuangan lama memerlukan pemeriksaan"), true},
        {QStringLiteral("Tindakan komersial lama memerlukan pemeriksaan")},
        {QStringLiteral("Penerimaan batch lama memerlukan pemeriksaan")},
        {QStringLiteral("Aturan harga lama memerlukan pemeriksaan")},
        {QStringLiteral("Notifikasi lama memerlukan pemeriksaan")},
        {QStringLiteral("Matriks persetujuan PO lama memerlukan pemeriksaan")},
        {QStringLiteral("Persetujuan diskon lama memerlukan pemeriksaan")},
    };
    return prefixes;
}

// "last_error LIKE ? OR (last_error LIKE ? AND endpoint <> ?) OR ...", with its arguments appended to arguments.
QString parkedCondition(QList<SqlValue>& arguments)
{
    // Example: the eight prefixes give eight terms joined by OR, plus nine arguments, because the
    // second prefix adds both its pattern and the expenses endpoint. Each pattern is the prefix
    // followed by %, so it matches the start of the error. SQLite's LIKE ignores ASCII case.
    QStringList terms;
    for (const ParkingPrefix& prefix : parkingPrefixes()) {
        arguments.append(prefix.text + QLatin1Char('%'));
        if (prefix.exceptExpenses) {
            terms.append(QStringLiteral("(last_error LIKE ? AND endpoint <> ?)"));
            // The endpoint is appended after the pattern, matching the order of the two
            // placeholders in the term.
            arguments.append(kExpensesEndpoint);
        } else {
            terms.append(QStringLiteral("last_error LIKE ?"));
        }
    }
    return terms.join(QStringLiteral(" OR "));
}

qint64 count(Connection& connection, const QString& sql, const QList<SqlValue>& arguments = {})
{
    const QList<Row> rows = connection.query(sql, arguments);
    // No row, or a NULL n, counts as 0.
    return rows.isEmpty() ? 0 : rows.first().optionalInteger(QStringLiteral("n")).value_or(0);
}

std::optional<QString> setting(Connection& connection, const QString& key)
{
    const QList<Row> rows = connection.query(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
    // An absent key and a NULL value both give nullopt.
    return rows.isEmpty() ? std::nullopt : rows.first().optionalText(QStringLiteral("value"));
}

bool hasPhotoSyncError(Connection& connection)
{
    // A missing setting and an empty one both mean there is no photo error.
    return !setting(connection, QStringLiteral("last_photo_sync_error")).value_or(QString()).isEmpty();
}

qint64 pendingClosings(Connection& connection)
{
    return count(connection, QStringLiteral("SELECT COUNT(*) AS n FROM closings WHERE sync_status = 'pending'"));
}

// Picks the pending row with the most attempts that still holds an error; among equal attempts,
// the newest created_at wins. Shared by syncQueueHealth and latestPendingError.
const QString kLatestErrorQuery = QStringLiteral(
    "SELECT last_error, created_at FROM sync_queue WHERE status = 'pending' AND last_error IS NOT NULL "
    "AND last_error <> '' ORDER BY attempts DESC, created_at DESC LIMIT 1");

// The id of a JSON value as text: a text as it is, anything else in its JSON form.
QString idText(const Json& value)
{
    // Example: "B-7" stays B-7, while the number 42 gives "42". Dumping a string would keep its
    // quotes, which is why strings are handled separately.
    return value.is_string() ? fromStdString(value.get<std::string>()) : fromStdString(value.dump());
}

// An inventory batch that the server now holds replaces the pending local copy the row uploaded.
void dropUploadedInventoryBatch(Connection& connection, const Row& row)
{
    // Only rows of the inventory-batch endpoint go on. A row with no endpoint also returns here,
    // because an empty optional differs from the text.
    if (row.optionalText(QStringLiteral("endpoint")) != kInventoryBatchesEndpoint)
        return;
    Json payload;
    try {
        payload = parseJson(row.optionalText(QStringLiteral("payload")).value_or(QString()));
    } catch (const FormatError&) {
        return;
    }
    // contains is checked before operator[], because the non-const operator[] would otherwise
    // insert a null id into the object.
    if (!payload.is_object() || !payload.contains("id") || payload["id"].is_null())
        return;
    // Only a copy that is still pending is removed; a local batch in any other sync state stays.
    connection.execute(QStringLiteral("DELETE FROM inventory_batches_local WHERE id = ? AND sync_status = 'pending'"),
                       {idText(payload["id"])});
}

// A setting value that names a photo file picked on this computer rather than a copy downloaded from the server.
bool isLocalPhotoSetting(const QString& key, const QString& value)
{
    // Keys are customer_photo_, supplier_photo_ or user_photo_ followed by an owner. Group 1
    // captures the kind and group 2 the owner.
    static const QRegularExpression keyPattern(QStringLiteral("^(customer|supplier|user)_photo_(.+)$"));
    static const QRegularExpression unsafeCharacters(QStringLiteral("[^A-Za-z0-9_-]"));
    const QRegularExpressionMatch match = keyPattern.match(key);
    if (!match.hasMatch())
        return false;
    const QString owner = match.captured(2);
    if (owner.startsWith(QLatin1String("base_")) || owner.startsWith(QLatin1String("conflict_")))
        return false;
    // Empty values and server paths or URLs are not local picks. The http test covers https as
    // well.
    if (value.isEmpty() || value.startsWith(QLatin1String("/api/")) || value.startsWith(QLatin1String("http")))
        return false;
    // Example: owner "A.1" of kind customer gives the prefix "A_1-customer_". A value ending in
    // \A_1-customer_x.jpg is a downloaded copy and yields false, while D:\pics\me.png yields true.
    // Only backslashes split the path, so a value written with forward slashes is tested whole.
    const QString cachePrefix =
        QString(owner).replace(unsafeCharacters, QStringLiteral("_")) + QLatin1Char('-') + match.captured(1) + '_';
    const QString fileName = value.split(QLatin1Char('\\')).last();
    return !fileName.startsWith(cachePrefix);
}

}  // namespace

OutboxStore::OutboxStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<> OutboxStore::queueOfflineOperation(QString endpoint, Json body, QString method)
{
    const Clock& clock = m_database.clock();
    auto running = m_database.run([&clock, endpoint, body = std::move(body), method](Connection& connection) {
        // The row starts pending with no attempts and a fresh UUID as its transaction id, so it
        // joins the next batch unless a later error parks it.
        connection.execute(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, method, "
                                          "status, attempts, created_at) VALUES (?, ?, ?, ?, 'pending', 0, ?)"),
                           {QUuid::createUuid().toString(QUuid::WithoutBraces), toJsonText(body), endpoint, method,
                            outboxCreatedAt(clock.now())});
    });
    co_await std::move(running);
}

QCoro::Task<QList<Row>> OutboxStore::pending()
{
    auto running = m_database.run([](Connection& connection) {
        QList<SqlValue> arguments;
        const QString parked = parkedCondition(arguments);
        // The limit is appended after the parked arguments because its placeholder follows them in
        // the query text.
        arguments.append(qint64(kBatchSize));
        // A row with no error is never parked. Using rowid as a tie-break keeps rows created in
        // the same instant in insertion order.
        return connection.query(QStringLiteral("SELECT * FROM sync_queue WHERE status = 'pending' "
                                               "AND (last_error IS NULL OR NOT (%1)) "
                                               "ORDER BY created_at, rowid LIMIT ?")
                                    .arg(parked),
                                arguments);
    });
    co_return co_await std::move(running);
}

QCoro::Task<> OutboxStore::markSynced(QString transactionId)
{
    auto running = m_database.run([transactionId](Connection& connection) {
        // One transaction: the row and the records it carried are marked together, with one disk sync.
        Transaction transaction(connection, Transaction::Mode::Immediate);
        const QList<Row> rows = connection.query(
            QStringLiteral("SELECT endpoint, payload FROM sync_queue WHERE transaction_id = ? LIMIT 1"),
            {transactionId});
        // An unknown id finds no row. The updates below then match nothing, and the mark still
        // commits.
        if (!rows.isEmpty())
            dropUploadedInventoryBatch(connection, rows.first());
        connection.execute(
            QStringLiteral("UPDATE sync_queue SET status = 'synced', last_error = NULL WHERE transaction_id = ?"),
            {transactionId});
        // The transaction id doubles as the record id: an expense or budget with that id is marked
        // synced, and when there is none, no row matches.
        connection.execute(QStringLiteral("UPDATE expenses SET sync_status = 'synced' WHERE id = ?"), {transactionId});
        connection.execute(QStringLiteral("UPDATE budgets SET sync_status = 'synced' WHERE id = ?"), {transactionId});
        // A void upload carries VOID- before the sale id, so "VOID-S1" marks sale S1; 5 is the
        // length of the prefix. A sale whose status is VOIDED keeps its sync status.
        const QString saleId = transactionId.startsWith(QLatin1String("VOID-")) ? transactionId.mid(5) : transactionId;
        connection.execute(QStringLiteral("UPDATE sales_history SET sync_status = 'synced' "
                                          "WHERE id = ? AND status <> 'VOIDED'"),
                           {saleId});
        transaction.commit();
    });
    co_await std::move(running);
}

QCoro::Task<> OutboxStore::markFailed(QString transactionId, QString error)
{
    auto running = m_database.run([transactionId, error](Connection& connection) {
        // The status stays pending, so the row returns in the next batch unless the error text
        // starts with a parking prefix.
        connection.execute(
            QStringLiteral("UPDATE sync_queue SET attempts = attempts + 1, last_error = ? WHERE transaction_id = ?"),
            {error, transactionId});
    });
    co_await std::move(running);
}

QCoro::Task<qint64> OutboxStore::pendingCount()
{
    auto running = m_database.run([](Connection& connection) {
        // Parked rows count too. Example: 3 pending rows, 1 pending closing and a recorded photo
        // error give 5.
        return count(connection, QStringLiteral("SELECT COUNT(*) AS n FROM sync_queue WHERE status = 'pending'")) +
               pendingClosings(connection) + (hasPhotoSyncError(connection) ? 1 : 0);
    });
    co_return co_await std::move(running);
}

QCoro::Task<SyncQueueHealth> OutboxStore::syncQueueHealth()
{
    auto running = m_database.run([](Connection& connection) {
        // An aggregate without GROUP BY always returns one row, so first() always has a row to
        // read. SUM over no rows is NULL, which is read as 0.
        const Row outbox =
            connection
                .query(QStringLiteral("SELECT COUNT(*) AS pending, "
                                      "SUM(CASE WHEN last_error IS NOT NULL AND last_error <> '' THEN 1 ELSE 0 END) "
                                      "AS failed FROM sync_queue WHERE status = 'pending'"))
                .first();
        const QList<Row> latest = connection.query(kLatestErrorQuery);
        const qint64 closings = pendingClosings(connection);
        const qint64 failedClosings =
            count(connection, QStringLiteral("SELECT COUNT(*) AS n FROM closings WHERE sync_status = 'pending' "
                                             "AND sync_error <> ''"));
        std::optional<QString> photoError = setting(connection, QStringLiteral("last_photo_sync_error"));
        if (photoError && photoError->isEmpty())
            photoError.reset();
        // A photo error counts once in pending and once in failed.
        const qint64 photo = photoError ? 1 : 0;

        SyncQueueHealth health;
        health.pending = outbox.optionalInteger(QStringLiteral("pending")).value_or(0) + closings + photo;
        health.failed = outbox.optionalInteger(QStringLiteral("failed")).value_or(0) + failedClosings + photo;
        health.pendingClosings = closings;
        // An outbox error takes precedence over the photo error. lastErrorAt is only set from an
        // outbox row, and it holds that row's created_at, not the time of the failure.
        if (latest.isEmpty()) {
            health.lastError = photoError;
        } else {
            health.lastError = latest.first().text(QStringLiteral("last_error"));
            health.lastErrorAt =
                tryParseIso(latest.first().optionalText(QStringLiteral("created_at")).value_or(QString()));
        }
        return health;
    });
    co_return co_await std::move(running);
}

QCoro::Task<QList<SyncQueueEntry>> OutboxStore::pendingSyncEntries()
{
    auto running = m_database.run([](Connection& connection) {
        // Unlike pending(), this lists parked rows too, up to kViewSize, so they can be retried or
        // archived.
        const QList<Row> rows = connection.query(QStringLiteral("SELECT * FROM sync_queue WHERE status = 'pending' "
                                                                "ORDER BY created_at, rowid LIMIT ?"),
                                                 {qint64(kViewSize)});
        QList<SyncQueueEntry> entries;
        entries.reserve(rows.size());
        for (const Row& row : rows)
            entries.append(SyncQueueEntry::fromMap(row));
        return entries;
    });
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> OutboxStore::latestPendingError()
{
    auto running = m_database.run([](Connection& connection) -> std::optional<QString> {
        const QList<Row> rows = connection.query(kLatestErrorQuery);
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first().text(QStringLiteral("last_error"));
    });
    co_return co_await std::move(running);
}

QCoro::Task<> OutboxStore::prepareRetry(QString transactionId)
{
    auto running = m_database.run([transactionId](Connection& connection) {
        // Clearing the error un-parks the row, because pending() treats a NULL error as not
        // parked. Rows no longer pending are left alone.
        connection.execute(QStringLiteral("UPDATE sync_queue SET last_error = NULL "
                                          "WHERE transaction_id = ? AND status = 'pending'"),
                           {transactionId});
    });
    co_await std::move(running);
}

QCoro::Task<> OutboxStore::prepareRetryAll()
{
    auto running = m_database.run([](Connection& connection) {
        // Clears the error of every pending row, parked or not, so all of them rejoin the batches.
        connection.execute(QStringLiteral("UPDATE sync_queue SET last_error = NULL WHERE status = 'pending'"));
    });
    co_await std::move(running);
}

QCoro::Task<> OutboxStore::archiveSyncEntry(QString transactionId)
{
    auto running = m_database.run([transactionId](Connection& connection) {
        // The row stays in the table with status archived, which every pending query here leaves
        // out.
        const int changed = connection.execute(QStringLiteral("UPDATE sync_queue SET status = 'archived' "
                                                              "WHERE transaction_id = ? AND status = 'pending'"),
                                               {transactionId});
        if (changed == 0)
            throw StateError(QStringLiteral("Data antrean tidak diarsipkan karena sudah tidak menunggu sinkronisasi"));
    });
    co_await std::move(running);
}

QCoro::Task<qint64> OutboxStore::pendingPartyPhotoCount()
{
    auto running = m_database.run([](Connection& connection) {
        // In LIKE an underscore matches any single character, so this fetch is loose;
        // isLocalPhotoSetting then applies the exact key pattern.
        const QList<Row> rows =
            connection.query(QStringLiteral("SELECT key, value FROM settings WHERE key LIKE 'customer_photo_%' "
                                            "OR key LIKE 'supplier_photo_%' OR key LIKE 'user_photo_%'"));
        qint64 waiting = 0;
        for (const Row& row : rows) {
            if (isLocalPhotoSetting(row.text(QStringLiteral("key")),
                                    row.optionalText(QStringLiteral("value")).value_or(QString())))
                ++waiting;
        }
        return waiting;
    });
    co_return co_await std::move(running);
}

QCoro::Task<QStringList> OutboxStore::pendingShiftTransactionIds()
{
    auto running = m_database.run([](Connection& connection) {
        QStringList ids;
        // GLOB is case-sensitive and its * matches any remainder, so only ids beginning exactly
        // with SHIFT-OPEN- or SHIFT-CLOSE- are returned. There is no ORDER BY, so their order is
        // unspecified.
        const QList<Row> rows = connection.query(
            QStringLiteral("SELECT transaction_id FROM sync_queue WHERE status = 'pending' AND "
                           "(transaction_id GLOB 'SHIFT-OPEN-*' OR transaction_id GLOB 'SHIFT-CLOSE-*')"));
        for (const Row& row : rows)
            ids.append(row.text(QStringLiteral("transaction_id")));
        return ids;
    });
    co_return co_await std::move(running);
}

QCoro::Task<qint64> OutboxStore::pendingAuditCount()
{
    auto running = m_database.run([](Connection& connection) {
        // Sums the entries column of the pending counter rows. COALESCE gives 0 when none are
        // pending.
        return count(connection,
                     QStringLiteral("SELECT COALESCE(SUM(entries), 0) AS n FROM audit_log_counts WHERE pending = 1"));
    });
    co_return co_await std::move(running);
}

QCoro::Task<qint64> OutboxStore::pendingPurchaseOrderDraftCount()
{
    auto running = m_database.run([](Connection& connection) {
        return count(connection,
                     QStringLiteral("SELECT COUNT(*) AS n FROM local_purchase_order_drafts WHERE status = 'PENDING'"));
    });
    co_return co_await std::move(running);
}

}  // namespace tessaly
