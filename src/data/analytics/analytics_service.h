#pragma once

#include "core/json.h"
#include "data/sync/http_exchange.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;

namespace tessaly {

class Clock;
class CloudSession;
class Connection;
class LocalDatabase;
struct DeviceRecord;

// The figures of the insights page: the central server's decision-centre analysis and dashboard, or a smaller
// analysis of the same shape computed from this device's own sales. Keeps nothing between calls and changes
// nothing, locally or centrally.
class AnalyticsService final : public QObject {
    Q_OBJECT

public:
    AnalyticsService(LocalDatabase& database, CloudSession& session, Clock& clock, QObject* parent = nullptr);
    ~AnalyticsService() override;

    // The server's insight map of the branch (branchId only when not empty). Central reads are one GET each:
    // 15 s for the whole answer, no retry, no session renewal, nothing cached, at most 10 MiB. Without a linked
    // device and a session token nothing is sent and they fail with a state error.
    QCoro::Task<Json> getDecisionCenter(QString branchId);
    // The server's dashboard of the branch (branchId always sent, also when empty).
    QCoro::Task<Json> getDashboard(QString branchId);
    // The device's own sales of the last 30 days (today included, up to now) of the branch, every branch when the
    // trimmed id is empty: metrics, salesTrend, paymentMethods, topProducts, period, isLocal.
    QCoro::Task<Json> getLocalDashboard(QString branchId);
    // The local dashboard as an insight map: scorecard, recommendedActions, topProducts, salesTrend,
    // paymentMethods, inventoryRisks, branchPerformance, period, dataSource, generatedAt.
    QCoro::Task<Json> getLocalDecisionCenter(QString branchId);

    // X-Tessaly-Device and, while the session holds an access token, X-User-Session; nothing else.
    HttpHeaders cloudHeaders(const DeviceRecord& device) const;

private:
    struct CentralRead;
    QCoro::Task<Json> readCentral(CentralRead read, QString branchId);

    LocalDatabase& m_database;
    CloudSession& m_session;
    Clock& m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// The local dashboard's queries on an open connection, for the period [start, end) given as local ISO-8601 texts.
Json localDashboardOn(Connection& connection, const QString& branchId, const QString& start, const QString& end);

}  // namespace tessaly
