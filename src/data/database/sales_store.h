#pragma once

#include "core/row.h"
#include "core/timestamp.h"
#include "domain/offline_sale.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;

// The branch's sales for the dashboard: voided sales left out, refunds taken off the revenue.
struct SalesSummary {
    qint64 transactions = 0;
    qint64 revenue = 0;
    // The net item quantities (sold less returned) of all counted sales, rounded once for the branch.
    qint64 itemsSold = 0;
    // The revenue of the sales from local midnight of today on.
    qint64 todayRevenue = 0;

    friend bool operator==(const SalesSummary&, const SalesSummary&) = default;
};

// What the checkout adds to a finished sale when it books it. The discount and tax here, not the sale's own fields,
// make the booked total.
struct SaleCheckoutDetails {
    QString acquirer;
    QString cashierId;
    qint64 changeAmount = 0;
    std::optional<QString> customerId;
    qint64 discount = 0;
    // Only for a credit sale ("Kredit"); without one a receivable falls due 30 days after booking.
    std::optional<Timestamp> dueDate;
    // The merchant's card fee (MDR); only a card payment may carry one.
    qint64 feeAmount = 0;
    QString note;
    qint64 paid = 0;
    QString paymentDetail;
    QString paymentMethod;
    qint64 tax = 0;
};

// A return of part of one line of a sale, already accepted by the central server under returnId.
struct SaleReturnRequest {
    QString actorId;
    QString branchId;
    QString productId;
    double quantity = 0;
    QString reason;
    qint64 refundAmount = 0;
    // TUNAI, QRIS, KARTU or TRANSFER.
    QString refundMethod;
    QString returnId;
    QString saleId;
};

// The sales ledger of the terminal (sales_history with its lines, returns, card fees and receivables): booking a
// sale, voiding it, returning goods of it, and the queries over it.
class SalesStore {
public:
    explicit SalesStore(LocalDatabase& database);

    // --- Booking (one transaction: everything of the sale is stored or nothing) ---

    // Writes the header, its lines with the cost of the moment, the branch stock and a SALE movement per line, the
    // customer's points, the receivable of an unpaid credit sale, the card fee, the audit row and the outbox rows.
    // Fails with an ArgumentError for a fee that is not allowed and a StateError "Stok produk tidak mencukupi".
    QCoro::Task<> recordSale(OfflineSale sale, SaleCheckoutDetails details);

    // The release of a voucher reservation is parked (status checkout_in_progress) while a checkout runs. An
    // existing row of the sale stays as it is.
    QCoro::Task<> deferVoucherRelease(QString saleId, QString endpoint);
    // The checkout failed offline: the parked release becomes a pending outbox row. False when there is none.
    QCoro::Task<bool> requeueVoucherRelease(QString saleId);
    // The release was done online: drops the parked row (only while it is still parked).
    QCoro::Task<> clearDeferredVoucherRelease(QString saleId);

    // --- Voids (the central server has voided the sale already) ---

    // Gives the stock of every line back, closes the sale's open receivable and marks the sale VOIDED and synced. A
    // sale with any return is refused. Loyalty points are not taken back here: the server's customer list brings
    // them with the next pull.
    QCoro::Task<> voidSale(QString actorId, QString reason, QString saleId);
    // The server confirmed a pending local void. Fails with "Pembatalan lokal tidak ditemukan" unless the sale is
    // voided.
    QCoro::Task<> confirmSaleVoidSynced(QString saleId);
    QCoro::Task<bool> isSaleVoided(QString saleId);
    // id, status, sync_status, void_reason and total of every voided sale the server has not confirmed, newest first.
    QCoro::Task<QList<Row>> pendingVoidedSales();
    // Rebuilds the upload row of a pending local void whose row has left the outbox.
    QCoro::Task<> restoreVoidedSaleUpload(QString saleId);

    // --- Returns (the central server has accepted the return already) ---

    // Gives the goods back to stock and lowers the sale's open receivable by the refund.
    QCoro::Task<> returnSaleItem(SaleReturnRequest request);
    // Fails as returnSaleItem would (the branch, the quantity and the refund limits), changing nothing; the
    // return id is not looked at.
    QCoro::Task<> checkSaleReturn(SaleReturnRequest request);

    // --- Queries ---

    // Every sale of the branch, voided ones included, newest first (the last stored first at the same time), with
    // `refund_amount` and `net_item_quantity`.
    QCoro::Task<QList<Row>> salesHistory(QString branchId);
    // The sale's lines in the order they were stored, with the product's `name` (the product id when it is gone) and
    // `unit` (empty then).
    QCoro::Task<QList<Row>> saleItems(QString saleId);
    QCoro::Task<SalesSummary> salesSummary(QString branchId);
    // The sale's pending upload row, or nothing.
    QCoro::Task<QList<Row>> pendingSale(QString saleId);
    // The sale's sync_status; empty when there is no such sale.
    QCoro::Task<QString> saleSyncStatus(QString saleId);
    // The branch's card fees from the day of start through the whole day of end, newest first. An end that is no
    // date-time is a FormatError.
    QCoro::Task<QList<Row>> merchantCardFees(QString branchId, QString end, QString start);
    QCoro::Task<> markMerchantCardFeeSynced(QString feeId);
    // Receivables with status exactly `open`, with the `party_name` of their customer or supplier, newest first.
    QCoro::Task<QList<Row>> openReceivables();
    // The same receivables, unordered, with only party_type, party_id, amount, paid, source_type and source_id:
    // what the party balances are worked out from, without the joins and the sort.
    QCoro::Task<QList<Row>> openReceivableAmounts();

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
