#pragma once

#include "core/row.h"
#include "data/database/row_changes.h"
#include "data/database/sales_history_query.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace tessaly {

class Connection;
class LocalDatabase;

// The name and unit of every product row, archived ones included: what the lines of a sale show of a product.
using ProductLabels = QHash<QString, std::pair<QString, QString>>;

// Sale lines by sale id, a sale's lines in the order they were written. A sale without lines has no entry.
using SaleItemsBySale = QHash<QString, QList<Row>>;

ProductLabels readProductLabels(Connection& connection);

// Brings labels read earlier on this connection up to date and returns the mark to read the next changes from: the
// products written after `since` are read again (a deleted one leaves the labels), and the labels stay the same
// shared hash when none of them changed. Without `since`, or after the record of written products started over,
// every product is read.
ChangeMark refreshProductLabels(Connection& connection, ProductLabels& labels, std::optional<ChangeMark> since);

// The products whose label is not the same in both: changed, added or gone.
QSet<QString> productsRelabelled(const ProductLabels& before, const ProductLabels& after);

// The ids of the branch's sales with a line of one of the products.
QStringList salesWithProducts(Connection& connection, const QString& branchId, const QSet<QString>& productIds);

// Sets the line's `name` and `unit` to those of its product in the labels: its product id and no unit when the
// product is gone.
void labelSaleLine(Row& line, const ProductLabels& labels);

// The lines of the filter's sales in one query, in the form SalesStore::saleItems gives them (every sale_items
// column, then the product's `name` and `unit`), to be labelled with labelSaleLine. They come in the order of the
// sales history, a sale's lines in the order they were written.
QList<Row> readSaleLines(Connection& connection, const SaleHistoryFilter& filter);

// The lines of every sale of the branch, labelled with the products as they are now.
QCoro::Task<SaleItemsBySale> saleItemsOfBranch(LocalDatabase& database, QString branchId);

}  // namespace tessaly
