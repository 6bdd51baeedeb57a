#pragma once

#include "core/json.h"
#include "core/row.h"
#include "domain/purchase.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;

// Goods of a purchase given back to its supplier.
struct PurchaseReturnRequest {
    QString actorId;
    QString branchId;
    QString productId;
    QString purchaseId;
    QString reason;
    double quantity = 0;
    qint64 refundAmount = 0;
    // A new UUID v4 made by the return dialog; also the id of the stock movement.
    QString returnId;
};

// Purchases of goods from suppliers and their returns: recording a purchase with everything it changes, the
// purchase lists, returns to the supplier, and the server's purchases taken into the local tables.
class PurchaseStore {
public:
    explicit PurchaseStore(LocalDatabase& database);

    // Records the purchase in one transaction: header, lines, product costs, branch stock and PURCHASE movements,
    // audit row, the payable of an unpaid rest and the upload. Each line is a map of product_id (text), quantity
    // (number) and unit_cost (whole rupiah). Checks fail with ArgumentErrors "Data pembelian tidak valid", "Barang
    // pembelian tidak valid" and "Total pembelian tidak cocok dengan rincian barang"; an existing id fails with the
    // database's constraint error.
    QCoro::Task<> savePurchase(QString actorId, QList<Row> lines, Purchase purchase);

    // The branch's purchases, newest date first. A stored date that does not read lists as an empty date.
    QCoro::Task<QList<Purchase>> purchases(QString branchId);
    // The purchase's lines whose product still exists: every purchase_items column, then the product's name, its
    // stock in the purchase's branch, its unit and the returned_quantity so far.
    QCoro::Task<QList<Row>> purchaseItems(QString purchaseId);

    // Gives goods of a purchase back to the supplier, in one transaction: branch stock, the return row, a
    // PURCHASE_RETURN movement, audit row and upload. ArgumentErrors for the request itself, StateErrors for what
    // the stored purchase and stock do not allow.
    QCoro::Task<> returnPurchaseItem(PurchaseReturnRequest request);

    // Takes the server's purchases (objects with snake_case keys and their items) into the local tables, in one
    // transaction. A purchase whose local upload has not been sent keeps its local version. A purchase without a
    // usable id, with a date that does not read or with an amount beyond a rupiah amount is logged and left out.
    QCoro::Task<> applyRemotePurchases(QList<Json> purchases);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
