/*
 * Gathers the support diagnostic report as JSON. diagnosticReport snapshots the workspace into a
 * DiagnosticContext and wraps the sync service in a server check. It hands both to
 * buildDiagnosticReport, which reads the queue health and the server address from the local
 * database, asks the server, and passes everything to assembleDiagnosticReport, which only
 * formats. Because the clock and the checker are parameters, the build and assembly steps can run
 * without a live window.
 */
#include "pages/settings/diagnostics_report.h"

#include "core/clock.h"
#include "data/database/outbox_store.h"
#include "data/database/settings_store.h"
#include "data/database/sync_queue_health.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "workspace/workspace.h"

#include <QPointer>
#include <QSysInfo>

#include <nlohmann/json.hpp>

#include <utility>

namespace tessaly {

namespace {

// Converts the optional text to a JSON string, or to null when it is absent.
Json reportTextOrNull(const std::optional<QString>& text)
{
    return text ? Json(toStdString(*text)) : Json(nullptr);
}

// Maps Qt's kernel type to the report's platform names: "winnt" becomes "windows" and "darwin"
// becomes "macos"; any other value, such as "linux", passes through unchanged.
QString runningPlatform()
{
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("windows");
    if (kernel == QLatin1String("darwin"))
        return QStringLiteral("macos");
    return kernel;
}

// The service ends with the window; a closed one counts as no answer.
QCoro::Task<bool> serverAnswersHealth(QPointer<SyncService> sync)
{
    // The pointer is null once the SyncService has been destroyed.
    if (!sync)
        co_return false;
    auto checking = sync->checkConnection();
    co_return co_await std::move(checking);
}

}  // namespace

Json assembleDiagnosticReport(const DiagnosticContext& context, Timestamp generatedAt, const QString& serverUrl,
                              bool serverOnline, const SyncQueueHealth& health)
{
    Json sync = Json::object();
    sync["pending"] = health.pending;
    sync["failed"] = health.failed;
    // lastAttemptAt comes from health.lastErrorAt, so it holds the time of the last recorded
    // error, or null when there is none.
    sync["lastAttemptAt"] = health.lastErrorAt ? Json(toStdString(toIsoUtc(*health.lastErrorAt))) : Json(nullptr);
    sync["lastError"] = reportTextOrNull(health.lastError);

    Json report = Json::object();
    report["generatedAt"] = toStdString(toIsoUtc(generatedAt));
    report["application"] = "Tessaly POS";
    report["version"] = toStdString(context.version);
    report["environment"] = "production";
    report["platform"] = toStdString(context.platform);
    report["platformVersion"] = toStdString(context.platformVersion);
    report["company"] = toStdString(context.company);
    report["branchId"] = toStdString(context.branchId);
    report["cashierId"] = toStdString(context.cashierId);
    report["serverUrl"] = toStdString(serverUrl);
    // This is false both when the server gave no answer and when the check threw.
    report["serverOnline"] = serverOnline;
    report["cloudSessionActive"] = context.cloudSessionActive;
    report["sync"] = std::move(sync);
    return report;
}

QCoro::Task<Json> buildDiagnosticReport(LocalDatabase& database, const Clock& clock,
                                        std::function<QCoro::Task<bool>()> checkServer, DiagnosticContext context)
{
    OutboxStore outbox(database);
    auto healthReading = outbox.syncQueueHealth();
    // The health and address reads are outside the try, so their exceptions reach the caller; only
    // the server check is caught.
    const SyncQueueHealth health = co_await std::move(healthReading);
    SettingsStore settings(database);
    auto addressReading = settings.serverUrl();
    const QString serverUrl = co_await std::move(addressReading);
    bool online = false;
    try {
        auto checking = checkServer();
        online = co_await std::move(checking);
    } catch (...) {
        online = false;
    }
    // The clock is read after the server check, so generatedAt is the moment of assembly, not the
    // start of the build.
    co_return assembleDiagnosticReport(context, clock.now(), serverUrl, online, health);
}

QCoro::Task<Json> diagnosticReport(Workspace& workspace)
{
    const WorkspaceData& data = workspace.data();
    // cloudSessionActive only records whether the session's access token is non-empty; the token
    // itself is not put in the context.
    DiagnosticContext context{data.versionLabel,
                              data.company.name,
                              data.activeBranchId,
                              workspace.signedInUser().id,
                              !workspace.session().accessToken().isEmpty(),
                              runningPlatform(),
                              QSysInfo::prettyProductName()};
    // Guarding the service with a QPointer lets a check that starts after the service is gone
    // answer false instead of touching it.
    const QPointer<SyncService> sync(&workspace.sync());
    auto checkServer = [sync] { return serverAnswersHealth(sync); };
    auto building =
        buildDiagnosticReport(workspace.database(), workspace.clock(), std::move(checkServer), std::move(context));
    co_return co_await std::move(building);
}

QString formattedDiagnosticReport(const Json& report)
{
    // dump(2) indents nested values by two spaces; for example, {"a":1} becomes "{\n  \"a\":
    // 1\n}". fromStdString reads the bytes as UTF-8.
    return QString::fromStdString(report.dump(2));
}

}  // namespace tessaly
