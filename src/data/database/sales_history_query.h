#pragma once

#include "core/row.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

class Connection;

// Which sales of `sales_history s` a history read covers: the branch's, or only those among the given ids.
struct SaleHistoryFilter {
    QString condition;
    QList<SqlValue> arguments;
};
SaleHistoryFilter saleHistoryFilter(const QString& branchId, const std::optional<QStringList>& onlyIds);

// The order of the sales history over `sales_history s`: newest first, the last stored first at the same time.
extern const QString kSaleHistoryOrder;

struct SalesHistoryRows {
    // As SalesStore::salesHistory gives them.
    QList<Row> rows;
    // The rowid of each sale: what orders sales of the same time.
    QList<qint64> rowIds;
};
SalesHistoryRows querySalesHistory(Connection& connection, const SaleHistoryFilter& filter);

}  // namespace tessaly
