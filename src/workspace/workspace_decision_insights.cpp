#include "core/app_error.h"
#include "data/analytics/analytics_service.h"
#include "workspace/workspace.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <optional>

namespace tessaly {

namespace {

// One of the two central reads, settled: its map, or its error and its place among the failures.
struct SettledInsightRead {
    std::optional<Json> map;
    QString error;
    int failedAs = 0;
};

// The error's text as the insights page shows it: its first "Bad state: " taken out.
QString insightErrorText(const std::exception& error)
{
    QString text = errorText(error);
    const qsizetype marker = text.indexOf(QLatin1String("Bad state: "));
    if (marker >= 0)
        text.remove(marker, 11);
    return text;
}

QCoro::Task<> settleInsightRead(QCoro::Task<Json> read, std::shared_ptr<int> failures,
                                std::shared_ptr<SettledInsightRead> settled)
{
    try {
        settled->map = co_await std::move(read);
    } catch (const std::exception& error) {
        settled->error = insightErrorText(error);
        settled->failedAs = ++*failures;
    }
}

// The decision-centre map with the dashboard's products, trend and payment methods (null where it lacks them).
Json joinCentralInsights(Json decisionCenter, const Json& dashboard)
{
    for (const char* key : {"topProducts", "salesTrend", "paymentMethods"})
        decisionCenter[key] = dashboard.contains(key) ? dashboard[key] : Json();
    return decisionCenter;
}

}  // namespace

QCoro::Task<> Workspace::loadDecisionInsights()
{
    if (m_data.decisionLoading)
        co_return;
    update([](WorkspaceData& data) {
        data.decisionLoading = true;
        data.decisionError.clear();
    });
    const QPointer<Workspace> self(this);
    const QString branchId = m_data.activeBranchId;
    AnalyticsService& service = analytics();

    // Both central reads run at once; the first to fail gives the error.
    auto failures = std::make_shared<int>(0);
    auto decisionCenter = std::make_shared<SettledInsightRead>();
    auto dashboard = std::make_shared<SettledInsightRead>();
    auto decisionRead = settleInsightRead(service.getDecisionCenter(branchId), failures, decisionCenter);
    auto dashboardRead = settleInsightRead(service.getDashboard(branchId), failures, dashboard);
    co_await std::move(decisionRead);
    co_await std::move(dashboardRead);
    if (!self)
        co_return;

    if (decisionCenter->map && dashboard->map) {
        Json joined = joinCentralInsights(std::move(*decisionCenter->map), *dashboard->map);
        update([&joined](WorkspaceData& data) {
            data.decisionInsights = std::move(joined);
            data.decisionOffline = false;
            data.decisionLoading = false;
        });
        co_return;
    }
    const QString centralError =
        decisionCenter->failedAs == 1 || dashboard->failedAs == 0 ? decisionCenter->error : dashboard->error;

    auto localRead = std::make_shared<SettledInsightRead>();
    auto localSettling = settleInsightRead(analytics().getLocalDecisionCenter(branchId), failures, localRead);
    co_await std::move(localSettling);
    if (!self)
        co_return;
    update([&localRead, &centralError](WorkspaceData& data) {
        if (localRead->map) {
            data.decisionInsights = std::move(*localRead->map);
            data.decisionOffline = true;
        } else {
            data.decisionError =
                centralError + QStringLiteral("\nAnalisis lokal juga tidak tersedia: ") + localRead->error;
        }
        data.decisionLoading = false;
    });
}

}  // namespace tessaly
