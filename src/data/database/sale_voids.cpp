// Voids of sales that the central server has voided already, and the repair of a pending local void.

#include "core/app_error.h"
#include "core/clock.h"
#include "data/database/audit_writer.h"
#include "data/database/branch_stock.h"
#include "data/database/local_database.h"
#include "data/database/sale_receivable.h"
#include "data/database/sale_upload_row.h"
#include "data/database/sales_store.h"
#include "data/database/sqlite/transaction.h"
#include "domain/row_fields.h"

namespace tessaly {

namespace {

// Returns the whole sales_history row of the id, or nullopt when there is none.
std::optional<Row> saleRow(Connection& connection, const QString& saleId)
{
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT * FROM sales_history WHERE id = ? LIMIT 1"), {saleId});
    return rows.isEmpty() ? std::nullopt : std::optional<Row>(rows.first());
}

// The SQL must take exactly one placeholder, the sale id, and name its count column n; the
// aggregate always yields one row.
qint64 countOf(Connection& connection, const QString& sql, const QString& saleId)
{
    return connection.query(sql, {saleId}).first().integer(QStringLiteral("n"));
}

void voidLocally(Connection& connection, const Clock& clock, const QString& actorId, const QString& reason,
                 const QString& saleId)
{
    // Checks, stock moves, status change, receivable close and audit are all part of this one
    // transaction.
    Transaction transaction(connection);
    const std::optional<Row> sale = saleRow(connection, saleId);
    if (!sale)
        throw StateError(QStringLiteral("Transaksi tidak ditemukan"));
    if (textOr(*sale, QStringLiteral("status")) == QLatin1String("VOIDED"))
        throw StateError(QStringLiteral("Transaksi sudah dibatalkan"));
    // A sale with any return is refused, so stock is never put back twice for the same goods.
    if (countOf(connection, QStringLiteral("SELECT COUNT(*) AS n FROM sales_returns WHERE sale_id = ?"), saleId) > 0)
        throw StateError(QStringLiteral("Transaksi dengan retur tidak dapat dibatalkan"));

    // One instant serves both uses: local ISO form for the stock movements and UTC form for
    // voided_at and the audit.
    const Timestamp now = clock.now();
    const QString branchId = sale->text(QStringLiteral("branch_id"));
    const QList<Row> lines = connection.query(
        QStringLiteral("SELECT product_id, quantity FROM sale_items WHERE sale_id = ? ORDER BY id"), {saleId});
    // Each line's full sold quantity is moved back as a positive VOID movement, in line id order.
    for (const Row& line : lines) {
        moveBranchStock(connection, clock,
                        {.occurredAt = toIsoLocal(now),
                         .branchId = branchId,
                         .productId = line.text(QStringLiteral("product_id")),
                         .movementType = QStringLiteral("VOID"),
                         .quantity = line.real(QStringLiteral("quantity")),
                         .referenceId = saleId,
                         .note = QStringLiteral("Pembatalan transaksi: ") + reason,
                         .actorId = actorId});
    }

    const QString voidedAt = toIsoUtc(now);
    const QString trimmedReason = reason.trimmed();
    connection.execute(QStringLiteral("UPDATE sales_history SET status = 'VOIDED', voided_at = ?, voided_by = ?, "
                                      "void_reason = ? WHERE id = ?"),
                       {voidedAt, actorId, trimmedReason, saleId});
    // Any open or partial receivable of the sale is closed in the same transaction.
    closeSaleReceivable(connection, saleId);
    writeAudit(connection, {.occurredAt = voidedAt,
                            .actorId = actorId,
                            .branchId = branchId,
                            .action = QStringLiteral("SALE_VOID"),
                            .entityType = QStringLiteral("SALE"),
                            .entityId = saleId,
                            .description = QStringLiteral("Membatalkan transaksi"),
                            .beforeValue = QStringLiteral("total=%1").arg(integerOr(*sale, QStringLiteral("total"), 0)),
                            .afterValue = QStringLiteral("status=VOIDED"),
                            .reason = trimmedReason});
    // The server holds the void already: nothing is queued for it.
    connection.execute(QStringLiteral("UPDATE sales_history SET sync_status = 'synced' WHERE id = ?"), {saleId});
    transaction.commit();
}

// The sale as its first upload described it, as far as the ledger still knows it.
OfflineSale rebuiltSale(const Row& sale, const QList<Row>& lines)
{
    OfflineSale rebuilt;
    rebuilt.transactionId = sale.text(QStringLiteral("id"));
    rebuilt.branchId = textOr(sale, QStringLiteral("branch_id"));
    rebuilt.occurredAt = parseIso(textOr(sale, QStringLiteral("occurred_at")));
    for (const Row& line : lines) {
        rebuilt.items.append({.productId = textOr(line, QStringLiteral("product_id")),
                              .quantity = realOr(line, QStringLiteral("quantity"), 0),
                              .unitPrice = integerOr(line, QStringLiteral("unit_price"), 0)});
    }
    // Missing numbers are read as 0 and missing texts through textOr; customer_id stays absent
    // when it is NULL.
    rebuilt.tax = integerOr(sale, QStringLiteral("tax"), 0);
    rebuilt.paid = integerOr(sale, QStringLiteral("paid"), 0);
    rebuilt.changeAmount = integerOr(sale, QStringLiteral("change_amount"), 0);
    rebuilt.paymentMethod = textOr(sale, QStringLiteral("payment_method"));
    rebuilt.paymentDetail = textOr(sale, QStringLiteral("payment_detail"));
    rebuilt.note = textOr(sale, QStringLiteral("note"));
    rebuilt.customerId = sale.optionalText(QStringLiteral("customer_id"));
    return rebuilt;
}

void restoreUpload(Connection& connection, const Clock& clock, const QString& saleId)
{
    Transaction transaction(connection);
    const std::optional<Row> sale = saleRow(connection, saleId);
    // Only a voided sale whose sync_status is exactly 'pending' qualifies; NULL does not match,
    // and other cases throw.
    if (!sale || textOr(*sale, QStringLiteral("status")) != QLatin1String("VOIDED") ||
        sale->optionalText(QStringLiteral("sync_status")) != QStringLiteral("pending"))
        throw StateError(QStringLiteral("Pembatalan lokal tidak memerlukan pemulihan"));
    // Any queue row under the sale id means the upload exists already; the method returns before
    // any insert, and nothing is written.
    if (countOf(connection, QStringLiteral("SELECT COUNT(*) AS n FROM sync_queue WHERE transaction_id = ?"), saleId) >
        0)
        return;
    if (integerOr(*sale, QStringLiteral("discount"), 0) != 0)
        throw StateError(QStringLiteral("Transaksi diskon memerlukan pemulihan dengan data persetujuan asli"));
    if (countOf(connection, QStringLiteral("SELECT COUNT(*) AS n FROM local_sale_payment_splits WHERE sale_id = ?"),
                saleId) > 0)
        throw StateError(QStringLiteral("Transaksi pembayaran gabungan memerlukan data pembayaran asli"));
    const QList<Row> lines = connection.query(
        QStringLiteral("SELECT product_id, quantity, unit_price FROM sale_items WHERE sale_id = ? ORDER BY id"),
        {saleId});
    if (lines.isEmpty())
        throw StateError(QStringLiteral("Rincian barang transaksi tidak tersedia"));
    const OfflineSale rebuilt = rebuiltSale(*sale, lines);
    // Checks that the rebuilt lines still add up to the stored subtotal. Example: lines of 2 ×
    // 15000 and 1 × 20000 must match a subtotal of 50000.
    if (rebuilt.total() != integerOr(*sale, QStringLiteral("subtotal"), 0))
        throw StateError(QStringLiteral("Nilai transaksi lokal tidak cocok dengan rincian barang"));
    // The upload is attributed to the cashier stored on the sale, not to whoever asks for the
    // repair.
    insertSaleUploadRow(connection, clock, rebuilt, textOr(*sale, QStringLiteral("cashier_id")));
    transaction.commit();
}

}  // namespace

QCoro::Task<> SalesStore::voidSale(QString actorId, QString reason, QString saleId)
{
    // A blank reason is refused before any database work. voidLocally stores the trimmed reason.
    if (reason.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("Alasan pembatalan wajib diisi"));
    const Clock& clock = m_database.clock();
    auto running = m_database.run([&clock, actorId, reason, saleId](Connection& connection) {
        voidLocally(connection, clock, actorId, reason, saleId);
    });
    co_await std::move(running);
}

QCoro::Task<> SalesStore::confirmSaleVoidSynced(QString saleId)
{
    auto running = m_database.run([saleId](Connection& connection) {
        // SQLite counts a matched row even when sync_status is already 'synced', so confirming the
        // same void twice succeeds.
        const int changed = connection.execute(
            QStringLiteral("UPDATE sales_history SET sync_status = 'synced' WHERE id = ? AND status = 'VOIDED'"),
            {saleId});
        // The sale is missing, or it is not voided.
        if (changed != 1)
            throw StateError(QStringLiteral("Pembatalan lokal tidak ditemukan"));
    });
    co_await std::move(running);
}

QCoro::Task<bool> SalesStore::isSaleVoided(QString saleId)
{
    auto running = m_database.run([saleId](Connection& connection) {
        const QList<Row> rows =
            connection.query(QStringLiteral("SELECT status FROM sales_history WHERE id = ? LIMIT 1"), {saleId});
        // A missing sale gives false, not an error.
        return !rows.isEmpty() && rows.first().optionalText(QStringLiteral("status")) == QStringLiteral("VOIDED");
    });
    co_return co_await std::move(running);
}

QCoro::Task<QList<Row>> SalesStore::pendingVoidedSales()
{
    auto running = m_database.run([](Connection& connection) {
        // COALESCE counts a NULL sync_status as pending; rows come newest first by occurred_at.
        return connection.query(
            QStringLiteral("SELECT id, status, sync_status, void_reason, total FROM sales_history "
                           "WHERE status = 'VOIDED' AND COALESCE(sync_status, 'pending') <> 'synced' "
                           "ORDER BY occurred_at DESC"));
    });
    co_return co_await std::move(running);
}

QCoro::Task<> SalesStore::restoreVoidedSaleUpload(QString saleId)
{
    const Clock& clock = m_database.clock();
    // restoreUpload either returns with nothing written or throws; only a valid sale gets a new
    // upload row.
    auto running =
        m_database.run([&clock, saleId](Connection& connection) { restoreUpload(connection, clock, saleId); });
    co_await std::move(running);
}

}  // namespace tessaly
