/*
 * Gathers the state behind the operational alerts and the notification centre's local notices.
 * checkOperationalAlerts reads the server connection, the external backup settings, the waiting
 * release action and the outbox health. It stores reachability and the backup text in one state
 * change, then passes everything to operationalAlertNotice for at most one notice, erasing a
 * stored release action that cannot be parsed as an object. localOperationalNotifications counts
 * the active branch's open shifts and passes them on with the pending voids and queue figures
 * already in the workspace data.
 */
#include "core/clock.h"
#include "core/json.h"
#include "data/database/outbox_store.h"
#include "data/database/settings_store.h"
#include "data/database/shift_store.h"
#include "data/sync/sync_service.h"
#include "domain/operational_alerts.h"
#include "workspace/workspace.h"
#include "workspace/workspace_support.h"

#include <QPointer>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

const QString kPendingReleaseAction = QStringLiteral("pending_release_action");

// The kind of the waiting update or rollback; nothing when none waits or the setting cannot be read.
std::optional<QString> pendingReleaseKind(const QString& stored, bool& unreadable)
{
    unreadable = false;
    if (stored.isEmpty())
        return std::nullopt;
    Json action;
    try {
        action = parseJson(stored);
    } catch (const std::exception&) {
        action = nullptr;
    }
    // Text that fails to parse, or parses to something other than an object such as an array or a
    // number, marks the setting unreadable; an empty setting does not.
    if (!action.is_object()) {
        unreadable = true;
        return std::nullopt;
    }
    const auto kind = action.find("kind");
    // An object without a string kind still yields a value, the empty kind, rather than nothing.
    return kind != action.end() && kind->is_string() ? fromStdString(kind->get<std::string>()) : QString();
}

}  // namespace

QCoro::Task<> Workspace::checkOperationalAlerts()
{
    const QPointer<Workspace> self(this);
    SettingsStore settings(database());
    OutboxStore outbox(database());
    bool reachable = false;
    ExternalBackupSettings backup;
    QString releaseAction;
    SyncQueueHealth queue;
    bool read = true;
    // Every read is started before the first co_await so they run together; if any one throws, the
    // whole pass is logged and dropped, leaving the workspace data untouched and showing no
    // notice.
    try {
        auto connecting = sync().checkConnection();
        auto directory = settings.setting(QStringLiteral("external_backup_directory"));
        auto provider = settings.setting(QStringLiteral("external_backup_provider"));
        auto lastBackup = settings.setting(QStringLiteral("last_external_backup_at"));
        auto lastError = settings.setting(QStringLiteral("last_external_backup_error"));
        auto release = settings.setting(kPendingReleaseAction);
        auto health = outbox.syncQueueHealth();
        reachable = co_await std::move(connecting);
        backup.directory = co_await std::move(directory);
        backup.provider = co_await std::move(provider);
        backup.lastBackupAt = co_await std::move(lastBackup);
        backup.lastError = co_await std::move(lastError);
        releaseAction = (co_await std::move(release)).value_or(QString());
        queue = co_await std::move(health);
    } catch (const std::exception& error) {
        logLoadFailure(QStringLiteral("operational alerts"), errorText(error));
        read = false;
    }
    if (!self || !read)
        co_return;
    const Timestamp now = clock().now();
    update([&](WorkspaceData& data) {
        data.serverReachable = reachable;
        data.backupStatusText = externalBackupStatusText(backup, now);
    });

    bool unreadable = false;
    const std::optional<QString> releaseKind = pendingReleaseKind(releaseAction, unreadable);
    // An unreadable action is overwritten with an empty value so later checks stop meeting it; a
    // failed write is only logged, and the notice below still goes out with no release kind.
    if (unreadable) {
        try {
            auto clearing = settings.saveSetting(kPendingReleaseAction, QString());
            co_await std::move(clearing);
        } catch (const std::exception& error) {
            logLoadFailure(QStringLiteral("the pending release action"), errorText(error));
        }
        if (!self)
            co_return;
    }
    const auto notice = operationalAlertNotice({queue.failed, &m_data.productList, backup, releaseKind}, now);
    if (notice)
        Q_EMIT noticeRequested(*notice);
}

QCoro::Task<QList<Json>> Workspace::localOperationalNotifications()
{
    const QPointer<Workspace> self(this);
    std::optional<qint64> openShifts;
    try {
        ShiftStore shifts(database());
        // A failed count leaves openShifts empty rather than zero, and the notices are still built
        // from the rest.
        auto counting = shifts.openShiftCount(m_data.activeBranchId);
        openShifts = co_await std::move(counting);
    } catch (const std::exception& error) {
        logLoadFailure(QStringLiteral("open cash shifts"), errorText(error));
    }
    if (!self)
        co_return {};
    co_return tessaly::localOperationalNotifications(m_data.pendingVoidCount, m_data.queueHealth.pending,
                                                     m_data.queueHealth.failed, openShifts, toIsoLocal(clock().now()));
}

}  // namespace tessaly
