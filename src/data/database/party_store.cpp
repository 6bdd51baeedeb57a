/*
 * Reads and writes customers and suppliers by handing lambdas to LocalDatabase::run, which runs
 * each one on a Connection, and awaiting the result. A save upserts the row with active set to 1
 * and queues its upload under a MASTER-CUSTOMER- or MASTER-SUPPLIER- id inside one Transaction, so
 * repeated saves of one record keep replacing a single outbox row. A delete hands the archive to
 * archiveMasterRecord under the same kind of transaction. A customer save first reads the stored
 * points, so the record's own value never overwrites them.
 */
#include "data/database/party_store.h"

#include "data/database/local_database.h"
#include "data/database/master_record_rows.h"
#include "data/database/outbox_writer.h"
#include "data/database/sqlite/transaction.h"

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Gives 0 when no customer row exists yet, as on a first save, or when its points column is null,
// so a new customer starts with 0 points.
qint64 storedPoints(Connection& connection, const QString& customerId)
{
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT points FROM customers WHERE id = ? LIMIT 1"), {customerId});
    return rows.isEmpty() ? 0 : rows.first().optionalInteger(QStringLiteral("points")).value_or(0);
}

}  // namespace

PartyStore::PartyStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<QList<Customer>> PartyStore::customers()
{
    auto reading = m_database.run(
        [](Connection& connection) { return activeRecords<Customer>(connection, QStringLiteral("customers")); });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<Supplier>> PartyStore::suppliers()
{
    auto reading = m_database.run(
        [](Connection& connection) { return activeRecords<Supplier>(connection, QStringLiteral("suppliers")); });
    co_return co_await std::move(reading);
}

QCoro::Task<> PartyStore::saveCustomer(Customer customer)
{
    // The clock is captured by reference, so it must outlive the run. The customer is captured by
    // value, so the lambda does not reach back into the coroutine's parameter.
    auto saving = m_database.run([&clock = m_database.clock(), customer](Connection& connection) {
        Transaction transaction(connection);
        Row row = customer.toMap();
        // Read inside the transaction and before the upsert, so the row written carries the stored
        // count in place of whatever customer.toMap() put under points.
        row.set(QStringLiteral("points"), storedPoints(connection, customer.id));
        row.set(QStringLiteral("active"), qint64(1));
        upsertRow(connection, QStringLiteral("customers"), row);
        queueSync(connection, clock, QStringLiteral("/api/v1/admin/customers"),
                  QStringLiteral("MASTER-CUSTOMER-") + customer.id,
                  Json{
                      {"id", toStdString(customer.id)},
                      {"name", toStdString(customer.name)},
                      {"phone", toStdString(customer.phone)},
                      {"email", toStdString(customer.email)},
                      {"address", toStdString(customer.address)},
                  });
        transaction.commit();
    });
    co_await std::move(saving);
}

QCoro::Task<> PartyStore::saveSupplier(Supplier supplier)
{
    auto saving = m_database.run([&clock = m_database.clock(), supplier](Connection& connection) {
        Transaction transaction(connection);
        Row row = supplier.toMap();
        row.set(QStringLiteral("active"), qint64(1));
        upsertRow(connection, QStringLiteral("suppliers"), row);
        // Unlike the customer body, the supplier body also carries taxId and a fixed active: true.
        queueSync(connection, clock, QStringLiteral("/api/v1/purchasing/suppliers"),
                  QStringLiteral("MASTER-SUPPLIER-") + supplier.id,
                  Json{
                      {"id", toStdString(supplier.id)},
                      {"name", toStdString(supplier.name)},
                      {"phone", toStdString(supplier.phone)},
                      {"email", toStdString(supplier.email)},
                      {"address", toStdString(supplier.address)},
                      {"taxId", toStdString(supplier.taxId)},
                      {"active", true},
                  });
        transaction.commit();
    });
    co_await std::move(saving);
}

QCoro::Task<> PartyStore::deleteCustomer(QString customerId)
{
    auto archiving = m_database.run([customerId](Connection& connection) {
        Transaction transaction(connection);
        archiveMasterRecord(connection, QStringLiteral("customers"), QStringLiteral("CUSTOMER"), customerId,
                            DroppedUploads::PendingOnly);
        transaction.commit();
    });
    co_await std::move(archiving);
}

QCoro::Task<> PartyStore::deleteSupplier(QString supplierId)
{
    auto archiving = m_database.run([supplierId](Connection& connection) {
        Transaction transaction(connection);
        archiveMasterRecord(connection, QStringLiteral("suppliers"), QStringLiteral("SUPPLIER"), supplierId,
                            DroppedUploads::All);
        transaction.commit();
    });
    co_await std::move(archiving);
}

}  // namespace tessaly
