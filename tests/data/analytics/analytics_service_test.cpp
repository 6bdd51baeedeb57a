/*
 * Tests AnalyticsService against a fake central server and a real local database in a temporary
 * folder. The server-backed reads must send one GET carrying the device id and session token. They
 * must turn refused statuses and non-object or oversized bodies into AppError messages, and send
 * nothing without a device link or token. The local reads build dashboard and decision-center JSON
 * from sales rows, which the fixture writes with plain SQL, over a period ending at the fake
 * clock's now. Each test builds its own fixture, so no state carries between tests.
 */
#include "data/analytics/analytics_service.h"
#include "core/app_error.h"
#include "core/fake_clock.h"
#include "core/timestamp.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/database/sqlite/connection.h"
#include "data/sync/cloud_session.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

namespace tessaly::testing {

namespace {

using namespace std::chrono_literals;

// These are the paths the fake server is scripted on; the recorded request targets add the branch
// query to them.
const QString kDecisionCenter = QStringLiteral("/api/v1/analytics/decision-center");
const QString kDashboard = QStringLiteral("/api/v1/analytics/dashboard");

// The service on a fresh database whose server address is the fake's; "now" is 10:00 local time on 5 March 2024.
struct AnalyticsFixture {
    // Members are built in declaration order, so the folder and clock exist before the database
    // that uses them. The session and service are created later, in the constructor body, after
    // the server address is saved.
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock{parseIso(QStringLiteral("2024-03-05T10:00:00"))};
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<CloudSession> session;
    std::unique_ptr<AnalyticsService> service;

    // Passing linked as false skips the device link, and an empty token stands for a local-only
    // sign-in. The session is given the times one hour and 48 hours after the fake now.
    explicit AnalyticsFixture(bool linked = true, const QString& token = QStringLiteral("access-1"))
    {
        server.trustInThisProcess();
        SettingsStore settings(database);
        // The saved address is where the central reads go, as the recorded requests in the tests
        // show.
        awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
        if (linked)
            awaitTask(saveDeviceLink(database));
        session = std::make_unique<CloudSession>(clock, token, QStringLiteral("refresh-1"), clock.now() + 1h,
                                                 clock.now() + 48h);
        service = std::make_unique<AnalyticsService>(database, *session, clock);
    }

    // Reads the id stored by the device link, so it can be compared with the device header that
    // was sent.
    QString deviceId() { return awaitTask(readDeviceRecord(database)).deviceId; }

    // Runs one statement on the database's connection and blocks until it finishes, so later steps
    // see its effect.
    void sql(const QString& statement, const QList<SqlValue>& arguments = {})
    {
        awaitTask(
            database.run([statement, arguments](Connection& connection) { connection.execute(statement, arguments); }));
    }

    // Price and stock are fixed; the analyses take revenue from the unit prices of the sale lines,
    // not from this price.
    void product(const QString& id, const QString& name, const QString& category = QStringLiteral("Umum"))
    {
        sql(QStringLiteral("INSERT INTO products (id, name, price, barcode, stock, category) "
                           "VALUES (?, ?, 1000, '', 0, ?)"),
            {id, name, category});
    }

    // paid is always written equal to total, and every sale gets item count 1 and cashier USR-001,
    // whatever lines are added later.
    void sale(const QString& id, const QString& occurredAt, qint64 total,
              const QString& method = QStringLiteral("CASH"), const QString& status = QStringLiteral("COMPLETED"),
              const QString& branch = QStringLiteral("BR-1"), qint64 discount = 0)
    {
        sql(QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, paid, discount, "
                           "item_count, payment_method, status) VALUES (?, ?, ?, 'USR-001', ?, ?, ?, 1, ?, ?)"),
            {id, occurredAt, branch, total, total, discount, method, status});
    }

    // returned is the quantity already given back from this line.
    void item(const QString& saleId, const QString& productId, double quantity, qint64 price, double returned = 0)
    {
        sql(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, returned_quantity) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {saleId, productId, quantity, price, returned});
    }

    // Every refund is dated 2024-03-05 09:00, and its id is RET- followed by the sale and product
    // ids.
    void refund(const QString& saleId, const QString& productId, qint64 amount)
    {
        sql(QStringLiteral("INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, quantity, refund_amount, "
                           "reason, actor_id, branch_id) VALUES (?, '2024-03-05T09:00:00.000', ?, ?, 1, ?, 'rusak', "
                           "'USR-001', 'BR-1')"),
            {QStringLiteral("RET-") + saleId + productId, saleId, productId, amount});
    }
};

// Awaits the task and returns the AppError's message, or the marker <no failure> when the task
// completes. Other exception types are not caught and fail the test.
template <typename T>
QString analyticsFailure(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const AppError& error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

}  // namespace

class AnalyticsServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A space in the branch is encoded as +. Each GET carries the device id and the session token
    // but no content type or idempotency key.
    void centralReadsSendOnlyTheDeviceAndTheSession()
    {
        AnalyticsFixture fixture;
        fixture.server.script("GET", kDecisionCenter, FakeAnswer::json(200, R"({"scorecard":{"transactions":3}})"));
        fixture.server.script("GET", kDashboard, FakeAnswer::json(200, R"({"salesTrend":[]})"));

        const Json decision = awaitTask(fixture.service->getDecisionCenter(QStringLiteral("BR 1")));
        QCOMPARE(decision["scorecard"]["transactions"].get<int>(), 3);
        awaitTask(fixture.service->getDashboard(QStringLiteral("BR-1")));

        const QList<FakeRequest> requests = fixture.server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).target, QStringLiteral("/api/v1/analytics/decision-center?branchId=BR+1"));
        QCOMPARE(requests.at(1).target, QStringLiteral("/api/v1/analytics/dashboard?branchId=BR-1"));
        for (const FakeRequest& request : requests) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.header("X-Tessaly-Device"), fixture.deviceId().toUtf8());
            QCOMPARE(request.header("X-User-Session"), QByteArray("access-1"));
            QVERIFY(!request.hasHeader("Content-Type"));
            QVERIFY(!request.hasHeader("Idempotency-Key"));
            QVERIFY(!request.hasHeader("X-Idempotency-Key"));
        }
    }

    // With an empty branch, the decision-center path is sent with no query at all, while the
    // dashboard still sends an empty branchId.
    void anEmptyBranchIsAskedOnlyOfTheDashboard()
    {
        AnalyticsFixture fixture;
        fixture.server.script("GET", kDecisionCenter, FakeAnswer::json(200, "{}"));
        fixture.server.script("GET", kDashboard, FakeAnswer::json(200, "{}"));
        awaitTask(fixture.service->getDecisionCenter(QString()));
        awaitTask(fixture.service->getDashboard(QString()));
        QCOMPARE(fixture.server.requests().at(0).target, kDecisionCenter);
        QCOMPARE(fixture.server.requests().at(1).target, kDashboard + QStringLiteral("?branchId="));
    }

    // The dashboard flag picks which call is made. Lists and bare strings are rejected as
    // malformed even with status 200, and a refused status such as 500 or 401 is reported with its
    // code. A valid object larger than 10 MiB also counts as malformed.
    void refusedAndMalformedAnswers_data()
    {
        QTest::addColumn<bool>("dashboard");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("insight list") << false << 200 << QByteArray("[{}]") << "Format insight server tidak valid";
        QTest::newRow("analytics list") << true << 200 << QByteArray("[]") << "Format analytics server tidak valid";
        QTest::newRow("insight text") << false << 200 << QByteArray("\"ok\"") << "Format insight server tidak valid";
        QTest::newRow("insight 500") << false << 500 << QByteArray("{}") << "Server menolak insight (HTTP 500)";
        QTest::newRow("analytics 500") << true << 500 << QByteArray("{}") << "Server menolak analytics (HTTP 500)";
        QTest::newRow("insight 401") << false << 401 << QByteArray("{}") << "Server menolak insight (HTTP 401)";
        QTest::newRow("insight over 10 MiB")
            << false << 200 << QByteArray("{\"x\":\"") + QByteArray(10 * 1024 * 1024, 'a') + QByteArray("\"}")
            << "Format insight server tidak valid";
    }

    void refusedAndMalformedAnswers()
    {
        QFETCH(bool, dashboard);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        AnalyticsFixture fixture;
        fixture.server.script("GET", dashboard ? kDashboard : kDecisionCenter, FakeAnswer::json(status, body));
        const QString branch = QStringLiteral("BR-1");
        QCOMPARE(dashboard ? analyticsFailure(fixture.service->getDashboard(branch))
                           : analyticsFailure(fixture.service->getDecisionCenter(branch)),
                 failure);
        // Sent once: no retry, no session renewal.
        QCOMPARE(fixture.server.requests().size(), 1);
    }

    // Both cases fail before anything is sent: a database without a device link, and a session
    // created with an empty token.
    void withoutACloudLinkNothingIsSent_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("token");
        QTest::newRow("device not linked") << false << QStringLiteral("access-1");
        QTest::newRow("signed in locally") << true << QString();
    }

    void withoutACloudLinkNothingIsSent()
    {
        QFETCH(bool, linked);
        QFETCH(QString, token);
        AnalyticsFixture fixture(linked, token);
        QVERIFY(analyticsFailure(fixture.service->getDecisionCenter(QStringLiteral("BR-1"))) !=
                QStringLiteral("<no failure>"));
        QVERIFY(analyticsFailure(fixture.service->getDashboard(QStringLiteral("BR-1"))) !=
                QStringLiteral("<no failure>"));
        QVERIFY(fixture.server.requests().isEmpty());
    }

    // Now is 10:00 on 5 March and the period starts on 5 February, so S3 at midnight on that first
    // day counts. S7, a millisecond earlier, does not, and neither does S6 at 12:00, which is
    // after now.
    void localAnalysisCountsWhatWasKept()
    {
        AnalyticsFixture fixture;
        fixture.product(QStringLiteral("P1"), QStringLiteral("Kopi"), QStringLiteral("Minuman"));
        fixture.product(QStringLiteral("P2"), QStringLiteral("Roti"));
        // Counted: a sale today with a discount, a lower-case status, the first day of the period.
        fixture.sale(QStringLiteral("S1"), QStringLiteral("2024-03-05T08:00:00.000"), 10000, QStringLiteral("CASH"),
                     QStringLiteral("COMPLETED"), QStringLiteral("BR-1"), 500);
        fixture.item(QStringLiteral("S1"), QStringLiteral("P1"), 2, 5000);
        fixture.sale(QStringLiteral("S2"), QStringLiteral("2024-03-04T15:00:00.000"), 20000, QStringLiteral("QRIS"),
                     QStringLiteral("completed"));
        fixture.item(QStringLiteral("S2"), QStringLiteral("P2"), 4, 5000, 1);
        fixture.refund(QStringLiteral("S2"), QStringLiteral("P2"), 5000);
        fixture.sale(QStringLiteral("S3"), QStringLiteral("2024-02-05T00:00:00.000"), 3000);
        // A full return: a transaction worth 0 that sold nothing.
        fixture.sale(QStringLiteral("S4"), QStringLiteral("2024-03-05T09:00:00.000"), 5000);
        fixture.item(QStringLiteral("S4"), QStringLiteral("P1"), 1, 5000, 1);
        fixture.refund(QStringLiteral("S4"), QStringLiteral("P1"), 5000);
        // Not counted: voided, later today, before the period, another branch, a deleted product's line.
        fixture.sale(QStringLiteral("S5"), QStringLiteral("2024-03-05T07:00:00.000"), 90000, QStringLiteral("CASH"),
                     QStringLiteral("VOIDED"));
        fixture.item(QStringLiteral("S5"), QStringLiteral("P1"), 9, 10000);
        fixture.sale(QStringLiteral("S6"), QStringLiteral("2024-03-05T12:00:00.000"), 70000);
        fixture.sale(QStringLiteral("S7"), QStringLiteral("2024-02-04T23:59:59.999"), 60000);
        fixture.sale(QStringLiteral("S8"), QStringLiteral("2024-03-05T08:30:00.000"), 40000, QStringLiteral("CARD"),
                     QStringLiteral("COMPLETED"), QStringLiteral("BR-2"));
        fixture.item(QStringLiteral("S1"), QStringLiteral("GONE"), 5, 1000);

        // The branch is trimmed. Revenue subtracts refunds, 10000 + (20000 − 5000) + 3000 + (5000
        // − 5000) = 28000, while paid keeps the sale totals, 38000.
        const Json dashboard = awaitTask(fixture.service->getLocalDashboard(QStringLiteral(" BR-1 ")));
        QCOMPARE(toJsonText(dashboard["metrics"]),
                 QStringLiteral(R"({"total_transactions":4,"total_revenue":28000,"total_paid":38000,)"
                                R"("total_discount":500,"total_tax":0})"));
        // There is one row per day in date order. 5 March holds S1 and the fully returned S4, so
        // it has two transactions but only 10000 in revenue.
        QCOMPARE(toJsonText(dashboard["salesTrend"]),
                 QStringLiteral(R"([{"date":"2024-02-05","transactions":1,"revenue":3000},)"
                                R"({"date":"2024-03-04","transactions":1,"revenue":15000},)"
                                R"({"date":"2024-03-05","transactions":2,"revenue":10000}])"));
        // Methods are ordered by amount, not count: QRIS's 15000 leads CASH's 13000, which comes
        // from S1, S3 and S4, although CASH has three transactions.
        QCOMPARE(toJsonText(dashboard["paymentMethods"]),
                 QStringLiteral(R"([{"payment_method":"QRIS","transaction_count":1,"total_amount":15000},)"
                                R"({"payment_method":"CASH","transaction_count":3,"total_amount":13000}])"));
        // Quantities are net of returns and written as reals. Roti sold 4 − 1 = 3 at 5000 and Kopi
        // 2 at 5000 from S1, while S4's returned unit, the voided S5 and the GONE line add
        // nothing.
        QCOMPARE(toJsonText(dashboard["topProducts"]),
                 QStringLiteral(
                     R"([{"product_name":"Roti","category":"Umum","total_sold":3.0,"total_revenue":15000.0},)"
                     R"({"product_name":"Kopi","category":"Minuman","total_sold":2.0,"total_revenue":10000.0}])"));
        QCOMPARE(toJsonText(dashboard["period"]), QStringLiteral(R"({"start":"2024-02-05","end":"2024-03-05"})"));
        QVERIFY(dashboard["isLocal"] == Json(true));

        // An empty branch covers every branch, and S8 from BR-2 makes the count five.
        const Json everyBranch = awaitTask(fixture.service->getLocalDashboard(QString()));
        QCOMPARE(everyBranch["metrics"]["total_transactions"].get<int>(), 5);

        const Json insights = awaitTask(fixture.service->getLocalDecisionCenter(QStringLiteral("BR-1")));
        // average_ticket is revenue over transactions: 28000 / 4 = 7000.0.
        QCOMPARE(toJsonText(insights["scorecard"]),
                 QStringLiteral(R"({"transactions":4,"revenue":28000,"average_ticket":7000.0,"discounts":500})"));
        // With discounts of 500, the discount review is the only recommended action.
        QCOMPARE(toJsonText(insights["recommendedActions"]),
                 QStringLiteral(R"([{"severity":"INFO","title":"Diskon perlu ditinjau","nextStep":)"
                                R"("Evaluasi dampak diskon terhadap margin sebelum periode berikutnya."}])"));
        QStringList keys;
        for (auto entry = insights.begin(); entry != insights.end(); ++entry)
            keys << fromStdString(entry.key());
        // The decision center's keys must come out in exactly this order.
        QCOMPARE(keys, (QStringList{"scorecard", "recommendedActions", "topProducts", "salesTrend", "paymentMethods",
                                    "inventoryRisks", "branchPerformance", "period", "dataSource", "generatedAt"}));
        QCOMPARE(toJsonText(insights["dataSource"]), QStringLiteral("\"LOCAL_OFFLINE\""));
        // 10:00 in Jakarta is 03:00 UTC.
        QCOMPARE(toJsonText(insights["generatedAt"]), QStringLiteral("\"2024-03-05T03:00:00.000Z\""));
    }

    // A line counts with its sale however the two were written: before its header, or with the sale moved into
    // the period, or out of it, after its lines.
    void localAnalysisFollowsEachLineToItsSale()
    {
        AnalyticsFixture fixture;
        fixture.product(QStringLiteral("P1"), QStringLiteral("Kopi"));
        fixture.product(QStringLiteral("P2"), QStringLiteral("Roti"));
        // This line is written before its sale exists.
        fixture.item(QStringLiteral("S1"), QStringLiteral("P1"), 2, 5000);
        fixture.sale(QStringLiteral("S1"), QStringLiteral("2024-03-05T08:00:00.000"), 10000);
        fixture.sale(QStringLiteral("S2"), QStringLiteral("2024-01-05T08:00:00.000"), 20000);
        fixture.item(QStringLiteral("S2"), QStringLiteral("P2"), 4, 5000);
        // S2 moves into the period after its line was written, so its 4 Roti count.
        fixture.sql(QStringLiteral("UPDATE sales_history SET occurred_at = '2024-03-04T10:00:00.000' WHERE id = 'S2'"));
        fixture.sale(QStringLiteral("S3"), QStringLiteral("2024-03-04T11:00:00.000"), 7000);
        fixture.item(QStringLiteral("S3"), QStringLiteral("P1"), 7, 1000);
        // S3 moves out of the period, so its 7 Kopi drop out and Kopi keeps its 2 from S1.
        fixture.sql(QStringLiteral("UPDATE sales_history SET occurred_at = '2024-01-04T10:00:00.000' WHERE id = 'S3'"));

        const Json dashboard = awaitTask(fixture.service->getLocalDashboard(QStringLiteral("BR-1")));
        QCOMPARE(
            toJsonText(dashboard["topProducts"]),
            QStringLiteral(R"([{"product_name":"Roti","category":"Umum","total_sold":4.0,"total_revenue":20000.0},)"
                           R"({"product_name":"Kopi","category":"Umum","total_sold":2.0,"total_revenue":10000.0}])"));
    }

    // On an empty database every total is 0, and average_ticket is a plain integer 0 rather than
    // 0.0. A single INFO action reports the empty period.
    void aPeriodWithoutSalesSaysSo()
    {
        AnalyticsFixture fixture;
        const Json insights = awaitTask(fixture.service->getLocalDecisionCenter(QStringLiteral("BR-1")));
        QCOMPARE(toJsonText(insights["scorecard"]),
                 QStringLiteral(R"({"transactions":0,"revenue":0,"average_ticket":0,"discounts":0})"));
        QCOMPARE(toJsonText(insights["recommendedActions"]),
                 QStringLiteral(R"([{"severity":"INFO","title":"Belum ada transaksi pada periode ini","nextStep":)"
                                R"("Periksa rentang periode, cabang aktif, dan sinkronisasi."}])"));
        for (const char* list : {"salesTrend", "paymentMethods", "topProducts"})
            QVERIFY(insights[list].empty());
    }
};

TESSALY_TEST(AnalyticsServiceTest)

}  // namespace tessaly::testing

#include "analytics_service_test.moc"
