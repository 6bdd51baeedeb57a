/*
 * Runs the syncs the user starts from the shell. manualSync refuses while busy or without an
 * access token, otherwise sets busy, runs runManualSync and always clears busy before rethrowing
 * any failure. syncOrOfferSignIn and retryAllSync prompt for a cloud sign-in when none is present,
 * and retryAllSync first prepares the outbox so that every entry is tried again. runManualSync
 * reports the device, syncs both ways, checks the connection, stores the sync time when reachable,
 * reloads, counts what is still queued and emits an Indonesian notice; after a backlog or a
 * failure it reloads and reports that instead.
 */
#include "workspace/workspace.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "data/database/outbox_store.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "domain/sync_advice.h"
#include "workspace/shell_actions.h"

#include <QPointer>

#include <exception>

namespace tessaly {

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}

}  // namespace

QCoro::Task<Workspace::ManualSync> Workspace::manualSync()
{
    // Neither early return sets busy; the caller tells Skipped from NeedsCloudSignIn to decide
    // whether to prompt.
    if (m_data.busy)
        co_return ManualSync::Skipped;
    if (session().accessToken().isEmpty())
        co_return ManualSync::NeedsCloudSignIn;
    QPointer<Workspace> self(this);
    update([](WorkspaceData& data) { data.busy = true; });
    std::exception_ptr handlingFailure;
    try {
        auto syncing = runManualSync();
        co_await std::move(syncing);
    } catch (...) {
        handlingFailure = std::current_exception();
    }
    // If the workspace is gone, the result is Ran and any failure is dropped.
    if (!self)
        co_return ManualSync::Ran;
    // The sync button comes back whatever happened.
    update([](WorkspaceData& data) { data.busy = false; });
    if (handlingFailure)
        std::rethrow_exception(handlingFailure);
    co_return ManualSync::Ran;
}

QCoro::Task<> Workspace::syncOrOfferSignIn(ShellActions& actions)
{
    QPointer<Workspace> self(this);
    auto syncing = manualSync();
    const ManualSync outcome = co_await std::move(syncing);
    // Only a missing sign-in leads to the prompt; every other outcome ends here.
    if (!self || outcome != ManualSync::NeedsCloudSignIn)
        co_return;
    auto prompting = actions.promptCloudSignIn();
    co_await std::move(prompting);
}

QCoro::Task<> Workspace::retryAllSync(ShellActions& actions)
{
    if (m_data.busy)
        co_return;
    // Without a token the user is prompted, and no sync follows in this call.
    if (session().accessToken().isEmpty()) {
        auto prompting = actions.promptCloudSignIn();
        co_await std::move(prompting);
        co_return;
    }
    QPointer<Workspace> self(this);
    OutboxStore outbox(database());
    // The outbox is prepared before manualSync, which checks busy again.
    auto clearing = outbox.prepareRetryAll();
    co_await std::move(clearing);
    if (!self)
        co_return;
    auto syncing = manualSync();
    co_await std::move(syncing);
}

QCoro::Task<> Workspace::runManualSync()
{
    QPointer<Workspace> self(this);
    try {
        auto reporting = reportDevice();
        co_await std::move(reporting);
    } catch (...) {
        // The heartbeat never stops a sync.
    }
    if (!self)
        co_return;

    std::optional<qint64> backlogSent;
    qint64 backlogRemaining = 0;
    QString failure;
    bool failed = false;
    try {
        auto syncing = sync().syncTwoWay(m_data.activeBranchId);
        // The count of items sent is used only in the notice.
        const int sent = co_await std::move(syncing);
        if (!self)
            co_return;
        auto checking = sync().checkConnection();
        const bool reachable = co_await std::move(checking);
        if (!self)
            co_return;
        const Timestamp checkedAt = clock().now();
        // Unlike realtimeSync, the sync time is stored only when the connection check succeeds.
        if (reachable) {
            SettingsStore settings(database());
            auto saving = settings.saveSetting(QStringLiteral("last_successful_sync_at"), toIsoUtc(checkedAt));
            co_await std::move(saving);
            if (!self)
                co_return;
        }
        auto reloading = load();
        co_await std::move(reloading);
        if (!self)
            co_return;
        OutboxStore outbox(database());
        auto counting = outbox.pendingCount();
        const qint64 pending = co_await std::move(counting);
        if (!self)
            co_return;
        std::optional<QString> pendingError;
        // The latest queue error is read only when something is still pending.
        if (pending > 0) {
            auto reading = outbox.latestPendingError();
            pendingError = co_await std::move(reading);
            if (!self)
                co_return;
        }
        update([reachable, checkedAt](WorkspaceData& data) {
            data.serverReachable = reachable;
            if (reachable)
                data.lastSuccessfulSync = checkedAt;
        });
        QString notice;
        // For example, 3 sent and 2 pending gives "3 data terkirim; 2 antrean belum terkirim",
        // followed by ": " and the friendly error when one is recorded.
        if (pending > 0) {
            notice = number(sent) + QStringLiteral(" data terkirim; ") + number(pending) +
                     QStringLiteral(" antrean belum terkirim");
            if (pendingError)
                notice += QStringLiteral(": ") + friendlySyncError(*pendingError);
        } else {
            notice = number(sent) + QStringLiteral(" data antrean terkirim; katalog dan stok cabang diperbarui");
            // The count of voids that still need Authenticator checks is added only when the queue
            // is empty.
            if (m_data.pendingVoidCount > 0)
                notice += QStringLiteral("; ") + number(m_data.pendingVoidCount) +
                          QStringLiteral(" pembatalan perlu verifikasi Authenticator");
        }
        Q_EMIT noticeRequested(notice);
        co_return;
    } catch (const SyncBacklogRemaining& backlog) {
        backlogSent = backlog.sent();
        backlogRemaining = backlog.remaining();
    } catch (const std::exception& error) {
        failed = true;
        failure = errorText(error);
    } catch (...) {
        failed = true;
    }
    // This point is reached only after a caught exception; the reload runs here because co_await
    // cannot appear inside a catch handler. A reload failure propagates, and manualSync rethrows
    // it after clearing busy.
    if (!self || !(backlogSent || failed))
        co_return;
    auto reloading = load();
    co_await std::move(reloading);
    if (!self)
        co_return;
    // A backlog means the server answered, so it is marked reachable and the user is told that
    // syncing will continue on its own.
    if (backlogSent) {
        update([](WorkspaceData& data) { data.serverReachable = true; });
        Q_EMIT noticeRequested(number(*backlogSent) + QStringLiteral(" perubahan terkirim; ") +
                               number(backlogRemaining) +
                               QStringLiteral(" antrean tersisa. Sinkronisasi akan dilanjutkan otomatis."));
        co_return;
    }
    // After a failure, reachability comes from a fresh connection check rather than from the
    // error; failure stays empty when the exception was not a std::exception.
    auto checking = sync().checkConnection();
    const bool reachable = co_await std::move(checking);
    if (!self)
        co_return;
    update([reachable](WorkspaceData& data) { data.serverReachable = reachable; });
    Q_EMIT noticeRequested(QStringLiteral("Sinkronisasi gagal: ") + friendlySyncError(failure));
}

}  // namespace tessaly
