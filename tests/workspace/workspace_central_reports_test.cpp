/*
 * Tests the central reports: the server's sales report together with the branch's customer
 * invoices and supplier bills, and the cache of the sales kept in settings under a key derived
 * from the device id and the server URL. CentralFixture signs in on the fake server and opens a
 * linked workspace. Each test scripts FakeAnswer replies per method and path, awaits
 * loadServerReports, refreshCentralSales or load, then inspects WorkspaceData, the cache and the
 * requests the server recorded. The cases cover a time-out driven by the fake clock, refused and
 * malformed answers, overlapping loads, a sales-only refresh and the role check.
 */
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "workspace/workspace_support.h"
#include "workspace_fixture.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Paths the fake server is scripted on and whose requests are counted.
const QString kSalesReport = QStringLiteral("/api/v1/admin/reports/sales");
const QString kInvoices = QStringLiteral("/api/v1/financial/customer-invoices");
const QString kBills = QStringLiteral("/api/v1/financial/supplier-bills");
// Exact error texts expected for a time-out and for any other failure, compared verbatim.
const char* const kTimeoutText = "Server belum merespons. Periksa koneksi internet, lalu coba lagi.";
const char* const kFailureText = "Laporan pusat belum dapat dimuat. Coba muat ulang; laporan lokal tetap tersedia.";

// Builds a JSON array of completed sales, each totalling 1000, in the order given.
// salesOf({"S-2","S-1"}) keeps S-2 first, which lets tests check that the server's order is
// preserved.
QByteArray salesOf(std::initializer_list<const char*> ids)
{
    Json rows = Json::array();
    for (const char* id : ids)
        rows.push_back(Json{{"id", id}, {"total", 1000}, {"status", "COMPLETED"}});
    return toJsonBytes(rows);
}

// Ids of a parsed JSON array, as read back from the cache; a row without id yields an empty
// string.
QStringList idsOf(const Json& rows)
{
    QStringList ids;
    for (const Json& row : rows)
        ids << QString::fromStdString(row.value("id", std::string()));
    return ids;
}

// The same for the QList rows held in WorkspaceData.
QStringList idsOf(const QList<Json>& rows)
{
    QStringList ids;
    for (const Json& row : rows)
        ids << QString::fromStdString(row.value("id", std::string()));
    return ids;
}

// Signs in with tokens before opening, because the workspace needs a linked device and a server
// session to reach the central reports.
struct CentralFixture {
    WorkspaceFixture f;
    std::unique_ptr<Workspace> workspace;

    explicit CentralFixture(const QString& role = QStringLiteral("Pemilik"))
    {
        f.signInOnServer();
        workspace = f.open(QStringLiteral("USR-001"), role, true);
    }

    // std::nullopt until a load has written the cache.
    std::optional<QString> cache()
    {
        return f.setting(serverSalesCacheKey(workspace->data().deviceRecord.deviceId, f.server.baseUrl().toString()));
    }

    // Both balance endpoints answer 200, with empty arrays unless a body is given.
    void scriptBalances(const QByteArray& invoices = "[]", const QByteArray& bills = "[]")
    {
        f.server.script("GET", kInvoices, FakeAnswer::json(200, invoices));
        f.server.script("GET", kBills, FakeAnswer::json(200, bills));
    }
};

}  // namespace

class WorkspaceCentralReportsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The single scripted invoice becomes one receivable. The invoices request carries the branch
    // as a query parameter, and the cached sales match the shown rows in the same order.
    void aLoadShowsTheSalesAndTheBranchBalancesAndCachesTheSales()
    {
        CentralFixture c;
        c.f.server.script("GET", kSalesReport, FakeAnswer::json(200, salesOf({"S-2", "S-1"})));
        c.scriptBalances(R"([{"id":"I-1","customerId":"C1","amount":5000,"status":"PENDING"}])");

        awaitTask(c.workspace->loadServerReports());

        const WorkspaceData& data = c.workspace->data();
        QCOMPARE(idsOf(data.serverHistoryRows), (QStringList{"S-2", "S-1"}));
        QCOMPARE(data.serverReceivables.size(), 1);
        QCOMPARE(data.serverBalancesBranchId, std::optional<QString>(QStringLiteral("BRANCH-001")));
        QVERIFY(!data.loadingCentralReports);
        QVERIFY(data.centralReportsLoaded);
        QVERIFY(data.centralReportError.isEmpty());
        QCOMPARE(idsOf(parseJson(c.cache().value())), (QStringList{"S-2", "S-1"}));
        const auto invoices = c.f.server.requestsTo(kInvoices);
        QCOMPARE(invoices.size(), 1);
        QVERIFY(invoices.at(0).target.endsWith(QLatin1String("?branchId=BRANCH-001")));
    }

    // An unlinked fixture signed in locally, so the load stops with a text saying a central server
    // is needed.
    void withoutACentralServerTheErrorSaysItNeedsOne()
    {
        WorkspaceFixture f;
        const std::unique_ptr<Workspace> workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Pemilik"));
        awaitTask(workspace->loadServerReports());
        QCOMPARE(workspace->data().centralReportError,
                 QStringLiteral("Laporan pusat memerlukan server pusat; perangkat ini belum terhubung ke server pusat. "
                                "Laporan lokal tetap tersedia."));
    }

    // time-out stalls the sales report; refused page answers bills with HTTP 500, signalled by an
    // empty bills column; malformed bills sends an object where a list is expected.
    void aFailureKeepsWhatWasShownAndTheCache_data()
    {
        QTest::addColumn<bool>("timeOut");
        QTest::addColumn<QByteArray>("bills");
        QTest::addColumn<QString>("error");
        QTest::newRow("time-out") << true << QByteArray("[]") << QString::fromUtf8(kTimeoutText);
        QTest::newRow("refused page") << false << QByteArray() << QString::fromUtf8(kFailureText);
        QTest::newRow("malformed bills") << false << QByteArray(R"({"not":"a list"})")
                                         << QString::fromUtf8(kFailureText);
    }

    // A first load succeeds and is the baseline. After the failing second load, the rows, the
    // receivable and the cache must still equal that baseline, centralReportsLoaded stays true and
    // the loading flag is cleared.
    void aFailureKeepsWhatWasShownAndTheCache()
    {
        QFETCH(bool, timeOut);
        QFETCH(QByteArray, bills);
        QFETCH(QString, error);
        CentralFixture c;
        c.f.server.script("GET", kSalesReport, FakeAnswer::json(200, salesOf({"S-1"})));
        c.scriptBalances(R"([{"id":"I-1","customerId":"C1","amount":5000,"status":"PENDING"}])");
        awaitTask(c.workspace->loadServerReports());
        const std::optional<QString> cached = c.cache();

        if (timeOut) {
            c.f.server.script("GET", kSalesReport, FakeAnswer::stall());
        } else {
            c.f.server.script("GET", kSalesReport, FakeAnswer::json(200, salesOf({"S-NEW"})));
            c.f.server.script("GET", kBills,
                              bills.isEmpty() ? FakeAnswer::json(500, "{}") : FakeAnswer::json(200, bills));
        }
        // Forgets the first load's requests, so the wait below sees only the second load's
        // request.
        c.f.server.clearRequests();
        auto loading = c.workspace->loadServerReports();
        if (timeOut) {
            // The clock advances only once the request is in flight, and 21 seconds is past the
            // workspace's time-out, because the time-out text is expected.
            EVENTUALLY_VERIFY(!c.f.server.requestsTo(kSalesReport).isEmpty());
            c.f.clock.advance(21s);
        }
        awaitTask(std::move(loading));

        const WorkspaceData& data = c.workspace->data();
        QCOMPARE(data.centralReportError, error);
        QCOMPARE(idsOf(data.serverHistoryRows), QStringList{"S-1"});
        QCOMPARE(data.serverReceivables.size(), 1);
        QVERIFY(data.centralReportsLoaded);
        QVERIFY(!data.loadingCentralReports);
        QCOMPARE(c.cache(), cached);
    }

    // The first scripted answer goes to the first request and comes 3000 late, while the second
    // request is answered at once. The later load therefore finishes first, and the earlier one
    // must not overwrite its rows or its cache when it finally arrives.
    void aLoadStartedEarlierNeverReplacesALaterOne()
    {
        CentralFixture c;
        c.scriptBalances();
        // The first request's answer comes late; the second, asked later, answers at once.
        c.f.server.script(
            "GET", kSalesReport,
            {FakeAnswer::json(200, salesOf({"OLD"})).withDelay(3000), FakeAnswer::json(200, salesOf({"NEW"}))});
        auto earlier = c.workspace->loadServerReports();
        // Waits until the first request has been sent, so that it really is the earlier one.
        EVENTUALLY_COMPARE(c.f.server.requestsTo(kSalesReport).size(), 1);
        auto later = c.workspace->loadServerReports();
        awaitTask(std::move(later));
        QCOMPARE(idsOf(c.workspace->data().serverHistoryRows), QStringList{"NEW"});
        awaitTask(std::move(earlier));

        QCOMPARE(idsOf(c.workspace->data().serverHistoryRows), QStringList{"NEW"});
        QCOMPARE(idsOf(parseJson(c.cache().value())), QStringList{"NEW"});
        QVERIFY(!c.workspace->data().loadingCentralReports);
    }

    // refreshCentralSales only fetches the sales report. The receivable from the first load stays,
    // no invoices request is made, and the cache keeps the first load's content.
    void anExportRefreshReplacesTheSalesOnly()
    {
        CentralFixture c;
        c.f.server.script("GET", kSalesReport, FakeAnswer::json(200, salesOf({"S-1"})));
        c.scriptBalances(R"([{"id":"I-1","customerId":"C1","amount":5000,"status":"PENDING"}])");
        awaitTask(c.workspace->loadServerReports());
        const std::optional<QString> cached = c.cache();

        c.f.server.script("GET", kSalesReport, FakeAnswer::json(200, salesOf({"S-2", "S-1"})));
        c.f.server.clearRequests();
        awaitTask(c.workspace->refreshCentralSales());
        QCOMPARE(idsOf(c.workspace->data().serverHistoryRows), (QStringList{"S-2", "S-1"}));
        QCOMPARE(c.workspace->data().serverReceivables.size(), 1);
        QVERIFY(c.f.server.requestsTo(kInvoices).isEmpty());
        QCOMPARE(c.cache(), cached);
    }

    // A full load also runs the central reports.
    void aFullLoadLoadsTheCentralReport()
    {
        CentralFixture c;
        c.scriptBalances();
        c.f.server.script("GET", kSalesReport, FakeAnswer::json(200, salesOf({"S-1"})));
        awaitTask(c.workspace->load());
        QCOMPARE(idsOf(c.workspace->data().serverHistoryRows), QStringList{"S-1"});
        QVERIFY(c.workspace->data().centralReportsLoaded);
    }

    // For the role Kasir the load emits only the notice, sends no request at all and leaves
    // centralReportsLoaded false.
    void withoutCentralRightsOnlyTheNotice()
    {
        CentralFixture c(QStringLiteral("Kasir"));
        QSignalSpy notices(c.workspace.get(), &Workspace::noticeRequested);
        awaitTask(c.workspace->loadServerReports());
        QCOMPARE(noticesOf(notices),
                 QStringList{QStringLiteral("Hanya Pemilik/Admin/Akuntansi yang dapat melihat laporan server")});
        QVERIFY(c.f.server.requests().isEmpty());
        QVERIFY(!c.workspace->data().centralReportsLoaded);
    }
};

TESSALY_TEST(WorkspaceCentralReportsTest)

#include "workspace_central_reports_test.moc"
