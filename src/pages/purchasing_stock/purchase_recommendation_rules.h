#pragma once

#include "core/json.h"
#include "core/timestamp.h"
#include "domain/master_data.h"

#include <QList>
#include <QString>

namespace tessaly {

// The device's own recommendations: the products at or below their minimum stock, in list order, each as a row with
// the server's keys (quantity minimum - stock, from 1 to 999999; no supplier). Products whose stock or minimum is
// not a number are left out.
QList<Json> offlinePurchaseRecommendations(const QList<Product>& products);

// What a recommendation's card says: "<name> · usulan <quantity> <unit>", then "Stok <stock> · dalam PO <incoming>
// · target <target>" and "Pemasok: <name> · estimasi <unit cost>". Quantities read like 12.0 (missing or
// non-numeric ones as 0.0); the target as the server wrote it.
struct RecommendationCard {
    QString title;
    QString stockLine;
    QString supplierLine;
};
RecommendationCard recommendationCard(const Json& row);

// The preferred supplier's id as text; empty when missing or null.
QString recommendationSupplierId(const Json& row);
// Whether any row names a preferred supplier.
bool anyPreferredSupplier(const QList<Json>& rows);

// The rows of one preferred supplier, in list order.
struct SupplierRecommendations {
    QString supplierId;
    QString supplierName;
    QList<Json> rows;
};
// The rows grouped by preferred supplier in the order each supplier first occurs; rows without one are left out.
QList<SupplierRecommendations> recommendationsBySupplier(const QList<Json>& rows);

// The draft order of one supplier's recommendations: id "PO-AUTO-<now in microseconds>-<index>", expected on the
// local date 7 days after now, the fixed terms and note, no costs, names shown, and one item per row with the
// server's own product id, quantity and unit cost.
Json recommendationDraftOrder(const SupplierRecommendations& supplier, const QString& branchId, Timestamp now,
                              int index);

}  // namespace tessaly
