/*
 * Tests the sync client's selling calls against a scripted fake server. These cover paging through
 * the server sales report, resolving a checkout price, and reserving promotions and vouchers for a
 * sale. They also cover releasing vouchers through the local outbox, quoting voucher discounts,
 * and voiding or settling central sales. Each test scripts answers on f.server and awaits or fails
 * a task from f.sync. It then checks the recorded request targets, query items, headers and
 * bodies, and for vouchers the outbox rows the fixture reads back. Data-driven cases pair bad
 * server answers with the exact failure text, so changes to those messages must be matched here.
 */
#include "domain/offline_sale.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QTest>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// These paths are used both for scripting answers and for reading back the recorded requests; the
// voucher path also prefixes the per-sale DELETE endpoint.
const QString kSalesReport = QStringLiteral("/api/v1/admin/reports/sales");
const QString kPriceResolve = QStringLiteral("/api/v1/pricing/resolve");
const QString kPromotionReservations = QStringLiteral("/api/v1/sync/sales/promotion-reservations");
const QString kVoucherReservations = QStringLiteral("/api/v1/sync/sales/voucher-reservations");

// Rows S<first> .. S<first + count - 1>; with paging marks when cursor is set.
QByteArray salesPage(int first, int count, bool cursor = true)
{
    // Ids run from S<first> upward and every total is 1000. The cursor's fraction is n zero-padded
    // to six digits, so n = 199 gives .000199Z, the value the second report request must carry.
    Json rows = Json::array();
    for (int n = first; n < first + count; ++n) {
        Json row{{"id", toStdString(QStringLiteral("S%1").arg(n))}, {"total", 1000}};
        if (cursor)
            row["occurred_at_cursor"] =
                toStdString(QStringLiteral("2026-01-01T00:00:00.%1Z").arg(n, 6, 10, QChar('0')));
        rows.push_back(row);
    }
    return toJsonBytes(rows);
}

QUrlQuery queryOf(const FakeRequest& request)
{
    // Only the query part of the recorded target is parsed, so tests can compare query items apart
    // from the path.
    return QUrlQuery(QUrl(request.target).query());
}

OfflineSale saleWithId(const QString& id)
{
    // A one-line sale of two P1 at 5000 paid as TUNAI; only the transaction id varies between
    // tests.
    OfflineSale sale;
    sale.transactionId = id;
    sale.branchId = QStringLiteral("BRANCH-001");
    sale.items = {SaleLine{QStringLiteral("P1"), 2, 5000}};
    sale.paymentMethod = QStringLiteral("TUNAI");
    return sale;
}

}  // namespace

class SyncSellingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A page of exactly 200 rows means more may follow. Because its rows carry cursors, the next
    // request is keyed by the last row's cursor and id (S199) instead of an offset. The empty
    // second page then ends the list at 200 rows.
    void aFullPageWithCursorsGoesOnByCursor()
    {
        SyncFixture f;
        f.server.script("GET", kSalesReport, {FakeAnswer::json(200, salesPage(0, 200)), FakeAnswer::json(200, "[]")});

        const QList<Json> rows = awaitTask(f.sync->serverSales());
        QCOMPARE(rows.size(), 200);
        QVERIFY(rows.constLast() == parseJson(salesPage(0, 200)).back());
        const auto sent = f.server.requestsTo(kSalesReport);
        QCOMPARE(sent.size(), 2);
        // The first request starts with offset paging.
        QCOMPARE(queryOf(sent.at(0)).toString(), QStringLiteral("limit=200&offset=0"));
        const QUrlQuery second = queryOf(sent.at(1));
        QCOMPARE(second.queryItemValue(QStringLiteral("limit")), QStringLiteral("200"));
        QCOMPARE(second.queryItemValue(QStringLiteral("beforeOccurredAt"), QUrl::FullyDecoded),
                 QStringLiteral("2026-01-01T00:00:00.000199Z"));
        QCOMPARE(second.queryItemValue(QStringLiteral("beforeId")), QStringLiteral("S199"));
        QVERIFY(!second.hasQueryItem(QStringLiteral("offset")));
    }

    // Page one is full but has no cursors, so page two is asked for with offset=200. Page two has
    // cursors, so page three is keyed by S399. Page three is full again without cursors; paging
    // has already switched to keys and does not go back to offsets, so the whole call fails.
    void aFullPageWithoutCursorGoesOnByOffsetButNotOnceKeyed()
    {
        SyncFixture f;
        f.server.script("GET", kSalesReport,
                        {FakeAnswer::json(200, salesPage(0, 200, false)), FakeAnswer::json(200, salesPage(200, 200)),
                         FakeAnswer::json(200, salesPage(400, 200, false))});

        QCOMPARE(failureText(f.sync->serverSales()), QStringLiteral("Penanda halaman laporan server hilang"));
        const auto sent = f.server.requestsTo(kSalesReport);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(queryOf(sent.at(1)).toString(), QStringLiteral("limit=200&offset=200"));
        QCOMPARE(queryOf(sent.at(2)).queryItemValue(QStringLiteral("beforeId")), QStringLiteral("S399"));
    }

    // Each row is a second page following a full, cursor-carrying first page. 201 rows exceed the
    // limit of 200 and an object is not a list, and both give the same failure. S199 repeats the
    // first page's last id. A repeated id, a non-object element, broken JSON, an invalid UTF-8
    // byte and an HTTP 500 each have their own expected text.
    void aBadPageFailsTheWholeList_data()
    {
        QTest::addColumn<FakeAnswer>("secondPage");
        QTest::addColumn<QString>("failure");
        const QString duplicate = QStringLiteral("Halaman laporan berisi data duplikat atau tidak valid");
        QTest::newRow("201 rows") << FakeAnswer::json(200, salesPage(200, 201))
                                  << QStringLiteral("Server belum mendukung halaman laporan terbaru");
        QTest::newRow("object") << FakeAnswer::json(200, "{}")
                                << QStringLiteral("Server belum mendukung halaman laporan terbaru");
        QTest::newRow("id of an earlier page") << FakeAnswer::json(200, salesPage(199, 2)) << duplicate;
        QTest::newRow("id twice in the page") << FakeAnswer::json(200, R"([{"id":"X"},{"id":"X"}])") << duplicate;
        QTest::newRow("not an object") << FakeAnswer::json(200, R"([{"id":"X"},7])") << duplicate;
        QTest::newRow("not JSON") << FakeAnswer::json(200, "[{") << QStringLiteral("Format respons server tidak valid");
        QTest::newRow("not UTF-8") << FakeAnswer::json(200, "[\"\xff\"]")
                                   << QStringLiteral("Format respons server tidak valid");
        QTest::newRow("refused") << FakeAnswer::reply(500, "down")
                                 << QStringLiteral("Server menolak laporan (HTTP 500)");
    }

    // No partial list is returned: the 200 good rows of the first page are dropped when the second
    // page is bad.
    void aBadPageFailsTheWholeList()
    {
        QFETCH(FakeAnswer, secondPage);
        QFETCH(QString, failure);
        SyncFixture f;
        f.server.script("GET", kSalesReport, {FakeAnswer::json(200, salesPage(0, 200)), secondPage});

        QCOMPARE(failureText(f.sync->serverSales()), failure);
    }

    // A cleared device id and a closed session each fail the call before anything reaches the
    // server.
    void withoutACloudLinkNothingIsSent()
    {
        SyncFixture unlinked;
        unlinked.deviceId.clear();
        QVERIFY(failureText(unlinked.sync->serverSales()) != QLatin1String("<no failure>"));
        SyncFixture signedOut;
        signedOut.session->close();
        QVERIFY(failureText(signedOut.sync->serverSales()) != QLatin1String("<no failure>"));
        QVERIFY(unlinked.server.requests().isEmpty());
        QVERIFY(signedOut.server.requests().isEmpty());
    }

    // The quantity goes out as a real, so 2.5 is sent as 2.5 and the whole 1 as 1.0. Text is
    // form-encoded: "P 1" becomes P+1 and "C&1" becomes C%261, and customerId is added only when
    // given. 7500.5 is rounded to 7501, and this GET carries no idempotency key.
    void aPriceIsAskedWithItsQuantityAsAReal()
    {
        SyncFixture f;
        f.server.script("GET", kPriceResolve, FakeAnswer::json(200, R"({"effectivePrice":7500.5})"));

        QCOMPARE(
            awaitTask(f.sync->resolveCheckoutPrice(QStringLiteral("P 1"), QStringLiteral("B1"), std::nullopt, 2.5)),
            qint64(7501));
        awaitTask(f.sync->resolveCheckoutPrice(QStringLiteral("P1"), QStringLiteral("B1"), QStringLiteral("C&1"), 1));
        const auto sent = f.server.requestsTo(kPriceResolve);
        QCOMPARE(sent.at(0).target, QStringLiteral("/api/v1/pricing/resolve?productId=P+1&branchId=B1&quantity=2.5"));
        QCOMPARE(sent.at(1).target,
                 QStringLiteral("/api/v1/pricing/resolve?productId=P1&branchId=B1&quantity=1.0&customerId=C%261"));
        QVERIFY(!sent.at(0).hasHeader("idempotency-key"));
    }

    // Accepted prices run from 0 up to 10000000000000 inclusive, and 7500.49 rounds down to 7500.
    // Negatives, missing, text and null values, anything past that limit, 1e308 and the 64-bit
    // extremes are refused. A price of -1 in the table marks a case that must fail.
    void thePriceMustBeANumberOfAtLeastZero_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("price");
        QTest::newRow("zero") << QByteArray(R"({"effectivePrice":0})") << qint64(0);
        QTest::newRow("half down") << QByteArray(R"({"effectivePrice":7500.49})") << qint64(7500);
        QTest::newRow("whole") << QByteArray(R"({"effectivePrice":12000})") << qint64(12000);
        QTest::newRow("negative") << QByteArray(R"({"effectivePrice":-1})") << qint64(-1);
        QTest::newRow("missing") << QByteArray(R"({"price":5})") << qint64(-1);
        QTest::newRow("text") << QByteArray(R"({"effectivePrice":"7500"})") << qint64(-1);
        QTest::newRow("null") << QByteArray(R"({"effectivePrice":null})") << qint64(-1);
        QTest::newRow("the rupiah limit")
            << QByteArray(R"({"effectivePrice":10000000000000})") << qint64(10'000'000'000'000);
        QTest::newRow("one past the limit") << QByteArray(R"({"effectivePrice":10000000000001})") << qint64(-1);
        QTest::newRow("1e308") << QByteArray(R"({"effectivePrice":1e308})") << qint64(-1);
        QTest::newRow("largest qint64") << QByteArray(R"({"effectivePrice":9223372036854775807})") << qint64(-1);
        QTest::newRow("largest unsigned 64-bit")
            << QByteArray(R"({"effectivePrice":18446744073709551615})") << qint64(-1);
    }

    void thePriceMustBeANumberOfAtLeastZero()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, price);
        SyncFixture f;
        f.server.script("GET", kPriceResolve, FakeAnswer::json(200, answer));

        auto resolving = f.sync->resolveCheckoutPrice(QStringLiteral("P1"), QStringLiteral("B1"), std::nullopt, 1);
        // The task is moved into whichever check applies, so each case consumes it once.
        if (price < 0)
            QCOMPARE(failureText(std::move(resolving)), QStringLiteral("Harga dari server tidak valid"));
        else
            QCOMPARE(awaitTask(std::move(resolving)), price);
    }

    // Each call is made twice for the same sale. Promotion reservations reuse the transaction id
    // as their idempotency key both times, while voucher reservations get a different key per
    // attempt. Both bodies are the sale's JSON with cashierId added.
    void promotionReservationsOfASaleShareTheirKeyAndVoucherOnesDoNot()
    {
        SyncFixture f;
        f.server.script("POST", kPromotionReservations, FakeAnswer::json(200, "{}"));
        f.server.script("POST", kVoucherReservations, FakeAnswer::json(200, "{}"));
        const OfflineSale sale = saleWithId(QStringLiteral("SALE-1"));

        for (int attempt = 0; attempt < 2; ++attempt) {
            awaitTask(f.sync->reserveSalePromotion(sale, QStringLiteral("USR-001")));
            awaitTask(f.sync->reserveSaleVoucher(sale, QStringLiteral("USR-001")));
        }
        const auto promotions = f.server.requestsTo(kPromotionReservations);
        QCOMPARE(promotions.at(0).header("idempotency-key"), QByteArray("SALE-1"));
        QCOMPARE(promotions.at(1).header("idempotency-key"), QByteArray("SALE-1"));
        Json expected = sale.toJson();
        expected["cashierId"] = "USR-001";
        QCOMPARE(promotions.at(0).bodyJson().dump(), expected.dump());
        const auto vouchers = f.server.requestsTo(kVoucherReservations);
        QVERIFY(vouchers.at(0).header("idempotency-key") != vouchers.at(1).header("idempotency-key"));
        QCOMPARE(vouchers.at(0).bodyJson().dump(), expected.dump());
    }

    // Although the post fails with 500, one release row is left in the outbox. It is a DELETE on
    // the sale's voucher path, keyed VOUCHER-RELEASE- plus the sale id, with status
    // checkout_in_progress.
    void aVoucherReservationParksItsReleaseFirst()
    {
        SyncFixture f;
        f.server.script("POST", kVoucherReservations, FakeAnswer::reply(500, "down"));

        QCOMPARE(failureText(f.sync->reserveSaleVoucher(saleWithId(QStringLiteral("SALE-1")), QStringLiteral("U1"))),
                 QStringLiteral("Server menolak permintaan (HTTP 500): down"));
        const QList<Row> rows = f.outboxRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text(QStringLiteral("transaction_id")), QStringLiteral("VOUCHER-RELEASE-SALE-1"));
        QCOMPARE(rows.first().text(QStringLiteral("status")), QStringLiteral("checkout_in_progress"));
        QCOMPARE(rows.first().text(QStringLiteral("method")), QStringLiteral("DELETE"));
        QCOMPARE(rows.first().text(QStringLiteral("endpoint")), kVoucherReservations + QStringLiteral("/SALE-1"));
    }

    // With an outbox row for SALE-1 already on the sales endpoint, the voucher cancel reports
    // success without contacting the server.
    void aVoucherOfALocallyRecordedSaleStaysUnsent()
    {
        SyncFixture f;
        f.insertOutboxRow(QStringLiteral("SALE-1"), QStringLiteral("/api/v1/sync/sales"), QStringLiteral("{}"));

        QVERIFY(awaitTask(f.sync->cancelSaleVoucher(QStringLiteral("SALE-1"))));
        QVERIFY(f.server.requests().isEmpty());
    }

    // The slash in SALE/1 is percent-encoded as %2F in the DELETE path, and the 204 answer removes
    // the release row the reservation parked.
    void aReleasedVoucherDropsItsParkedRow()
    {
        SyncFixture f;
        f.server.script("POST", kVoucherReservations, FakeAnswer::json(200, "{}"));
        f.server.script("DELETE", kVoucherReservations + QStringLiteral("/SALE%2F1"), FakeAnswer::reply(204));
        awaitTask(f.sync->reserveSaleVoucher(saleWithId(QStringLiteral("SALE/1")), QStringLiteral("U1")));

        QVERIFY(awaitTask(f.sync->cancelSaleVoucher(QStringLiteral("SALE/1"))));
        QVERIFY(f.outboxRows().isEmpty());
    }

    // These rows pair a parked release row, or none, with either no connection or a 503 answer.
    void anUnreachableReleaseWaitsAsOnePendingRow_data()
    {
        QTest::addColumn<bool>("reservedFirst");
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("parked row, no connection") << true << false;
        QTest::newRow("parked row, 503") << true << true;
        QTest::newRow("no parked row, no connection") << false << false;
        QTest::newRow("no parked row, 503") << false << true;
    }

    // In all four cases the cancel returns false and the outbox ends with exactly one pending
    // DELETE row whose payload is an empty object. A parked row is therefore turned pending rather
    // than joined by a second row.
    void anUnreachableReleaseWaitsAsOnePendingRow()
    {
        QFETCH(bool, reservedFirst);
        QFETCH(bool, serverDown);
        SyncFixture f;
        f.server.script("POST", kVoucherReservations, FakeAnswer::json(200, "{}"));
        f.server.script("DELETE", kVoucherReservations + QStringLiteral("/SALE-1"), FakeAnswer::reply(503, "down"));
        if (reservedFirst)
            awaitTask(f.sync->reserveSaleVoucher(saleWithId(QStringLiteral("SALE-1")), QStringLiteral("U1")));
        // When the server is meant to be down, the scripted 503 answers the DELETE; otherwise
        // going offline leaves no connection at all.
        if (!serverDown)
            f.goOffline();

        QVERIFY(!awaitTask(f.sync->cancelSaleVoucher(QStringLiteral("SALE-1"))));
        const QList<Row> rows = f.outboxRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text(QStringLiteral("status")), QStringLiteral("pending"));
        QCOMPARE(rows.first().text(QStringLiteral("method")), QStringLiteral("DELETE"));
        QCOMPARE(rows.first().text(QStringLiteral("endpoint")), kVoucherReservations + QStringLiteral("/SALE-1"));
        QCOMPARE(rows.first().text(QStringLiteral("payload")), QStringLiteral("{}"));
    }

    // A 404 fails the call with the server's text, and nothing is queued to be retried.
    void aReleaseRefusedForGoodFailsAndQueuesNothing()
    {
        SyncFixture f;
        f.server.script("DELETE", kVoucherReservations + QStringLiteral("/SALE-1"), FakeAnswer::reply(404, "gone"));

        QCOMPARE(failureText(f.sync->cancelSaleVoucher(QStringLiteral("SALE-1"))),
                 QStringLiteral("Server menolak permintaan (HTTP 404): gone"));
        QVERIFY(f.outboxRows().isEmpty());
    }

    // A closed session is handled like an unreachable server: the cancel returns false, one row is
    // queued and no request is sent.
    void aSignedOutReleaseWaitsToo()
    {
        SyncFixture f;
        f.session->close();

        QVERIFY(!awaitTask(f.sync->cancelSaleVoucher(QStringLiteral("SALE-1"))));
        QCOMPARE(f.outboxRows().size(), 1);
        QVERIFY(f.server.requests().isEmpty());
    }

    // The five answers are used in turn. 1500.9 gives 1500, cut rather than rounded the way prices
    // are. The loop then meets a missing discount, a text, 1e308 and the largest unsigned 64-bit
    // value, each refused with the same text.
    void aVoucherQuoteCutsTheFractionOff()
    {
        SyncFixture f;
        const QString path = QStringLiteral("/api/v1/sync/sales/voucher-quote");
        f.server.script(
            "POST", path,
            {FakeAnswer::json(200, R"({"discount":1500.9})"), FakeAnswer::json(200, "{}"),
             FakeAnswer::json(200, R"({"discount":"1500"})"), FakeAnswer::json(200, R"({"discount":1e308})"),
             FakeAnswer::json(200, R"({"discount":18446744073709551615})")});

        QCOMPARE(awaitTask(f.sync->quoteSaleVoucher(QStringLiteral("C1"), QStringLiteral("HEMAT10"), 20000)),
                 qint64(1500));
        // The request body carries exactly the customer id, the code and the subtotal.
        QCOMPARE(f.server.requestsTo(path).at(0).bodyJson().dump(),
                 std::string(R"({"customerId":"C1","code":"HEMAT10","subtotal":20000})"));
        // No discount, a text, and amounts no rupiah amount can be.
        for (int refused = 0; refused < 4; ++refused)
            QCOMPARE(failureText(f.sync->quoteSaleVoucher(QStringLiteral("C1"), QStringLiteral("X"), 1)),
                     QStringLiteral("Format respons server tidak valid"));
    }

    // The void posts the actor and the trimmed reason, with the token in x-sensitive-action-token.
    // The settle posts the trimmed provider reference with its own token. The status is a plain
    // GET whose JSON comes back unchanged.
    void correctionsOfCentralSalesCarryTheirTokenAndTrimmedTexts()
    {
        SyncFixture f;
        f.server.script("POST", QStringLiteral("/api/v1/sync/sales/S-1/void"),
                        FakeAnswer::json(200, R"({"status":"voided"})"));
        f.server.script("POST", QStringLiteral("/api/v1/sync/sales/returns/R-1/settle"), FakeAnswer::json(200, "{}"));
        f.server.script("GET", QStringLiteral("/api/v1/sync/sales/S-1/status"),
                        FakeAnswer::json(200, R"({"status":"COMPLETED"})"));

        const Json voided =
            awaitTask(f.sync->voidCentralSale(QStringLiteral("S-1"), QStringLiteral("USR-001"),
                                              QStringLiteral("  salah input  "), QStringLiteral("otp-1")));
        QCOMPARE(voided.dump(), std::string(R"({"status":"voided"})"));
        awaitTask(
            f.sync->settleProviderRefund(QStringLiteral("R-1"), QStringLiteral(" REF-9 "), QStringLiteral("otp-2")));
        QCOMPARE(awaitTask(f.sync->centralSaleStatus(QStringLiteral("S-1"))).dump(),
                 std::string(R"({"status":"COMPLETED"})"));

        const FakeRequest voidRequest = f.server.requestsTo(QStringLiteral("/api/v1/sync/sales/S-1/void")).at(0);
        QCOMPARE(voidRequest.bodyJson().dump(), std::string(R"({"actorId":"USR-001","reason":"salah input"})"));
        QCOMPARE(voidRequest.header("x-sensitive-action-token"), QByteArray("otp-1"));
        const FakeRequest settle = f.server.requestsTo(QStringLiteral("/api/v1/sync/sales/returns/R-1/settle")).at(0);
        QCOMPARE(settle.bodyJson().dump(), std::string(R"({"providerReference":"REF-9"})"));
        QCOMPARE(settle.header("x-sensitive-action-token"), QByteArray("otp-2"));
    }
};

TESSALY_TEST(SyncSellingTest)
#include "sync_selling_test.moc"
