#pragma once

#include "core/json.h"
#include "core/row.h"
#include "data/database/sale_history_items.h"
#include "main/workspace_data.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace tessaly {

class LocalDatabase;

// The local sales history as the window holds it: each sales row with its lines under "items", and the item
// columns of every sale.
struct SaleHistory {
    QList<Json> rows;
    QHash<QString, SaleItemColumns> itemColumns;
};

// Item columns of one sale: from its lines when it has any (remaining quantities; "0.0" each when voided), else
// from the central row of the same id (null when there is none), else "-" and "-".
SaleItemColumns saleItemColumns(const QList<Row>& lines, bool voided, const Json& centralRow);

// What the last full load read, so that the next one re-reads only the lines that may have changed.
struct SaleHistorySnapshot;

struct SaleHistoryLoad {
    SaleHistory history;
    // Null when the load had no product labels to check reuse against.
    std::shared_ptr<const SaleHistorySnapshot> snapshot;
};

// Reads the lines the sales rows need and builds the history; the lines show the names and units of the product
// labels (read here when none are given). With the product labels of the same load and the
// previous snapshot of the same branch, the lines of a sale whose row is unchanged and none of whose products
// changed its name or unit are taken from the snapshot; the lines of every other sale are read in one query.
QCoro::Task<SaleHistoryLoad> loadSaleHistory(LocalDatabase& database, QString branchId, QList<Row> salesRows,
                                             QList<Json> centralRows, std::optional<ProductLabels> labels,
                                             std::shared_ptr<const SaleHistorySnapshot> previous);

}  // namespace tessaly
