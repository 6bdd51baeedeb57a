/*
 * Exercises the outbox store and the queueSync free function against a real local database on a
 * throwaway data folder. Each test builds its own OutboxFixture, so no state is shared between
 * tests. A test seeds sync_queue, settings and related tables with raw SQL through the fixture's
 * helpers, then calls store methods and blocks on their tasks with awaitTask before checking rows
 * or returned values. The expectations fix which rows count as sendable and in what order, when an
 * error parks a row, and how syncing, failing, retrying and archiving change a row and its linked
 * local records.
 */
#include "data/database/outbox_store.h"
#include "core/app_error.h"
#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/outbox_writer.h"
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

// One database on a fresh data folder, with its outbox store.
struct OutboxFixture {
    TempDataFolder folder;
    FakeClock clock;
    // Members are built in declaration order, so folder and clock exist before the database takes
    // their services and clock, and the database exists before the store that wraps it; reordering
    // these fields would hand unbuilt members to the constructors.
    LocalDatabase database{folder.platform().services, clock};
    OutboxStore outbox{database};

    // Runs the body on the database's connection through run and blocks until the task ends,
    // returning whatever the body returns; queueSyncRollsBackWithItsCaller expects an exception
    // thrown inside the body to come out of this call.
    template <typename Body>
    auto sql(Body body)
    {
        return awaitTask(database.run(std::move(body)));
    }

    void exec(const QString& statement, const QList<SqlValue>& arguments = {})
    {
        // The lambda copies the statement and arguments, so the body holds no references into the
        // caller's frame.
        sql([statement, arguments](Connection& connection) { connection.execute(statement, arguments); });
    }

    // Returns an empty Row when no sync_queue row has this transaction id, which lets tests check
    // that a row is absent with isEmpty.
    Row outboxRow(const QString& transactionId)
    {
        const QList<Row> rows = sql([transactionId](Connection& connection) {
            return connection.query(QStringLiteral("SELECT * FROM sync_queue WHERE transaction_id = ?"),
                                    {transactionId});
        });
        return rows.isEmpty() ? Row() : rows.first();
    }

    // Every row gets payload '{}'; by default it is pending with a NULL last_error on the products
    // endpoint, and the columns left out of the insert (attempts, method) take the table defaults.
    void insertRow(const QString& id, const QString& createdAt, const QString& status = QStringLiteral("pending"),
                   const SqlValue& lastError = nullptr, const QString& endpoint = QStringLiteral("/api/v1/products"))
    {
        exec(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, status, created_at, "
                            "last_error) VALUES (?, '{}', ?, ?, ?, ?)"),
             {id, endpoint, status, createdAt, lastError});
    }

    void setSetting(const QString& key, const QString& value)
    {
        // INSERT OR REPLACE means a second call with the same key overwrites the value instead of
        // failing.
        exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"), {key, value});
    }

    // Keeps the order that pending() returns, so comparing against a list also checks the
    // ordering.
    QStringList pendingIds()
    {
        QStringList ids;
        for (const Row& row : awaitTask(outbox.pending()))
            ids.append(row.text(QStringLiteral("transaction_id")));
        return ids;
    }
};

// A created_at a number of seconds after 07:00 UTC.
QString at(int seconds)
{
    // Minutes are seconds / 60 and seconds are seconds % 60, both zero-padded to two digits, so
    // at(75) gives "2024-05-01T07:01:15.000Z"; the result is only a valid time for 0 to 3599
    // seconds.
    return QStringLiteral("2024-05-01T07:%1:%2.000Z")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// One hour before at(0), so it sorts before every at() value both as text and as time.
const QString kEarlier = QStringLiteral("2024-05-01T06:00:00.000Z");

}  // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies the rows for the slot of
// the same name, which reads them with QFETCH.
class OutboxStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first save is marked failed and then synced, so the second save must reset the status,
    // attempts, last_error and payload on the same transaction id rather than add a row; the final
    // count of one proves it replaced the row.
    void queueSyncReplacesTheRowWithAFreshPendingOne()
    {
        OutboxFixture f;
        const auto save = [&f](const Json& body) {
            f.sql([body](Connection& connection) {
                // queueSync writes inside the caller's transaction, and nothing lands until the
                // caller commits.
                Transaction transaction(connection);
                queueSync(connection, SystemClock::instance(), QStringLiteral("/api/v1/products"),
                          QStringLiteral("MASTER-PRODUCT-P1"), body);
                transaction.commit();
            });
        };
        save(Json{{"name", "Kopi"}, {"price", 1}});
        awaitTask(f.outbox.markFailed(QStringLiteral("MASTER-PRODUCT-P1"), QStringLiteral("HTTP 500")));
        awaitTask(f.outbox.markSynced(QStringLiteral("MASTER-PRODUCT-P1")));
        save(Json{{"price", 2.0}, {"name", "Kopi Susu"}});

        const Row row = f.outboxRow(QStringLiteral("MASTER-PRODUCT-P1"));
        // The expected payload keeps the key order the body was built with (price before name) and
        // the value 2.0 exactly as given.
        QCOMPARE(row.text("payload"), QStringLiteral(R"({"price":2.0,"name":"Kopi Susu"})"));
        QCOMPARE(row.text("status"), QStringLiteral("pending"));
        QCOMPARE(row.text("method"), QStringLiteral("POST"));
        QCOMPARE(row.integer("attempts"), 0);
        QVERIFY(row.isNull("last_error"));
        QVERIFY(row.text("created_at").endsWith(QLatin1Char('Z')));
        QCOMPARE(
            f.sql([](Connection& c) { return c.query("SELECT COUNT(*) AS n FROM sync_queue"); }).first().integer("n"),
            1);
    }

    // queueSync joins the caller's transaction: throwing before commit is expected to roll back
    // its row together with the rest of the caller's work.
    void queueSyncRollsBackWithItsCaller()
    {
        OutboxFixture f;
        QVERIFY_THROWS_EXCEPTION(StateError, f.sql([&f](Connection& connection) {
            Transaction transaction(connection);
            queueSync(connection, f.clock, QStringLiteral("/api/v1/admin/branches"), QStringLiteral("MASTER-BRANCH-B1"),
                      Json::object());
            throw StateError(QStringLiteral("gagal"));
        }));
        QVERIFY(f.outboxRow(QStringLiteral("MASTER-BRANCH-B1")).isEmpty());
    }

    void createdAtSortsInWritingOrder()
    {
        // Text order of created_at must be time order, also across sub-millisecond clock readings.
        const Timestamp base = Timestamp(std::chrono::seconds(1'714'550'400));
        // 1'714'550'400 seconds since the epoch is 2024-05-01T08:00:00Z, which the first
        // comparison pins down.
        const QString whole = outboxCreatedAt(base);
        const QString later = outboxCreatedAt(base + std::chrono::microseconds(1500));
        QCOMPARE(whole, QStringLiteral("2024-05-01T08:00:00.000Z"));
        // 1500 microseconds later is formatted as .001, not .002, so the sub-millisecond part is
        // dropped rather than rounded; the fixed three-digit fraction and trailing Z keep text
        // order equal to time order.
        QCOMPARE(later, QStringLiteral("2024-05-01T08:00:00.001Z"));
        QVERIFY(whole < later);
    }

    // queueOfflineOperation creates its own row: a random (version 4) UUID as the transaction id,
    // the given payload and method, and a created_at taken from the fixture's clock.
    void queueOfflineOperationWritesANewRow()
    {
        OutboxFixture f;
        // The endpoint's %2F is passed through as written and is not decoded here.
        awaitTask(f.outbox.queueOfflineOperation(QStringLiteral("/api/v1/sync/sales/voucher-reservations/S%2F1"),
                                                 Json::object(), QStringLiteral("DELETE")));
        const QList<Row> rows = awaitTask(f.outbox.pending());
        QCOMPARE(rows.size(), 1);
        const QUuid id(rows.first().text("transaction_id"));
        QVERIFY(!id.isNull());
        QCOMPARE(id.version(), QUuid::Random);
        QCOMPARE(rows.first().text("payload"), QStringLiteral("{}"));
        QCOMPARE(rows.first().text("method"), QStringLiteral("DELETE"));
        QCOMPARE(rows.first().text("created_at"), outboxCreatedAt(f.clock.now()));
    }

    void pendingTakesTheFiftyOldestSendableRows()
    {
        OutboxFixture f;
        f.sql([](Connection& connection) {
            Transaction transaction(connection);
            // Inserted newest first, so insertion order and time order differ; pairs share one created_at and
            // then keep their insertion order.
            for (int i = 59; i >= 0; --i) {
                // For i from 59 down to 0 the id is R plus i in two digits and created_at is at(i
                // / 2), so R59 and R58 both get at(29) and R59 is inserted first.
                connection.execute(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, created_at) "
                                                  "VALUES (?, '{}', ?)"),
                                   {QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), at(i / 2)});
            }
            transaction.commit();
        });
        // Older than all of them, but held back.
        f.insertRow(QStringLiteral("HELD"), kEarlier, QStringLiteral("checkout_in_progress"));
        f.insertRow(QStringLiteral("PARKED"), kEarlier, QStringLiteral("pending"),
                    QStringLiteral("Laci tidak dapat dibuka: printer offline"));
        f.insertRow(QStringLiteral("DONE"), kEarlier, QStringLiteral("synced"));
        f.insertRow(QStringLiteral("GIVEN-UP"), kEarlier, QStringLiteral("archived"));

        QStringList expected;
        // Fifty rows cover seconds 0 to 24; the tie within each second is broken by insertion
        // order, which is why the odd id comes before the even one, and seconds 25 to 29 fall
        // outside the limit.
        for (int second = 0; second < 25; ++second) {
            // Within one second, R(2s+1) was inserted before R(2s).
            expected << QStringLiteral("R%1").arg(2 * second + 1, 2, 10, QLatin1Char('0'))
                     << QStringLiteral("R%1").arg(2 * second, 2, 10, QLatin1Char('0'));
        }
        QCOMPARE(f.pendingIds(), expected);
        // pendingCount is not the length of pending(): it reports 61 here, while pending() is
        // capped at fifty.
        QCOMPARE(awaitTask(f.outbox.pendingCount()), 61);
        // Unlike pending(), the entries view includes the parked row, and it lists that row first.
        // The view is capped at kViewSize, so more rows than that qualify.
        QCOMPARE(awaitTask(f.outbox.pendingSyncEntries()).first().transactionId, QStringLiteral("PARKED"));
        QCOMPARE(awaitTask(f.outbox.pendingSyncEntries()).size(), OutboxStore::kViewSize);
    }

    // Each row gives a last_error, the endpoint of the queued row, and whether that error should
    // keep the row out of pending().
    void parkingFollowsTheErrorPrefix_data()
    {
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("parked");
        const QString any = QStringLiteral("/api/v1/financial/cash-transactions");
        const QString expenses = QStringLiteral("/api/v1/financial/expenses");
        const QStringList prefixes = {"Laci tidak dapat dibuka",
                                      "Tindakan komersial lama memerlukan pemeriksaan",
                                      "Penerimaan batch lama memerlukan pemeriksaan",
                                      "Aturan harga lama memerlukan pemeriksaan",
                                      "Notifikasi lama memerlukan pemeriksaan",
                                      "Matriks persetujuan PO lama memerlukan pemeriksaan",
                                      "Persetujuan diskon lama memerlukan pemeriksaan"};
        // Each listed prefix, followed by any detail, parks the row.
        for (const QString& prefix : prefixes)
            QTest::newRow(qPrintable(prefix)) << prefix + QStringLiteral(" (detail)") << any << true;
        // Matching ignores letter case.
        QTest::newRow("letter case") << "LACI TIDAK DAPAT DIBUKA" << any << true;
        // The finance-action message parks a row on any endpoint except the expenses one.
        QTest::newRow("finance action") << "Tindakan keuangan lama memerlukan pemeriksaan." << any << true;
        QTest::newRow("finance action on an expense")
            << "Tindakan keuangan lama memerlukan pemeriksaan." << expenses << false;
        // A prefix only counts at the start of the text, so an error text that wraps the message
        // (as errorText does with "Bad state: ") is not parked.
        QTest::newRow("prefix not at the start") << "Bad state: Laci tidak dapat dibuka" << any << false;
        QTest::newRow("server error") << "HTTP 500: {\"message\":\"Internal Server Error\"}" << any << false;
        QTest::newRow("empty error") << "" << any << false;
    }

    // Whether or not the error parked the row, prepareRetry must clear last_error and leave the
    // row sendable.
    void parkingFollowsTheErrorPrefix()
    {
        QFETCH(QString, lastError);
        QFETCH(QString, endpoint);
        QFETCH(bool, parked);
        OutboxFixture f;
        f.insertRow(QStringLiteral("T1"), at(0), QStringLiteral("pending"), lastError, endpoint);
        QCOMPARE(f.pendingIds().isEmpty(), parked);

        awaitTask(f.outbox.prepareRetry(QStringLiteral("T1")));
        QCOMPARE(f.pendingIds(), QStringList{QStringLiteral("T1")});
        QVERIFY(f.outboxRow(QStringLiteral("T1")).isNull("last_error"));
    }

    // Both prepareRetry and prepareRetryAll touch only pending rows: the archived row C keeps its
    // error after a direct retry and after a retry of all rows.
    void retryClearsOnlyPendingErrors()
    {
        OutboxFixture f;
        const QString error = QStringLiteral("Laci tidak dapat dibuka");
        f.insertRow(QStringLiteral("A"), at(0), QStringLiteral("pending"), error);
        f.insertRow(QStringLiteral("B"), at(1), QStringLiteral("pending"), error);
        f.insertRow(QStringLiteral("C"), at(2), QStringLiteral("archived"), error);
        awaitTask(f.outbox.prepareRetry(QStringLiteral("C")));
        QCOMPARE(f.outboxRow(QStringLiteral("C")).text("last_error"), error);
        awaitTask(f.outbox.prepareRetryAll());
        QCOMPARE(f.pendingIds(), (QStringList{"A", "B"}));
        QCOMPARE(f.outboxRow(QStringLiteral("C")).text("last_error"), error);
    }

    // markFailed adds one to attempts on each call and overwrites last_error with the newest text,
    // but leaves status pending. Calling it with an unknown id must complete without throwing.
    void markFailedCountsAndKeepsTheStatus()
    {
        OutboxFixture f;
        f.insertRow(QStringLiteral("T1"), at(0));
        const QString error = errorText(StateError(QStringLiteral("Shift sudah ditutup")));
        awaitTask(f.outbox.markFailed(QStringLiteral("T1"), QStringLiteral("timeout")));
        awaitTask(f.outbox.markFailed(QStringLiteral("T1"), error));
        awaitTask(f.outbox.markFailed(QStringLiteral("MISSING"), error));
        const Row row = f.outboxRow(QStringLiteral("T1"));
        QCOMPARE(row.integer("attempts"), 2);
        // errorText renders a StateError with a "Bad state: " prefix, and that full text is what
        // is stored.
        QCOMPARE(row.text("last_error"), QStringLiteral("Bad state: Shift sudah ditutup"));
        QCOMPARE(row.text("status"), QStringLiteral("pending"));
    }

    // markSynced marks the queue row synced and clears its error, then settles the local record
    // that the row's endpoint points to. An unknown id must not throw.
    void markSyncedSettlesTheLocalRecord()
    {
        OutboxFixture f;
        const QString sale = QStringLiteral(
            "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, "
            "item_count, payment_method, status) VALUES (?, '2024-05-01T10:00:00.000', "
            "'BRANCH-001', 'USR-001', 1000, 1, 'CASH', ?)");
        f.exec(sale, {QStringLiteral("S1"), QStringLiteral("COMPLETED")});
        f.exec(sale, {QStringLiteral("S2"), QStringLiteral("VOIDED")});
        f.exec(
            QStringLiteral("INSERT INTO expenses (id, occurred_at, branch_id, category, amount, actor_id) "
                           "VALUES ('E1', '2024-05-01T10:00:00.000', 'BRANCH-001', 'Listrik', 5000, 'USR-001')"));
        f.exec(QStringLiteral("INSERT INTO inventory_batches_local (id, data_json) VALUES ('7', '{}'), ('8', '{}')"));
        // Only VOID-S1 is on the sales void endpoint; VOID-S2 keeps the default products endpoint.
        f.insertRow(QStringLiteral("VOID-S1"), at(0), QStringLiteral("pending"), QStringLiteral("timeout"),
                    QStringLiteral("/api/v1/sync/sales/void"));
        f.insertRow(QStringLiteral("VOID-S2"), at(1));
        f.insertRow(QStringLiteral("E1"), at(2), QStringLiteral("pending"), nullptr,
                    QStringLiteral("/api/v1/financial/expenses"));
        // B1's payload names inventory batch 7. B2's payload is not JSON, and syncing it still has
        // to succeed.
        f.exec(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, created_at) VALUES "
                              "('B1', '{\"id\":7,\"qty\":1}', '/api/v1/commercial/inventory-batches', ?), "
                              "('B2', 'not json', '/api/v1/commercial/inventory-batches', ?)"),
               {at(3), at(4)});

        for (const char* id : {"VOID-S1", "VOID-S2", "E1", "B1", "B2", "MISSING"})
            awaitTask(f.outbox.markSynced(QString::fromLatin1(id)));

        const Row voided = f.outboxRow(QStringLiteral("VOID-S1"));
        QCOMPARE(voided.text("status"), QStringLiteral("synced"));
        QVERIFY(voided.isNull("last_error"));
        QVERIFY(f.pendingIds().isEmpty());
        const auto column = [&f](const QString& sql) {
            QStringList values;
            for (const Row& row : f.sql([sql](Connection& c) { return c.query(sql); }))
                values.append(row.text(QStringLiteral("v")));
            return values;
        };
        // Rows come back in id order: S1 is settled through its void row, while S2 (a VOIDED sale
        // whose queue row is on the products endpoint) stays pending.
        QCOMPARE(column("SELECT sync_status AS v FROM sales_history ORDER BY id"), (QStringList{"synced", "pending"}));
        QCOMPARE(column("SELECT sync_status AS v FROM expenses"), QStringList{"synced"});
        // Syncing B1 deletes local batch 7, while batch 8 stays because B2's payload could not be
        // read.
        QCOMPARE(column("SELECT id AS v FROM inventory_batches_local"), QStringList{"8"});
    }

    // Archiving only moves a pending row to archived; an archived row no longer counts in
    // pendingCount or in the entries view.
    void archiveGivesUpOnlyAPendingRow()
    {
        OutboxFixture f;
        f.insertRow(QStringLiteral("P1"), at(0), QStringLiteral("pending"), QStringLiteral("Laci tidak dapat dibuka"));
        f.insertRow(QStringLiteral("S1"), at(1), QStringLiteral("synced"));
        awaitTask(f.outbox.archiveSyncEntry(QStringLiteral("P1")));
        QCOMPARE(f.outboxRow(QStringLiteral("P1")).text("status"), QStringLiteral("archived"));
        QCOMPARE(awaitTask(f.outbox.pendingCount()), 0);
        QVERIFY(awaitTask(f.outbox.pendingSyncEntries()).isEmpty());

        // Sent (or archived) meanwhile, or gone: nothing changes, and the caller is told so.
        for (const char* id : {"S1", "P1", "MISSING"}) {
            try {
                awaitTask(f.outbox.archiveSyncEntry(QString::fromLatin1(id)));
                QFAIL("archiving a row that is not pending reported success");
            } catch (const StateError& error) {
                QCOMPARE(error.message(),
                         QStringLiteral("Data antrean tidak diarsipkan karena sudah tidak menunggu sinkronisasi"));
            }
        }
        QCOMPARE(f.outboxRow(QStringLiteral("S1")).text("status"), QStringLiteral("synced"));
    }

    // An empty database gives a default-constructed SyncQueueHealth.
    void healthWithOnlyAPhotoError()
    {
        OutboxFixture f;
        QCOMPARE(awaitTask(f.outbox.syncQueueHealth()), SyncQueueHealth{});
        f.setSetting(QStringLiteral("last_photo_sync_error"), QStringLiteral("Foto gagal diunggah"));
        f.insertRow(QStringLiteral("HELD"), at(0), QStringLiteral("checkout_in_progress"));
        QCOMPARE(awaitTask(f.outbox.pendingCount()), 1);
        const SyncQueueHealth health = awaitTask(f.outbox.syncQueueHealth());
        // With only the held row and the photo error, both pending and failed are 1 and there are
        // no pending closings. The photo message is the last error and it has no time.
        // latestPendingError ignores the photo setting and stays empty.
        QCOMPARE(health, (SyncQueueHealth{1, 1, 0, QStringLiteral("Foto gagal diunggah"), std::nullopt}));
        QCOMPARE(awaitTask(f.outbox.latestPendingError()), std::nullopt);
    }

    // Of the failed rows, the one with the most attempts wins, and a tie goes to the newer
    // created_at. OLD and NEW both have 3 attempts, NEW is at(3) against OLD's at(2), and SYNCED's
    // 9 attempts are ignored because it is not pending.
    void healthNamesTheWorstFailedRow()
    {
        OutboxFixture f;
        f.insertRow(QStringLiteral("OK"), at(0));
        f.insertRow(QStringLiteral("BLANK"), at(1), QStringLiteral("pending"), QString());
        f.insertRow(QStringLiteral("OLD"), at(2), QStringLiteral("pending"), QStringLiteral("timeout lama"));
        f.insertRow(QStringLiteral("NEW"), at(3), QStringLiteral("pending"), QStringLiteral("timeout baru"));
        f.insertRow(QStringLiteral("ONCE"), at(4), QStringLiteral("pending"), QStringLiteral("sekali"));
        f.insertRow(QStringLiteral("SYNCED"), at(5), QStringLiteral("synced"), QStringLiteral("lama sekali"));
        // ONCE keeps its default attempts, which puts it behind OLD and NEW.
        f.exec(QStringLiteral("UPDATE sync_queue SET attempts = 3 WHERE transaction_id IN ('OLD', 'NEW', 'SYNCED')"));
        f.exec(QStringLiteral("UPDATE sync_queue SET attempts = 9 WHERE transaction_id = 'SYNCED'"));
        const QString closing = QStringLiteral(
            "INSERT INTO closings (id, branch_id, period_type, period_start, period_end, actor_id, created_at, "
            "sync_status, sync_error) VALUES (?, 'BRANCH-001', 'DAY', '2024-05-01', '2024-05-02', 'USR-001', "
            "'2024-05-02T00:00:00.000', ?, ?)");
        // Closings add to the counts: C1 and C2 are pending, while only C1 has an error; C3 is
        // synced and ignored.
        f.exec(closing, {QStringLiteral("C1"), QStringLiteral("pending"), QStringLiteral("Ditolak server")});
        f.exec(closing, {QStringLiteral("C2"), QStringLiteral("pending"), QString()});
        f.exec(closing, {QStringLiteral("C3"), QStringLiteral("synced"), QStringLiteral("lama")});
        f.setSetting(QStringLiteral("last_photo_sync_error"), QStringLiteral("Foto gagal"));

        QCOMPARE(awaitTask(f.outbox.pendingCount()), 5 + 2 + 1);
        const SyncQueueHealth health = awaitTask(f.outbox.syncQueueHealth());
        QCOMPARE(health.pending, 8);
        // Blank errors are not failures: BLANK and C2 are left out, leaving the three queue rows
        // with text, closing C1 and the photo error.
        QCOMPARE(health.failed, 3 + 1 + 1);
        QCOMPARE(health.pendingClosings, 2);
        QCOMPARE(health.lastError, QStringLiteral("timeout baru"));
        // lastErrorAt is the winning row's created_at, parsed as ISO time.
        QCOMPARE(health.lastErrorAt, tryParseIso(at(3)));
        QCOMPARE(awaitTask(f.outbox.latestPendingError()), QStringLiteral("timeout baru"));

        // Once NEW's created_at cannot be parsed, lastErrorAt becomes nullopt instead of the call
        // failing.
        f.exec(QStringLiteral("UPDATE sync_queue SET created_at = 'kemarin' WHERE transaction_id = 'NEW'"));
        QCOMPARE(awaitTask(f.outbox.syncQueueHealth()).lastErrorAt, std::nullopt);
    }

    // A photo setting counts as waiting for upload only when its key is customer_, supplier_ or
    // user_photo_ followed by an id, and its value is a locally picked file. These cases list what
    // is left out.
    void partyPhotosWaitingForUpload_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("counted");
        // A downloaded copy is named after the owner id with "/" turned into "_", then "-", the
        // owner kind and "_", as in "C_01-customer_logo.jpg" for key customer_photo_C/01.
        QTest::newRow("downloaded copy") << "customer_photo_C/01"
                                         << "C:\\cache\\C_01-customer_logo.jpg" << 0;
        QTest::newRow("picked file") << "customer_photo_C/01"
                                     << "D:\\pictures\\me.jpg" << 1;
        // "S1-customer_x.jpg" starts with the id but names another kind, so for a supplier it
        // still counts as a picked file.
        QTest::newRow("picked, other owner's prefix") << "supplier_photo_S1"
                                                      << "S1-customer_x.jpg" << 1;
        QTest::newRow("user copy") << "user_photo_USR-001"
                                   << "USR-001-user_a.png" << 0;
        // Server paths, absolute addresses and empty values are not uploads.
        QTest::newRow("server path") << "user_photo_U1"
                                     << "/api/v1/files/u1.png" << 0;
        QTest::newRow("server address") << "supplier_photo_S1"
                                        << "https://cdn/s1.png" << 0;
        QTest::newRow("empty") << "customer_photo_C1"
                               << "" << 0;
        // Keys with base_ or conflict_ after the kind are separate entries and are not counted.
        QTest::newRow("base entry") << "customer_photo_base_C1"
                                    << "D:\\me.jpg" << 0;
        QTest::newRow("conflict entry") << "customer_photo_conflict_C1"
                                        << "D:\\me.jpg" << 0;
        // The underscore in the key pattern must match literally: under LIKE, "_" would match the
        // X here.
        QTest::newRow("LIKE wildcard, not a photo key") << "customerXphoto_C1"
                                                        << "D:\\me.jpg" << 0;
    }

    void partyPhotosWaitingForUpload()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, counted);
        OutboxFixture f;
        f.setSetting(key, value);
        QCOMPARE(awaitTask(f.outbox.pendingPartyPhotoCount()), counted);
    }

    // pendingAuditCount counts audit rows with a NULL synced_at, and
    // pendingPurchaseOrderDraftCount counts drafts with status PENDING.
    void auditAndDraftCounts()
    {
        OutboxFixture f;
        // The database may already hold audit rows when it is created, so the test measures
        // against this baseline rather than zero.
        const qint64 seeded = awaitTask(f.outbox.pendingAuditCount());
        f.exec(QStringLiteral(
            "INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, entity_type, "
            "entity_id, description, synced_at) VALUES "
            "('2024-05-01T10:00:00.000', 'U', 'B', 'X', 'SYSTEM', 'E', 'd', NULL), "
            "('2024-05-01T10:00:00.000', 'U', 'B', 'X', 'SYSTEM', 'E', 'd', '2024-05-01T03:00:00.000Z')"));
        QCOMPARE(awaitTask(f.outbox.pendingAuditCount()), seeded + 1);
        f.exec(
            QStringLiteral("INSERT INTO local_purchase_order_drafts (id, payload, status, created_at, actor_id) "
                           "VALUES ('D1', '{}', 'PENDING', 'x', 'U'), ('D2', '{}', 'SENT', 'x', 'U')"));
        QCOMPARE(awaitTask(f.outbox.pendingPurchaseOrderDraftCount()), 1);
    }
};

TESSALY_TEST(OutboxStoreTest)

#include "outbox_store_test.moc"
