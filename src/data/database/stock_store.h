#pragma once

#include "core/json.h"
#include "core/row.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;

// Stock counts (stock opname) and the stock views of the local database: the movement list behind the stock card,
// a product's stock per branch and its timeline. Operations that move goods change branch stock through
// branch_stock.h inside their own transaction.
class StockStore {
public:
    // Movements that one stock card listing returns at most.
    static constexpr int kMovementListLimit = 200;

    explicit StockStore(LocalDatabase& database);

    // Records a count of the product in the branch for the central server's approval, with its audit row and
    // outbox row; the branch quantity stays as it is. Fails with "Stok fisik harus berupa angka nol atau lebih"
    // (ArgumentError) for a negative or non-finite count, "Produk tidak ditemukan" (StateError) and "Alasan stok
    // opname terlalu singkat" (ArgumentError) when the trimmed reason is shorter than 5 characters for a
    // difference, or 3 for a matching count. Gives the stored status, PENDING or MATCHED, worked out against the
    // branch's quantity at this moment (a sale since the count was shown may have changed it).
    QCoro::Task<QString> adjustStock(QString actorId, QString branchId, QString productId, QString reason,
                                     double physicalStock);

    // The newest movements (every stock_movements column, then product_name and product_unit), filtered by the
    // non-empty branch and product ids.
    QCoro::Task<QList<Row>> stockMovements(QString branchId, std::optional<QString> productId = std::nullopt);

    // Every branch with its quantity of the product: branch_id, branch_name, quantity (0 without a row),
    // updated_at (null without a row); active branches first, then by name regardless of case.
    QCoro::Task<QList<Row>> productBranchStocks(QString productId);

    // created, first_received and last_received of the product: texts, or null when unknown.
    QCoro::Task<Row> productTimeline(QString productId);

    // Copies the server's decisions (a JSON array of counts with snake_case keys) into the local counts of the
    // same id and branch, in one transaction. Counts without an id or with an unknown status are skipped; nothing
    // is inserted.
    QCoro::Task<> applyRemoteStockReconciliations(Json counts);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
