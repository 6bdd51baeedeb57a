/*
 * Tests loading the decision insights map. With a cloud link, the decision-center and dashboard
 * answers are combined. A failed central read, or no link at all, switches to local analysis
 * marked LOCAL_OFFLINE. When both the server and the local analysis fail, the last map is kept and
 * both errors are reported. InsightsFixture decides the link once at construction, and tests
 * inspect the decision fields of WorkspaceData and the number of analytics requests.
 */
#include "support/await_task.h"
#include "support/test_registry.h"
#include "workspace_fixture.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kDecisionCenter = QStringLiteral("/api/v1/analytics/decision-center");
const QString kDashboard = QStringLiteral("/api/v1/analytics/dashboard");

// cloudLink both gives the session tokens and links the device, so false means no central access
// at all.
struct InsightsFixture {
    WorkspaceFixture f;
    std::unique_ptr<Workspace> workspace;

    explicit InsightsFixture(bool cloudLink)
    {
        if (cloudLink)
            f.signInOnServer();
        workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Pemilik"), cloudLink);
    }

    const WorkspaceData& data() const { return workspace->data(); }
    // Requests to both analytics endpoints together; a completed central read makes two.
    qsizetype analyticsRequests() const
    {
        return f.server.requestsTo(kDecisionCenter).size() + f.server.requestsTo(kDashboard).size();
    }
};

}  // namespace

class WorkspaceDecisionInsightsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // scorecard comes from the decision center. The dashboard's topProducts replaces the decision
    // center's, salesTrend comes from the dashboard, and paymentMethods is null because the
    // dashboard sends none.
    void theCentralAnalysisTakesTheDashboardsLists()
    {
        InsightsFixture fixture(true);
        fixture.f.server.script(
            "GET", kDecisionCenter,
            FakeAnswer::json(200, R"({"scorecard":{"revenue":5},"topProducts":[{"product_name":"lama"}]})"));
        fixture.f.server.script("GET", kDashboard,
                                FakeAnswer::json(200, R"({"topProducts":[{"product_name":"Kopi"}],"salesTrend":[]})"));
        awaitTask(fixture.workspace->loadDecisionInsights());

        QVERIFY(fixture.data().decisionInsights);
        QCOMPARE(toJsonText(*fixture.data().decisionInsights),
                 QStringLiteral(R"({"scorecard":{"revenue":5},"topProducts":[{"product_name":"Kopi"}],)"
                                R"("salesTrend":[],"paymentMethods":null})"));
        QVERIFY(!fixture.data().decisionOffline);
        QVERIFY(!fixture.data().decisionLoading);
        QVERIFY(fixture.data().decisionError.isEmpty());
    }

    void withoutACloudLinkTheLocalAnalysisStandsIn()
    {
        InsightsFixture fixture(false);
        awaitTask(fixture.workspace->loadDecisionInsights());
        QVERIFY(fixture.data().decisionInsights);
        // The local map is tagged by its dataSource field.
        QCOMPARE(toJsonText((*fixture.data().decisionInsights)["dataSource"]), QStringLiteral("\"LOCAL_OFFLINE\""));
        QVERIFY(fixture.data().decisionOffline);
        QVERIFY(fixture.data().decisionError.isEmpty());
        QCOMPARE(fixture.analyticsRequests(), 0);
    }

    // The dashboard answers with an array where an object is expected; that one failed read is
    // enough to fall back to local analysis.
    void oneFailedCentralReadIsEnoughForTheLocalAnalysis()
    {
        InsightsFixture fixture(true);
        fixture.f.server.script("GET", kDecisionCenter, FakeAnswer::json(200, "{}"));
        fixture.f.server.script("GET", kDashboard, FakeAnswer::json(200, "[]"));
        awaitTask(fixture.workspace->loadDecisionInsights());
        QVERIFY(fixture.data().decisionOffline);
        QCOMPARE(toJsonText((*fixture.data().decisionInsights)["dataSource"]), QStringLiteral("\"LOCAL_OFFLINE\""));
    }

    // A map is planted first, and sale_items is dropped so that local analysis fails too. The
    // error then has the server line first and the local error, naming the table, second. The
    // planted map and its online flag survive.
    void bothFailingKeepTheLastMapAndTellBothErrors()
    {
        InsightsFixture fixture(true);
        fixture.f.server.script("GET", kDecisionCenter, FakeAnswer::json(200, "{}"));
        fixture.f.server.script("GET", kDashboard, FakeAnswer::json(500, "{}"));
        fixture.workspace->update([](WorkspaceData& data) {
            data.decisionInsights = Json{{"scorecard", {{"transactions", 1}}}};
            data.decisionOffline = false;
        });
        fixture.f.sql(QStringLiteral("DROP TABLE sale_items"));
        awaitTask(fixture.workspace->loadDecisionInsights());

        const QString error = fixture.data().decisionError;
        QVERIFY2(error.startsWith(QStringLiteral("Server menolak analytics (HTTP 500)\n"
                                                 "Analisis lokal juga tidak tersedia: ")),
                 qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("sale_items")), qPrintable(error));
        QVERIFY(!error.contains(QStringLiteral("Bad state")));
        QCOMPARE(toJsonText(*fixture.data().decisionInsights), QStringLiteral(R"({"scorecard":{"transactions":1}})"));
        QVERIFY(!fixture.data().decisionOffline);
        QVERIFY(!fixture.data().decisionLoading);
    }

    void aSecondLoadWhileOneRunsDoesNothing()
    {
        InsightsFixture fixture(true);
        fixture.f.server.script("GET", kDecisionCenter, FakeAnswer::json(200, "{}"));
        fixture.f.server.script("GET", kDashboard, FakeAnswer::json(200, "{}"));
        // Not awaited, so the first load is still running; decisionLoading is already set when the
        // call returns.
        QCoro::Task<> first = fixture.workspace->loadDecisionInsights();
        QVERIFY(fixture.data().decisionLoading);
        // The overlapping call returns without sending anything, so only the first load's two
        // requests are counted.
        awaitTask(fixture.workspace->loadDecisionInsights());
        awaitTask(std::move(first));
        QCOMPARE(fixture.analyticsRequests(), 2);
        QVERIFY(!fixture.data().decisionLoading);
    }
};

TESSALY_TEST(WorkspaceDecisionInsightsTest)

#include "workspace_decision_insights_test.moc"
