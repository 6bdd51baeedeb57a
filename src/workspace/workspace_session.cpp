/*
 * Starts and stops the workspace's background syncing and keeps the signed-in user's cloud role in
 * step with the server. start hooks session changes to applyCloudRole, starts token auto-refresh
 * when the session can refresh, runs the version read and initialisation, starts a repeating
 * silent-sync timer and, with a cloud link, a realtime client whose events also trigger silent
 * syncs and whose connection state feeds serverReachable. realtimeSync holds the busy flag for its
 * whole run: it reports the device, syncs both ways, re-checks the signed-in account, stores the
 * sync time and reloads, and on a backlog or failure it still reloads. After each await it checks
 * its QPointer, because the workspace may be destroyed while the coroutine is suspended.
 */
#include "workspace/workspace.h"

#include "core/async.h"
#include "core/clock.h"
#include "data/database/account_store.h"
#include "data/database/settings_store.h"
#include "data/sync/realtime_sync_client.h"
#include "data/sync/sync_service.h"
#include "domain/menu_access.h"
#include "workspace/workspace_support.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>

namespace tessaly {

namespace {

// Five minutes between timer-driven silent syncs; the realtime client can trigger one sooner
// through the same runSilentSync.
constexpr std::chrono::seconds kSilentSyncInterval{300};

// Takes a guarded pointer because the timer and realtime callbacks can fire after the workspace is
// destroyed; then nothing runs.
void runSilentSync(const QPointer<Workspace>& workspace)
{
    if (workspace)
        runAction(QStringLiteral("sync silently"), workspace->realtimeSync());
}

}  // namespace

void Workspace::start()
{
    QPointer<Workspace> self(this);
    // The callback returns applyCloudRole's task and captures only the QPointer, so a role change
    // that arrives after destruction does nothing there.
    session().onChanged = [self](CloudSession& changed) { return applyCloudRole(self, changed.role()); };
    if (session().canRefresh()) {
        // Captures the database rather than a fixed address, so the address is read from the
        // settings each time the provider is called.
        LocalDatabase* db = &database();
        session().startAutoRefresh([db] { return serverAddressOf(*db); }, m_data.deviceRecord.deviceId);
    }
    runAction(QStringLiteral("read the program version"), loadAppVersion());
    runAction(QStringLiteral("initialize the workspace"), initializeWorkspace());
    // The true argument makes the timer repeat; m_syncTimer owns it, and resetting that handle in
    // dispose stops it.
    m_syncTimer = clock().startTimer(
        kSilentSyncInterval, [self] { runSilentSync(self); }, true);
    if (cloudLinkConfigured()) {
        LocalDatabase* db = &database();
        m_realtimeClient = std::make_unique<RealtimeSyncClient>(
            [db] { return serverAddressOf(*db); }, m_data.deviceRecord.deviceId, session(),
            [self] { runSilentSync(self); },
            [self](bool connected) {
                // The connection flag is written only while the workspace still exists.
                if (self)
                    self->update([connected](WorkspaceData& data) { data.serverReachable = connected; });
            },
            clock());
    }
}

void Workspace::dispose()
{
    m_syncTimer.reset();
    if (m_realtimeClient)
        m_realtimeClient->stop();
    // Cleared before the session is closed, so no role change reaches this workspace after
    // dispose.
    session().onChanged = {};
    session().close();
}

// An absent role changes nothing. A present one becomes cloudRole and the signed-in user's role,
// after which the active role is recomputed and page access is re-checked; storing it locally
// comes last, and a failed store is ignored.
QCoro::Task<> Workspace::applyCloudRole(QPointer<Workspace> self, std::optional<QString> role)
{
    if (!self || !role)
        co_return;
    const QString pushed = *role;
    // The lambda reaches the session and the sign-in inputs through the raw workspace pointer to
    // compute the normalised role from the updated data.
    self->update([workspace = self.data(), pushed](WorkspaceData& data) {
        data.cloudRole = pushed;
        // Only the first user whose id matches the signed-in id is changed; the loop stops there.
        for (Cashier& user : data.userList) {
            if (user.id == data.signedInUserId) {
                user = user.withRole(pushed);
                break;
            }
        }
        const QString normalised = activeRoleOf(data, workspace->session(), workspace->m_inputs.user.cashier);
        // applyPageFallback is given a test of each page against the new role, so a page the role
        // can no longer open is not kept.
        applyPageFallback(data, [&normalised](int page) { return roleCanAccessPage(normalised, page); });
    });
    AccountStore accounts(self->database());
    auto storing = accounts.updateCashierRoleFromCloud(self->m_data.signedInUserId, pushed);
    try {
        co_await std::move(storing);
    } catch (...) {
        // The pushed role holds for this sign-in even when it cannot be stored.
    }
}

QCoro::Task<> Workspace::realtimeSync()
{
    // busy is the guard against overlapping syncs: a timer tick or realtime event that arrives
    // during a sync returns here without doing anything.
    if (m_data.busy || !cloudLinkConfigured())
        co_return;
    QPointer<Workspace> self(this);
    update([](WorkspaceData& data) { data.busy = true; });
    try {
        auto reporting = reportDevice();
        co_await std::move(reporting);
    } catch (...) {
        // The heartbeat never stops a sync.
    }
    if (!self)
        co_return;

    // co_await is not allowed inside a catch handler, so the handlers only set these flags and the
    // recovery reload runs further down.
    bool backlog = false;
    bool failed = false;
    try {
        auto syncing = sync().syncTwoWay(m_data.activeBranchId);
        co_await std::move(syncing);
        if (!self)
            co_return;
        // The account check runs only with an access token; without one the sync still counts as
        // successful.
        if (!session().accessToken().isEmpty()) {
            AccountStore accounts(database());
            auto reading = accounts.cashiers();
            const QList<Cashier> users = co_await std::move(reading);
            if (!self)
                co_return;
            const auto account = std::find_if(users.cbegin(), users.cend(),
                                              [this](const Cashier& user) { return user.id == m_data.signedInUserId; });
            // When the signed-in id is missing from the synced cashier list, busy is cleared
            // first, because signing out ends the workspace and the final clear would not run.
            if (account == users.cend()) {
                update([](WorkspaceData& data) { data.busy = false; });
                Q_EMIT noticeRequested(
                    QStringLiteral("Akun ini telah dinonaktifkan di server. Masuk kembali dengan akun aktif."));
                // Signing out ends the window and this workspace with it.
                m_inputs.onSignOut();
                co_return;
            }
            const QString role = account->role;
            update([this, role](WorkspaceData& data) {
                data.cloudRole = role;
                const QString normalised = activeRoleOf(data, session(), m_inputs.user.cashier);
                applyPageFallback(data, [&normalised](int page) { return roleCanAccessPage(normalised, page); });
            });
        }
        // One time stamp feeds both the stored setting and lastSuccessfulSync, so the two agree.
        const Timestamp syncedAt = clock().now();
        SettingsStore settings(database());
        auto saving = settings.saveSetting(QStringLiteral("last_successful_sync_at"), toIsoUtc(syncedAt));
        co_await std::move(saving);
        if (!self)
            co_return;
        auto reloading = load();
        co_await std::move(reloading);
        if (!self)
            co_return;
        update([syncedAt](WorkspaceData& data) {
            data.serverReachable = true;
            data.lastSuccessfulSync = syncedAt;
        });
    } catch (const SyncBacklogRemaining&) {
        backlog = true;
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // A failed recovery reload is held until busy has been cleared, then rethrown to whoever
    // awaits this task.
    std::exception_ptr reloadFailure;
    if (backlog || failed) {
        try {
            auto reloading = load();
            co_await std::move(reloading);
        } catch (...) {
            reloadFailure = std::current_exception();
        }
        if (!self)
            co_return;
        // serverReachable becomes true after a backlog and false after any other failure.
        update([backlog](WorkspaceData& data) { data.serverReachable = backlog; });
    }
    // The sync button comes back whatever happened, so a later sync can always run.
    update([](WorkspaceData& data) { data.busy = false; });
    if (reloadFailure)
        std::rethrow_exception(reloadFailure);
}

}  // namespace tessaly
