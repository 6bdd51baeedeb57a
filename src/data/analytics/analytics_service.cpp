/*
 * Gets the insights page's figures either from the central server or from this device's own sales.
 * The two central reads differ only in the CentralRead they hand to readCentral: the path, whether
 * an empty branchId is still sent, and the error texts. readCentral takes the server address and
 * device record from the local database, sends one GET with the session's headers, bounds the
 * answer in time and size, and decodes its JSON off the calling thread. The local dashboard runs
 * localDashboardOn on the database for a thirty-day window, and the local decision centre reshapes
 * that result into the server's insight layout.
 */
#include "data/analytics/analytics_service.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/capped_download.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_paths.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// The limit for the whole answer, timed on m_clock.
constexpr auto kAnalyticsTimeout = 15s;
// An analysis is a few hundred rows; anything near this is not an answer of ours.
constexpr qint64 kMaxAnalyticsAnswerBytes = 10 * 1024 * 1024;

}  // namespace

struct AnalyticsService::CentralRead {
    QString path;
    bool alwaysSendsBranch = false;
    QString malformedText;
    QString refusalPrefix;
};

AnalyticsService::AnalyticsService(LocalDatabase& database, CloudSession& session, Clock& clock, QObject* parent)
    : QObject(parent),
      m_database(database),
      m_session(session),
      m_clock(clock),
      m_network(std::make_unique<QNetworkAccessManager>())
{
}

AnalyticsService::~AnalyticsService() = default;

HttpHeaders AnalyticsService::cloudHeaders(const DeviceRecord& device) const
{
    return m_session.headers(device.deviceId);
}

QCoro::Task<Json> AnalyticsService::getDecisionCenter(QString branchId)
{
    auto reading =
        readCentral({QStringLiteral("/api/v1/analytics/decision-center"), false,
                     QStringLiteral("Format insight server tidak valid"), QStringLiteral("Server menolak insight")},
                    std::move(branchId));
    co_return co_await std::move(reading);
}

QCoro::Task<Json> AnalyticsService::getDashboard(QString branchId)
{
    auto reading =
        readCentral({QStringLiteral("/api/v1/analytics/dashboard"), true,
                     QStringLiteral("Format analytics server tidak valid"), QStringLiteral("Server menolak analytics")},
                    std::move(branchId));
    co_return co_await std::move(reading);
}

QCoro::Task<Json> AnalyticsService::readCentral(CentralRead read, QString branchId)
{
    // Each co_await may outlive the service; after every wait a null self stops the read before
    // m_database, m_session or m_network are touched.
    const QPointer<AnalyticsService> self(this);
    SettingsStore settings(m_database);
    auto addressReading = settings.serverUrl();
    const QString base = co_await std::move(addressReading);
    if (!self)
        throw StateError(QStringLiteral("Analisis dibatalkan"));
    auto deviceReading = readDeviceRecord(m_database);
    const DeviceRecord device = co_await std::move(deviceReading);
    if (!self)
        throw StateError(QStringLiteral("Analisis dibatalkan"));
    // All three must hold before anything is sent.
    if (!device.linked || device.deviceId.isEmpty() || m_session.accessToken().isEmpty())
        throw StateError(QStringLiteral("Perangkat belum terhubung ke server pusat"));

    QueryParameters query;
    // getDashboard sends "branchId=" also when it is empty; getDecisionCenter then leaves it out.
    if (read.alwaysSendsBranch || !branchId.isEmpty())
        query.append({QStringLiteral("branchId"), branchId});
    const HttpRequest request{"GET", QUrl(base + withQuery(read.path, query)), cloudHeaders(device), {}};
    const ReplyHandle reply(startHttp(*m_network, request));
    auto answering = readCappedAnswer(reply.get(), m_clock, kAnalyticsTimeout, kMaxAnalyticsAnswerBytes);
    const std::optional<HttpAnswer> answer = co_await std::move(answering);
    // An absent answer is reported with the same text as a body that is not a JSON object.
    if (!answer)
        throw StateError(read.malformedText);
    if (answer->status != 200)
        throw StateError(QStringLiteral("%1 (HTTP %2)").arg(read.refusalPrefix).arg(answer->status));
    // The body is captured by value for the other thread; a decoded array or scalar is refused
    // below.
    auto decoding = runOffThread([body = answer->body] { return parseJson(body); });
    Json decoded = co_await std::move(decoding);
    if (!decoded.is_object())
        throw StateError(read.malformedText);
    co_return decoded;
}

QCoro::Task<Json> AnalyticsService::getLocalDashboard(QString branchId)
{
    // Read once, so the window's start and end come from the same instant.
    const Timestamp now = m_clock.now();
    // Today and the 29 days before it, from local midnight.
    const QString start = toIsoLocal(startOfLocalDay(now) - std::chrono::seconds(29 * 86400));
    const QString end = toIsoLocal(now);
    // The trimmed id makes a blank branch read every branch; all values are captured by value for
    // the database's run.
    auto reading = m_database.run([branch = branchId.trimmed(), start, end](Connection& connection) {
        return localDashboardOn(connection, branch, start, end);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<Json> AnalyticsService::getLocalDecisionCenter(QString branchId)
{
    // Read before the wait: the service may be gone when the dashboard arrives.
    const Timestamp generatedAt = m_clock.now();
    auto reading = getLocalDashboard(std::move(branchId));
    Json dashboard = co_await std::move(reading);
    const Json& metrics = dashboard["metrics"];
    const auto figure = [&metrics](const char* key) {
        // A missing or non-numeric metric counts as 0; the casts below truncate, so a revenue of
        // 1500.75 becomes 1500.
        return metrics.contains(key) && metrics[key].is_number() ? metrics[key].get<double>() : 0.0;
    };
    const auto transactions = static_cast<qint64>(figure("total_transactions"));
    const auto revenue = static_cast<qint64>(figure("total_revenue"));
    const auto discounts = static_cast<qint64>(figure("total_discount"));

    Json actions = Json::array();
    if (transactions == 0)
        actions.push_back({{"severity", "INFO"},
                           {"title", "Belum ada transaksi pada periode ini"},
                           {"nextStep", "Periksa rentang periode, cabang aktif, dan sinkronisasi."}});
    if (discounts > 0)
        actions.push_back({{"severity", "INFO"},
                           {"title", "Diskon perlu ditinjau"},
                           {"nextStep", "Evaluasi dampak diskon terhadap margin sebelum periode berikutnya."}});

    Json scorecard = Json::object();
    scorecard["transactions"] = transactions;
    scorecard["revenue"] = revenue;
    scorecard["average_ticket"] =
        transactions == 0 ? Json(0) : Json(static_cast<double>(revenue) / static_cast<double>(transactions));
    scorecard["discounts"] = discounts;

    Json insights = Json::object();
    insights["scorecard"] = std::move(scorecard);
    insights["recommendedActions"] = std::move(actions);
    insights["topProducts"] = dashboard["topProducts"];
    insights["salesTrend"] = dashboard["salesTrend"];
    insights["paymentMethods"] = dashboard["paymentMethods"];
    // Always empty locally; the keys keep the shape of the server's insight map.
    insights["inventoryRisks"] = Json::array();
    insights["branchPerformance"] = Json::array();
    insights["period"] = dashboard["period"];
    insights["dataSource"] = "LOCAL_OFFLINE";
    insights["generatedAt"] = toStdString(toIsoUtc(generatedAt));
    co_return insights;
}

}  // namespace tessaly

#include "moc_analytics_service.cpp"
