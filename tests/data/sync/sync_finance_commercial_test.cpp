/*
 * Exercises the sync service's finance, commercial, pricing, notification, report and receipt
 * calls against a scripted server. The tests cover which refusals leave a write queued in the
 * outbox and which surface as errors, how idempotency keys are issued and reused, how ids and
 * filters are encoded into request targets, the size caps on downloads, and which expense-receipt
 * paths are accepted. awaitTask runs a task to its value. failureText gives the message a task
 * fails with. outboxRows reads what was queued for later sending. Each test owns a SyncFixture
 * whose clock, session and server it controls.
 */
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Full server path for opening drawer D1. The call itself is given only the part after
// "/api/v1/financial", and the queued row stores this full form.
const QString kDrawerOpen = QStringLiteral("/api/v1/financial/cash-drawers/D1/open");
const QString kInvoicePayment = QStringLiteral("/api/v1/financial/customer-invoices/INV-1/payment");
const QString kReports = QStringLiteral("/api/v1/operations/reports/");
const QString kReceiptPath =
    QStringLiteral("/api/v1/financial/expense-receipts/0f8fad5b-d9cb-469f-a165-70867728950e.pdf");

// Expected in the query string in this order. When the opening is queued, they are stored as a
// JSON object of strings.
const QueryParameters kOpening{{QStringLiteral("assignedTo"), QStringLiteral("U1")},
                               {QStringLiteral("openingBalance"), QStringLiteral("50000")}};

// Result of a write that was queued instead of sent. Tests compare against it to tell a queued
// write from one the server answered.
Json offlineAnswer()
{
    return Json{{"status", "pending"}, {"offline", true}};
}

// A sales report in xlsx for 1 to 31 January 2026 with no extra filters. Branch and language have
// defaults, so each test varies only what it checks.
QCoro::Task<QByteArray> salesReport(SyncFixture& f, QString branchId = QStringLiteral("B1"),
                                    QString language = QStringLiteral("id"))
{
    return f.sync->downloadOperationsReport(QStringLiteral("sales"), QStringLiteral("xlsx"), branchId, {},
                                            QDate(2026, 1, 1), QDate(2026, 1, 31), language);
}

}  // namespace

class SyncFinanceCommercialTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A 200 resolves true. 503 and 429 resolve false and leave one outbox row. 400 and 409 fail
    // with the status in the message and queue nothing.
    void aDrawerOpeningWaitsWhenTheServerCannotTakeIt_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("queued");
        QTest::newRow("done") << 200 << QString() << false;
        QTest::newRow("503") << 503 << QString() << true;
        QTest::newRow("429") << 429 << QString() << true;
        QTest::newRow("400") << 400 << QStringLiteral("Operasi keuangan gagal (HTTP 400)") << false;
        QTest::newRow("409") << 409 << QStringLiteral("Operasi keuangan gagal (HTTP 409)") << false;
    }

    void aDrawerOpeningWaitsWhenTheServerCannotTakeIt()
    {
        QFETCH(int, status);
        QFETCH(QString, failure);
        QFETCH(bool, queued);
        SyncFixture f;
        f.server.script("POST", kDrawerOpen, FakeAnswer::reply(status, "x"));

        // Parameters are passed as query parameters rather than as a JSON body.
        auto acting = f.sync->financialAction(QStringLiteral("/cash-drawers/D1/open"), kOpening);
        if (failure.isEmpty())
            QCOMPARE(awaitTask(std::move(acting)), !queued);
        else
            QCOMPARE(failureText(std::move(acting)), failure);

        const FakeRequest sent = f.server.requestsTo(kDrawerOpen).at(0);
        // The parameters go into the query string in their given order, with an empty body and no
        // content type.
        QCOMPARE(sent.target, kDrawerOpen + QStringLiteral("?assignedTo=U1&openingBalance=50000"));
        QVERIFY(sent.body.isEmpty());
        QVERIFY(!sent.hasHeader("content-type"));
        // A key is expected on every row, including those that end up queued.
        QVERIFY(!sent.header("idempotency-key").isEmpty());
        const QList<Row> rows = f.outboxRows();
        QCOMPARE(rows.size(), queued ? 1 : 0);
        if (queued) {
            QCOMPARE(rows.first().text(QStringLiteral("endpoint")), kDrawerOpen);
            QCOMPARE(rows.first().text(QStringLiteral("method")), QStringLiteral("POST"));
            // The queued payload is the parameters as a JSON object, with values kept as strings.
            QCOMPARE(rows.first().text(QStringLiteral("payload")),
                     QStringLiteral(R"({"assignedTo":"U1","openingBalance":"50000"})"));
        }
    }

    void aFinanceActionResentAfter401KeepsItsKey()
    {
        SyncFixture f;
        // The first attempt is refused with 401. The refresh hands out access-2, and the second
        // attempt gets 204.
        f.scriptRenewal(QStringLiteral("access-2"));
        f.server.script("POST", QStringLiteral("/api/v1/financial/ledger/accounts/defaults"),
                        {FakeAnswer::reply(401), FakeAnswer::reply(204)});

        QVERIFY(awaitTask(f.sync->financialAction(QStringLiteral("/ledger/accounts/defaults"))));
        const auto sent = f.server.requestsTo(QStringLiteral("/api/v1/financial/ledger/accounts/defaults"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).target, QStringLiteral("/api/v1/financial/ledger/accounts/defaults"));
        // The resend after renewal keeps the first attempt's idempotency key, while the session
        // header moves to the renewed token.
        QCOMPARE(sent.at(1).header("idempotency-key"), sent.at(0).header("idempotency-key"));
        QCOMPARE(sent.at(1).header("x-user-session"), QByteArray("access-2"));
    }

    void anInvoicePaymentNeverWaits()
    {
        SyncFixture f;
        // The stalled answer never arrives, so only the timeout can end the payment.
        f.server.script("POST", kInvoicePayment, FakeAnswer::stall());

        auto paying = f.sync->financialAction(QStringLiteral("/customer-invoices/INV-1/payment"),
                                              {{QStringLiteral("paymentAmount"), QStringLiteral("1000")}});
        QTRY_COMPARE(f.server.requestsTo(kInvoicePayment).size(), 1);
        // After 15 s of clock time the payment has failed with a timeout message. No outbox row
        // shows that payments are never queued.
        f.clock.advance(15s);
        QVERIFY(failureText(std::move(paying)).contains(QLatin1String("timeout")));
        QVERIFY(f.outboxRows().isEmpty());
    }

    void aCashTransactionWaitsOnlyWithoutAToken()
    {
        SyncFixture f;
        f.goOffline();
        const Json body{{"id", "T-1"}, {"drawerId", "D1"}, {"amount", 5000}};

        // Offline and without a sensitive-action token, the transaction is queued and resolves to
        // offlineAnswer().
        QVERIFY(awaitTask(f.sync->financialWrite(QStringLiteral("/cash-transactions"), body)) == offlineAnswer());
        // With a token ("otp"), the same write is not queued and fails on the connection.
        QVERIFY(failureText(f.sync->financialWrite(QStringLiteral("/cash-transactions"), body, QStringLiteral("otp")))
                    .contains(QLatin1String("connection")));
        // An id of a single space counts as no id, so the write fails instead of waiting.
        QVERIFY(failureText(f.sync->financialWrite(QStringLiteral("/cash-transactions"), Json{{"id", " "}}))
                    .contains(QLatin1String("connection")));
        const QList<Row> rows = f.outboxRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text(QStringLiteral("endpoint")), QStringLiteral("/api/v1/financial/cash-transactions"));
        // Only the first write was queued, and its payload is exactly the serialized body.
        QCOMPARE(rows.first().text(QStringLiteral("payload")), QString::fromUtf8(toJsonBytes(body)));
    }

    // Queueing depends on the kind of write. Consent waits only when granted is a boolean. A batch
    // adjustment waits only when quantity is a number. A promotion waits only with an id. A
    // voucher never waits.
    void commercialWritesWaitByTheirKind_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<bool>("queued");
        QTest::newRow("consent signed out")
            << QStringLiteral("/loyalty/accounts/C1/consent")
            << QByteArray(R"({"granted":true,"source":"POS_IN_PERSON"})") << true << true;
        QTest::newRow("consent as text") << QStringLiteral("/loyalty/accounts/C1/consent")
                                         << QByteArray(R"({"granted":"true"})") << true << false;
        QTest::newRow("batch adjustment offline")
            << QStringLiteral("/inventory-batches/B1/adjust") << QByteArray(R"({"quantity":4.5})") << false << true;
        QTest::newRow("batch adjustment as text")
            << QStringLiteral("/inventory-batches/B1/adjust") << QByteArray(R"({"quantity":"4.5"})") << false << false;
        QTest::newRow("promotion with id")
            << QStringLiteral("/promotions") << QByteArray(R"({"id":"PR-1"})") << false << true;
        QTest::newRow("promotion without id")
            << QStringLiteral("/promotions") << QByteArray(R"({"name":"x"})") << false << false;
        QTest::newRow("voucher") << QStringLiteral("/loyalty/accounts/C1/vouchers") << QByteArray(R"({"value":1})")
                                 << false << false;
    }

    void commercialWritesWaitByTheirKind()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedOut);
        QFETCH(bool, queued);
        SyncFixture f;
        // The consent rows close the session, and the others go offline, so both ways of being
        // unavailable are covered.
        if (signedOut)
            f.session->close();
        else
            f.goOffline();

        auto writing = f.sync->commercialWrite(path, parseJson(body));
        if (queued)
            QVERIFY(awaitTask(std::move(writing)) == offlineAnswer());
        else
            QVERIFY(failureText(std::move(writing)) != QLatin1String("<no failure>"));
        const QList<Row> rows = f.outboxRows();
        QCOMPARE(rows.size(), queued ? 1 : 0);
        if (queued)
            QCOMPARE(rows.first().text(QStringLiteral("endpoint")), QStringLiteral("/api/v1/commercial") + path);
    }

    void aPricingRuleWaitsOnlyWithItsId()
    {
        SyncFixture f;
        // Signed out, a pricing rule waits only when it has a non-empty id and no token. An empty
        // id or a token gives the sign-in failure.
        f.session->close();

        QCOMPARE(failureText(f.sync->createPricingRule(Json{{"id", ""}, {"name", "Grosir"}})),
                 QStringLiteral("Masuk saat online untuk membuka data pusat"));
        QCOMPARE(failureText(f.sync->createPricingRule(Json{{"id", "R-1"}}, QStringLiteral("otp"))),
                 QStringLiteral("Masuk saat online untuk membuka data pusat"));
        QVERIFY(awaitTask(f.sync->createPricingRule(Json{{"id", "R-1"}})) == offlineAnswer());
        const QList<Row> rows = f.outboxRows();
        QCOMPARE(rows.size(), 1);
        // Pricing rules are queued under their own prefix, not the commercial one.
        QCOMPARE(rows.first().text(QStringLiteral("endpoint")), QStringLiteral("/api/v1/pricing/rules"));
    }

    void aCommercialWriteCarriesTheKeyItIsGiven()
    {
        SyncFixture f;
        const QString path = QStringLiteral("/api/v1/commercial/loyalty/accounts/C-1/vouchers");
        f.server.script("POST", path, FakeAnswer::json(200, R"({"code":"V-1"})"));

        // The caller's key is sent as given. Without one, a fresh non-empty key is made that
        // differs from it.
        awaitTask(f.sync->commercialWrite(QStringLiteral("/loyalty/accounts/C-1/vouchers"), Json{{"value", 5}},
                                          QStringLiteral("kept-key-1")));
        awaitTask(f.sync->commercialWrite(QStringLiteral("/loyalty/accounts/C-1/vouchers"), Json{{"value", 5}}));
        const QList<FakeRequest> sent = f.server.requestsTo(path);
        QCOMPARE(sent.at(0).header("idempotency-key"), QByteArray("kept-key-1"));
        QVERIFY(!sent.at(1).header("idempotency-key").isEmpty());
        QVERIFY(sent.at(1).header("idempotency-key") != QByteArray("kept-key-1"));
    }

    void aWriteRefusedForGoodIsNotQueued()
    {
        SyncFixture f;
        f.server.script("POST", QStringLiteral("/api/v1/commercial/promotions"), FakeAnswer::reply(422, "bad"));

        // 422 is final. The message carries the status and the server's body, and unlike 503 or
        // 429 nothing is queued.
        QCOMPARE(failureText(f.sync->commercialWrite(QStringLiteral("/promotions"), Json{{"id", "PR-1"}})),
                 QStringLiteral("Server menolak permintaan (HTTP 422): bad"));
        QVERIFY(f.outboxRows().isEmpty());
    }

    void pricingRulesAreDecidedAndReservationsReleasedByTheirEncodedId()
    {
        SyncFixture f;
        // Ids are encoded as a single path segment: "R/1" becomes R%2F1 and "RS 1" becomes RS%201.
        f.server.script("POST", QStringLiteral("/api/v1/pricing/rules/R%2F1/decision"), FakeAnswer::json(200, "{}"));
        f.server.script("POST", QStringLiteral("/api/v1/commercial/promotions/reservations/RS%201/release"),
                        FakeAnswer::reply(204));

        awaitTask(f.sync->decidePricingRule(QStringLiteral("R/1"), QStringLiteral("APPROVED"), QStringLiteral("ok"),
                                            QStringLiteral("otp-1")));
        awaitTask(f.sync->releasePromotionReservation(QStringLiteral("RS 1"), QStringLiteral("batal")));
        const auto requests = f.server.requests();
        QCOMPARE(requests.size(), 2);
        // The decision sends decision and note in the body, and the token goes in
        // x-sensitive-action-token. The release sends only its reason.
        QCOMPARE(requests.at(0).bodyJson().dump(), std::string(R"({"decision":"APPROVED","note":"ok"})"));
        QCOMPARE(requests.at(0).header("x-sensitive-action-token"), QByteArray("otp-1"));
        QCOMPARE(requests.at(1).bodyJson().dump(), std::string(R"({"reason":"batal"})"));
    }

    void notificationsAreAcknowledgedAndAssignedByTheirId()
    {
        SyncFixture f;
        f.server.script("GET", QStringLiteral("/api/v1/operations/notifications?acknowledged=false"),
                        FakeAnswer::json(200, R"([{"id":"N/1"},3])"));
        f.server.script("POST", QStringLiteral("/api/v1/operations/notifications/N%2F1/acknowledge"),
                        FakeAnswer::json(200, "{}"));
        f.server.script("POST", QStringLiteral("/api/v1/operations/notifications/N%2F1/assign"),
                        FakeAnswer::json(200, "{}"));

        QCOMPARE(awaitTask(f.sync->notifications()).size(), 1);
        awaitTask(f.sync->acknowledgeNotification(QStringLiteral("N/1")));
        awaitTask(f.sync->assignNotification(QStringLiteral("N/1"), QStringLiteral("USR-002")));
        const auto requests = f.server.requests();
        QCOMPARE(requests.size(), 3);
        // Acknowledging sends an empty object. Assigning sends the assignee with escalationLevel
        // 0.
        QCOMPARE(requests.at(1).bodyJson().dump(), std::string("{}"));
        QCOMPARE(requests.at(2).bodyJson().dump(), std::string(R"({"assignedTo":"USR-002","escalationLevel":0})"));
    }

    void aReportIsAskedWithItsFiltersInOrder()
    {
        SyncFixture f;
        // The report name "stock card" becomes the single segment stock%20card.
        f.server.script("GET", kReports + QStringLiteral("stock%20card"), FakeAnswer::reply(200, "XLSX"));

        const QByteArray bytes = awaitTask(f.sync->downloadOperationsReport(
            QStringLiteral("stock card"), QStringLiteral("xlsx"), QString(),
            {{QStringLiteral("category"), {QStringLiteral("A"), QStringLiteral("B")}}, {QStringLiteral("empty"), {}}},
            QDate(2026, 1, 1), QDate(2026, 1, 31), QStringLiteral("fr"), QStringLiteral("S 1")));
        QCOMPARE(bytes, QByteArray("XLSX"));
        // Filters come first in their given order. The list is joined with a comma (%2C), and the
        // filter with no values is left out. Then come format, dates, language and partyId, with a
        // space written as +. The requested "fr" is sent as "id", and with an empty branch there
        // is no branchId.
        QCOMPARE(f.server.requests().at(0).target,
                 kReports + QStringLiteral("stock%20card?category=A%2CB&format=xlsx&startDate=2026-01-01&endDate=2026-"
                                           "01-31&language=id&partyId=S+1"));
    }

    // A standard HTTP reason phrase, in any case and with surrounding spaces, gives the status
    // message. A string detail is trimmed and preferred over message. A null detail falls back to
    // message. A numeric or blank detail, or a body that is not JSON, gives the status message.
    void aRefusedReportGivesTheServersReasonOrItsStatus_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        const QString status = QStringLiteral("Unduh laporan gagal (HTTP 400)");
        QTest::newRow("standard phrase") << QByteArray(R"({"message":"Bad Request"})") << status;
        QTest::newRow("standard phrase in other case") << QByteArray(R"({"error":" forbidden "})") << status;
        QTest::newRow("own reason") << QByteArray(R"({"detail":" Periode terlalu panjang ","message":"x"})")
                                    << QStringLiteral("Unduh laporan gagal: Periode terlalu panjang");
        QTest::newRow("null detail") << QByteArray(R"({"detail":null,"message":"Cabang tidak ada"})")
                                     << QStringLiteral("Unduh laporan gagal: Cabang tidak ada");
        QTest::newRow("number") << QByteArray(R"({"detail":5,"message":"x"})") << status;
        QTest::newRow("blank") << QByteArray(R"({"detail":"  "})") << status;
        QTest::newRow("not JSON") << QByteArray("<html>") << status;
    }

    void aRefusedReportGivesTheServersReasonOrItsStatus()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        SyncFixture f;
        // The body is labelled JSON, so the service attempts to parse it for a reason.
        f.server.script("GET", kReports + QStringLiteral("sales"), FakeAnswer::reply(400, body, "application/json"));

        QCOMPARE(failureText(salesReport(f)), failure);
    }

    void aReportNeedsASessionAndSendsTheBranchOnlyWhenGiven()
    {
        SyncFixture f;
        f.server.script("GET", kReports + QStringLiteral("sales"), FakeAnswer::reply(200, "PDF"));
        QCOMPARE(awaitTask(salesReport(f, QStringLiteral("B 1"), QStringLiteral("en"))), QByteArray("PDF"));
        // branchId comes last, with "B 1" written as B+1.
        QCOMPARE(f.server.requests().at(0).target,
                 kReports + QStringLiteral("sales?format=xlsx&startDate=2026-01-01&endDate=2026-01-31&language=en&"
                                           "branchId=B+1"));
        f.session->close();
        // With the session closed, the report fails with the sign-in message before any request;
        // the count stays at the single earlier one.
        QCOMPARE(failureText(salesReport(f)), QStringLiteral("Masuk saat online untuk mengunduh laporan"));
        QCOMPARE(f.server.requests().size(), 1);
    }

    // A receipt may be up to 10 MiB inclusive: 10,485,760 bytes fit, and 10,485,761 are refused. A
    // report is refused at 52,428,801 bytes, one byte over 50 MiB.
    void downloadsAreCapped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("fits");
        QTest::newRow("receipt at its limit") << QStringLiteral("receipt") << qint64(10 * 1024 * 1024) << true;
        QTest::newRow("receipt over its limit") << QStringLiteral("receipt") << qint64(10 * 1024 * 1024 + 1) << false;
        QTest::newRow("report over its limit") << QStringLiteral("report") << qint64(50 * 1024 * 1024 + 1) << false;
    }

    void downloadsAreCapped()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        SyncFixture f;
        const QByteArray body(size, 'x');
        f.server.script("GET", kReceiptPath, FakeAnswer::reply(200, body, "application/pdf"));
        // Both paths are scripted with the same body, so the row's kind alone picks which cap
        // applies.
        f.server.script("GET", kReports + QStringLiteral("sales"), FakeAnswer::reply(200, body, "application/pdf"));

        auto downloading =
            kind == QLatin1String("receipt") ? f.sync->downloadExpenseReceipt(kReceiptPath) : salesReport(f);
        if (fits)
            QCOMPARE(awaitTask(std::move(downloading)).size(), size);
        else
            QCOMPARE(failureText(std::move(downloading)), QStringLiteral("Unduhan dari server melebihi batas ukuran"));
    }

    void receiptsNeedASessionAndReportTheirStatus()
    {
        SyncFixture f;
        // The same closing receipt answers 200 first, then 500.
        f.server.script("GET", QStringLiteral("/api/v1/operations/closings/CL%2F1/receipt"),
                        {FakeAnswer::reply(200, "PDF"), FakeAnswer::reply(500)});
        f.server.script("GET", QStringLiteral("/api/v1/operations/exports/sales/receipt"), FakeAnswer::reply(401));

        QCOMPARE(awaitTask(f.sync->downloadClosingReceipt(QStringLiteral("CL/1"), QStringLiteral("en"))),
                 QByteArray("PDF"));
        QCOMPARE(failureText(f.sync->downloadClosingReceipt(QStringLiteral("CL/1"), QStringLiteral("id"))),
                 QStringLiteral("Struk tutup buku gagal dibuat (HTTP 500)"));
        // A 401 on a receipt is reported with its status instead of triggering a renewal.
        QCOMPARE(failureText(
                     f.sync->downloadSalesReportReceipt(QDate(2026, 2, 1), QDate(2026, 2, 28), QStringLiteral("id"))),
                 QStringLiteral("Struk laporan gagal dibuat (HTTP 401)"));
        QCOMPARE(f.server.requests().at(0).target,
                 QStringLiteral("/api/v1/operations/closings/CL%2F1/receipt?language=en"));
        // Index 2 is the sales receipt, since indexes 0 and 1 are the two closing-receipt
        // requests.
        QCOMPARE(f.server.requests().at(2).target,
                 QStringLiteral("/api/v1/operations/exports/sales/receipt?startDate=2026-02-01&endDate=2026-02-28&"
                                "language=id"));
        // A receipt never renews the session.
        QVERIFY(f.server.requestsTo(QStringLiteral("/api/v1/auth/refresh")).isEmpty());

        // Signed out, both receipts fail with their own sign-in message, and no further request is
        // made; the count stays 3.
        f.session->close();
        QCOMPARE(failureText(f.sync->downloadClosingReceipt(QStringLiteral("CL/1"), QStringLiteral("id"))),
                 QStringLiteral("Masuk saat online untuk mencetak tutup buku"));
        QCOMPARE(failureText(
                     f.sync->downloadSalesReportReceipt(QDate(2026, 2, 1), QDate(2026, 2, 28), QStringLiteral("id"))),
                 QStringLiteral("Masuk saat online untuk mencetak laporan"));
        QCOMPARE(f.server.requests().size(), 3);
    }

    // Only a lower-case UUID with .pdf directly under expense-receipts is accepted. Each row
    // breaks exactly one part of that form.
    void onlyPathsOfStoredExpenseReceiptsAreFetched_data()
    {
        QTest::addColumn<QString>("path");
        const QString prefix = QStringLiteral("/api/v1/financial/expense-receipts/");
        QTest::newRow("upper-case hex") << prefix + QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E.pdf");
        QTest::newRow("query") << kReceiptPath + QStringLiteral("?x=1");
        QTest::newRow("line feed") << kReceiptPath + QStringLiteral("\n");
        QTest::newRow("other extension") << prefix + QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e.exe");
        QTest::newRow("short name") << prefix + QStringLiteral("0f8fad5b.pdf");
        QTest::newRow("other folder") << QStringLiteral(
            "/api/v1/financial/other/0f8fad5b-d9cb-469f-a165-70867728950e.pdf");
        QTest::newRow("full address") << QStringLiteral("https://evil.example") + kReceiptPath;
    }

    void onlyPathsOfStoredExpenseReceiptsAreFetched()
    {
        QFETCH(QString, path);
        SyncFixture f;

        // A path that is refused fails before any request is made.
        QCOMPARE(failureText(f.sync->downloadExpenseReceipt(path)), QStringLiteral("Tautan bukti biaya tidak valid"));
        QVERIFY(f.server.requests().isEmpty());
    }

    void anExpenseReceiptIsFetchedOrRefused()
    {
        SyncFixture f;
        // The same path answers 200 first, then 404, and the 404 is reported with its status.
        f.server.script("GET", kReceiptPath, {FakeAnswer::reply(200, "PDF"), FakeAnswer::reply(404)});

        QCOMPARE(awaitTask(f.sync->downloadExpenseReceipt(kReceiptPath)), QByteArray("PDF"));
        QCOMPARE(failureText(f.sync->downloadExpenseReceipt(kReceiptPath)),
                 QStringLiteral("Bukti biaya tidak dapat diunduh (HTTP 404)"));
    }

    void anUploadedExpenseReceiptGivesItsServerPath()
    {
        SyncFixture f;
        // A small file starting with a PDF header is written into the test folder as the upload
        // source.
        const QString file = QDir(f.folder.path()).filePath(QStringLiteral("nota.pdf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("%PDF-1.4");
        out.close();
        const QString uploads = QStringLiteral("/api/v1/financial/expense-receipts");
        // Three answers for three uploads: the exact receipt path, a path under a similarly named
        // folder, and a reply with no body.
        f.server.script("POST", uploads,
                        {FakeAnswer::json(200, "{\"url\":\"" + kReceiptPath.toUtf8() + "\"}"),
                         FakeAnswer::json(200, R"({"url":"/api/v1/financial/expense-receipts-old/x.pdf"})"),
                         FakeAnswer::reply(200)});

        QCOMPARE(awaitTask(f.sync->uploadExpenseReceipt(file)), kReceiptPath);
        // Both the other folder and the missing url are refused with the same message.
        QCOMPARE(failureText(f.sync->uploadExpenseReceipt(file)), QStringLiteral("Alamat bukti biaya tidak valid"));
        QCOMPARE(failureText(f.sync->uploadExpenseReceipt(file)), QStringLiteral("Alamat bukti biaya tidak valid"));
        QVERIFY(f.server.requestsTo(uploads).at(0).body.contains("%PDF-1.4"));
    }
};

TESSALY_TEST(SyncFinanceCommercialTest)
#include "sync_finance_commercial_test.moc"
