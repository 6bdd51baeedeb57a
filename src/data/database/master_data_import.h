#pragma once

#include "core/row.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;

// Products, customers and suppliers imported from a file while offline, and the re-keying of imported customers
// to the UUIDs the central server identifies customers by.
class MasterDataImport {
public:
    explicit MasterDataImport(LocalDatabase& database);

    // Stores the checked rows of an import (each replacing a stored row of the same id), queues every row's upload
    // and writes one audit row per row, all in one transaction. A new product's stock is set in the branch and
    // queued; a stored product keeps its stock and picture, a stored customer its points.
    // type is "products", "customers" or "suppliers"; anything else fails with the ArgumentError "Jenis data tidak
    // didukung: <type>" before anything is written. A product row whose price is missing or not a number, or whose
    // stock, cost or min_stock is not a number, is a TypeError. Returns the number of rows given.
    QCoro::Task<int> importMasterRowsOffline(QString actorId, QString branchId, QList<Row> rows, QString type);

    // Gives every customer whose MASTER-CUSTOMER- upload is still pending and whose id is no valid UUID the UUID v5
    // of its id in the installation's scope, and rewrites the references that the outbox push sends, in one
    // transaction. Returns the number of customers selected.
    QCoro::Task<int> normalizeImportedCustomerIds(QString scopeKey);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
