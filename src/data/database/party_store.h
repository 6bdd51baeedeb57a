#pragma once

#include "domain/master_data.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;

// Customers and suppliers: the active lists, the saves that upload them, and the local side of an archive that
// the central server has already accepted.
class PartyStore {
public:
    explicit PartyStore(LocalDatabase& database);

    QCoro::Task<QList<Customer>> customers();
    QCoro::Task<QList<Supplier>> suppliers();

    // Stores the customer as active and queues its upload. The stored points are kept: points change only through
    // sales and the loyalty operations, never through the record.
    QCoro::Task<> saveCustomer(Customer customer);
    // Stores the supplier as active and queues its upload.
    QCoro::Task<> saveSupplier(Supplier supplier);

    // Records an archive the server has accepted: the row turns inactive and its waiting uploads are dropped, so
    // they cannot bring the record back. Of a customer only the pending rows go; of a supplier every row.
    QCoro::Task<> deleteCustomer(QString customerId);
    QCoro::Task<> deleteSupplier(QString supplierId);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
