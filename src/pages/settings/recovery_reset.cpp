/*
 * Runs the recovery and reset flow for owners and admins. showRecoveryAndReset keeps the workspace
 * busy and reports any thrown error. runRecoveryAndReset asks for a level and the user's PIN. The
 * central plan only copies a checklist text, the settings level resets preferences and reloads,
 * and device levels go through resetDeviceLevel. That path checks the database state twice and
 * requires a verified backup, a typed phrase and a server token. It then has the server prepare
 * the reset and either empties and resyncs terminal data or erases local state. requireWindow
 * after awaits turns a closed window into a StateError.
 */
#include "pages/settings/recovery_reset.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/account_store.h"
#include "data/database/backup_store.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "domain/sync_advice.h"
#include "pages/settings/backup_actions.h"
#include "pages/settings/backup_password_dialog.h"
#include "pages/settings/backup_progress_dialog.h"
#include "pages/settings/choice_dialog.h"
#include "pages/settings/reset_dialogs.h"
#include "pages/settings/reset_scope.h"
#include "pages/settings/workspace_busy_hold.h"
#include "platform/platform_services.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QEvent>

#include <exception>

namespace tessaly {

namespace {

// Operation name passed to requireSafeRestoreState.
const QString kResetOperation = QStringLiteral("Reset");

// The interface in Indonesian, as after a fresh installation.
void switchToIndonesian()
{
    AppLocale::instance().setLanguageCode(QStringLiteral("id"));
    // Delivers the queued LanguageChange events now, so the windows are retranslated before any
    // later step or notice.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

void requireWindow(const SellingContext& context)
{
    // Thrown instead of returning, so the whole flow stops; showRecoveryAndReset shows no notice
    // when the window is gone.
    if (!context.windowOpen())
        throw StateError(QStringLiteral("Jendela aplikasi sudah ditutup"));
}

// Signs the flow's user in again on the server with the PIN typed in the flow.
QCoro::Task<> reconnectResetSession(QPointer<CloudSession> session, QString serverAddress, QString deviceId,
                                    QString pin, QString userId)
{
    // The session is guarded because the reconnect may run after the workspace's session object
    // has been destroyed.
    if (!session)
        throw StateError(QStringLiteral("Sesi sudah berakhir"));
    auto signingIn = session->reauthenticate(serverAddress, deviceId, pin, userId);
    co_await std::move(signingIn);
}

// Checked before and after the await, because the window can close while the database state is
// checked.
QCoro::Task<> requireCleanStateForReset(SellingContext context)
{
    requireWindow(context);
    BackupStore backups(context.workspace->database());
    auto checking = backups.requireSafeRestoreState(kResetOperation);
    co_await std::move(checking);
    requireWindow(context);
}

QCoro::Task<> copyCentralResetPlan(SellingContext context)
{
    const QString company = context.workspace->data().company.name;
    auto showing = showCentralResetChecklist(context.window(), company);
    const std::optional<QStringList> groups = co_await std::move(showing);
    // nullopt means the checklist was dismissed; nothing is copied then.
    if (!groups || !context.windowOpen())
        co_return;
    // Without platform services nothing is copied, yet the notice is still shown.
    if (PlatformServices* services = context.workspace->plugins().services)
        services->copyText(centralResetPlanText(company, *groups));
    context.actions->notify(QStringLiteral("Rencana disalin untuk ditinjau."));
}

QCoro::Task<> resetSettingsLevel(SellingContext context)
{
    const WorkspaceData& data = context.workspace->data();
    std::optional<QString> failure;
    try {
        BackupStore backups(context.workspace->database());
        auto resetting = backups.resetPreferences(data.signedInUserId, data.activeBranchId);
        co_await std::move(resetting);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!context.windowOpen())
        co_return;
    if (failure) {
        context.actions->notify(QStringLiteral("Reset pengaturan lokal gagal: ") + *failure);
        co_return;
    }
    // After the preferences are back to their defaults, the interface also goes back to
    // Indonesian, and the shell reloads before the success notice.
    switchToIndonesian();
    auto reloading = context.actions->reload();
    co_await std::move(reloading);
    if (context.windowOpen())
        context.actions->notify(QStringLiteral("Pengaturan berhasil dikembalikan ke bawaan. Data usaha tetap aman."));
}

// Empties the operational data and loads it again from the server.
QCoro::Task<> reloadTerminalData(SellingContext context)
{
    // The branch id is read before the terminal data is emptied.
    const QString branch = context.workspace->data().activeBranchId;
    std::optional<QString> syncFailure;
    {
        // The progress object lives only within these braces and ends before the final notice.
        const BackupProgressShown progress(
            context.window(), tx(QStringLiteral("Reset Data Terminal"), QStringLiteral("Terminal data reset")));
        progress.showStep(tx(QStringLiteral("Menghapus data operasional lokal…"),
                             QStringLiteral("Deleting the local operational data…")));
        BackupStore backups(context.workspace->database());
        // A failure here is not caught, so it stops the flow with "Reset dihentikan". A sync
        // failure is kept instead, because the local reset has already happened and the user can
        // resume with Sinkronkan.
        auto resetting = backups.resetTerminalData();
        co_await std::move(resetting);
        requireWindow(context);
        progress.showStep(tx(QStringLiteral("Memuat ulang data dari server…"),
                             QStringLiteral("Reloading the data from the server…")));
        try {
            auto syncing = context.workspace->sync().syncTwoWay(branch);
            co_await std::move(syncing);
        } catch (const std::exception& error) {
            syncFailure = errorText(error);
        }
        requireWindow(context);
        auto reloading = context.actions->reload();
        co_await std::move(reloading);
    }
    if (!context.windowOpen())
        co_return;
    context.actions->notify(syncFailure ? QString(QStringLiteral("Data terminal telah direset. Gunakan Sinkronkan "
                                                                 "untuk melanjutkan unduh ulang: ") +
                                                  friendlySyncError(*syncFailure))
                                        : QStringLiteral("Data terminal berhasil dimuat ulang dari server."));
}

// Deletes the installation's local state after the server released the device, and starts over.
QCoro::Task<> eraseReleasedDevice(SellingContext context, QString backupPath)
{
    std::optional<QString> failure;
    {
        const BackupProgressShown progress(context.window(),
                                           tx(QStringLiteral("Reset perangkat"), QStringLiteral("Device reset")));
        progress.showStep(tx(QStringLiteral("Menghapus data lokal…"), QStringLiteral("Deleting the local data…")));
        try {
            BackupStore backups(context.workspace->database());
            auto erasing = backups.factoryResetLocalState();
            co_await std::move(erasing);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
    }
    // The server has already released the device at this point, so the error names the backup path
    // for recovery.
    if (failure)
        throw StateError(QStringLiteral("Server sudah melepas perangkat. Pembersihan lokal belum selesai. Backup "
                                        "tersedia di ") +
                         backupPath + QStringLiteral(". ") + friendlySyncError(*failure));
    requireWindow(context);
    // The session is closed and the language reset before completeReset starts the installation
    // over.
    context.workspace->session().close();
    switchToIndonesian();
    context.workspace->completeReset();
}

QCoro::Task<> resetDeviceLevel(SellingContext context, ResetScope scope, QString pin)
{
    auto firstCheck = requireCleanStateForReset(context);
    co_await std::move(firstCheck);
    auto backingUp = createRequiredResetBackup(context);
    const std::optional<QString> backup = co_await std::move(backingUp);
    // nullopt covers both a cancelled and a failed backup; createRequiredResetBackup has already
    // shown any notice.
    if (!backup || !context.windowOpen())
        co_return;
    // Identifiers are copied now so the later awaits and the reconnect closure do not depend on
    // workspace data staying the same.
    const WorkspaceData& data = context.workspace->data();
    const QString deviceId = data.deviceRecord.deviceId;
    const QString userId = data.signedInUserId;
    const QString serverAddress = data.serverAddress;
    auto confirming = confirmResetPhrase(context.window(), scope, resetConfirmationPhrase(scope, deviceId));
    if (!co_await std::move(confirming) || !context.windowOpen())
        co_return;
    // Checked again because the state may have changed while the phrase was being typed.
    auto secondCheck = requireCleanStateForReset(context);
    co_await std::move(secondCheck);
    // TerminalData keeps the device registered and only reloads. Every other device scope releases
    // the device, so the factory-reset paths are checked before the server is asked.
    const bool releasing = scope != ResetScope::TerminalData;
    if (releasing) {
        BackupStore backups(context.workspace->database());
        auto checkingPaths = backups.checkFactoryResetPaths();
        co_await std::move(checkingPaths);
        requireWindow(context);
    }

    const QPointer<CloudSession> session(&context.workspace->session());
    // Copies the values and a guarded session, so authorizeSensitiveAction can sign in again with
    // the PIN typed earlier in this flow.
    ShellActions::Reconnect reconnect = [session, serverAddress, deviceId, pin, userId] {
        return reconnectResetSession(session, serverAddress, deviceId, pin, userId);
    };
    auto authorizing = context.actions->authorizeSensitiveAction(
        QStringLiteral("DEVICE_CONTROL"),
        QStringLiteral("Otorisasi ") + resetLevel(scope).title + QStringLiteral(" pada ") + deviceId, reconnect);
    const std::optional<QString> token = co_await std::move(authorizing);
    if (!token || !context.windowOpen())
        co_return;
    const QString code = resetScopeCode(scope);
    auto asking = context.workspace->sync().prepareDeviceReset(code, *token);
    const Json answer = co_await std::move(asking);
    // The server must confirm the same scope code; otherwise the flow throws before any local data
    // is touched.
    if (!resetAnswerConfirms(answer, code))
        throw StateError(QStringLiteral("Server belum mengonfirmasi jenis reset yang dipilih."));
    requireWindow(context);
    if (releasing) {
        auto erasing = eraseReleasedDevice(context, *backup);
        co_await std::move(erasing);
    } else {
        auto reloading = reloadTerminalData(context);
        co_await std::move(reloading);
    }
}

QCoro::Task<> runRecoveryAndReset(SellingContext context)
{
    QList<ChoiceRow> rows;
    for (const ResetLevel& level : resetLevels())
        rows << ChoiceRow{level.name, level.icon, level.title, level.description, level.danger};
    auto choosing = askChoice(context.window(), QStringLiteral("resetLevelDialog"),
                              tx(QStringLiteral("Pilih tingkat reset"), QStringLiteral("Choose Reset Level")), rows);
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen || !context.windowOpen())
        co_return;
    // Settings is used when no level matches the chosen name; when several match, the last one
    // wins.
    ResetScope scope = ResetScope::Settings;
    for (const ResetLevel& level : resetLevels()) {
        if (level.name == *chosen)
            scope = level.scope;
    }
    if (scope == ResetScope::CentralPlan) {
        auto copying = copyCentralResetPlan(context);
        co_await std::move(copying);
        co_return;
    }
    auto askingPin = askResetPin(context.window());
    const std::optional<QString> pin = co_await std::move(askingPin);
    if (!pin || !context.windowOpen())
        co_return;
    AccountStore accounts(context.workspace->database());
    // The PIN is checked locally against the signed-in user before any level runs.
    auto checkingPin = accounts.authenticateCashier(context.workspace->data().signedInUserId, *pin);
    const bool pinMatches = co_await std::move(checkingPin);
    if (!context.windowOpen())
        co_return;
    if (!pinMatches) {
        context.actions->notify(QStringLiteral("PIN pengguna tidak sesuai"));
        co_return;
    }
    if (scope == ResetScope::Settings) {
        auto resetting = resetSettingsLevel(context);
        co_await std::move(resetting);
        co_return;
    }
    auto resetting = resetDeviceLevel(context, scope, *pin);
    co_await std::move(resetting);
}

}  // namespace

// Asks for a password, then a folder, then writes and verifies the backup, returning its path. A
// cancelled password or folder, a closed window or a failed write returns nullopt; only the write
// failure gets its own notice.
QCoro::Task<std::optional<QString>> createRequiredResetBackup(SellingContext context)
{
    auto asking = askBackupPassword(context.window(), BackupPasswordMode::Creating);
    const std::optional<QString> password = co_await std::move(asking);
    if (!password || !context.windowOpen())
        co_return std::nullopt;
    context.actions->notify(QStringLiteral("Membuat dan memverifikasi backup sebelum reset…"));
    auto selecting = chooseBackupFolder(context, QStringLiteral("Pilih folder eksternal untuk backup sebelum reset"));
    const std::optional<QString> folder = co_await std::move(selecting);
    if (!folder)
        co_return std::nullopt;
    QString path;
    std::optional<QString> failure;
    try {
        auto writing = writeVerifiedBackup(context, *folder, *password);
        path = co_await std::move(writing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!context.windowOpen())
        co_return std::nullopt;
    if (failure) {
        context.actions->notify(QStringLiteral("Reset dibatalkan karena backup gagal: ") + friendlySyncError(*failure));
        co_return std::nullopt;
    }
    context.actions->notify(QStringLiteral("Backup reset telah diverifikasi: ") + path);
    co_return path;
}

QCoro::Task<> showRecoveryAndReset(SellingContext context)
{
    // Checked before the busy flag, so users who cannot manage users are refused first.
    if (!context.workspace->canManageUsers()) {
        context.actions->notify(QStringLiteral("Pemulihan dan reset hanya untuk Pemilik/Admin"));
        co_return;
    }
    if (context.workspace->data().busy) {
        context.actions->notify(QStringLiteral("Tunggu proses yang sedang berjalan sebelum melakukan reset."));
        co_return;
    }
    // Held for the whole flow, so the busy check above refuses a second reset started meanwhile.
    const WorkspaceBusyHold busy(*context.workspace);
    std::optional<QString> failure;
    try {
        auto running = runRecoveryAndReset(context);
        co_await std::move(running);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // Any error thrown anywhere in the flow ends here; no notice is shown once the window has
    // closed.
    if (failure && context.windowOpen())
        context.actions->notify(QStringLiteral("Reset dihentikan: ") + friendlySyncError(*failure));
}

}  // namespace tessaly
