#pragma once

#include "core/json.h"
#include "core/row.h"
#include "data/database/sale_history_items.h"
#include "workspace/workspace_data.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tessaly {

class LocalDatabase;

// Item columns of one sale: those of its lines when it has any, else from the central row of the same id (null
// when there is none), else "-" and "-".
SaleItemColumns saleItemColumns(const SaleLinesSummary& lines, bool voided, const Json& centralRow);

// The history of the given sales rows (in their order) with the summary of their lines at the same index of
// `lines`: each row with the totals and the item columns of its lines.
QCoro::Task<QList<SaleHistoryRow>> buildSaleHistory(QList<Row> sales, QList<SaleLinesSummary> lines,
                                                    QList<Json> centralRows);

// What a full load built, so that the next one reads only the sales written since.
struct SaleHistorySnapshot;

struct SaleHistoryLoad {
    QList<SaleHistoryRow> history;
    std::shared_ptr<const SaleHistorySnapshot> snapshot;
};

// Reads the branch's history. With the snapshot of an earlier load of the same branch, only the sales written since
// (and those with lines of products whose name or unit changed since) are read and merged into it. The result is
// the history a whole read would give.
QCoro::Task<SaleHistoryLoad> loadSaleHistory(LocalDatabase& database, QString branchId, QList<Json> centralRows,
                                             std::shared_ptr<const SaleHistorySnapshot> previous);

}  // namespace tessaly
