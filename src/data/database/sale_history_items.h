#pragma once

#include "core/row.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <utility>

namespace tessaly {

class LocalDatabase;

// The name and unit of every product row, archived ones included: what the lines of a sale show of a product.
using ProductLabels = QHash<QString, std::pair<QString, QString>>;

// Sale lines by sale id, each line in the form SalesStore::saleItems gives it (every sale_items column, then the
// product's `name`, the product id when the product is gone, and its `unit`, empty then), in the order the lines
// were written. A sale without lines has no entry.
using SaleItemsBySale = QHash<QString, QList<Row>>;

// The lines of every sale of the branch, read in one query. Names and units come from the labels of the same load,
// which spares the query a product lookup per line.
QCoro::Task<SaleItemsBySale> saleItemsOfBranch(LocalDatabase& database, QString branchId, ProductLabels labels);

// The lines of the given sales only, read in one query; names and units as above.
QCoro::Task<SaleItemsBySale> saleItemsOfSales(LocalDatabase& database, QStringList saleIds, ProductLabels labels);

QCoro::Task<ProductLabels> productLabels(LocalDatabase& database);

}  // namespace tessaly
