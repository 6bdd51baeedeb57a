/*
 * Tests PartyStore's customer and supplier writes on a fresh MasterDataFixture database. Each test
 * drives the store through awaitTask, then reads the customers, suppliers, sync_queue and
 * audit_log tables back with plain SQL. A save upserts the row, sets it active and puts its
 * upload, keyed by a MASTER-CUSTOMER- or MASTER-SUPPLIER- transaction id, back to pending. A
 * delete archives the row with active = 0 and removes the queued uploads the archiving test names.
 * Injected failures, via failInsertsInto and a RAISE trigger, show that each write is
 * all-or-nothing and that failureOf receives the SQLite message.
 */
#include "data/database/party_store.h"

#include "master_data_fixture.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The base class is constructed before this member, so the store is built on a database the
// fixture has already opened.
struct PartyFixture : MasterDataFixture {
    PartyStore store{database};
};

// Phone, email and address are fixed, so tests vary only id, name and points. The default of 0
// points is also what a first save leaves in the table.
Customer customer(const QString& id, const QString& name, qint64 points = 0)
{
    return Customer{id, name, QStringLiteral("0812"), QStringLiteral("a@b.id"), QStringLiteral("Jl. Mawar 1"), points};
}

// The constructor takes phone, address, email and tax id in that order, while the upload payload
// lists email before address.
Supplier supplier(const QString& id, const QString& name)
{
    return Supplier{id,
                    name,
                    QStringLiteral("021"),
                    QStringLiteral("Jl. Raya 2"),
                    QStringLiteral("s@b.id"),
                    QStringLiteral("01.234")};
}

}  // namespace

class PartyStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Points are never taken from the saved object. A first save with 500 stores 0, and a resave
    // with 9999 keeps the 120 already in the table. Each save reactivates the row and re-queues
    // the same transaction id as pending.
    void savingACustomerKeepsItsStoredPointsAndQueuesItsUpload()
    {
        PartyFixture f;
        awaitTask(f.store.saveCustomer(customer(QStringLiteral("CUS-1"), QStringLiteral("Budi"), 500)));
        // The expected row is built with the default 0 points plus active = 1, so this check fails
        // if the 500 passed in were stored.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT * FROM customers WHERE id = 'CUS-1'")), [] {
            Row row = customer(QStringLiteral("CUS-1"), QStringLiteral("Budi")).toMap();
            row.set(QStringLiteral("active"), qint64(1));
            return row;
        }());
        // The upload payload carries contact fields only, with no points and no active flag.
        QCOMPARE(
            f.outboxPayload(QStringLiteral("MASTER-CUSTOMER-CUS-1")),
            QStringLiteral(R"({"id":"CUS-1","name":"Budi","phone":"0812","email":"a@b.id","address":"Jl. Mawar 1"})"));
        QCOMPARE(f.outboxRow(QStringLiteral("MASTER-CUSTOMER-CUS-1")).text("endpoint"),
                 QStringLiteral("/api/v1/admin/customers"));

        // This stands in for points earned and an archival done outside the store, followed by the
        // upload having gone through.
        f.exec(QStringLiteral("UPDATE customers SET points = 120, active = 0 WHERE id = 'CUS-1'"));
        f.exec(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));
        awaitTask(f.store.saveCustomer(customer(QStringLiteral("CUS-1"), QStringLiteral("Budi S"), 9999)));
        const Row stored = f.firstRow(QStringLiteral("SELECT points, active, name FROM customers WHERE id = 'CUS-1'"));
        // Gives 120 from the table rather than the 9999 in the saved object.
        QCOMPARE(stored.integer("points"), 120);
        QCOMPARE(stored.integer("active"), 1);
        QCOMPARE(stored.text("name"), QStringLiteral("Budi S"));
        // Looked up by the same transaction id, so the resave reused the existing queue row
        // instead of adding another.
        QCOMPARE(f.outboxRow(QStringLiteral("MASTER-CUSTOMER-CUS-1")).text("status"), QStringLiteral("pending"));
        // Party writes add no audit rows.
        QCOMPARE(f.count(QStringLiteral("audit_log")), 0);
    }

    // Unlike the customer payload, the supplier payload carries taxId and "active":true. A resave
    // after archival sets active back to 1.
    void savingASupplierStoresItActiveAndQueuesItsUpload()
    {
        PartyFixture f;
        awaitTask(f.store.saveSupplier(supplier(QStringLiteral("SUP-1"), QStringLiteral("PT Sumber"))));
        f.exec(QStringLiteral("UPDATE suppliers SET active = 0"));
        awaitTask(f.store.saveSupplier(supplier(QStringLiteral("SUP-1"), QStringLiteral("PT Sumber Jaya"))));

        const Row stored = f.firstRow(QStringLiteral("SELECT * FROM suppliers WHERE id = 'SUP-1'"));
        // fromMap compares every supplier field, so all of them round-trip through the table,
        // including the new name.
        QCOMPARE(Supplier::fromMap(stored), supplier(QStringLiteral("SUP-1"), QStringLiteral("PT Sumber Jaya")));
        QCOMPARE(stored.integer("active"), 1);
        const Row upload = f.outboxRow(QStringLiteral("MASTER-SUPPLIER-SUP-1"));
        QCOMPARE(upload.text("endpoint"), QStringLiteral("/api/v1/purchasing/suppliers"));
        QCOMPARE(upload.text("method"), QStringLiteral("POST"));
        QCOMPARE(upload.text("payload"),
                 QStringLiteral(R"({"id":"SUP-1","name":"PT Sumber Jaya","phone":"021","email":"s@b.id",)"
                                R"("address":"Jl. Raya 2","taxId":"01.234","active":true})"));
    }

    // Names double as ids. Andi is archived before listing, and the suppliers are saved in reverse
    // name order.
    void listsOnlyActivePartiesByName()
    {
        PartyFixture f;
        for (const char* name : {"citra", "Budi", "Andi"})
            awaitTask(f.store.saveCustomer(customer(QString::fromLatin1(name), QString::fromLatin1(name))));
        awaitTask(f.store.saveSupplier(supplier(QStringLiteral("S2"), QStringLiteral("Zeta"))));
        awaitTask(f.store.saveSupplier(supplier(QStringLiteral("S1"), QStringLiteral("Alfa"))));
        awaitTask(f.store.deleteCustomer(QStringLiteral("Andi")));

        QStringList customers;
        for (const Customer& c : awaitTask(f.store.customers()))
            customers.append(c.name);
        // Andi is missing because archived rows are left out of the list.
        QCOMPARE(customers, QStringList({"Budi", "citra"}));
        const QList<Supplier> suppliers = awaitTask(f.store.suppliers());
        QCOMPARE(suppliers.size(), 2);
        // Alfa comes first although it was saved after Zeta.
        QCOMPARE(suppliers[0].name, QStringLiteral("Alfa"));
    }

    // C1's upload is still pending, while C2's is marked synced. Extra DELETE- rows are queued by
    // hand before each delete.
    void archivingDropsTheUploadsThatWouldBringThePartyBack()
    {
        PartyFixture f;
        awaitTask(f.store.saveCustomer(customer(QStringLiteral("C1"), QStringLiteral("Budi"))));
        awaitTask(f.store.saveCustomer(customer(QStringLiteral("C2"), QStringLiteral("Citra"))));
        f.exec(QStringLiteral("UPDATE sync_queue SET status = 'synced' WHERE transaction_id = 'MASTER-CUSTOMER-C2'"));
        f.queueRow(QStringLiteral("DELETE-CUSTOMER-C1"));
        awaitTask(f.store.deleteCustomer(QStringLiteral("C1")));
        awaitTask(f.store.deleteCustomer(QStringLiteral("C2")));
        // Both deletes keep the rows and only set active = 0.
        QCOMPARE(f.count(QStringLiteral("customers"), QStringLiteral("active = 0")), 2);
        QVERIFY(f.outboxRow(QStringLiteral("MASTER-CUSTOMER-C1")).isEmpty());
        QVERIFY(f.outboxRow(QStringLiteral("DELETE-CUSTOMER-C1")).isEmpty());
        // C2's synced upload survives the delete, while C1's pending MASTER row and its queued
        // DELETE row are both removed.
        QVERIFY(!f.outboxRow(QStringLiteral("MASTER-CUSTOMER-C2")).isEmpty());  // already on the server

        awaitTask(f.store.saveSupplier(supplier(QStringLiteral("S1"), QStringLiteral("Alfa"))));
        awaitTask(f.store.saveSupplier(supplier(QStringLiteral("S2"), QStringLiteral("Beta"))));
        f.exec(QStringLiteral("UPDATE sync_queue SET status = 'synced' WHERE transaction_id = 'MASTER-SUPPLIER-S1'"));
        // Queued with status 'archived', and it is still removed by the delete below.
        f.queueRow(QStringLiteral("DELETE-SUPPLIER-S1"), QStringLiteral("archived"));
        awaitTask(f.store.deleteSupplier(QStringLiteral("S1")));
        // S1's MASTER row is removed here even though it was marked synced.
        QVERIFY(f.outboxRow(QStringLiteral("MASTER-SUPPLIER-S1")).isEmpty());
        QVERIFY(f.outboxRow(QStringLiteral("DELETE-SUPPLIER-S1")).isEmpty());
        QVERIFY(!f.outboxRow(QStringLiteral("MASTER-SUPPLIER-S2")).isEmpty());
        QCOMPARE(f.count(QStringLiteral("suppliers"), QStringLiteral("active = 1")), 1);

        // An unknown id adds no row, so the table keeps its two suppliers: S1 archived and S2
        // active.
        awaitTask(f.store.deleteSupplier(QStringLiteral("UNKNOWN")));
        QCOMPARE(f.count(QStringLiteral("suppliers")), 2);
        QCOMPARE(f.count(QStringLiteral("audit_log")), 0);
    }

    // failInsertsInto makes every insert into sync_queue fail with "database or disk is full".
    // Both saves must therefore roll back their customer or supplier change along with the failed
    // upload.
    void aFailedWriteLeavesNothingHalfWritten()
    {
        PartyFixture f;
        awaitTask(f.store.saveCustomer(customer(QStringLiteral("C1"), QStringLiteral("Budi"))));
        f.failInsertsInto(QStringLiteral("sync_queue"));
        QCOMPARE(failureOf(f.store.saveCustomer(customer(QStringLiteral("C1"), QStringLiteral("Budi Baru")))),
                 QStringLiteral("database or disk is full"));
        QCOMPARE(failureOf(f.store.saveSupplier(supplier(QStringLiteral("S1"), QStringLiteral("Alfa")))),
                 QStringLiteral("database or disk is full"));
        // The rename to "Budi Baru" was undone with the failed save.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT name FROM customers WHERE id = 'C1'")).text("name"),
                 QStringLiteral("Budi"));
        QCOMPARE(f.count(QStringLiteral("suppliers")), 0);

        // Aborts any delete from sync_queue. deleteCustomer deletes from the queue, so the whole
        // delete fails and C1 stays active.
        f.script(
            QStringLiteral("CREATE TRIGGER keep_queue BEFORE DELETE ON sync_queue BEGIN SELECT RAISE(ABORT, "
                           "'database is locked'); END;"));
        QCOMPARE(failureOf(f.store.deleteCustomer(QStringLiteral("C1"))), QStringLiteral("database is locked"));
        QCOMPARE(f.count(QStringLiteral("customers"), QStringLiteral("id = 'C1' AND active = 1")), 1);
    }
};

TESSALY_TEST(PartyStoreTest)
#include "party_store_test.moc"
