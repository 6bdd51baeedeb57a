/*
 * Exercises the purchasing and stock calls of the sync service against a scripted fake server,
 * building a fresh SyncFixture in every test. Each test scripts answers by method and path on
 * f.server, starts a call on f.sync, and then either waits for it with awaitTask or reads its
 * failure with failureText. It then checks the recorded requests for count, target, body and
 * headers. Some tests advance the fixture clock to reach a timeout, close the session to check
 * refusals made before sending, or script a token renewal to check the retry after a 401.
 */
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Base paths that the tests extend with percent-encoded ids and action suffixes; requestsTo
// matches the whole target, so a suffix changes which requests are counted.
const QString kPurchaseOrders = QStringLiteral("/api/v1/purchasing/purchase-orders");
const QString kSecureAssets = QStringLiteral("/api/v1/purchasing/secure-assets");
const QString kTransfers = QStringLiteral("/api/v1/admin/stock-transfers");
const QString kVariances = QStringLiteral("/api/v1/admin/inventory-variances");
// Compared verbatim with the failure of an order whose total exceeds its limit, so any change to
// the service's wording must be made here too.
const QString kOverLimit = QStringLiteral(
    "Nilai PO melebihi batas kewenangan penandatangan. Kosongkan batas persetujuan draf jika memang tidak berlaku.");

// Worth 2.5 × 40,000 − 5,000 + 10,000 + 15,000 + 5,000 = 125,000.
Json orderWithLimit(const Json& approvalLimit)
{
    // The tax is given as text and the items array ends with the non-object entry "note"; the
    // "equal" row still expects 125000 to pass, so the total must read the text tax and skip the
    // non-object item.
    return Json{{"id", "PO-1"},
                {"supplierId", "SUP-1"},
                {"branchId", "BRANCH-001"},
                {"discount", 5000},
                {"tax", "10000"},
                {"shippingCost", 15000},
                {"otherCost", 5000},
                {"approvalLimit", approvalLimit},
                {"items", Json::array({Json{{"productId", "P1"}, {"quantity", 2.5}, {"unitCost", 40000}}, "note"})}};
}

}  // namespace

// Each private slot is one QTest case, and each slot ending in _data supplies the rows for the
// slot of the same name.
class SyncPurchasingStockTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The limit column holds raw JSON. Exactly 125000 passes and 124999 is refused, whether it is
    // a number or the text "124999". Null, a text that is not a number, and -1 all let the order
    // through.
    void anOrderIsSentOnlyWithinItsApprovalLimit_data()
    {
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<bool>("sent");
        QTest::newRow("equal") << QByteArray("125000") << true;
        QTest::newRow("one rupiah less") << QByteArray("124999") << false;
        QTest::newRow("as text") << QByteArray("\"124999\"") << false;
        QTest::newRow("none") << QByteArray("null") << true;
        QTest::newRow("unreadable") << QByteArray("\"tanpa batas\"") << true;
        QTest::newRow("negative") << QByteArray("-1") << true;
    }

    void anOrderIsSentOnlyWithinItsApprovalLimit()
    {
        QFETCH(QByteArray, limit);
        QFETCH(bool, sent);
        SyncFixture f;
        f.server.script("POST", kPurchaseOrders, FakeAnswer::json(200, "{}"));

        // When the order is refused, the check below expects zero POSTs, so the limit check
        // happens before anything is sent.
        auto creating = f.sync->createPurchaseOrder(orderWithLimit(parseJson(limit)));
        if (sent)
            awaitTask(std::move(creating));
        else
            QCOMPARE(failureText(std::move(creating)), kOverLimit);
        QCOMPARE(f.server.requestsTo(kPurchaseOrders).size(), sent ? 1 : 0);
    }

    void aLostAnswerCountsAsDoneOnlyWhenTheServerHoldsTheOrder_data()
    {
        // An empty serverOrders value stands for a list request that the server refuses with 500.
        QTest::addColumn<QByteArray>("serverOrders");
        QTest::addColumn<bool>("done");
        QTest::newRow("same order") << QByteArray(R"([{"id":"PO-1","supplier_id":"SUP-1","branch_id":"BRANCH-001"}])")
                                    << true;
        QTest::newRow("other branch") << QByteArray(R"([{"id":"PO-1","supplier_id":"SUP-1","branch_id":"B2"}])")
                                      << false;
        QTest::newRow("list refused") << QByteArray() << false;
    }

    void aLostAnswerCountsAsDoneOnlyWhenTheServerHoldsTheOrder()
    {
        QFETCH(QByteArray, serverOrders);
        QFETCH(bool, done);
        SyncFixture f;
        // The POST is recorded but never answered, so the outcome depends only on the clock and
        // the follow-up order list.
        f.server.script("POST", kPurchaseOrders, FakeAnswer::stall());
        f.server.script("GET", kPurchaseOrders,
                        serverOrders.isEmpty() ? FakeAnswer::reply(500) : FakeAnswer::json(200, serverOrders));

        auto creating = f.sync->createPurchaseOrder(orderWithLimit(nullptr));
        // Waits until the stalled POST is recorded, so the clock advance lands after the request
        // went out.
        QTRY_COMPARE(f.server.requestsTo(kPurchaseOrders).size(), 1);
        // After 15 s of fake time the call ends either way. Only a listed order whose id, supplier
        // and branch all match counts as done; a different branch or a refused list gives a
        // failure containing "timeout".
        f.clock.advance(15s);
        if (done)
            awaitTask(std::move(creating));
        else
            QVERIFY(failureText(std::move(creating)).contains(QLatin1String("timeout")));
    }

    void aRefusedOrderIsNotLookedFor()
    {
        SyncFixture f;
        // A 409 is a clear answer, unlike a stall.
        f.server.script("POST", kPurchaseOrders, FakeAnswer::reply(409, "exists"));

        QCOMPARE(failureText(f.sync->createPurchaseOrder(orderWithLimit(nullptr))),
                 QStringLiteral("Server menolak permintaan (HTTP 409): exists"));
        // One recorded request shows that no order-list lookup followed the refusal.
        QCOMPARE(f.server.requests().size(), 1);
    }

    void theDeskAddressesOrdersByTheirEncodedId()
    {
        SyncFixture f;
        // The id "PO/1" appears as PO%2F1, so its slash stays inside one path segment.
        const QString order = kPurchaseOrders + QStringLiteral("/PO%2F1");
        // The approve call's second argument becomes the expectedSequenceNo query parameter.
        f.server.script("POST", order + QStringLiteral("/approve?expectedSequenceNo=2"), FakeAnswer::json(200, "{}"));
        f.server.script("POST", order + QStringLiteral("/supplier-link"),
                        FakeAnswer::json(200, R"({"url":"u","expiresAt":"e"})"));
        f.server.script("GET", order + QStringLiteral("/items"), FakeAnswer::json(200, R"([{"productId":"P1"}])"));
        f.server.script("PUT", order + QStringLiteral("/secure-assets"), FakeAnswer::reply(204));

        awaitTask(f.sync->approvePurchaseOrder(QStringLiteral("PO/1"), 2));
        QCOMPARE(awaitTask(f.sync->createSupplierApprovalLink(QStringLiteral("PO/1"))).dump(),
                 std::string(R"({"url":"u","expiresAt":"e"})"));
        QCOMPARE(awaitTask(f.sync->purchaseOrderItems(QStringLiteral("PO/1"))).size(), 1);
        awaitTask(
            f.sync->assignPurchaseSecureAssets(QStringLiteral("PO/1"), QStringLiteral("A1"), QStringLiteral("A2")));
        awaitTask(f.sync->assignPurchaseSecureAssets(QStringLiteral("PO/1"), std::nullopt, QStringLiteral("A2")));

        const auto requests = f.server.requests();
        // The requests are in call order: approve, supplier link, items, then the two asset
        // assignments.
        QCOMPARE(requests.size(), 5);
        QVERIFY(requests.at(0).body.isEmpty());
        // Approve sends an empty body but still carries an idempotency key.
        QVERIFY(!requests.at(0).header("idempotency-key").isEmpty());
        // The caller passes only the id; validHours 72 is added by the service.
        QCOMPARE(requests.at(1).bodyJson().dump(), std::string(R"({"validHours":72})"));
        QCOMPARE(requests.at(3).bodyJson().dump(),
                 std::string(R"({"approvedSignatureAssetId":"A1","companyStampAssetId":"A2"})"));
        // A missing signature asset is sent as an explicit null rather than being left out.
        QCOMPARE(requests.at(4).bodyJson().dump(),
                 std::string(R"({"approvedSignatureAssetId":null,"companyStampAssetId":"A2"})"));
    }

    void deskActionsSendTheirMethodPathAndBody()
    {
        SyncFixture f;
        const QString order = kPurchaseOrders + QStringLiteral("/PO-1");
        // All four actions get the same answer, but only the revision's result is compared below.
        for (const QString& action : {QStringLiteral("/submit"), QStringLiteral("/send"), QStringLiteral("/receive"),
                                      QStringLiteral("/revision")})
            f.server.script("POST", order + action, FakeAnswer::json(200, R"({"documentNumber":"PO-1-R1"})"));
        f.server.script("PUT", order + QStringLiteral("/signatories"), FakeAnswer::reply(204));
        f.server.script("POST", QStringLiteral("/api/v1/purchasing/approval-rules"), FakeAnswer::json(200, "{}"));

        awaitTask(f.sync->submitPurchaseOrder(QStringLiteral("PO-1")));
        awaitTask(f.sync->sendPurchaseOrder(QStringLiteral("PO-1")));
        awaitTask(f.sync->receivePurchaseOrder(QStringLiteral("PO-1"), Json{{"requestId", "RQ-1"}}));
        QCOMPARE(awaitTask(f.sync->revisePurchaseOrder(QStringLiteral("PO-1"), QStringLiteral("Harga naik"),
                                                       QStringLiteral("RQ-2")))
                     .dump(),
                 std::string(R"({"documentNumber":"PO-1-R1"})"));
        awaitTask(f.sync->updatePurchaseOrderSignatories(QStringLiteral("PO-1"), Json{{"approvedName", "Budi"}}));
        awaitTask(f.sync->savePurchaseApprovalRule(Json{{"sequenceNo", 1}}, QStringLiteral("otp-1")));

        const auto requests = f.server.requests();
        // Six requests, one per call. Index 4 is the signatories PUT and index 5 is the approval
        // rule, whose second argument travels as the sensitive-action token header.
        QCOMPARE(requests.size(), 6);
        QVERIFY(requests.at(0).body.isEmpty());
        QCOMPARE(requests.at(2).bodyJson().dump(), std::string(R"({"requestId":"RQ-1"})"));
        // The reason and the requestId passed to revisePurchaseOrder both go into the body.
        QCOMPARE(requests.at(3).bodyJson().dump(), std::string(R"({"reason":"Harga naik","requestId":"RQ-2"})"));
        QCOMPARE(requests.at(4).method, QByteArray("PUT"));
        QCOMPARE(requests.at(5).header("x-sensitive-action-token"), QByteArray("otp-1"));
        // Every desk action, including the PUT, carries an idempotency key.
        for (const FakeRequest& request : requests)
            QVERIFY(!request.header("idempotency-key").isEmpty());
    }

    void recommendationsAskForFixedDays()
    {
        SyncFixture f;
        f.server.script("GET", QStringLiteral("/api/v1/purchasing/recommendations"), FakeAnswer::json(200, "[]"));

        awaitTask(f.sync->purchaseRecommendations(QStringLiteral("B 1")));
        // The space in the branch id is encoded as "+", and the three day counts are fixed at 30,
        // 7 and 3.
        QCOMPARE(
            f.server.requests().at(0).target,
            QStringLiteral("/api/v1/purchasing/recommendations?branchId=B+1&salesDays=30&leadTimeDays=7&safetyDays=3"));
    }

    void secureAssetBytesAreFetchedWithTheirOwnRepair_data()
    {
        QTest::addColumn<QList<FakeAnswer>>("answers");
        QTest::addColumn<QString>("failure");
        // The 401 rows rely on the renewal scripted in the test; a failure text ends with the last
        // status seen.
        QTest::newRow("200") << QList<FakeAnswer>{FakeAnswer::reply(200, "PNG")} << QString();
        QTest::newRow("401 then 200") << QList<FakeAnswer>{FakeAnswer::reply(401), FakeAnswer::reply(200, "PNG")}
                                      << QString();
        QTest::newRow("401 twice") << QList<FakeAnswer>{FakeAnswer::reply(401)}
                                   << QStringLiteral("Gambar tanda tangan tidak dapat dibuka (HTTP 401)");
        QTest::newRow("404") << QList<FakeAnswer>{FakeAnswer::reply(404)}
                             << QStringLiteral("Gambar tanda tangan tidak dapat dibuka (HTTP 404)");
        // 10 * 1024 * 1024 + 1 = 10,485,761 bytes, one byte past 10 MiB, which must be refused
        // with the size text.
        QTest::newRow("too large") << QList<FakeAnswer>{FakeAnswer::reply(200, QByteArray(10 * 1024 * 1024 + 1, 'x'))}
                                   << QStringLiteral("Unduhan dari server melebihi batas ukuran");
    }

    void secureAssetBytesAreFetchedWithTheirOwnRepair()
    {
        QFETCH(QList<FakeAnswer>, answers);
        QFETCH(QString, failure);
        SyncFixture f;
        // With a renewal scripted, a 401 can lead to a new access token and one more try.
        f.scriptRenewal(QStringLiteral("access-2"));
        // The asset id "A 1" is addressed as A%201, so a space in a path is percent-encoded rather
        // than written as "+".
        f.server.script("GET", kSecureAssets + QStringLiteral("/A%201"), answers);

        auto reading = f.sync->purchaseSecureAssetBytes(QStringLiteral("A 1"));
        if (failure.isEmpty())
            QCOMPARE(awaitTask(std::move(reading)), std::optional<QByteArray>("PNG"));
        else
            QCOMPARE(failureText(std::move(reading)), failure);
        // At most two reads: the first one plus a single retry after renewal.
        QVERIFY(f.server.requestsTo(kSecureAssets + QStringLiteral("/A%201")).size() <= 2);
    }

    void aMissingAssetIdSendsNothing()
    {
        SyncFixture f;
        // Both the literal text "null" and an empty id resolve to nullopt without sending any
        // request.
        QCOMPARE(awaitTask(f.sync->purchaseSecureAssetBytes(QStringLiteral("null"))), std::nullopt);
        QCOMPARE(awaitTask(f.sync->purchaseSecureAssetBytes(QString())), std::nullopt);
        QVERIFY(f.server.requests().isEmpty());
    }

    void aSecureAssetIsUploadedUnderItsKind()
    {
        SyncFixture f;
        // The file goes in the fixture's folder, so it lives only as long as f.
        const QString file = QDir(f.folder.path()).filePath(QStringLiteral("ttd.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("PNG");
        out.close();
        // The kind is given as "stamp" but the path uses STAMP.
        f.server.script("POST", kSecureAssets + QStringLiteral("/STAMP"), FakeAnswer::reply(200));

        // A 200 with an empty body yields an empty JSON object.
        QVERIFY(awaitTask(f.sync->uploadPurchaseSecureAsset(QStringLiteral("stamp"), file)) == Json::object());
        QCOMPARE(f.server.requestsTo(kSecureAssets + QStringLiteral("/STAMP")).size(), 1);
    }

    void aTransferNeedsASessionAndIsNeverRepaired()
    {
        SyncFixture f;
        f.scriptRenewal(QStringLiteral("access-2"));
        // A renewal is scripted, yet the check below expects only one request, so a 401 on a
        // transfer is not retried.
        f.server.script("POST", kTransfers, FakeAnswer::reply(401));

        QCOMPARE(failureText(f.sync->submitStockTransfer(Json{{"toBranchId", "B2"}, {"quantity", 1.0}})),
                 QStringLiteral("Server menolak transfer stok (HTTP 401)"));
        QCOMPARE(f.server.requests().size(), 1);
        // Once the session is closed, both transfer calls fail before sending, and the count stays
        // at 1.
        f.session->close();
        QCOMPARE(failureText(f.sync->submitStockTransfer(Json{{"toBranchId", "B2"}})),
                 QStringLiteral("Masuk saat online untuk mengelola transfer stok"));
        QCOMPARE(failureText(f.sync->updateStockTransfer(QStringLiteral("T1"), QStringLiteral("approve"))),
                 QStringLiteral("Masuk saat online untuk mengelola transfer stok"));
        QCOMPARE(f.server.requests().size(), 1);
    }

    void transferActionsCarryTheirBodyAndKey()
    {
        SyncFixture f;
        f.server.script("POST", kTransfers + QStringLiteral("/T%2F1/dispatch"), FakeAnswer::reply(204));
        f.server.script("POST", kTransfers + QStringLiteral("/T%2F1/receive"), FakeAnswer::reply(200));
        f.server.script("POST", kTransfers, FakeAnswer::reply(201));

        awaitTask(f.sync->updateStockTransfer(QStringLiteral("T/1"), QStringLiteral("dispatch")));
        awaitTask(f.sync->updateStockTransfer(QStringLiteral("T/1"), QStringLiteral("receive"),
                                              Json{{"id", "T-1"}, {"quantity", 2.0}}));
        awaitTask(f.sync->submitStockTransfer(Json{{"id", "T-1"}}));
        awaitTask(f.sync->submitStockTransfer(Json{{"id", "T-1"}}));

        const auto requests = f.server.requests();
        // A dispatch without a body still sends "{}" as JSON, with a generated 36-character key.
        QCOMPARE(requests.at(0).body, QByteArray("{}"));
        QCOMPARE(requests.at(0).header("content-type"), QByteArray("application/json"));
        QCOMPARE(requests.at(0).header("idempotency-key").size(), 36);
        // When the body has an id, the key is "transfer-" followed by the unpadded base64url of
        // "<path>:<id>". Two submits of the same id therefore share a key, which is also sent as
        // x-idempotency-key.
        const QByteArray onThePath =
            "transfer-" + QByteArray("/api/v1/admin/stock-transfers:T-1")
                              .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        QCOMPARE(requests.at(2).header("idempotency-key"), onThePath);
        QCOMPARE(requests.at(3).header("idempotency-key"), onThePath);
        QCOMPARE(requests.at(3).header("x-idempotency-key"), onThePath);
        QVERIFY(requests.at(1).header("idempotency-key").startsWith("transfer-"));
        // The receive call also has id T-1 in its body, but its key still differs from the submit
        // key.
        QVERIFY(requests.at(1).header("idempotency-key") != onThePath);
    }

    void aTransferRequestGoesWithTheKeyItIsGiven()
    {
        SyncFixture f;
        f.server.script("POST", kTransfers, FakeAnswer::reply(201));
        f.server.script("POST", kTransfers + QStringLiteral("/T1/receive"), FakeAnswer::reply(200));

        // A key passed in by the caller is sent as given instead of being derived.
        awaitTask(f.sync->submitStockTransfer(Json{{"id", "T-1"}}, QStringLiteral("key-1")));
        awaitTask(f.sync->updateStockTransfer(QStringLiteral("T1"), QStringLiteral("receive"), Json{{"quantity", 1.0}},
                                              QStringLiteral("key-2")));

        const auto requests = f.server.requests();
        QCOMPARE(requests.at(0).header("idempotency-key"), QByteArray("key-1"));
        QCOMPARE(requests.at(1).header("idempotency-key"), QByteArray("key-2"));
        // The quantity keeps its decimal form, 1.0, in the body.
        QCOMPARE(requests.at(1).body, QByteArray(R"({"quantity":1.0})"));
    }

    void stockListsReportTheirOwnTexts_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("badFormat");
        QTest::addColumn<QString>("refusal");
        // The rows give each list its target path and the two failure texts it must report.
        QTest::newRow("transfers") << QStringLiteral("transfers") << kTransfers + QStringLiteral("?branchId=B+1")
                                   << QStringLiteral("Format transfer server tidak valid")
                                   << QStringLiteral("Server menolak riwayat transfer (HTTP 500)");
        QTest::newRow("variances") << QStringLiteral("variances")
                                   << kVariances + QStringLiteral("?status=OPEN&branchId=B+1")
                                   << QStringLiteral("Format selisih stok tidak valid")
                                   << QStringLiteral("Server menolak daftar selisih stok (HTTP 500)");
        QTest::newRow("stock counts") << QStringLiteral("counts")
                                      << QStringLiteral("/api/v1/operations/stock-reconciliations?branchId=B+1")
                                      << QStringLiteral("Format stok opname tidak valid")
                                      << QStringLiteral("Server menolak daftar stok opname (HTTP 500)");
    }

    void stockListsReportTheirOwnTexts()
    {
        QFETCH(QString, list);
        QFETCH(QString, target);
        QFETCH(QString, badFormat);
        QFETCH(QString, refusal);
        SyncFixture f;
        // These lists are asked for even without a session.
        f.session->close();
        // The four answers are consumed in order by the four reads below: an array whose
        // non-object "x" is dropped, an object instead of an array, a body that is not JSON, and a
        // 500.
        f.server.script("GET", target,
                        {FakeAnswer::json(200, R"([{"id":"1"},"x"])"), FakeAnswer::json(200, "{}"),
                         FakeAnswer::reply(200, "\xff"), FakeAnswer::reply(500)});
        // Selects the call by list name. Each call consumes the next scripted answer.
        const auto read = [&] {
            const QString branch = QStringLiteral("B 1");
            return list == QLatin1String("transfers")   ? f.sync->stockTransfers(branch)
                   : list == QLatin1String("variances") ? f.sync->inventoryVariances(branch)
                                                        : f.sync->stockReconciliations(branch);
        };

        QCOMPARE(awaitTask(read()).size(), 1);
        // An object and an unparsable body both give the same format text.
        QCOMPARE(failureText(read()), badFormat);
        QCOMPARE(failureText(read()), badFormat);
        QCOMPARE(failureText(read()), refusal);
        // Four requests, one per read: a failed read is not retried.
        QCOMPARE(f.server.requestsTo(target).size(), 4);
    }

    void aVarianceIsResolvedOnlyWithASession()
    {
        SyncFixture f;
        const QString path = kVariances + QStringLiteral("/V%2F1/resolve");
        // The first resolve gets 200 and the repeat gets 500.
        f.server.script("POST", path, {FakeAnswer::reply(200), FakeAnswer::reply(500)});

        awaitTask(f.sync->resolveInventoryVariance(QStringLiteral("V/1"), QStringLiteral("dicek ulang")));
        QCOMPARE(failureText(f.sync->resolveInventoryVariance(QStringLiteral("V/1"), QStringLiteral("dicek ulang"))),
                 QStringLiteral("Server menolak penyelesaian selisih (HTTP 500)"));
        const auto sent = f.server.requestsTo(path);
        // The key comes from stableSyncKey over "variance-resolve-<id>", a newline and the JSON
        // body, so repeating the same id and note reuses the same key.
        const QByteArray key =
            SyncService::stableSyncKey(QStringLiteral("variance-resolve-V/1\n{\"note\":\"dicek ulang\"}")).toUtf8();
        QCOMPARE(sent.at(0).header("idempotency-key"), key);
        QCOMPARE(sent.at(1).header("idempotency-key"), key);
        QCOMPARE(sent.at(0).body, QByteArray(R"({"note":"dicek ulang"})"));

        // Unlike the lists, resolving a variance needs a session; with the session closed it fails
        // before sending, and the total stays at 2.
        f.session->close();
        QCOMPARE(failureText(f.sync->resolveInventoryVariance(QStringLiteral("V/1"), QStringLiteral("x"))),
                 QStringLiteral("Masuk saat online untuk membuka data pusat"));
        QCOMPARE(f.server.requests().size(), 2);
    }
};

// Registers the class with the test registry; the moc include is needed because Q_OBJECT is used
// in a .cpp file.
TESSALY_TEST(SyncPurchasingStockTest)
#include "sync_purchasing_stock_test.moc"
