/*
 * Tests AuditStore and the helpers around it against a real LocalDatabase: writeAudit,
 * remoteAuditOccurredAt, keepAuditCounts and keepAuditOrder. AuditFixture empties audit_log and
 * fixes the clock at 07:00 UTC, so ids, synced_at and rejected_at are predictable, and the
 * expectations rely on new ids starting at 1. The tests follow the upload path (local rows stay
 * pending until marked synced, rejected or retried) and the pull path (server events are converted
 * to UTC and cached once). They also cover the read side: newest-first ordering by instant,
 * paging, filters, selection, change marks, kept counts, and backfilling the order column.
 */
#include "data/database/audit_store.h"
#include "core/app_error.h"
#include "core/fake_clock.h"
#include "data/database/audit_counts.h"
#include "data/database/audit_order.h"
#include "data/database/audit_writer.h"
#include "data/database/local_database.h"
#include "data/database/outbox_store.h"
#include "data/database/remote_audit_time.h"
#include "data/database/sqlite/transaction.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"

#include <QTest>
#include <QUuid>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A database on a fresh data folder whose audit trail starts empty.
struct AuditFixture {
    // Declaration order matters: the database uses the folder's platform services and the clock,
    // and the store uses the database.
    TempDataFolder folder;
    // The fixed clock instant is what gets written into recorded times, synced_at and rejected_at
    // in the expectations below.
    FakeClock clock{parseIso(QStringLiteral("2024-05-01T07:00:00.000Z"))};
    LocalDatabase database{folder.platform().services, clock};
    AuditStore audit{database};

    // Empties the audit trail so each test sees only its own rows. The tests also assume ids
    // restart at 1, for example the expected list in uploadStateFollowsSyncAndRejection.
    AuditFixture()
    {
        awaitTask(
            database.run([](Connection& connection) { connection.execute(QStringLiteral("DELETE FROM audit_log")); }));
    }

    // Runs any lambda on the connection and blocks until it finishes, returning whatever the
    // lambda returns. An exception thrown in the lambda reaches the caller.
    template <typename Body>
    auto sql(Body body)
    {
        return awaitTask(database.run(std::move(body)));
    }

    void exec(const QString& statement, const QList<SqlValue>& arguments = {})
    {
        sql([statement, arguments](Connection& connection) { connection.execute(statement, arguments); });
    }

    // Writes an entry the way multi-table operations do (no central id) and returns its id.
    qint64 write(const QString& occurredAt, const QString& actorId = QStringLiteral("USR-001"),
                 const QString& action = QStringLiteral("SALE"))
    {
        const AuditFields fields{.occurredAt = occurredAt,
                                 .actorId = actorId,
                                 .branchId = QStringLiteral("BRANCH-001"),
                                 .action = action,
                                 .entityType = QStringLiteral("SALE"),
                                 .entityId = QStringLiteral("S1"),
                                 .description = QStringLiteral("Penjualan")};
        // The id is read inside the same run call as the insert, on the same connection, so it is
        // the id of this write.
        return sql([fields](Connection& connection) {
            writeAudit(connection, fields);
            return connection.lastInsertRowId();
        });
    }

    // Orders rows by id, which is insertion order, not the trail's display order.
    QList<Row> rows()
    {
        return sql([](Connection& c) { return c.query(QStringLiteral("SELECT * FROM audit_log ORDER BY id")); });
    }

    // Extracts just the id column so whole result lists can be compared against expected id lists.
    QList<qint64> ids(const QList<Row>& rows)
    {
        QList<qint64> result;
        for (const Row& row : rows)
            result.append(row.integer(QStringLiteral("id")));
        return result;
    }
};

// Builds an event in the server's JSON shape. occurredAt is a Json value so tests can pass a
// string, a number or a null.
Json serverEvent(const char* id, Json occurredAt)
{
    return Json{{"id", id},
                {"occurred_at", std::move(occurredAt)},
                {"actor_id", "USR-9"},
                {"branch_id", "BRANCH-002"},
                {"action", "SALE"},
                {"entity_type", "SALE"},
                {"entity_id", "S9"},
                {"description", "Penjualan di pusat"},
                {"received_at", "2024-05-01T08:00:00Z"}};
}

}  // namespace

class AuditStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // recordAudit stamps occurred_at from the clock as local wall time with no zone suffix. The
    // clock's 07:00 UTC is stored as 14:00:00.000, so the test's zone is seven hours ahead. Unset
    // text fields are stored as empty strings, synced_at stays null (which is what marks the row
    // pending), and remote_id is a random UUID written without braces.
    void recordAuditWritesAWaitingRow()
    {
        AuditFixture f;
        awaitTask(f.audit.recordAudit("CASHIER_CHANGE", "USR-001", "BRANCH-001", "Ganti kasir", "USR-002", "CASHIER"));
        const QList<Row> rows = f.rows();
        QCOMPARE(rows.size(), 1);
        const Row& row = rows.first();
        QCOMPARE(row.text("occurred_at"), QStringLiteral("2024-05-01T14:00:00.000"));
        QCOMPARE(row.text("action"), QStringLiteral("CASHIER_CHANGE"));
        QCOMPARE(row.text("entity_id"), QStringLiteral("USR-002"));
        QCOMPARE(row.text("entity_type"), QStringLiteral("CASHIER"));
        QCOMPARE(row.text("before_value"), QString(""));
        QCOMPARE(row.text("after_value"), QString(""));
        QCOMPARE(row.text("reason"), QString(""));
        QVERIFY(row.isNull("synced_at"));
        const QUuid remoteId(row.text("remote_id"));
        QCOMPARE(remoteId.version(), QUuid::Random);
        QCOMPARE(row.text("remote_id"), remoteId.toString(QUuid::WithoutBraces));
    }

    // writeAudit does not commit on its own. Inside the caller's Transaction, the thrown
    // StateError destroys the transaction before commit, so the row is rolled back and the error
    // still reaches the caller of run.
    void writerFollowsItsCallersTransaction()
    {
        AuditFixture f;
        QVERIFY_THROWS_EXCEPTION(StateError, f.sql([](Connection& connection) {
            Transaction transaction(connection);
            writeAudit(connection, {.occurredAt = "2024-05-01T14:00:00.000",
                                    .actorId = "U",
                                    .branchId = "B",
                                    .action = "X",
                                    .entityType = "SYSTEM",
                                    .entityId = "E",
                                    .description = "d"});
            throw StateError(QStringLiteral("gagal"));
        }));
        QVERIFY(f.rows().isEmpty());
    }

    // Writes 250 rows in one committed transaction, then marks row 2 synced and rejects row 3
    // twice. The second rejection replaces the first reason rather than adding a row.
    void uploadStateFollowsSyncAndRejection()
    {
        AuditFixture f;
        f.sql([](Connection& connection) {
            Transaction transaction(connection);
            for (int i = 0; i < 250; ++i) {
                writeAudit(connection, {.occurredAt = "2024-05-01T14:00:00.000",
                                        .actorId = "U",
                                        .branchId = "B",
                                        .action = "X",
                                        .entityType = "SYSTEM",
                                        .entityId = "E",
                                        .description = "d"});
            }
            transaction.commit();
        });
        awaitTask(f.audit.markAuditEventSynced(2, QStringLiteral("R-2")));
        awaitTask(f.audit.rejectAuditEvent(3, QStringLiteral("ditolak")));
        awaitTask(f.audit.rejectAuditEvent(3, QStringLiteral("ditolak lagi")));

        QList<qint64> expected;
        // pendingAuditEvents returns at most 200 rows in id order, skipping synced and rejected
        // ones. The loop therefore collects 1 and 4 through 202, which is 200 ids.
        for (qint64 id = 1; expected.size() < 200; ++id) {
            if (id != 2 && id != 3)
                expected.append(id);
        }
        QCOMPARE(f.ids(awaitTask(f.audit.pendingAuditEvents())), expected);
        const Row synced = f.rows().at(1);
        QCOMPARE(synced.text("remote_id"), QStringLiteral("R-2"));
        // synced_at takes the clock's instant in UTC with a Z suffix, unlike occurred_at on local
        // writes.
        QCOMPARE(synced.text("synced_at"), QStringLiteral("2024-05-01T07:00:00.000Z"));

        const QList<Row> rejected = awaitTask(f.audit.rejectedAuditEvents());
        QCOMPARE(f.ids(rejected), QList<qint64>{3});
        QCOMPARE(rejected.first().text("sync_rejection"), QStringLiteral("ditolak lagi"));
        QCOMPARE(rejected.first().text("rejected_at"), QStringLiteral("2024-05-01T07:00:00.000Z"));
        QCOMPARE(rejected.first().text("description"), QStringLiteral("d"));

        // Retrying clears the rejection, so row 3 is pending again and appears right after row 1
        // in id order.
        awaitTask(f.audit.retryRejectedAuditEvent(3));
        QVERIFY(awaitTask(f.audit.rejectedAuditEvents()).isEmpty());
        QCOMPARE(f.ids(awaitTask(f.audit.pendingAuditEvents())).mid(0, 2), (QList<qint64>{1, 3}));
    }

    // The first call stores a random UUID and every later call returns the same value. A remote_id
    // set to the empty string counts as missing, so a fresh, different UUID is made. An id with no
    // row raises StateError.
    void centralIdIsMadeOnceAndKept()
    {
        AuditFixture f;
        const qint64 id = f.write(QStringLiteral("2024-05-01T14:00:00.000"));
        const QString first = awaitTask(f.audit.ensureAuditRemoteId(id));
        QCOMPARE(QUuid(first).version(), QUuid::Random);
        QCOMPARE(awaitTask(f.audit.ensureAuditRemoteId(id)), first);
        QCOMPARE(f.rows().first().text("remote_id"), first);

        f.exec(QStringLiteral("UPDATE audit_log SET remote_id = '' WHERE id = ?"), {id});
        const QString second = awaitTask(f.audit.ensureAuditRemoteId(id));
        QVERIFY(!second.isEmpty() && second != first);

        try {
            awaitTask(f.audit.ensureAuditRemoteId(id + 1));
            QFAIL("an unknown row got an id");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), QStringLiteral("Catatan Audit tidak ditemukan"));
        }
    }

    // Numbers are epoch milliseconds with any fraction dropped: 1714546800123.9 keeps .123, and -1
    // gives one millisecond before the epoch. Offsets with or without a colon become UTC, so 14:00
    // at +07:00 becomes 07:00Z. Text with no zone is read as UTC after trimming, so 14:00:00.5
    // becomes 14:00:00.500Z. A lower-case z is accepted and microsecond digits are kept.
    void remoteTimeIsStoredAsUtc_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("milliseconds") << "1714546800123"
                                      << "2024-05-01T07:00:00.123Z";
        QTest::newRow("fractional milliseconds") << "1714546800123.9"
                                                 << "2024-05-01T07:00:00.123Z";
        QTest::newRow("before 1970") << "-1"
                                     << "1969-12-31T23:59:59.999Z";
        QTest::newRow("offset") << "\"2024-05-01T14:00:00+07:00\""
                                << "2024-05-01T07:00:00.000Z";
        QTest::newRow("offset without colon") << "\"2024-05-01T14:00:00+0700\""
                                              << "2024-05-01T07:00:00.000Z";
        QTest::newRow("no zone, trimmed") << "\"  2024-05-01T14:00:00.5 \""
                                          << "2024-05-01T14:00:00.500Z";
        QTest::newRow("lower-case z") << "\"2024-05-01T14:00:00.000001z\""
                                      << "2024-05-01T14:00:00.000001Z";
    }

    void remoteTimeIsStoredAsUtc()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(remoteAuditOccurredAt(parseJson(json)), expected);
    }

    // Text that cannot be read (garbage, null, blank, or two zone designators) raises FormatError
    // with a fixed message. Numbers beyond the representable date range raise ArgumentError
    // instead.
    void unreadableRemoteTimes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("outOfRange");
        QTest::newRow("garbage") << "\"kemarin\"" << false;
        QTest::newRow("missing") << "null" << false;
        QTest::newRow("empty") << "\"  \"" << false;
        QTest::newRow("two zones") << "\"2024-05-01T14:00:00+07:00Z\"" << false;
        QTest::newRow("beyond the dates") << "8640000000000001" << true;
        QTest::newRow("huge real") << "1e300" << true;
    }

    void unreadableRemoteTimes()
    {
        QFETCH(QString, json);
        QFETCH(bool, outOfRange);
        AuditFixture f;
        // A valid event comes before the bad one in the same batch.
        const Json events =
            Json::array({serverEvent("E-OK", "2024-05-01T07:00:00Z"), serverEvent("E-BAD", parseJson(json))});
        try {
            awaitTask(f.audit.cacheRemoteAuditEvents(events));
            QFAIL("an unreadable time was stored");
        } catch (const FormatError& error) {
            QVERIFY(!outOfRange);
            QCOMPARE(error.message(), QStringLiteral("Waktu audit server tidak valid"));
        } catch (const ArgumentError&) {
            QVERIFY(outOfRange);
        }
        // No rows at all afterwards, not even the valid first event, so a batch is stored all or
        // nothing.
        QVERIFY(f.rows().isEmpty());
    }

    void serverEventsAreCachedOnce()
    {
        AuditFixture f;
        // Gives the local row a remote_id so a server event carrying that same id can be checked
        // below.
        const qint64 own = f.write(QStringLiteral("2024-05-01T14:00:00.000"));
        const QString ownRemoteId = awaitTask(f.audit.ensureAuditRemoteId(own));
        // A numeric occurred_at of 1714546800000 ms is 07:00:00.000Z. A numeric actor, a null
        // reason and a missing description test how field types are converted.
        Json odd = serverEvent("E-2", 1714546800000);
        odd["actor_id"] = 42;
        odd["reason"] = nullptr;
        odd.erase("description");
        // The batch holds an echo of the local row's own id, an event without an id, an event with
        // an empty id, E-1 with an offset, the odd E-2, and a second E-1 with a different time.
        // Only E-1 (first occurrence) and E-2 should be stored.
        const Json events = Json::array(
            {serverEvent(qPrintable(ownRemoteId), "2024-01-01T00:00:00Z"),
             Json{{"occurred_at", "2024-05-01T07:00:00Z"}}, Json{{"id", ""}, {"occurred_at", "2024-05-01T07:00:00Z"}},
             serverEvent("E-1", "2024-05-01T14:00:00+07:00"), odd, serverEvent("E-1", "2024-05-02T00:00:00Z")});
        awaitTask(f.audit.cacheRemoteAuditEvents(events));

        const QList<Row> rows = f.rows();
        QCOMPARE(rows.size(), 3);
        // The local row is untouched by its echo: it keeps its local time, its actor and a null
        // synced_at.
        QCOMPARE(rows.at(0).text("occurred_at"), QStringLiteral("2024-05-01T14:00:00.000"));
        QVERIFY(rows.at(0).isNull("synced_at"));
        QCOMPARE(rows.at(0).text("actor_id"), QStringLiteral("USR-001"));

        const Row& pulled = rows.at(1);
        QCOMPARE(pulled.text("remote_id"), QStringLiteral("E-1"));
        // The first E-1 wins, so its +07:00 time is stored as 07:00Z and the later duplicate is
        // ignored. Cached events get synced_at from the clock, so they never join the upload
        // queue.
        QCOMPARE(pulled.text("occurred_at"), QStringLiteral("2024-05-01T07:00:00.000Z"));
        QCOMPARE(pulled.text("synced_at"), QStringLiteral("2024-05-01T07:00:00.000Z"));
        QCOMPARE(pulled.text("actor_id"), QStringLiteral("USR-9"));
        QCOMPARE(pulled.text("description"), QStringLiteral("Penjualan di pusat"));
        QCOMPARE(pulled.text("before_value"), QString(""));

        const Row& converted = rows.at(2);
        // The number 42 is stored as the text "42", and a null or absent field becomes an empty
        // string.
        QCOMPARE(converted.text("actor_id"), QStringLiteral("42"));
        QCOMPARE(converted.text("description"), QString(""));
        QCOMPARE(converted.text("reason"), QString(""));
        QCOMPARE(converted.text("occurred_at"), QStringLiteral("2024-05-01T07:00:00.000Z"));
        QVERIFY(!awaitTask(f.audit.pendingAuditEvents()).isEmpty());
        // Only the local row is pending; the pulled rows are already marked synced.
        QCOMPARE(f.ids(awaitTask(f.audit.pendingAuditEvents())), QList<qint64>{own});
    }

    // Ordering is by instant, not stored text. The local 14:00 and the remote 07:00Z are the same
    // instant, and the remote row is listed first because its id is larger. The 07:00:00.001Z row
    // is newest, and the previous day's 23:00 local row is oldest.
    void trailIsNewestFirstByInstant()
    {
        AuditFixture f;
        const qint64 local = f.write(QStringLiteral("2024-05-01T14:00:00.000"), "USR-001", "SALE");
        const qint64 remote = f.write(QStringLiteral("2024-05-01T07:00:00.000Z"), "USR-002", "SALE");
        const qint64 newer = f.write(QStringLiteral("2024-05-01T07:00:00.001Z"), "USR-001", "SALE_VOID");
        const qint64 older = f.write(QStringLiteral("2024-04-30T23:00:00.000"), "USR-001", "SALE");
        const auto ids = [](const QList<AuditEntry>& entries) {
            QList<qint64> result;
            for (const AuditEntry& entry : entries)
                result.append(entry.id);
            return result;
        };
        QCOMPARE(ids(awaitTask(f.audit.auditEntries())), (QList<qint64>{newer, remote, local, older}));
        // Empty filter strings mean no filter, the same as the defaults.
        QCOMPARE(ids(awaitTask(f.audit.auditEntries(QString(), QString()))),
                 (QList<qint64>{newer, remote, local, older}));
        QCOMPARE(ids(awaitTask(f.audit.auditEntries(QString(), "USR-001"))), (QList<qint64>{newer, local, older}));
        QCOMPARE(ids(awaitTask(f.audit.auditEntries("SALE", "USR-001"))), (QList<qint64>{local, older}));
        // Text that looks like SQL is treated as an ordinary actor id and matches no row.
        QCOMPARE(ids(awaitTask(f.audit.auditEntries("SALE", "USR-001; DROP TABLE audit_log"))), QList<qint64>{});
    }

    // Seeds a customer, a supplier, a sale with one known and one unknown product, and a purchase
    // whose only product has no row.
    void businessContextFindsTheRecord()
    {
        AuditFixture f;
        f.exec(QStringLiteral("INSERT INTO customers (id, name) VALUES ('C1', 'Budi')"));
        f.exec(QStringLiteral("INSERT INTO suppliers (id, name) VALUES ('SUP1', 'PT Sumber')"));
        f.exec(
            QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, customer_id, total, "
                           "item_count, payment_method) VALUES ('S1', '2024-05-01T10:00:00.000', 'BRANCH-001', "
                           "'USR-001', 'C1', 12500, 2, 'CASH')"));
        f.exec(
            QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES "
                           "('S1', 'SKU-001', 1.0, 12500), ('S1', 'GONE', 1.0, 0)"));
        f.exec(
            QStringLiteral("INSERT INTO purchases (id, supplier_id, branch_id, date, total, status) VALUES "
                           "('PO1', 'SUP1', 'BRANCH-001', '2024-05-01', 5000, 'RECEIVED')"));
        f.exec(
            QStringLiteral("INSERT INTO purchase_items (purchase_id, product_id, quantity, unit_cost) VALUES "
                           "('PO1', 'DELETED-SKU', 2.0, 2500)"));
        // Builds an entry with only a type and an id, since those are all the context lookup reads
        // here.
        const auto context = [&f](const char* type, const char* id) {
            AuditEntry entry;
            entry.entityType = QString::fromLatin1(type);
            entry.entityId = QString::fromLatin1(id);
            return awaitTask(f.audit.auditBusinessContext(entry));
        };

        // The entity type is matched without regard to case: "sale", "PURCHASE" and "Product" all
        // resolve. Product names and units come from products already present in a fresh database.
        const Json sale = context("sale", "S1");
        QVERIFY(sale.is_object());
        QCOMPARE(toJsonText(sale["customer_name"]), toJsonText(Json("Budi")));
        QCOMPARE(toJsonText(sale["total"]), toJsonText(Json(12500)));
        QCOMPARE(int(sale["items"].size()), 2);
        QCOMPARE(toJsonText(sale["items"][0]["name"]), toJsonText(Json("Produk Contoh A")));
        QCOMPARE(toJsonText(sale["items"][0]["unit"]), toJsonText(Json("pcs")));
        // An item whose product row is missing falls back to the product id as its name, with an
        // empty unit.
        QCOMPARE(toJsonText(sale["items"][1]["name"]), toJsonText(Json("GONE")));
        QCOMPARE(toJsonText(sale["items"][1]["unit"]), toJsonText(Json("")));

        const Json purchase = context("PURCHASE", "PO1");
        QVERIFY(purchase.is_object());
        QCOMPARE(toJsonText(purchase["supplier_name"]), toJsonText(Json("PT Sumber")));
        QCOMPARE(toJsonText(purchase["items"][0]["name"]), toJsonText(Json("DELETED-SKU")));
        QCOMPARE(toJsonText(purchase["items"][0]["quantity"]), toJsonText(Json(2.0)));

        QCOMPARE(toJsonText(context("CUSTOMER", "C1")), toJsonText(Json({{"id", "C1"}, {"name", "Budi"}})));
        QCOMPARE(toJsonText(context("Product", "SKU-002")),
                 toJsonText(Json({{"id", "SKU-002"}, {"name", "Produk Contoh B"}})));
        QCOMPARE(toJsonText(context("SUPPLIER", "SUP1")), toJsonText(Json({{"id", "SUP1"}, {"name", "PT Sumber"}})));
        // A missing record, or a type with no business context such as CASHIER, gives a null Json
        // rather than an error.
        QCOMPARE(toJsonText(context("SALE", "S404")), toJsonText(Json()));
        QCOMPARE(toJsonText(context("CUSTOMER", "C404")), toJsonText(Json()));
        QCOMPARE(toJsonText(context("CASHIER", "USR-001")), toJsonText(Json()));
    }

    // The page's reads list local rows (local time) and server rows (UTC) as instants, then by larger id; a time that
    // cannot be read is kept as stored and listed last.
    void thePageListsTheTrailByInstant()
    {
        AuditFixture f;
        const qint64 local = f.write(QStringLiteral("2024-05-01T14:00:00.000"), "USR-002", "SALE");
        // The server event at 07:00:00.001Z is one millisecond newer than the local 14:00 rows.
        awaitTask(f.audit.cacheRemoteAuditEvents(Json::array({serverEvent("E-1", "2024-05-01T07:00:00.001Z")})));
        const qint64 remote = f.rows().last().integer("id");
        // twin has the same local time as local but a larger id, so it is listed just before
        // local.
        const qint64 twin = f.write(QStringLiteral("2024-05-01T14:00:00.000"), "SYSTEM", "CART_CANCEL");
        const qint64 broken = f.write(QStringLiteral("kemarin"), "", "SALE");
        const qint64 older = f.write(QStringLiteral("2024-04-30T23:00:00.000"), "USR-001", "PURCHASE");

        const AuditTrailPage page = awaitTask(f.audit.auditTrailPage({}, 0, 100));
        QList<qint64> ids;
        for (const AuditListEntry& listed : page.entries)
            ids.append(listed.entry.id);
        QCOMPARE(ids, (QList<qint64>{remote, twin, local, older, broken}));
        // The unreadable row keeps its raw stored text in unreadableTime, while a readable row
        // carries no such text and its occurredAt is the parsed instant.
        QCOMPARE(page.entries.last().unreadableTime, std::optional<QString>(QStringLiteral("kemarin")));
        QVERIFY(!page.entries.first().unreadableTime);
        QCOMPARE(page.entries.first().entry.occurredAt, parseIso(QStringLiteral("2024-05-01T07:00:00.001Z")));
        QCOMPARE(page.filteredCount, qint64(5));
        // actors and actions are distinct values in sorted order. The empty actor of the broken
        // row is not included.
        QCOMPARE(page.actors, (QStringList{"USR-001", "USR-002", "USR-9"}));
        QCOMPARE(page.actions, (QStringList{"CART_CANCEL", "PURCHASE", "SALE"}));
        QCOMPARE(page.rejectedCount, qint64(0));

        // The filter is actor then action; both must match.
        const AuditTrailPage system = awaitTask(f.audit.auditTrailPage({"SYSTEM", "CART_CANCEL"}, 0, 100));
        QCOMPARE(system.filteredCount, qint64(1));
        QCOMPARE(system.entries.first().entry.id, twin);
        QCOMPARE(awaitTask(f.audit.auditTrailPage({"USR-002; DROP TABLE audit_log", {}}, 0, 100)).filteredCount,
                 qint64(0));
        QCOMPARE(awaitTask(f.audit.auditEntryCount()), qint64(5));
    }

    // 101 entries make two pages, the second with one; a page beyond the last shows the last; the selection counts
    // and exports only what passes the filters, in the trail's order.
    void pagesAndSelectionFollowTheFilters()
    {
        // Actors alternate, with even i as USR-001 and odd i as USR-002. The minute is i modulo
        // 60, so times repeat after sixty entries.
        AuditFixture f;
        QList<qint64> ids;
        f.sql([&ids](Connection& connection) {
            for (int i = 0; i < 101; ++i) {
                writeAudit(
                    connection,
                    {.occurredAt = QStringLiteral("2024-05-01T10:%1:00.000").arg(i % 60, 2, 10, QLatin1Char('0')),
                     .actorId = i % 2 == 0 ? QStringLiteral("USR-001") : QStringLiteral("USR-002"),
                     .branchId = QStringLiteral("BRANCH-001"),
                     .action = QStringLiteral("SALE"),
                     .entityType = QStringLiteral("SALE"),
                     .entityId = QStringLiteral("S%1").arg(i),
                     .description = QStringLiteral("Penjualan")});
                ids.append(connection.lastInsertRowId());
            }
        });
        const AuditTrailPage first = awaitTask(f.audit.auditTrailPage({}, 0, 100));
        QCOMPARE(first.entries.size(), 100);
        const AuditTrailPage second = awaitTask(f.audit.auditTrailPage({}, 1, 100));
        QCOMPARE(second.pageIndex, 1);
        QCOMPARE(second.entries.size(), 1);
        // A page index past the end is clamped to the last page, and the entries are the same as
        // on that page.
        const AuditTrailPage beyond = awaitTask(f.audit.auditTrailPage({}, 7, 100));
        QCOMPARE(beyond.pageIndex, 1);
        QCOMPARE(beyond.entries, second.entries);
        // USR-001 has 51 entries, which fit on one page, so index 3 clamps to 0. A filter with no
        // matches also reports page 0.
        QCOMPARE(awaitTask(f.audit.auditTrailPage({"USR-001", {}}, 3, 100)).pageIndex, 0);
        QCOMPARE(awaitTask(f.audit.auditTrailPage({"NOBODY", {}}, 3, 100)).pageIndex, 0);

        // The first three ids plus one id that has no row.
        const QList<qint64> chosen{ids.at(0), ids.at(1), ids.at(2), 999'999};
        // The missing id is ignored, giving 3. The USR-001 filter keeps only i = 0 and i = 2,
        // giving 2. An empty selection gives 0.
        QCOMPARE(awaitTask(f.audit.selectedAuditCount({}, chosen)), qint64(3));
        QCOMPARE(awaitTask(f.audit.selectedAuditCount({"USR-001", {}}, chosen)), qint64(2));
        QCOMPARE(awaitTask(f.audit.selectedAuditCount({}, {})), qint64(0));
        QList<qint64> exported;
        for (const AuditListEntry& listed : awaitTask(f.audit.selectedAuditEntries({"USR-001", "SALE"}, chosen)))
            exported.append(listed.entry.id);
        // Export follows trail order: i = 2 at 10:02 is newer than i = 0 at 10:00.
        QCOMPARE(exported, (QList<qint64>{ids.at(2), ids.at(0)}));
    }

    // The mark stays while nothing is written, and moves with a new entry and with a refusal.
    void theMarkMovesOnlyWithChanges()
    {
        // The mark returned with a page equals auditTrailMark while nothing is written. A
        // rejection moves it and raises rejectedCount to 1, and a new write moves it again.
        AuditFixture f;
        const qint64 id = f.write(QStringLiteral("2024-05-01T14:00:00.000"));
        const ChangeMark before = awaitTask(f.audit.auditTrailPage({}, 0, 100)).mark;
        QCOMPARE(awaitTask(f.audit.auditTrailMark()), before);
        awaitTask(f.audit.rejectAuditEvent(id, QStringLiteral("HTTP 409")));
        const ChangeMark rejected = awaitTask(f.audit.auditTrailMark());
        QVERIFY(rejected != before);
        QCOMPARE(awaitTask(f.audit.auditTrailPage({}, 0, 100)).rejectedCount, qint64(1));
        f.write(QStringLiteral("2024-05-01T15:00:00.000"));
        QVERIFY(awaitTask(f.audit.auditTrailMark()) != rejected);
    }

    // The count follows new entries and a change to an older entry.
    void theCountFollowsTheTrail()
    {
        // filteredCount follows the current data. Two more writes raise the USR-001 count from 1
        // to 2, and changing the first row's actor drops it back to 1.
        AuditFixture f;
        const qint64 first = f.write(QStringLiteral("2024-05-01T14:00:00.000"), "USR-001", "SALE");
        f.write(QStringLiteral("2024-05-01T14:01:00.000"), "USR-002", "SALE");
        const AuditFilter mine{QStringLiteral("USR-001"), {}};
        const AuditTrailPage earlier = awaitTask(f.audit.auditTrailPage(mine, 0, 100));
        QCOMPARE(earlier.filteredCount, qint64(1));
        f.write(QStringLiteral("2024-05-01T14:02:00.000"), "USR-001", "SALE");
        f.write(QStringLiteral("2024-05-01T14:03:00.000"), "USR-002", "SALE");
        const AuditTrailPage later = awaitTask(f.audit.auditTrailPage(mine, 0, 100));
        QCOMPARE(later.filteredCount, qint64(2));
        QCOMPARE(later.entries.size(), 2);
        QCOMPARE(awaitTask(f.audit.auditTrailPage({}, 0, 100)).filteredCount, qint64(4));
        f.exec(QStringLiteral("UPDATE audit_log SET actor_id = 'USR-009' WHERE id = ?"), {first});
        QCOMPARE(awaitTask(f.audit.auditTrailPage(mine, 0, 100)).filteredCount, qint64(1));
    }

    // The kept counts agree with the trail after every kind of write, and a file without them (or with a trigger
    // missing) is counted afresh at the next open.
    void theKeptCountsFollowEveryWrite()
    {
        AuditFixture f;
        // Compares filteredCount for five filters with a direct COUNT(*), where an empty string
        // means no filter. It also compares the outbox's pending count with the rows whose
        // synced_at is null. It returns the step and filter that disagree, or an empty string, so
        // a failing QCOMPARE names the step.
        const auto agree = [&f](const char* step) {
            const QList<AuditFilter> filters = {
                {}, {"USR-001", {}}, {"USR-002", {}}, {{}, "SALE"}, {"USR-002", "VOID"}};
            for (const AuditFilter& filter : filters) {
                const qint64 counted = f.sql([filter](Connection& c) {
                    return c
                        .query(QStringLiteral("SELECT COUNT(*) AS n FROM audit_log WHERE (?1 = '' OR actor_id = "
                                              "?1) AND (?2 = '' OR action = ?2)"),
                               {filter.actorId, filter.action})
                        .first()
                        .integer("n");
                });
                if (awaitTask(f.audit.auditTrailPage(filter, 0, 100)).filteredCount != counted)
                    return QStringLiteral("%1: %2/%3").arg(QLatin1String(step), filter.actorId, filter.action);
            }
            const qint64 pending = f.sql([](Connection& c) {
                return c.query(QStringLiteral("SELECT COUNT(*) AS n FROM audit_log WHERE synced_at IS NULL"))
                    .first()
                    .integer("n");
            });
            if (awaitTask(OutboxStore(f.database).pendingAuditCount()) != pending)
                return QStringLiteral("%1: pending").arg(QLatin1String(step));
            return QString();
        };
        const qint64 first = f.write(QStringLiteral("2024-05-01T14:00:00.000"), "USR-001", "SALE");
        const qint64 second = f.write(QStringLiteral("2024-05-01T14:01:00.000"), "USR-002", "SALE");
        f.write(QStringLiteral("2024-05-01T14:02:00.000"), "USR-002", "VOID");
        QCOMPARE(agree("written"), QString());
        awaitTask(f.audit.markAuditEventSynced(first, QStringLiteral("R-1")));
        QCOMPARE(agree("synced"), QString());
        // Moves the second row to another actor and another action at once, so both kept counts
        // must shift.
        f.exec(QStringLiteral("UPDATE audit_log SET actor_id = 'USR-001', action = 'VOID' WHERE id = ?"), {second});
        QCOMPARE(agree("changed"), QString());
        f.exec(QStringLiteral("DELETE FROM audit_log WHERE id = ?"), {first});
        QCOMPARE(agree("deleted"), QString());
        // Without the insert trigger, the next write is not counted. keepAuditCounts then recounts
        // from the table, and the final write passing shows that counting works again afterwards.
        f.exec(QStringLiteral("DROP TRIGGER audit_log_counts_insert"));
        f.write(QStringLiteral("2024-05-01T14:03:00.000"), "USR-002", "SALE");
        f.sql([](Connection& connection) { keepAuditCounts(connection); });
        QCOMPARE(agree("counted afresh"), QString());
        f.write(QStringLiteral("2024-05-01T14:04:00.000"), "USR-002", "SALE");
        QCOMPARE(agree("written after"), QString());
    }

    // Rows of a file written before the trail kept its instants get them at the next open.
    void anOlderFileGetsItsInstantsAtTheNextOpen()
    {
        AuditFixture f;
        // Inserts rows directly without writeAudit: a local time, a UTC time and unreadable text.
        f.exec(
            QStringLiteral("INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, entity_type, "
                           "entity_id, description) VALUES ('2024-05-01T14:00:00.000', 'U', 'B', 'SALE', 'SALE', "
                           "'S1', 'd'), ('2024-05-01T08:00:00.000Z', 'U', 'B', 'SALE', 'SALE', 'S2', 'd'), "
                           "('rusak', 'U', 'B', 'SALE', 'SALE', 'S3', 'd')"));
        QList<double> shares;
        f.sql([&shares](Connection& connection) {
            // The callback reports progress as a share of the work done. For these three rows it
            // reports 1.0 exactly once.
            keepAuditOrder(connection, [&shares](double share) { shares.append(share); });
        });
        QCOMPARE(shares, QList<double>{1.0});
        const QList<Row> rows = f.rows();
        // The local 14:00 row gets the microseconds of 07:00Z, the Z row keeps 08:00Z, and the
        // unreadable row gets kUnreadableAuditTime.
        QCOMPARE(rows.at(0).integer(kAuditOrderColumn), epochMicros(parseIso(QStringLiteral("2024-05-01T07:00:00Z"))));
        QCOMPARE(rows.at(1).integer(kAuditOrderColumn), epochMicros(parseIso(QStringLiteral("2024-05-01T08:00:00Z"))));
        QCOMPARE(rows.at(2).integer(kAuditOrderColumn), kUnreadableAuditTime);
        shares.clear();
        // A second pass finds every row already filled in, so it reports no progress.
        f.sql([&shares](Connection& connection) {
            keepAuditOrder(connection, [&shares](double share) { shares.append(share); });
        });
        QVERIFY(shares.isEmpty());
    }
};

TESSALY_TEST(AuditStoreTest)

#include "audit_store_test.moc"
