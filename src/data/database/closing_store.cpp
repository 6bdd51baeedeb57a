/*
 * Keeps daily or monthly closings of a branch on the terminal and tracks their upload.
 * createLocalClosing inserts a closing once per branch, period type and start, with its audit row
 * in the same transaction. markClosingSynced then writes the server's figures and snapshot over
 * the row, or markClosingSyncError keeps the failure text. Reads give the period's product lines,
 * whether any cost is missing, the branch's closings and the pending closings as sync-queue
 * entries.
 */
#include "data/database/closing_store.h"

#include "data/database/audit_writer.h"
#include "data/database/local_database.h"
#include "data/database/period_sales.h"
#include "data/database/sqlite/sql_identifier.h"
#include "data/database/sqlite/transaction.h"
#include "domain/json_reading.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

namespace {

// The endpoint of every pending closing entry. Those entries are listed from the closings table
// itself.
const QString kClosingsEndpoint = QStringLiteral("/api/v1/operations/closings");

// A snapshot figure, only when it holds a number, rounded half away from zero.
std::optional<qint64> snapshotNumber(const Json& snapshot, const char* key)
{
    // A string, null or absent member gives nothing, so a figure the server left out never
    // overwrites a stored column.
    const Json& value = jsonMember(snapshot, key);
    return value.is_number() ? std::optional<qint64>(wholeNumberReading(value)) : std::nullopt;
}

// The cash that the payment summary's cash lines (a method containing "tunai" or "cash") add up to; nothing
// without such a list.
std::optional<qint64> consolidatedCashExpected(const Json& snapshot)
{
    // Method names are lowercased, so "CASH" and "Tunai" both match. Lines of Tunai 150000, QRIS
    // 50000 and Cash 20000 give 170000. A list without any cash line gives 0, not nothing, and a
    // non-number amount adds 0.
    const Json& summary = jsonMember(snapshot, "payment_summary");
    if (!summary.is_array())
        return std::nullopt;
    qint64 cash = 0;
    for (const Json& entry : summary) {
        if (!entry.is_object())
            continue;
        const QString method = jsonTextOrEmpty(jsonMember(entry, "payment_method")).toLower();
        if (!method.contains(QLatin1String("tunai")) && !method.contains(QLatin1String("cash")))
            continue;
        const Json& amount = jsonMember(entry, "amount");
        cash += amount.is_number() ? wholeNumberReading(amount) : 0;
    }
    return cash;
}

// One column and its value for the UPDATE built in markClosingSynced.
struct Assignment {
    QString column;
    SqlValue value;
};

// Fills gaps from the snapshot's other figures: expected_cash falls back to the payment summary,
// cash_variance to counted minus expected, and taxes to tax. With no expected_cash, cash lines of
// 150000, physical_cash 148000 and no cash_variance, difference is -2000. Figures still missing
// add no assignment, so their columns keep what the terminal stored.
QList<Assignment> syncedAssignments(const QString& documentNumber, const QString& serverId, const Json& snapshot)
{
    std::optional<qint64> expected = snapshotNumber(snapshot, "expected_cash");
    if (!expected)
        expected = consolidatedCashExpected(snapshot);
    const std::optional<qint64> counted = snapshotNumber(snapshot, "physical_cash");
    std::optional<qint64> difference = snapshotNumber(snapshot, "cash_variance");
    if (!difference && expected && counted)
        difference = *counted - *expected;
    std::optional<qint64> tax = snapshotNumber(snapshot, "taxes");
    if (!tax)
        tax = snapshotNumber(snapshot, "tax");

    // server_id and document_number are set on every call, whatever values are passed.
    QList<Assignment> assignments = {{QStringLiteral("server_id"), serverId},
                                     {QStringLiteral("document_number"), documentNumber}};
    const auto setKnown = [&assignments](const char* column, const std::optional<qint64>& value) {
        if (value)
            assignments.append({QString::fromLatin1(column), *value});
    };
    setKnown("revenue", snapshotNumber(snapshot, "revenue"));
    setKnown("hpp", snapshotNumber(snapshot, "cost_of_goods"));
    setKnown("expenses", snapshotNumber(snapshot, "expenses"));
    setKnown("tax", tax);
    setKnown("expected_cash", expected);
    setKnown("counted_cash", counted);
    setKnown("difference", difference);
    // An empty or non-object snapshot leaves the stored snapshot as it was.
    if (snapshot.is_object() && !snapshot.empty())
        assignments.append({QStringLiteral("snapshot"), toJsonText(snapshot)});
    // With sync_status 'synced' the closing drops out of pendingClosingSyncEntries, which selects
    // only 'pending'.
    assignments.append({QStringLiteral("sync_status"), QStringLiteral("synced")});
    assignments.append({QStringLiteral("status"), QStringLiteral("SYNCED")});
    assignments.append({QStringLiteral("sync_error"), QString()});
    return assignments;
}

// The audit entry of a closing stored on the terminal: the trail holds it whether or not the server ever takes the
// closing.
AuditFields closingAudit(const Row& closing)
{
    // Integers become decimal text and texts stay as they are. Any other cell, a real or NULL,
    // becomes empty, so a NULL counted_cash shows as "kas_fisik=" in afterValue.
    const auto text = [&closing](const char* column) {
        const SqlValue cell = closing.value(QString::fromLatin1(column));
        if (const auto* number = std::get_if<qint64>(&cell))
            return QString::number(*number);
        const auto* written = std::get_if<QString>(&cell);
        return written ? *written : QString();
    };
    // Any period_type but MONTHLY is described as a daily closing.
    const QString kind =
        text("period_type") == QLatin1String("MONTHLY") ? QStringLiteral("bulanan") : QStringLiteral("harian");
    return {.occurredAt = text("created_at"),
            .actorId = text("actor_id"),
            .branchId = text("branch_id"),
            .action = QStringLiteral("BOOK_CLOSING"),
            .entityType = QStringLiteral("CLOSING"),
            .entityId = text("id"),
            .description = QStringLiteral("Tutup %1 %2 sampai %3 disimpan di perangkat")
                               .arg(kind, text("period_start"), text("period_end")),
            .afterValue = QStringLiteral("omzet=%1; biaya=%2; kas_fisik=%3; selisih=%4")
                              .arg(text("revenue"), text("expenses"), text("counted_cash"), text("difference"))};
}

SyncQueueEntry closingEntry(const Row& closing)
{
    const QString error = closing.optionalText(QStringLiteral("sync_error")).value_or(QString());
    // attempts is 0 for each entry. An empty or NULL error gives no lastError, and a created_at
    // that does not parse becomes a default Timestamp.
    return {
        .transactionId = closing.text(QStringLiteral("id")),
        .endpoint = kClosingsEndpoint,
        .attempts = 0,
        .createdAt =
            tryParseIso(closing.optionalText(QStringLiteral("created_at")).value_or(QString())).value_or(Timestamp{}),
        .lastError = error.isEmpty() ? std::nullopt : std::optional<QString>(error)};
}

}  // namespace

ClosingStore::ClosingStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<bool> ClosingStore::createLocalClosing(Row closing)
{
    // The existence check and the insert share one transaction, so a second call for the same
    // branch, period type and start returns false and writes nothing, audit row included.
    auto creating = m_database.run([closing = std::move(closing)](Connection& connection) {
        Transaction transaction(connection);
        const bool exists =
            !connection
                 .query(QStringLiteral("SELECT 1 FROM closings WHERE branch_id = ? AND period_type = ? "
                                       "AND period_start = ? LIMIT 1"),
                        {closing.value(QStringLiteral("branch_id")), closing.value(QStringLiteral("period_type")),
                         closing.value(QStringLiteral("period_start"))})
                 .isEmpty();
        if (exists)
            return false;
        QStringList columns;
        QStringList placeholders;
        // Columns come from the row itself and are quoted. values() is bound by position, so it
        // must list the cells in the order columns() names them.
        for (const QString& column : closing.columns()) {
            columns.append(quoteIdentifier(column));
            placeholders.append(QStringLiteral("?"));
        }
        connection.execute(QStringLiteral("INSERT INTO closings (%1) VALUES (%2)")
                               .arg(columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                           closing.values());
        // Written from the same row before the commit, so this insert and its BOOK_CLOSING entry
        // commit together or not at all.
        writeAudit(connection, closingAudit(closing));
        transaction.commit();
        return true;
    });
    co_return co_await std::move(creating);
}

QCoro::Task<QList<Row>> ClosingStore::localClosingItemRows(QString branchId, QString end, QString start)
{
    // Bound as start, end, branch id, unlike this method's own parameter order. Quantities are net
    // of returns: 5 sold with 2 returned at 10000 give qty 3 and subtotal 30000. A missing unit
    // cost counts 0 in hpp, and a product without a row keeps its id as name.
    auto reading = m_database.run([branchId, end, start](Connection& connection) {
        // Summed per product first, so each product's name is looked up once.
        return connection.query(
            kPeriodSalesClause +
                QStringLiteral("SELECT COALESCE(p.name, g.product_id) AS name, g.qty, g.subtotal, g.hpp FROM "
                               "(SELECT i.product_id, SUM(i.quantity - i.returned_quantity) AS qty, "
                               "SUM((i.quantity - i.returned_quantity) * i.unit_price) AS subtotal, "
                               "SUM((i.quantity - i.returned_quantity) * COALESCE(i.unit_cost_at_sale, 0)) AS hpp "
                               "FROM period_sales s JOIN sale_items i ON i.sale_id = s.id GROUP BY i.product_id) g "
                               "LEFT JOIN products p ON p.id = g.product_id ORDER BY g.subtotal DESC"),
            {start, end, branchId});
    });
    co_return co_await std::move(reading);
}

QCoro::Task<bool> ClosingStore::localClosingHasMissingCost(QString branchId, QString end, QString start)
{
    auto reading = m_database.run([branchId, end, start](Connection& connection) {
        // True when periodCostOfGoods gives no value for the period.
        return !periodCostOfGoods(connection, branchId, start, end).has_value();
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> ClosingStore::markClosingSynced(QString closingId, QString documentNumber, QString serverId,
                                              Json snapshot)
{
    // Built before run, on the calling thread; only the finished list is carried into the lambda.
    const QList<Assignment> assignments = syncedAssignments(documentNumber, serverId, snapshot);
    auto marking = m_database.run([closingId, assignments](Connection& connection) {
        QStringList setters;
        QList<SqlValue> values;
        for (const Assignment& assignment : assignments) {
            setters.append(quoteIdentifier(assignment.column) + QStringLiteral(" = ?"));
            values.append(assignment.value);
        }
        // The id goes last to match the WHERE placeholder after the SET values.
        values.append(closingId);
        connection.execute(
            QStringLiteral("UPDATE closings SET %1 WHERE id = ?").arg(setters.join(QStringLiteral(", "))), values);
    });
    co_await std::move(marking);
}

QCoro::Task<> ClosingStore::markClosingSyncError(QString closingId, QString error)
{
    auto marking = m_database.run([closingId, error](Connection& connection) {
        // Only sync_error changes. sync_status stays as it was, so a pending closing stays in
        // pendingClosingSyncEntries with this text as its lastError.
        connection.execute(QStringLiteral("UPDATE closings SET sync_error = ? WHERE id = ?"), {error, closingId});
    });
    co_await std::move(marking);
}

QCoro::Task<QList<Row>> ClosingStore::branchClosings(QString branchId)
{
    auto reading = m_database.run([branchId](Connection& connection) {
        // sync_error is stored after the snapshot, so reading it walks the snapshot's overflow pages; only a
        // closing that still waits for upload can hold one (markClosingSynced clears it).
        return connection.query(
            QStringLiteral("SELECT id, branch_id, period_type, period_start, period_end, revenue, hpp, expenses, tax, "
                           "expected_cash, counted_cash, difference, status, actor_id, created_at, sync_status, "
                           "server_id, document_number, CASE WHEN sync_status = 'synced' THEN '' ELSE sync_error "
                           "END AS sync_error FROM closings WHERE branch_id = ? ORDER BY created_at DESC"),
            {branchId});
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<SyncQueueEntry>> ClosingStore::pendingClosingSyncEntries()
{
    auto reading = m_database.run([](Connection& connection) {
        // Texts whatever the stored kind, so an unreadable time lists as 1970 instead of failing the view.
        const QList<Row> closings = connection.query(
            QStringLiteral("SELECT CAST(id AS TEXT) AS id, CAST(created_at AS TEXT) AS created_at, "
                           "CAST(sync_error AS TEXT) AS sync_error FROM closings WHERE sync_status = 'pending' "
                           "ORDER BY created_at"));
        QList<SyncQueueEntry> entries;
        entries.reserve(closings.size());
        for (const Row& closing : closings)
            entries.append(closingEntry(closing));
        return entries;
    });
    co_return co_await std::move(reading);
}

}  // namespace tessaly
