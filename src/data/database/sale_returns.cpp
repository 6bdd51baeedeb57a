// Returns of goods of a sale that the central server has accepted already: nothing is queued for them.

#include "core/app_error.h"
#include "core/clock.h"
#include "core/text_format.h"
#include "data/database/audit_writer.h"
#include "data/database/branch_stock.h"
#include "data/database/local_database.h"
#include "data/database/sale_receivable.h"
#include "data/database/sales_store.h"
#include "data/database/sqlite/transaction.h"
#include "domain/row_fields.h"

#include <QStringList>

#include <cmath>

namespace tessaly {

namespace {

// Measured in characters after trimming, so padding with spaces does not count.
constexpr int kMinimumReasonLength = 5;

// Checks that need no database. Both public entry points run them before handing work to the
// database, so a bad request throws without touching it.
void checkRequest(const SaleReturnRequest& request)
{
    // std::isfinite rejects NaN and infinities, which would otherwise slip past the <= 0
    // comparison.
    if (!std::isfinite(request.quantity) || request.quantity <= 0 ||
        request.reason.trimmed().size() < kMinimumReasonLength)
        throw ArgumentError(QStringLiteral("Jumlah dan alasan retur wajib diisi"));
    if (request.refundAmount < 0)
        throw ArgumentError(QStringLiteral("Nominal refund tidak boleh negatif"));
    // The match is exact and case-sensitive against these four strings.
    static const QStringList methods = {QStringLiteral("TUNAI"), QStringLiteral("QRIS"), QStringLiteral("KARTU"),
                                        QStringLiteral("TRANSFER")};
    if (!methods.contains(request.refundMethod))
        throw ArgumentError(QStringLiteral("Metode refund tidak valid"));
}

// The most that may be refunded for the goods: their value with the sale's discount and tax shared out in
// proportion to the subtotal.
qint64 refundLimit(double quantity, qint64 unitPrice, qint64 total, qint64 subtotal)
{
    if (subtotal <= 0)
        return 0;
    return roundHalfAwayFromZero(quantity * double(unitPrice) * double(total) / double(subtotal));
}

// The sale's line that the return takes from, as it is before the return.
struct ReturnedLine {
    // Row id of the sale_items row to update.
    qint64 id = 0;
    // returned_quantity before this return; NULL is read as 0.
    double returnedBefore = 0;
};

// The limits of a return: the sale of the branch and not voided, the line sold, the quantity and the refund within
// what is left.
ReturnedLine checkLimits(Connection& connection, const SaleReturnRequest& request)
{
    const QList<Row> sales = connection.query(
        QStringLiteral("SELECT branch_id, status, subtotal, total FROM sales_history WHERE id = ? LIMIT 1"),
        {request.saleId});
    // A missing sale gets the same branch error as a sale of another branch.
    if (sales.isEmpty() || sales.first().optionalText(QStringLiteral("branch_id")) != request.branchId)
        throw StateError(QStringLiteral("Retur hanya boleh diproses pada cabang transaksi"));
    const Row& sale = sales.first();
    if (textOr(sale, QStringLiteral("status")) == QLatin1String("VOIDED"))
        throw StateError(QStringLiteral("Transaksi yang dibatalkan tidak dapat diretur"));

    // Only the first line of the product, the one with the lowest id, is used. A sale holding the
    // product on several lines has its returns checked against and written to that line alone.
    const QList<Row> lines =
        connection.query(QStringLiteral("SELECT id, quantity, unit_price, returned_quantity FROM sale_items "
                                        "WHERE sale_id = ? AND product_id = ? ORDER BY id LIMIT 1"),
                         {request.saleId, request.productId});
    if (lines.isEmpty())
        throw StateError(QStringLiteral("Item transaksi tidak ditemukan"));
    const Row& line = lines.first();
    const double returnedBefore = realOr(line, QStringLiteral("returned_quantity"), 0);
    // Example: sold 5, returned 3 before; a request for 3 exceeds the 2 left and is refused.
    if (request.quantity > realOr(line, QStringLiteral("quantity"), 0) - returnedBefore)
        throw StateError(QStringLiteral("Jumlah retur melebihi barang terjual"));

    const qint64 total = integerOr(sale, QStringLiteral("total"), 0);
    const qint64 limit = refundLimit(request.quantity, integerOr(line, QStringLiteral("unit_price"), 0), total,
                                     integerOr(sale, QStringLiteral("subtotal"), 0));
    if (request.refundAmount > limit)
        throw StateError(QStringLiteral("Nominal refund melebihi nilai barang yang diretur"));
    // Refunds of all earlier returns of the sale, for any product, add up; together with this one
    // they may not pass the sale total.
    const qint64 refundedBefore =
        connection
            .query(QStringLiteral("SELECT COALESCE(SUM(refund_amount), 0) AS n FROM sales_returns WHERE sale_id = ?"),
                   {request.saleId})
            .first()
            .integer(QStringLiteral("n"));
    if (refundedBefore + request.refundAmount > total)
        throw StateError(QStringLiteral("Total refund melebihi nilai penjualan"));
    return {line.integer(QStringLiteral("id")), returnedBefore};
}

void recordReturn(Connection& connection, const Clock& clock, const SaleReturnRequest& request)
{
    // The limits are read and the writes made in one transaction, so the checked figures are the
    // ones the writes build on.
    Transaction transaction(connection);
    const ReturnedLine line = checkLimits(connection, request);
    const double returnedBefore = line.returnedBefore;

    const QString now = toIsoLocal(clock.now());
    const QString reason = request.reason.trimmed();
    const double returnedAfter = returnedBefore + request.quantity;
    connection.execute(QStringLiteral("UPDATE sale_items SET returned_quantity = ? WHERE id = ?"),
                       {returnedAfter, line.id});
    // The new stock is set to the current branch stock plus the returned quantity, and the same
    // balance is handed to the movement record.
    const double balance = branchStock(connection, request.branchId, request.productId) + request.quantity;
    setBranchStock(connection, clock, request.branchId, request.productId, balance);

    connection.execute(QStringLiteral("INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, quantity, "
                                      "refund_amount, reason, actor_id, branch_id, refund_method) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {request.returnId, now, request.saleId, request.productId, request.quantity,
                        request.refundAmount, reason, request.actorId, request.branchId, request.refundMethod});
    // The movement takes the return's id, so it can be matched to its sales_returns row.
    writeStockMovement(connection,
                       {.occurredAt = now,
                        .branchId = request.branchId,
                        .productId = request.productId,
                        .movementType = QStringLiteral("SALE_RETURN"),
                        .quantity = request.quantity,
                        .referenceId = request.saleId,
                        .note = reason,
                        .actorId = request.actorId,
                        .id = request.returnId},
                       balance);
    // Has an effect only when the sale has an open or partial receivable.
    lowerSaleReceivable(connection, request.saleId, request.refundAmount);
    writeAudit(connection,
               {.occurredAt = now,
                .actorId = request.actorId,
                .branchId = request.branchId,
                .action = QStringLiteral("SALE_RETURN"),
                .entityType = QStringLiteral("SALE"),
                .entityId = request.saleId,
                .description = QStringLiteral("Retur penjualan"),
                .beforeValue = QStringLiteral("retur=") + shortestDecimal(returnedBefore),
                .afterValue =
                    QStringLiteral("retur=%1; refund=%2").arg(shortestDecimal(returnedAfter)).arg(request.refundAmount),
                .reason = reason});
    transaction.commit();
}

}  // namespace

// Runs the same limits without writing anything. returnSaleItem checks them again inside its own
// transaction, so this result may be out of date by the time the return is made.
QCoro::Task<> SalesStore::checkSaleReturn(SaleReturnRequest request)
{
    checkRequest(request);
    auto running =
        m_database.run([request = std::move(request)](Connection& connection) { checkLimits(connection, request); });
    co_await std::move(running);
}

QCoro::Task<> SalesStore::returnSaleItem(SaleReturnRequest request)
{
    checkRequest(request);
    const Clock& clock = m_database.clock();
    auto running = m_database.run(
        [&clock, request = std::move(request)](Connection& connection) { recordReturn(connection, clock, request); });
    co_await std::move(running);
}

}  // namespace tessaly
