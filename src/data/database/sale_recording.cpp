// Booking a finished sale, and the parked release of its voucher reservation.

#include "core/app_error.h"
#include "core/clock.h"
#include "core/text_format.h"
#include "data/database/audit_writer.h"
#include "data/database/branch_stock.h"
#include "data/database/local_database.h"
#include "data/database/outbox_writer.h"
#include "data/database/sale_upload_row.h"
#include "data/database/sales_store.h"
#include "data/database/sqlite/transaction.h"
#include "domain/rupiah_amount.h"

#include <QHash>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

// Card fee bodies are queued to this endpoint under the queue id "CARD-FEE-" followed by the fee
// row's id, after the rest of the sale is written.
const QString kCardFeeEndpoint = QStringLiteral("/api/v1/financial/reconciliation/card-fees");
// One point per full 10,000 rupiah earned. Example: subtotal 125000 with discount 5000 earns
// 120000, and 120000 / 10000 = 12 points; any remainder is dropped by integer division.
constexpr qint64 kRupiahPerPoint = 10'000;
// Thirty days in seconds (2,592,000). It is added to the clock's current time, not the sale's
// time, when a credit sale carries no due date of its own.
constexpr std::chrono::seconds kCreditTerm{30 * 24 * 60 * 60};

// Random UUID text without braces, used as the id of card fee and receivable rows.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The key of a sale's parked voucher release in sync_queue. The prefix keeps it apart from the
// sale's own upload row, which uses the bare transaction id, so both rows can sit in the queue
// together.
QString voucherReleaseQueueId(const QString& saleId)
{
    return QStringLiteral("VOUCHER-RELEASE-") + saleId;
}

// Deletes the sale's parked voucher release while it is still parked; returns the rows deleted.
int discardDeferredVoucherRelease(Connection& connection, const QString& saleId)
{
    // Once requeueVoucherRelease has moved the row to 'pending', the status filter matches nothing
    // and 0 is returned, so a released row is not deleted by a later booking or clear.
    return connection.execute(
        QStringLiteral("DELETE FROM sync_queue WHERE transaction_id = ? AND status = 'checkout_in_progress'"),
        {voucherReleaseQueueId(saleId)});
}

// Only these two exact method strings count as card payments; bookSale allows a card fee only for
// them.
bool isCardPayment(const QString& method)
{
    return method == QLatin1String("Kartu Kredit") || method == QLatin1String("Kartu Debit");
}

// An absent optional is bound as SQL NULL, e.g. the customer_id of a walk-in sale.
SqlValue optionalText(const std::optional<QString>& text)
{
    return text ? SqlValue(*text) : SqlValue(nullptr);
}

// Every line must find an active product with enough stock in the branch. Lines of the same product draw on the
// same stock, so their quantities are checked together.
void checkStock(Connection& connection, const OfflineSale& sale)
{
    // Running quantity per product id across the lines seen so far. Example: lines of product A
    // with 3 and 2, and branch stock 4: the first check passes at 3, the second fails at 5.
    QHash<QString, double> requested;
    for (const SaleLine& line : sale.items) {
        const bool active =
            !connection
                 .query(QStringLiteral("SELECT 1 FROM products WHERE id = ? AND active = 1 LIMIT 1"), {line.productId})
                 .isEmpty();
        // operator[] starts a product seen for the first time at 0 before its quantity is added.
        double& total = requested[line.productId];
        total += line.quantity;
        // The stock is read for each line, while the running total grows, so the check is
        // cumulative per product. Lines before the failing one have been checked, but nothing has
        // been written yet.
        if (!active || total > branchStock(connection, sale.branchId, line.productId))
            throw StateError(QStringLiteral("Stok produk tidak mencukupi"));
    }
}

// Returns 0 when the product row is missing or its cost is NULL; the value is stored as the line's
// unit_cost_at_sale.
qint64 productCost(Connection& connection, const QString& productId)
{
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT cost FROM products WHERE id = ? LIMIT 1"), {productId});
    return rows.isEmpty() ? 0 : rows.first().optionalInteger(QStringLiteral("cost")).value_or(0);
}

// Quantities may be fractional. insertHeader rounds this sum half away from zero for item_count,
// e.g. 1.5 + 1 = 2.5 is stored as 3.
double quantitySum(const OfflineSale& sale)
{
    double sum = 0;
    for (const SaleLine& line : sale.items)
        sum += line.quantity;
    return sum;
}

// The figures of a booked sale, worked out once.
struct SaleFigures {
    qint64 subtotal = 0;
    qint64 total = 0;
    qint64 points = 0;
};

SaleFigures saleFigures(const OfflineSale& sale, const SaleCheckoutDetails& details)
{
    SaleFigures figures;
    figures.subtotal = sale.total();
    // Total is subtotal − discount + tax, summed through checkedRupiahSum. Example: 100000 − 10000
    // + 9900 = 99900.
    figures.total = checkedRupiahSum({double(figures.subtotal), -double(details.discount), double(details.tax)});
    if (details.customerId) {
        // Points are earned on the goods after discount; tax earns none.
        const qint64 earning = std::max<qint64>(0, std::min(figures.subtotal - details.discount, figures.subtotal));
        figures.points = earning / kRupiahPerPoint;
    }
    return figures;
}

void insertHeader(Connection& connection, const OfflineSale& sale, const SaleCheckoutDetails& details,
                  const SaleFigures& figures)
{
    // The header is written as COMPLETED with sync_status 'pending'; item_count is the rounded
    // quantity sum, not the number of lines.
    connection.execute(
        QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, customer_id, subtotal, "
                       "discount, tax, total, paid, change_amount, item_count, payment_method, payment_detail, note, "
                       "sync_status, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending', "
                       "'COMPLETED')"),
        {sale.transactionId, toIsoLocal(sale.occurredAt), sale.branchId, details.cashierId,
         optionalText(details.customerId), figures.subtotal, details.discount, details.tax, figures.total, details.paid,
         details.changeAmount, roundHalfAwayFromZero(quantitySum(sale)), details.paymentMethod, details.paymentDetail,
         details.note});
}

// Inserts the fee row and returns its upload body.
Json insertCardFee(Connection& connection, const OfflineSale& sale, const SaleCheckoutDetails& details, qint64 total)
{
    const QString feeId = newId();
    const QString acquirer = details.acquirer.trimmed();
    connection.execute(QStringLiteral("INSERT INTO merchant_card_fees (id, sale_id, branch_id, occurred_at, acquirer, "
                                      "gross_amount, fee_amount, actor_id, sync_status) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending')"),
                       {feeId, sale.transactionId, sale.branchId, toIsoLocal(sale.occurredAt), acquirer, total,
                        details.feeAmount, details.cashierId});
    // The uploaded body carries the time in UTC, while the row above stores it in local ISO form.
    Json body = Json::object();
    body["id"] = toStdString(feeId);
    body["saleId"] = toStdString(sale.transactionId);
    body["branchId"] = toStdString(sale.branchId);
    body["occurredAt"] = toStdString(toIsoUtc(sale.occurredAt));
    body["acquirer"] = toStdString(acquirer);
    body["grossAmount"] = total;
    body["feeAmount"] = details.feeAmount;
    return body;
}

void insertLines(Connection& connection, const Clock& clock, const OfflineSale& sale, const QString& cashierId)
{
    // Each line comes with its sale's time as the header has it, so the trigger that keeps it only checks it.
    const QString soldAt = toIsoLocal(sale.occurredAt);
    // For each line the row is inserted first, with the product's current cost, and then the
    // branch stock is moved by the negative quantity, with the sale id as reference.
    for (const SaleLine& line : sale.items) {
        connection.execute(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, "
                                          "unit_cost_at_sale, sold_at) VALUES (?, ?, ?, ?, ?, ?)"),
                           {sale.transactionId, line.productId, line.quantity, line.unitPrice,
                            productCost(connection, line.productId), soldAt});
        moveBranchStock(connection, clock,
                        {.occurredAt = soldAt,
                         .branchId = sale.branchId,
                         .productId = line.productId,
                         .movementType = QStringLiteral("SALE"),
                         .quantity = -line.quantity,
                         .referenceId = sale.transactionId,
                         .note = QStringLiteral("Penjualan"),
                         .actorId = cashierId});
    }
}

void insertReceivable(Connection& connection, const Clock& clock, const OfflineSale& sale,
                      const SaleCheckoutDetails& details, qint64 total)
{
    // An explicit due date wins; otherwise the default credit term from now applies.
    const Timestamp dueDate = details.dueDate.value_or(clock.now() + kCreditTerm);
    // The status is 'open' when nothing has been paid and 'partial' when some was; created_at is
    // the sale's own time.
    connection.execute(QStringLiteral("INSERT INTO receivables (id, party_type, party_id, source_type, source_id, "
                                      "amount, paid, due_date, status, note, created_at) "
                                      "VALUES (?, 'CUSTOMER', ?, 'SALE', ?, ?, ?, ?, ?, ?, ?)"),
                       {newId(), *details.customerId, sale.transactionId, total, details.paid, toIsoLocal(dueDate),
                        details.paid <= 0 ? QStringLiteral("open") : QStringLiteral("partial"), details.note,
                        toIsoLocal(sale.occurredAt)});
}

void insertAudit(Connection& connection, const OfflineSale& sale, const SaleCheckoutDetails& details,
                 const SaleFigures& figures)
{
    const QString after = QStringLiteral(
                              "subtotal=%1; diskon=%2; pajak=%3; total=%4; bayar=%5; kembalian=%6; "
                              "poin=%7; detail=%8")
                              .arg(figures.subtotal)
                              .arg(details.discount)
                              .arg(details.tax)
                              .arg(figures.total)
                              .arg(details.paid)
                              .arg(details.changeAmount)
                              .arg(figures.points)
                              .arg(details.paymentDetail);
    writeAudit(connection,
               {.occurredAt = toIsoLocal(sale.occurredAt),
                .actorId = details.cashierId,
                .branchId = sale.branchId,
                .action = QStringLiteral("SALE"),
                .entityType = QStringLiteral("SALE"),
                .entityId = sale.transactionId,
                .description =
                    QStringLiteral("Penjualan %1 · %2 jenis barang").arg(details.paymentMethod).arg(sale.items.size()),
                .beforeValue = QString(),
                .afterValue = after,
                .reason = details.note});
}

void bookSale(Connection& connection, const Clock& clock, const OfflineSale& sale, const SaleCheckoutDetails& details)
{
    // All writes of the sale, from the header to the queued card fee, are part of this one
    // transaction and are kept only when commit is reached.
    Transaction transaction(connection);
    const SaleFigures figures = saleFigures(sale, details);
    const bool card = isCardPayment(details.paymentMethod);
    // Example: a cash sale with fee 500 is refused; a card sale whose fee exceeds the total is
    // refused; a card sale with fee 0 passes and writes no fee row.
    if (details.feeAmount < 0 || details.feeAmount > figures.total || (!card && details.feeAmount != 0))
        throw ArgumentError(QStringLiteral("Biaya MDR hanya untuk transaksi kartu dan tidak boleh negatif"));
    // Stock is checked before the first insert, so a shortage throws before anything is written.
    checkStock(connection, sale);

    insertHeader(connection, sale, details, figures);
    // The fee body is kept so it can be queued after the other writes, using the id generated
    // inside insertCardFee.
    std::optional<Json> cardFee;
    if (card && details.feeAmount > 0)
        cardFee = insertCardFee(connection, sale, details, figures.total);
    insertLines(connection, clock, sale, details.cashierId);
    if (details.customerId) {
        // This runs for every sale with a customer, even when points is 0.
        connection.execute(QStringLiteral("UPDATE customers SET points = points + ? WHERE id = ?"),
                           {figures.points, *details.customerId});
    }
    // A receivable is created only for method "Kredit" with a customer and an underpayment.
    // Example: total 99900, paid 20000 gives a receivable of 99900 with paid 20000, status
    // partial.
    if (details.paymentMethod == QLatin1String("Kredit") && details.customerId && details.paid < figures.total)
        insertReceivable(connection, clock, sale, details, figures.total);
    insertAudit(connection, sale, details, figures);
    insertSaleUploadRow(connection, clock, sale, details.cashierId);
    // The reservation is used by the sale now: its parked release must not be sent.
    if (sale.voucherCode)
        discardDeferredVoucherRelease(connection, sale.transactionId);
    if (cardFee) {
        const QString feeId = fromStdString((*cardFee)["id"].get<std::string>());
        queueSync(connection, clock, kCardFeeEndpoint, QStringLiteral("CARD-FEE-") + feeId, *cardFee);
    }
    transaction.commit();
}

}  // namespace

SalesStore::SalesStore(LocalDatabase& database) : m_database(database) {}

// The sale and details are moved into the job; the clock is captured by reference from m_database,
// which outlives the awaited run.
QCoro::Task<> SalesStore::recordSale(OfflineSale sale, SaleCheckoutDetails details)
{
    const Clock& clock = m_database.clock();
    auto running = m_database.run([&clock, sale = std::move(sale), details = std::move(details)](
                                      Connection& connection) { bookSale(connection, clock, sale, details); });
    co_await std::move(running);
}

// Parks a DELETE with an empty body under the sale's release key, status 'checkout_in_progress'.
// bookSale deletes it when the sale is booked; requeueVoucherRelease turns it into 'pending'.
// INSERT OR IGNORE drops the insert when it hits a constraint instead of failing.
QCoro::Task<> SalesStore::deferVoucherRelease(QString saleId, QString endpoint)
{
    const Clock& clock = m_database.clock();
    auto running = m_database.run([&clock, saleId, endpoint](Connection& connection) {
        connection.execute(QStringLiteral("INSERT OR IGNORE INTO sync_queue (transaction_id, payload, endpoint, "
                                          "method, status, attempts, created_at) "
                                          "VALUES (?, '{}', ?, 'DELETE', 'checkout_in_progress', 0, ?)"),
                           {voucherReleaseQueueId(saleId), endpoint, outboxCreatedAt(clock.now())});
    });
    co_await std::move(running);
}

// Returns true when a parked or already pending release row was set to 'pending', so a repeated
// call still returns true. It returns false when no such row exists, e.g. after the booking
// deleted it.
QCoro::Task<bool> SalesStore::requeueVoucherRelease(QString saleId)
{
    auto running = m_database.run([saleId](Connection& connection) {
        return connection.execute(QStringLiteral("UPDATE sync_queue SET status = 'pending' WHERE transaction_id = ? "
                                                 "AND status IN ('checkout_in_progress', 'pending')"),
                                  {voucherReleaseQueueId(saleId)}) > 0;
    });
    co_return co_await std::move(running);
}

// Removes only a still parked release; a release already set to pending stays queued.
QCoro::Task<> SalesStore::clearDeferredVoucherRelease(QString saleId)
{
    auto running =
        m_database.run([saleId](Connection& connection) { discardDeferredVoucherRelease(connection, saleId); });
    co_await std::move(running);
}

}  // namespace tessaly
