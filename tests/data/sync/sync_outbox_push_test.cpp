/*
 * Exercises the outbox push of SyncService against a scripted fake server. Each test builds a
 * SyncFixture, queues rows with insertOutboxRow, scripts answers per method and path, and runs
 * syncPending through awaitTask or failureOf. It then reads back row state, recorded requests or
 * database rows. A pass returns the number of rows it synced. Errors on single rows go to
 * lastError and attempts while the pass goes on. A 429 ends the pass and refuses the next call,
 * and a missing device or session or a refused bulk answer fails the call. The fixture clock moves
 * only by hand, so timeout tests first wait with QTRY for the request to reach the server.
 */
#include "core/app_error.h"
#include "data/database/master_data_import.h"
#include "data/database/purchase_draft_store.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QTest>
#include <QUuid>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Builds the JSON text of a product for number n; the same n gives the same bytes, which the
// idempotency key and body comparisons below rely on.
QString productPayload(int n)
{
    return QStringLiteral(R"({"id":"P%1","name":"Produk %1","price":1000})").arg(n);
}

}  // namespace

// Each private slot is one test, and each _data slot feeds the slot of the same name through
// QFETCH; every test builds its own SyncFixture, so no queue, server script or clock state passes
// between tests.
class SyncOutboxPushTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failed pass returns 0 and records the status line with the body; the retry in the next
    // pass reuses the key, because the key comes only from the row's id, method, path and payload
    // text.
    void aRowCarriesTheStableKeyOfItsTextOnEveryResend()
    {
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("MASTER-PRODUCT-P1"), kProducts, productPayload(1));
        // Scripted answers are consumed in order: the first pass meets the 500, the second the
        // 200.
        f.server.script("POST", kProducts, {FakeAnswer::reply(500, "busy"), FakeAnswer::json(200, "{}")});

        QCOMPARE(awaitTask(f.sync->syncPending()), 0);
        QCOMPARE(f.outboxState(QStringLiteral("MASTER-PRODUCT-P1")).lastError, QStringLiteral("HTTP 500: busy"));
        QCOMPARE(awaitTask(f.sync->syncPending()), 1);
        QCOMPARE(f.outboxState(QStringLiteral("MASTER-PRODUCT-P1")).status, QStringLiteral("synced"));

        // Recomputes the key from the row id, the method, the products path and the payload,
        // joined by newlines, as the service must to produce matching headers.
        const QByteArray expected =
            SyncService::stableSyncKey(QStringLiteral("MASTER-PRODUCT-P1\nPOST\n/api/v1/products\n") +
                                       productPayload(1))
                .toUtf8();
        const auto sent = f.server.requestsTo(kProducts);
        QCOMPARE(sent.size(), 2);
        // Both idempotency header names carry the one key, the body goes out exactly as stored,
        // and the client sets exactly these five headers in this order.
        for (const FakeRequest& request : sent) {
            QCOMPARE(request.header("idempotency-key"), expected);
            QCOMPARE(request.header("x-idempotency-key"), expected);
            QCOMPARE(request.body, productPayload(1).toUtf8());
            QCOMPARE(clientHeaderNames(request),
                     (QList<QByteArray>{"content-type", "x-tessaly-device", "x-user-session", "idempotency-key",
                                        "x-idempotency-key"}));
        }
    }

    // With 55 rows and a batch of 50, R00 to R49 go in the first pass and R50 to R54 in the
    // second.
    void aPassTakesTheFiftyOldestRows()
    {
        SyncFixture f;
        // Ids are zero padded to two digits, R00 to R54, and the last argument orders the rows so
        // R00 is the oldest.
        for (int i = 0; i < 55; ++i)
            f.insertOutboxRow(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), kProducts, productPayload(i),
                              QStringLiteral("POST"), i);
        f.server.script("POST", kProducts, FakeAnswer::json(200, "{}"));

        QCOMPARE(awaitTask(f.sync->syncPending()), 50);
        QCOMPARE(f.outboxState(QStringLiteral("R49")).status, QStringLiteral("synced"));
        QCOMPARE(f.outboxState(QStringLiteral("R50")).status, QStringLiteral("pending"));
        // The first request carries P0, so the oldest row leads the batch.
        QVERIFY(f.server.requestsTo(kProducts).first().bodyJson().at("id") == Json("P0"));
        QCOMPARE(awaitTask(f.sync->syncPending()), 5);
    }

    // ROW-1 fails on its 404 and ROW-2 still syncs, but the 429 on ROW-3 stops the loop, so ROW-4
    // and ROW-5 are not sent.
    void aFailingRowDoesNotStopTheOthersButA429EndsThePass()
    {
        SyncFixture f;
        const QStringList paths{QStringLiteral("/api/v1/a"), QStringLiteral("/api/v1/b"), QStringLiteral("/api/v1/c"),
                                QStringLiteral("/api/v1/d"), QStringLiteral("/api/v1/e")};
        for (int i = 0; i < paths.size(); ++i)
            f.insertOutboxRow(QStringLiteral("ROW-%1").arg(i + 1), paths.at(i), QStringLiteral("{}"),
                              QStringLiteral("POST"), i);
        f.server.script("POST", paths.at(0), FakeAnswer::reply(404, "missing"));
        f.server.script("POST", paths.at(1), FakeAnswer::json(200, "{}"));
        // Retry-After is 30 seconds; the refusal of the next call below reports 31 seconds.
        f.server.script("POST", paths.at(2), FakeAnswer::reply(429).withHeader("Retry-After", "30"));

        // Only ROW-2 counts; the 429 ends this pass but the pass still completes with its count
        // rather than failing.
        QCOMPARE(awaitTask(f.sync->syncPending()), 1);
        QCOMPARE(f.outboxState(QStringLiteral("ROW-1")).lastError, QStringLiteral("HTTP 404: missing"));
        QCOMPARE(f.outboxState(QStringLiteral("ROW-1")).attempts, 1);
        QCOMPARE(f.outboxState(QStringLiteral("ROW-2")).status, QStringLiteral("synced"));
        QCOMPARE(f.outboxState(QStringLiteral("ROW-3")).lastError,
                 QStringLiteral("HTTP 429: tunggu sebelum mengirim ulang"));
        // A row the pass never reached keeps zero attempts and an empty error, not the 429
        // message.
        QCOMPARE(f.outboxState(QStringLiteral("ROW-4")).attempts, 0);
        QCOMPARE(f.outboxState(QStringLiteral("ROW-4")).lastError, QString());
        QCOMPARE(f.server.requestsTo(paths.at(3)).size(), 0);
        // While the server's wait holds, the next call fails before sending anything, and the wait
        // it reports is the 30 seconds plus one.
        QCOMPARE(failureOf(f.sync->syncPending()),
                 QStringLiteral("Server sedang membatasi sinkronisasi. Coba lagi setelah 31 detik."));
    }

    // A stalled request fails only its own row once the 10 second deadline passes, and the next
    // row is still sent in the same pass.
    void aRowThatTimesOutFailsAndThePassGoesOn()
    {
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("SLOW"), QStringLiteral("/api/v1/slow"), QStringLiteral("{}"),
                          QStringLiteral("POST"), 0);
        f.insertOutboxRow(QStringLiteral("FAST"), kProducts, productPayload(1), QStringLiteral("POST"), 1);
        f.server.script("POST", QStringLiteral("/api/v1/slow"), FakeAnswer::stall());
        f.server.script("POST", kProducts, FakeAnswer::json(200, "{}"));

        auto pushing = f.sync->syncPending();
        // Waits until the request has reached the server, so the clock advance lands after the
        // request's deadline has started.
        QTRY_COMPARE(f.server.requestsTo(QStringLiteral("/api/v1/slow")).size(), 1);
        f.clock.advance(10s);
        // The pass completes with only FAST counted; SLOW keeps a timeout error.
        QCOMPARE(awaitTask(std::move(pushing)), 1);
        QVERIFY(f.outboxState(QStringLiteral("SLOW")).lastError.contains(QLatin1String("timeout")));
        QCOMPARE(f.outboxState(QStringLiteral("FAST")).status, QStringLiteral("synced"));
    }

    // Three ways a server can go quiet: no answer at all, a body that stops after 10 bytes, and a
    // 100000-byte body sent as a trickle with the setting 5.
    void sevenTimeOutsInOnePushLeaveTheRestOfItUnhindered_data()
    {
        QTest::addColumn<FakeAnswer>("silence");
        QTest::newRow("no answer") << FakeAnswer::stall();
        QTest::newRow("a body that stops") << FakeAnswer::json(200, QByteArray(100, ' ')).withBodyStalledAfter(10);
        QTest::newRow("a trickled body") << FakeAnswer::json(200, QByteArray(100'000, ' ')).withTrickle(5);
    }

    // Ten rows, the first seven meeting the silence; each must time out at 10 seconds from when it
    // reached the server, even while bytes trickle in, and the last three rows still sync.
    void sevenTimeOutsInOnePushLeaveTheRestOfItUnhindered()
    {
        QFETCH(FakeAnswer, silence);
        SyncFixture f;
        for (int i = 1; i <= 10; ++i)
            f.insertOutboxRow(QStringLiteral("ROW-%1").arg(i), kProducts, productPayload(i), QStringLiteral("POST"), i);
        // Seven silent answers then one JSON answer, which also serves ROW-9 and ROW-10, since
        // three rows are expected to sync.
        f.server.script("POST", kProducts, QList<FakeAnswer>(7, silence) << FakeAnswer::json(200, "{}"));

        auto pushing = f.sync->syncPending();
        for (int i = 1; i <= 7; ++i) {
            QTRY_COMPARE(f.server.requestsTo(kProducts).size(), i);
            // One millisecond short of the deadline the pass must still be running, so no request
            // is cut early; the next millisecond times that request out.
            f.clock.advance(10s - 1ms);
            QVERIFY(!pushing.isReady());
            f.clock.advance(1ms);
        }
        QTRY_VERIFY(pushing.isReady());
        // Only ROW-8 to ROW-10 count as synced.
        QCOMPARE(awaitTask(std::move(pushing)), 3);
        for (int i = 1; i <= 7; ++i) {
            const QString error = f.outboxState(QStringLiteral("ROW-%1").arg(i)).lastError;
            QVERIFY2(error.contains(QLatin1String("timeout")), qPrintable(error));
        }
        for (int i = 8; i <= 10; ++i)
            QCOMPARE(f.outboxState(QStringLiteral("ROW-%1").arg(i)).status, QStringLiteral("synced"));
    }

    // A 500 fails each row but the pass still tries all three, and the huge error body is kept
    // only as its first 2000 bytes in lastError.
    void aHugeErrorBodyIsStoredOnlyInPart()
    {
        SyncFixture f;
        for (int i = 1; i <= 3; ++i)
            f.insertOutboxRow(QStringLiteral("ROW-%1").arg(i), kProducts, productPayload(i), QStringLiteral("POST"), i);
        QByteArray body(50 * 1024 * 1024, 'x');
        // The marker at the start shows the kept part is the head of the body.
        body.replace(0, 5, "awal:");
        f.server.script("POST", kProducts, FakeAnswer::reply(500, body));

        QCOMPARE(awaitTask(f.sync->syncPending()), 0);
        for (int i = 1; i <= 3; ++i) {
            const QString error = f.outboxState(QStringLiteral("ROW-%1").arg(i)).lastError;
            // The stored text is the status prefix plus the first 2000 characters of the body.
            QCOMPARE(error, QStringLiteral("HTTP 500: ") + QString::fromLatin1(body.left(2000)));
        }
    }

    // A 401 triggers one session renewal and one retry that sends the new session and reuses the
    // row's idempotency key; where no renewal works, the row fails with a session message.
    void a401IsRepairedOnceForTheRow()
    {
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("MASTER-PRODUCT-P1"), kProducts, productPayload(1));
        f.server.script("POST", kProducts, {FakeAnswer::reply(401), FakeAnswer::json(200, "{}")});
        // Scripts the renewal to hand out access-2, the value the retried request must carry.
        f.scriptRenewal(QStringLiteral("access-2"));
        QCOMPARE(awaitTask(f.sync->syncPending()), 1);
        const auto sent = f.server.requestsTo(kProducts);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).header("x-user-session"), QByteArray("access-2"));
        QCOMPARE(sent.at(1).header("idempotency-key"), sent.at(0).header("idempotency-key"));

        // In this fixture, built from an empty string, the 401 is not repaired: nothing syncs and
        // the row keeps a Bad state message.
        SyncFixture expired{QString()};
        expired.insertOutboxRow(QStringLiteral("X"), kProducts, productPayload(1));
        expired.server.script("POST", kProducts, FakeAnswer::reply(401));
        QCOMPARE(awaitTask(expired.sync->syncPending()), 0);
        QCOMPARE(expired.outboxState(QStringLiteral("X")).lastError,
                 QStringLiteral("Bad state: Sesi cloud berakhir. Logout lalu masuk kembali untuk melanjutkan "
                                "sinkronisasi"));
    }

    // The body sent is the normalized payload: 2 × 1500.4 plus 1 × 999.5 is 4000.3, sent as total
    // 4001, and the cash sale's paid of 0 becomes 4001, while the queue row keeps the original
    // text.
    void aSaleIsSentWithTotalsFromItsLinesAndStaysAsRecorded()
    {
        SyncFixture f;
        const QString payload = QStringLiteral(
            R"({"id":"S1","items":[{"productId":"A","quantity":2,"unitPrice":1500.4},)"
            R"({"productId":"B","quantity":1,"unitPrice":999.5}],"total":4000,"paymentMethod":"CASH","paid":0})");
        f.insertOutboxRow(QStringLiteral("S1"), QStringLiteral("/api/v1/sync/sales"), payload);
        f.server.script("POST", QStringLiteral("/api/v1/sync/sales"), FakeAnswer::json(200, "{}"));

        QCOMPARE(awaitTask(f.sync->syncPending()), 1);
        const FakeRequest sent = f.server.requestsTo(QStringLiteral("/api/v1/sync/sales")).at(0);
        QCOMPARE(sent.body, SyncService::normalizeSalePayload(payload).toUtf8());
        QVERIFY(sent.bodyJson().at("total") == Json(4001));
        QVERIFY(sent.bodyJson().at("paid") == Json(4001));
        // Reads the queue row directly to show that normalizing changes what is sent, not the
        // stored payload.
        const auto stored = awaitTask(f.database.run([](Connection& connection) {
            return connection.query(QStringLiteral("SELECT payload FROM sync_queue WHERE transaction_id = 'S1'"));
        }));
        QCOMPARE(stored.first().text(QStringLiteral("payload")), payload);
    }

    // Cases for normalizeSalePayload: recomputed amounts replace existing keys where they stand
    // and new keys are appended at the end, while payloads it cannot work from come back
    // unchanged.
    void normalizeSalePayloadRederivesTheAmounts_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("expected");
        const QString items =
            QStringLiteral(R"("items":[{"quantity":2,"unitPrice":1500.4},{"quantity":1,"unitPrice":999.5}])");
        // Cash with paid 0: the stale total of 1 becomes 4001, paid follows it, and changeAmount
        // is 0.
        QTest::newRow("cash sale paid 0")
            << QStringLiteral(R"({%1,"paymentMethod":"CASH","paid":0,"total":1})").arg(items)
            << QStringLiteral(R"({%1,"paymentMethod":"CASH","paid":4001,"total":4001,"checkoutTotal":4001,)"
                              R"("changeAmount":0})")
                   .arg(items);
        // Total 4001 is the line sum. checkoutTotal is that minus the 1.4 discount plus the 400
        // tax, 4399.6, shown as 4400. Change is 5000 minus 4400, that is 600.
        QTest::newRow("discount, tax and change")
            << QStringLiteral(R"({%1,"discount":1.4,"tax":400,"paid":5000})").arg(items)
            << QStringLiteral(
                   R"({%1,"discount":1.4,"tax":400,"paid":5000,"total":4001,"checkoutTotal":4400,"changeAmount":600})")
                   .arg(items);
        // A credit method, written with blanks around it, keeps paid at 0 and gets no
        // changeAmount.
        QTest::newRow("credit keeps paid") << QStringLiteral(R"({%1,"paymentMethod":" kredit ","paid":0})").arg(items)
                                           << QStringLiteral(R"({%1,"paymentMethod":" kredit ","paid":0,"total":4001,)"
                                                             R"("checkoutTotal":4001})")
                                                  .arg(items);
        // With payment splits, paid stays as given and no change is derived.
        QTest::newRow("split keeps paid")
            << QStringLiteral(R"({%1,"paymentSplits":[{"method":"CASH"}],"paid":10})").arg(items)
            << QStringLiteral(R"({%1,"paymentSplits":[{"method":"CASH"}],"paid":10,"total":4001,"checkoutTotal":4001})")
                   .arg(items);
        // A discount above the 4001 line sum leaves the payload exactly as it was.
        const QString discounted = QStringLiteral(R"({%1,"discount":4500})").arg(items);
        QTest::newRow("discount above total") << discounted << discounted;
        // A zero quantity, an empty item list and text that is not JSON are also returned
        // untouched.
        const QString zeroQuantity = QStringLiteral(R"({"items":[{"quantity":0,"unitPrice":5}]})");
        QTest::newRow("zero quantity") << zeroQuantity << zeroQuantity;
        QTest::newRow("no items") << QStringLiteral(R"({"items":[]})") << QStringLiteral(R"({"items":[]})");
        QTest::newRow("not json") << QStringLiteral("nope") << QStringLiteral("nope");
    }

    void normalizeSalePayloadRederivesTheAmounts()
    {
        QFETCH(QString, payload);
        QFETCH(QString, expected);
        QCOMPARE(SyncService::normalizeSalePayload(payload), expected);
    }

    // A discount given as a string is caught before sending: the row's error names discount and
    // the server sees no request.
    void aSaleWhoseDiscountIsNotANumberFailsItsRow()
    {
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("S1"), QStringLiteral("/api/v1/sync/sales"),
                          QStringLiteral(R"({"items":[{"quantity":1,"unitPrice":5}],"discount":"x"})"));
        QCOMPARE(awaitTask(f.sync->syncPending()), 0);
        QVERIFY(f.outboxState(QStringLiteral("S1")).lastError.contains(QLatin1String("discount")));
        QCOMPARE(f.server.requests().size(), 0);
    }

    // Legacy queue kinds the service refuses to replay; each row's error must begin with the
    // prefix given here.
    void kindsThatAreNotReplayedFailLocally_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("invoice approval") << "POST"
                                          << "/api/v1/financial/customer-invoices/I1/approve"
                                          << "{}"
                                          << "Tindakan keuangan lama memerlukan pemeriksaan di server. Periksa dokumen";
        QTest::newRow("unknown finance") << "POST"
                                         << "/api/v1/financial/journal"
                                         << "{}"
                                         << "Tindakan keuangan lama memerlukan pemeriksaan di server. Periksa dokumen";
        QTest::newRow("loyalty") << "POST"
                                 << "/api/v1/commercial/loyalty/accounts/C1/adjust"
                                 << "{}"
                                 << "Tindakan komersial lama";
        QTest::newRow("notification") << "POST"
                                      << "/api/v1/operations/notifications/N1/assign"
                                      << "{}"
                                      << "Notifikasi lama";
        QTest::newRow("approval rules") << "POST"
                                        << "/api/v1/purchasing/approval-rules"
                                        << "{}"
                                        << "Matriks persetujuan PO lama";
        QTest::newRow("pricing decision") << "POST"
                                          << "/api/v1/pricing/rules/R1/decision"
                                          << R"({"id":"R1"})"
                                          << "Aturan harga lama";
        // An id made only of blanks counts as missing.
        QTest::newRow("pricing without id") << "POST"
                                            << "/api/v1/pricing/rules"
                                            << R"({"id":" "})"
                                            << "Aturan harga lama";
        // A PUT to the expenses collection path is refused though its payload has an id.
        QTest::newRow("expense put") << "PUT"
                                     << "/api/v1/financial/expenses"
                                     << R"({"id":"E1"})"
                                     << "Biaya lama tidak memiliki ID";
        QTest::newRow("cash without id") << "POST"
                                         << "/api/v1/financial/cash-transactions"
                                         << "{}"
                                         << "Tindakan keuangan lama memerlukan pemeriksaan di server. Periksa mutasi";
        // A list payload for inventory batches is refused as well.
        QTest::newRow("batch without id") << "POST"
                                          << "/api/v1/commercial/inventory-batches"
                                          << "[]"
                                          << "Penerimaan batch lama";
    }

    // Each kind fails locally: nothing is counted and no request reaches the server.
    void kindsThatAreNotReplayedFailLocally()
    {
        QFETCH(QString, method);
        QFETCH(QString, endpoint);
        QFETCH(QString, payload);
        QFETCH(QString, prefix);
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("OLD"), endpoint, payload, method);
        QCOMPARE(awaitTask(f.sync->syncPending()), 0);
        const QString error = f.outboxState(QStringLiteral("OLD")).lastError;
        QVERIFY2(error.startsWith(prefix), qPrintable(error));
        QCOMPARE(f.server.requests().size(), 0);
    }

    // isLegacyUnsafeFinancialWriteQueue lets these current finance paths through, and a card fee
    // row both syncs and marks its merchant_card_fees record synced.
    void currentFinanceKindsAreSent()
    {
        for (const char* endpoint : {"/api/v1/financial/budgets", "/api/v1/financial/ledger/accounts/defaults",
                                     "/api/v1/financial/cash-drawers/D1/close"})
            QVERIFY(!SyncService::isLegacyUnsafeFinancialWriteQueue(QLatin1String(endpoint)));
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("CARD-FEE-F1"), QStringLiteral("/api/v1/financial/reconciliation/card-fees"),
                          QStringLiteral(R"({"id":"F1","feeAmount":100})"));
        f.server.script("POST", QStringLiteral("/api/v1/financial/reconciliation/card-fees"),
                        FakeAnswer::json(200, "{}"));
        // The fee record must exist before the pass, so the push has a record whose sync_status it
        // can set.
        awaitTask(f.database.run([](Connection& connection) {
            connection.execute(
                QStringLiteral("INSERT INTO merchant_card_fees (id, sale_id, branch_id, occurred_at, gross_amount, "
                               "fee_amount, actor_id) VALUES ('F1', 'S1', 'BRANCH-001', '2024-05-01', 10000, 100, "
                               "'USR-001')"));
        }));
        QCOMPARE(awaitTask(f.sync->syncPending()), 1);
        const auto fee = awaitTask(f.database.run([](Connection& connection) {
            return connection.query(QStringLiteral("SELECT sync_status FROM merchant_card_fees WHERE id = 'F1'"));
        }));
        QCOMPARE(fee.first().text(QStringLiteral("sync_status")), QStringLiteral("synced"));
    }

    // A drawer open sends its JSON fields as a query string in payload order, with the space
    // encoded as %20 and an empty body; the 409 becomes a drawer-specific message.
    void aCashDrawerActionSendsItsParametersAsTheQuery()
    {
        SyncFixture f;
        const QString open = QStringLiteral("/api/v1/financial/cash-drawers/D1/open");
        f.insertOutboxRow(QStringLiteral("DRAWER"), open,
                          QStringLiteral(R"({"assignedTo":"Kasir Satu","openingBalance":50000})"));
        f.server.script("POST", open, FakeAnswer::reply(409, "open"));
        QCOMPARE(awaitTask(f.sync->syncPending()), 0);
        const FakeRequest sent = f.server.requestsTo(open).at(0);
        QCOMPARE(sent.target, open + QStringLiteral("?assignedTo=Kasir%20Satu&openingBalance=50000"));
        QVERIFY(sent.body.isEmpty());
        QVERIFY(f.outboxState(QStringLiteral("DRAWER")).lastError.startsWith(QLatin1String("Laci tidak dapat dibuka")));
    }

    // A voucher release for a sale that is still queued here is marked synced without being sent,
    // while a release for a sale not in the queue goes out as a DELETE.
    void aVoucherOfASaleRecordedHereIsNotReleased()
    {
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("S 1"), QStringLiteral("/api/v1/sync/sales"),
                          QStringLiteral(R"({"id":"S 1","items":[]})"), QStringLiteral("POST"), 0);
        f.insertOutboxRow(QStringLiteral("VOUCHER-RELEASE-S 1"),
                          QStringLiteral("/api/v1/sync/sales/voucher-reservations/S%201"), QStringLiteral("{}"),
                          QStringLiteral("DELETE"), 1);
        f.insertOutboxRow(QStringLiteral("VOUCHER-RELEASE-S2"),
                          QStringLiteral("/api/v1/sync/sales/voucher-reservations/S2"), QStringLiteral("{}"),
                          QStringLiteral("DELETE"), 2);
        // The sale itself fails with 503, so it is still pending when its release is reached.
        f.server.script("POST", QStringLiteral("/api/v1/sync/sales"), FakeAnswer::reply(503));
        f.server.script("DELETE", QStringLiteral("/api/v1/sync/sales/voucher-reservations/S2"), FakeAnswer::reply(204));

        QCOMPARE(awaitTask(f.sync->syncPending()), 1);
        QCOMPARE(f.outboxState(QStringLiteral("VOUCHER-RELEASE-S 1")).status, QStringLiteral("synced"));
        // The release path encodes the sale id S 1 as S%201, and no request goes there.
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/sync/sales/voucher-reservations/S%201")).size(), 0);
        const FakeRequest released =
            f.server.requestsTo(QStringLiteral("/api/v1/sync/sales/voucher-reservations/S2")).at(0);
        QVERIFY(released.body.isEmpty());
        // The sent release has an empty body and a 36-character idempotency key.
        QCOMPARE(released.header("idempotency-key").size(), 36);
    }

    // Customer rows go to the bulk path first; a 404 there makes the pass fall back to one request
    // per row, and the next pass tries bulk again.
    void newCustomersGoInOneBulkRequest()
    {
        SyncFixture f;
        const QString customers = QStringLiteral("/api/v1/admin/customers");
        f.insertOutboxRow(QStringLiteral("MASTER-CUSTOMER-C1"), customers, QStringLiteral(R"({"id":"C1"})"),
                          QStringLiteral("POST"), 0);
        f.insertOutboxRow(QStringLiteral("MASTER-CUSTOMER-C2"), customers, QStringLiteral(R"({"id":"C2"})"),
                          QStringLiteral("POST"), 1);
        f.server.script("POST", customers + QStringLiteral("/bulk"), {FakeAnswer::reply(404), FakeAnswer::reply(200)});
        f.server.script("POST", customers, FakeAnswer::json(200, "{}"));

        // No bulk endpoint: row by row.
        QCOMPARE(awaitTask(f.sync->syncPending()), 2);
        QCOMPARE(f.server.requestsTo(customers).size(), 2);

        // Resets every queue row to pending, so the same two customers are pushed again.
        awaitTask(f.database.run([](Connection& connection) {
            connection.execute(QStringLiteral("UPDATE sync_queue SET status = 'pending'"));
        }));
        QCOMPARE(awaitTask(f.sync->syncPending()), 2);
        const auto bulk = f.server.requestsTo(customers + QStringLiteral("/bulk"));
        QCOMPARE(bulk.size(), 2);
        // The second bulk request carries both payloads as one JSON array in queue order.
        QCOMPARE(bulk.at(1).body, QByteArray(R"([{"id":"C1"},{"id":"C2"}])"));
        // The bulk key comes from BULK-CUSTOMERS, each row id and the array body, joined by
        // newlines.
        QCOMPARE(bulk.at(1).header("idempotency-key"),
                 SyncService::stableSyncKey(QStringLiteral("BULK-CUSTOMERS\nMASTER-CUSTOMER-C1\nMASTER-CUSTOMER-C2\n"
                                                           R"([{"id":"C1"},{"id":"C2"}])"))
                     .toUtf8());
        QCOMPARE(f.outboxState(QStringLiteral("MASTER-CUSTOMER-C2")).status, QStringLiteral("synced"));
    }

    // A success status is accepted only with an empty or blank body or a JSON object or list;
    // HTML, plain text and broken JSON leave the row pending.
    void anAcceptanceThatIsNoJsonLeavesTheRowPending_data()
    {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("captive portal page")
            << FakeAnswer::reply(200, "<!DOCTYPE html><html><body>Masuk Wi-Fi</body></html>", "text/html") << false;
        QTest::newRow("malformed JSON") << FakeAnswer::json(201, "{\"id\":") << false;
        QTest::newRow("plain text") << FakeAnswer::reply(200, "OK") << false;
        QTest::newRow("empty") << FakeAnswer::reply(204) << true;
        QTest::newRow("blanks") << FakeAnswer::reply(200, " \r\n") << true;
        QTest::newRow("a JSON object") << FakeAnswer::json(200, "{\"status\":\"ok\"}") << true;
        QTest::newRow("a JSON list") << FakeAnswer::json(200, "[]") << true;
    }

    void anAcceptanceThatIsNoJsonLeavesTheRowPending()
    {
        QFETCH(FakeAnswer, answer);
        QFETCH(bool, accepted);
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("MASTER-PRODUCT-P1"), kProducts, productPayload(1));
        f.server.script("POST", kProducts, answer);

        // A rejected answer counts one attempt but leaves the status pending.
        QCOMPARE(awaitTask(f.sync->syncPending()), accepted ? 1 : 0);
        const auto state = f.outboxState(QStringLiteral("MASTER-PRODUCT-P1"));
        QCOMPARE(state.status, accepted ? QStringLiteral("synced") : QStringLiteral("pending"));
        if (!accepted) {
            QCOMPARE(state.lastError, QStringLiteral("Format respons server tidak valid"));
            QCOMPARE(state.attempts, 1);
        }
    }

    // The accepted field must be a JSON boolean: text, a number or null make the answer
    // unreadable, false is a refusal with its own message, and true syncs; both the sales and
    // products paths are checked.
    void anAnswerThatDoesNotAcceptTheRowLeavesItPending_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        const QString unreadable = QStringLiteral("Format respons server tidak valid");
        for (const QString& endpoint : {QStringLiteral("/api/v1/sync/sales"), kProducts}) {
            const QByteArray path = endpoint.toUtf8();
            QTest::addRow("%s: accepted as the text false", path.constData())
                << endpoint << QByteArray(R"({"accepted":"false"})") << unreadable;
            QTest::addRow("%s: accepted as the text true", path.constData())
                << endpoint << QByteArray(R"({"accepted":"true"})") << unreadable;
            QTest::addRow("%s: accepted as 1", path.constData())
                << endpoint << QByteArray(R"({"accepted":1})") << unreadable;
            QTest::addRow("%s: accepted null", path.constData())
                << endpoint << QByteArray(R"({"accepted":null})") << unreadable;
            QTest::addRow("%s: accepted false", path.constData())
                << endpoint << QByteArray(R"({"id":"S1","accepted":false})")
                << QStringLiteral("Server tidak menerima perubahan ini");
            QTest::addRow("%s: accepted true", path.constData())
                << endpoint << QByteArray(R"({"id":"S1","accepted":true})") << QString();
        }
    }

    void anAnswerThatDoesNotAcceptTheRowLeavesItPending()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("S1"), endpoint, QStringLiteral(R"({"id":"S1"})"));
        f.server.script("POST", endpoint, FakeAnswer::json(200, answer));

        // An empty expected error marks the accepting case, the only one counted as synced.
        QCOMPARE(awaitTask(f.sync->syncPending()), error.isEmpty() ? 1 : 0);
        const auto state = f.outboxState(QStringLiteral("S1"));
        QCOMPARE(state.status, error.isEmpty() ? QStringLiteral("synced") : QStringLiteral("pending"));
        QCOMPARE(state.lastError, error);
    }

    // Bulk customer answers that do not accept the batch, each with the error the call must fail
    // with.
    void aBulkAnswerThatIsNoAcceptanceMarksNoCustomer_data()
    {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("proxy page") << FakeAnswer::reply(200, "<html>proxy</html>", "text/html")
                                    << "Format respons server tidak valid";
        QTest::newRow("accepted as text")
            << FakeAnswer::json(200, R"({"accepted":"false"})") << "Format respons server tidak valid";
        QTest::newRow("accepted false") << FakeAnswer::json(200, R"({"accepted":false})")
                                        << "Server tidak menerima perubahan ini";
    }

    // A bulk answer that does not accept the batch fails the whole call with its error and leaves
    // both customers pending.
    void aBulkAnswerThatIsNoAcceptanceMarksNoCustomer()
    {
        QFETCH(FakeAnswer, answer);
        QFETCH(QString, error);
        SyncFixture f;
        const QString customers = QStringLiteral("/api/v1/admin/customers");
        for (int i = 1; i <= 2; ++i)
            f.insertOutboxRow(QStringLiteral("MASTER-CUSTOMER-C%1").arg(i), customers,
                              QStringLiteral(R"({"id":"C%1"})").arg(i), QStringLiteral("POST"), i);
        f.server.script("POST", customers + QStringLiteral("/bulk"), answer);

        QCOMPARE(failureOf(f.sync->syncPending()), error);
        QCOMPARE(f.outboxState(QStringLiteral("MASTER-CUSTOMER-C1")).status, QStringLiteral("pending"));
        QCOMPARE(f.outboxState(QStringLiteral("MASTER-CUSTOMER-C2")).status, QStringLiteral("pending"));
    }

    // A push needs a device id and an open session; either one missing fails the call before any
    // request, also when a single sale is asked for.
    void thePushNeedsALinkedDeviceAndASession()
    {
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("MASTER-PRODUCT-P1"), kProducts, productPayload(1));
        // Checked first: with no device id the call fails with the device message.
        f.deviceId.clear();
        QVERIFY(failureOf(f.sync->syncPending()).startsWith(QLatin1String("Perangkat ini belum terhubung")));
        f.deviceId = QStringLiteral("DEV-1");
        f.session->close();
        QCOMPARE(failureOf(f.sync->syncPending()),
                 QStringLiteral("Masuk kembali saat server online untuk mengaktifkan sesi sinkronisasi"));
        QCOMPARE(failureOf(f.sync->syncPending(QStringLiteral("S9"))),
                 QStringLiteral("Masuk kembali saat server online untuk mengaktifkan sesi sinkronisasi"));
        QCOMPARE(f.server.requests().size(), 0);
    }

    // Customers imported offline keep their local id until a push. The push then gives them a
    // name-based UUID scoped by the device id and rewrites references such as the sale's
    // customerId before the batch is read.
    void importedCustomersAreRekeyedBeforeTheBatchIsRead()
    {
        SyncFixture f;
        // The import queues a customer row of its own, which is why the pass below syncs two rows
        // though only the sale is inserted by hand.
        awaitTask(f.database.masterDataImport().importMasterRowsOffline(
            QStringLiteral("U1"), QStringLiteral("BRANCH-001"),
            {Row{{QStringLiteral("id"), QStringLiteral("C-001")}, {QStringLiteral("name"), QStringLiteral("Budi")}}},
            QStringLiteral("customers")));
        f.insertOutboxRow(QStringLiteral("S1"), QStringLiteral("/api/v1/sync/sales"),
                          QStringLiteral(R"({"id":"S1","customerId":"C-001"})"), QStringLiteral("POST"), 1);
        f.server.script("POST", QStringLiteral("/api/v1/admin/customers"), FakeAnswer::json(200, "{}"));
        f.server.script("POST", QStringLiteral("/api/v1/sync/sales"), FakeAnswer::json(200, "{}"));
        const auto customerIds = [&f] {
            QStringList ids;
            for (const Row& row : awaitTask(f.database.run([](Connection& connection) {
                     return connection.query(QStringLiteral("SELECT id FROM customers WHERE name = 'Budi'"));
                 })))
                ids.append(row.text(QStringLiteral("id")));
            return ids;
        };

        // Without a linked device the push stops before it touches anything.
        f.deviceId.clear();
        // With no device id the call fails before the rekey, so the local id C-001 stays.
        QVERIFY(failureOf(f.sync->syncPending()).startsWith(QLatin1String("Perangkat ini belum terhubung")));
        QCOMPARE(customerIds(), QStringList{QStringLiteral("C-001")});

        // The device identifier is the installation's scope of the new key.
        f.deviceId = QStringLiteral("DEV-1");
        // Two rows sync: the rekeyed customer and the sale that points to it.
        QCOMPARE(awaitTask(f.sync->syncPending()), 2);
        // The expected key is a version 5 UUID over a fixed namespace and the text
        // tessaly-pos/customer/, the device id and the old id.
        const QString serverKey = QUuid::createUuidV5(QUuid(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8")),
                                                      QByteArray("tessaly-pos/customer/DEV-1/C-001"))
                                      .toString(QUuid::WithoutBraces);
        QCOMPARE(customerIds(), QStringList{serverKey});
        QVERIFY(f.server.requestsTo(QStringLiteral("/api/v1/admin/customers")).at(0).bodyJson().at("id") ==
                Json(toStdString(serverKey)));
        QVERIFY(f.server.requestsTo(QStringLiteral("/api/v1/sync/sales")).at(0).bodyJson().at("customerId") ==
                Json(toStdString(serverKey)));
        // The queue row id follows the new key as well.
        QCOMPARE(f.outboxState(QStringLiteral("MASTER-CUSTOMER-") + serverKey).status, QStringLiteral("synced"));
    }

    // After a 409 the service lists the server's orders; only when id, supplier and branch all
    // match are the row marked synced and the draft SENT.
    void aPurchaseOrderTheServerHoldsMarksItsDraftSent_data()
    {
        QTest::addColumn<int>("listStatus");
        QTest::addColumn<QByteArray>("serverOrders");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<QString>("draftStatus");
        QTest::newRow("same order") << 200 << QByteArray(R"([{"id":"PO-1","supplier_id":"S1","branch_id":"B1"}])") << 1
                                    << "SENT";
        // Same id and supplier but branch B2 against the draft's B1 keeps both pending.
        QTest::newRow("other branch") << 200 << QByteArray(R"([{"id":"PO-1","supplier_id":"S1","branch_id":"B2"}])")
                                      << 0 << "PENDING";
        // A failed list call gives no proof, so the row and the draft stay pending.
        QTest::newRow("list refused") << 500 << QByteArray("[]") << 0 << "PENDING";
    }

    void aPurchaseOrderTheServerHoldsMarksItsDraftSent()
    {
        QFETCH(int, listStatus);
        QFETCH(QByteArray, serverOrders);
        QFETCH(int, accepted);
        QFETCH(QString, draftStatus);
        SyncFixture f;
        const QString orders = QStringLiteral("/api/v1/purchasing/purchase-orders");
        // The draft uses camelCase field names while the server list uses snake_case, so the match
        // has to read both.
        const Json order{{"id", "PO-1"}, {"supplierId", "S1"}, {"branchId", "B1"}};
        awaitTask(f.database.purchaseDrafts().saveLocalPurchaseOrderDraft(QStringLiteral("U1"), QStringLiteral("PO-1"),
                                                                          order));
        f.insertOutboxRow(QStringLiteral("PO-1"), orders, toJsonText(order));
        f.server.script("POST", orders, FakeAnswer::reply(409, "exists"));
        f.server.script("GET", orders, FakeAnswer::json(listStatus, serverOrders));

        QCOMPARE(awaitTask(f.sync->syncPending()), accepted);
        QCOMPARE(f.outboxState(QStringLiteral("PO-1")).status,
                 accepted ? QStringLiteral("synced") : QStringLiteral("pending"));
        // The one draft is still there in every case; only its status differs.
        const QList<Row> drafts = awaitTask(f.database.purchaseDrafts().localPurchaseOrderDrafts());
        QCOMPARE(drafts.size(), 1);
        QCOMPARE(drafts.first().text(QStringLiteral("status")), draftStatus);
    }

    // Passing a sale id pushes that sale alone; the product row ahead of it is not sent, and no
    // product answer is scripted.
    void oneSaleAloneIsPushedOnRequest()
    {
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("MASTER-PRODUCT-P1"), kProducts, productPayload(1), QStringLiteral("POST"), 0);
        f.insertOutboxRow(QStringLiteral("S1"), QStringLiteral("/api/v1/sync/sales"), QStringLiteral(R"({"id":"S1"})"),
                          QStringLiteral("POST"), 1);
        f.server.script("POST", QStringLiteral("/api/v1/sync/sales"), FakeAnswer::json(200, "{}"));
        QCOMPARE(awaitTask(f.sync->syncPending(QStringLiteral("S1"))), 1);
        QCOMPARE(f.server.requests().size(), 1);
        // S1 is synced now, so asking for it again fails with a not-found message.
        QCOMPARE(failureOf(f.sync->syncPending(QStringLiteral("S1"))),
                 QStringLiteral("Antrean penjualan tidak ditemukan untuk S1"));
    }
};

// The test class is declared in this file, so its moc output is included right after.
TESSALY_TEST(SyncOutboxPushTest)
#include "sync_outbox_push_test.moc"
