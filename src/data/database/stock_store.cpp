/*
 * Records stock counts and reads the stock views, each step as a closure handed to
 * LocalDatabase::run and awaited. adjustStock checks the count, then inside one transaction reads
 * the branch quantity and writes the count row, its audit row and its outbox entry for the
 * reconciliation endpoint. applyRemoteStockReconciliations later copies the server's status
 * decisions onto those rows by id and branch. The list queries build their SQL text and bound
 * values in the same order, so each ? meets its value.
 */
#include "data/database/stock_store.h"

#include "core/app_error.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/database/audit_writer.h"
#include "data/database/branch_stock.h"
#include "data/database/local_database.h"
#include "data/database/outbox_writer.h"
#include "data/database/sqlite/transaction.h"
#include "domain/json_reading.h"

#include <QStringList>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tessaly {

namespace {

const QString kReconciliationEndpoint = QStringLiteral("/api/v1/operations/stock-reconciliations");

// The shortest reason a count needs: a matching count may carry a short standard text.
int minimumReasonLength(double difference)
{
    // For example, a physical count of 10 against a system stock of 12 gives a difference of -2,
    // so the trimmed reason needs at least 5 characters.
    return difference != 0.0 ? 5 : 3;
}

void requireProduct(Connection& connection, const QString& productId)
{
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT id FROM products WHERE id = ? LIMIT 1"), {productId});
    // This throws inside the caller's transaction, whose destructor then rolls it back.
    if (rows.isEmpty())
        throw StateError(QStringLiteral("Produk tidak ditemukan"));
}

bool isKnownCountStatus(const QString& status)
{
    static const QStringList known{QStringLiteral("PENDING"), QStringLiteral("MATCHED"), QStringLiteral("APPROVED"),
                                   QStringLiteral("REJECTED")};
    return known.contains(status);
}

// A server field as stored: its text form, or NULL when missing or null.
SqlValue textOrNull(const Json& count, const char* key)
{
    const Json& value = jsonMember(count, key);
    return value.is_null() ? SqlValue(nullptr) : SqlValue(jsonText(value));
}

void applyCount(Connection& connection, const Json& count)
{
    const QString id = jsonTextOrEmpty(jsonMember(count, "id")).trimmed();
    // The status is upper-cased first, so "approved" from the server is accepted as APPROVED.
    const QString status = jsonTextOrEmpty(jsonMember(count, "status")).toUpper();
    if (id.isEmpty() || !isKnownCountStatus(status))
        return;
    // A count without a branch_id binds NULL, and "branch_id = NULL" is never true in SQL, so such
    // a count changes no row.
    connection.execute(QStringLiteral("UPDATE stock_opnames SET status = ?, approved_by = ?, approved_at = ?, "
                                      "decision_note = ? WHERE id = ? AND branch_id = ?"),
                       {status, textOrNull(count, "approved_by"), textOrNull(count, "approved_at"),
                        jsonTextOrEmpty(jsonMember(count, "decision_note")), id, textOrNull(count, "branch_id")});
}

}  // namespace

StockStore::StockStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<QString> StockStore::adjustStock(QString actorId, QString branchId, QString productId, QString reason,
                                             double physicalStock)
{
    // The count is checked before any database work. NaN and infinities are refused along with
    // negatives.
    if (!std::isfinite(physicalStock) || physicalStock < 0)
        throw ArgumentError(QStringLiteral("Stok fisik harus berupa angka nol atau lebih"));
    const Clock& clock = m_database.clock();
    // The ids and the reason are captured by value so that the closure owns its copies. The clock
    // is captured by reference, which relies on the LocalDatabase outliving the run.
    auto recording =
        m_database.run([&clock, actorId, branchId, productId, reason, physicalStock](Connection& connection) {
            Transaction transaction(connection);
            requireProduct(connection, productId);
            // The stock is read inside the transaction, so the difference and the status reflect
            // the quantity at this moment, not the one the user saw.
            const double systemStock = branchStock(connection, branchId, productId);
            const double difference = physicalStock - systemStock;
            if (reason.trimmed().size() < minimumReasonLength(difference))
                throw ArgumentError(QStringLiteral("Alasan stok opname terlalu singkat"));
            // The comparison is exact: any nonzero difference, however small, leaves the count
            // PENDING.
            const bool matched = difference == 0.0;
            const QString status = matched ? QStringLiteral("MATCHED") : QStringLiteral("PENDING");
            // The same id keys the local count row and is passed to queueSync, which lets the
            // server's decisions find this row again in applyCount.
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString occurredAt = toIsoLocal(clock.now());

            connection.execute(
                QStringLiteral("INSERT INTO stock_opnames (id, occurred_at, branch_id, product_id, "
                               "system_stock, physical_stock, difference, reason, actor_id, status) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, occurredAt, branchId, productId, systemStock, physicalStock, difference, reason, actorId, status});
            writeAudit(connection,
                       {.occurredAt = occurredAt,
                        .actorId = actorId,
                        .branchId = branchId,
                        .action = QStringLiteral("STOCK_OPNAME"),
                        .entityType = QStringLiteral("PRODUCT"),
                        .entityId = productId,
                        .description = matched ? QStringLiteral("Stok opname cocok")
                                               : QStringLiteral("Stok opname menunggu persetujuan"),
                        .beforeValue = QStringLiteral("stok=") + shortestDecimal(systemStock),
                        .afterValue = QStringLiteral("fisik=%1; selisih=%2; status=%3")
                                          .arg(shortestDecimal(physicalStock), shortestDecimal(difference), status),
                        .reason = reason});
            // The outbox body carries the physical count and the reason but not the system stock
            // or the difference.
            const Json body{{"id", toStdString(id)},
                            {"branchId", toStdString(branchId)},
                            {"productId", toStdString(productId)},
                            {"physicalStock", physicalStock},
                            {"reason", toStdString(reason)}};
            queueSync(connection, clock, kReconciliationEndpoint, id, body);
            // The commit is the last step: any throw above, from the reason check to queueSync,
            // rolls back the count, the audit row and the outbox row together.
            transaction.commit();
            return status;
        });
    co_return co_await std::move(recording);
}

QCoro::Task<QList<Row>> StockStore::stockMovements(QString branchId, std::optional<QString> productId)
{
    auto reading = m_database.run([branchId, productId](Connection& connection) {
        QStringList conditions;
        QList<SqlValue> arguments;
        // Conditions and arguments are appended in the same order, product first and then branch,
        // because the placeholders are positional. For example, with branch "B1" and no product,
        // the WHERE is "WHERE m.branch_id = ?" and the arguments are ["B1", 200].
        if (productId && !productId->isEmpty()) {
            conditions.append(QStringLiteral("m.product_id = ?"));
            arguments.append(*productId);
        }
        // An empty branch id adds no filter, so the movements of every branch are listed.
        if (!branchId.isEmpty()) {
            conditions.append(QStringLiteral("m.branch_id = ?"));
            arguments.append(branchId);
        }
        const QString where =
            conditions.isEmpty() ? QString() : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
        // The limit is bound last because its ? comes after the WHERE text in the query.
        arguments.append(qint64(kMovementListLimit));
        // The LEFT JOIN keeps movements whose product row is gone; they show the product id as the
        // name and 'pcs' as the unit. occurred_at is sorted as text.
        return connection.query(
            QStringLiteral("SELECT m.*, CASE WHEN p.id IS NULL THEN m.product_id ELSE p.name END AS product_name, "
                           "CASE WHEN p.id IS NULL THEN 'pcs' ELSE p.unit END AS product_unit "
                           "FROM stock_movements m LEFT JOIN products p ON p.id = m.product_id %1 "
                           "ORDER BY CAST(m.occurred_at AS TEXT) DESC LIMIT ?")
                .arg(where),
            arguments);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<Row>> StockStore::productBranchStocks(QString productId)
{
    auto reading = m_database.run([productId](Connection& connection) {
        // The product id is tested in the ON clause rather than in a WHERE. That way a branch
        // without an inventory row for the product still appears, with quantity 0 and a null
        // updated_at.
        return connection.query(
            QStringLiteral("SELECT b.id AS branch_id, b.name AS branch_name, COALESCE(i.quantity, 0.0) AS quantity, "
                           "i.updated_at AS updated_at FROM branches b "
                           "LEFT JOIN branch_inventory i ON i.branch_id = b.id AND i.product_id = ? "
                           "ORDER BY CASE WHEN b.active = 1 THEN 0 ELSE 1 END, b.name COLLATE NOCASE"),
            {productId});
    });
    co_return co_await std::move(reading);
}

QCoro::Task<Row> StockStore::productTimeline(QString productId)
{
    auto reading = m_database.run([productId](Connection& connection) {
        // ?1 is a numbered parameter, so the one bound product id serves all three subqueries. The
        // outer SELECT has no FROM and always gives exactly one row, so first() has a row even
        // when every column is NULL.
        return connection
            .query(QStringLiteral(
                       "SELECT (SELECT MIN(CAST(occurred_at AS TEXT)) FROM audit_log WHERE entity_type = 'PRODUCT' "
                       "AND entity_id = ?1 AND action = 'CREATE_PRODUCT') AS created, "
                       "(SELECT MIN(CAST(occurred_at AS TEXT)) FROM stock_movements WHERE product_id = ?1 "
                       "AND movement_type = 'PURCHASE') AS first_received, "
                       "(SELECT MAX(CAST(occurred_at AS TEXT)) FROM stock_movements WHERE product_id = ?1 "
                       "AND movement_type = 'PURCHASE') AS last_received"),
                   {productId})
            .first();
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> StockStore::applyRemoteStockReconciliations(Json counts)
{
    auto applying = m_database.run([counts = std::move(counts)](Connection& connection) {
        Transaction transaction(connection);
        // Anything other than an array is ignored, and an empty transaction is committed.
        if (counts.is_array()) {
            for (const Json& count : counts)
                applyCount(connection, count);
        }
        // All counts are written in one commit, so a throw from any update leaves none of them
        // applied.
        transaction.commit();
    });
    co_await std::move(applying);
}

}  // namespace tessaly
