/*
 * Runs the user spreadsheet import from a window action. The steps are a gate on rights and
 * connection, the file picker, an off-thread read and check through userImportAccounts, a
 * confirmation, and then one account at a time through importAccount. Any await may outlive the
 * window or the workspace, so QPointer guards are tested after the awaits and the coroutine simply
 * returns when one is gone.
 */
#include "pages/master_data/user_import.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/account_store.h"
#include "data/database/audit_store.h"
#include "data/files/import_file.h"
#include "data/sync/sync_service.h"
#include "pages/master_data/master_import.h"
#include "pages/master_data/user_account_rules.h"
#include "platform/file_selector.h"
#include "ui/confirm_dialog.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

namespace tessaly {

namespace {

// The steps run in the order server, local store, audit entry, so an account the server refuses is
// never stored or audited. An exception from any step reaches the caller and leaves the earlier
// steps done. For example, a failed local save still leaves the server updated.
QCoro::Task<> importAccount(Workspace& workspace, Cashier account)
{
    auto sending = workspace.sync().saveCashierAccount(account, account.pin);
    co_await std::move(sending);
    AccountStore accounts(workspace.database());
    co_await accounts.saveCashier(account);
    AuditStore audit(workspace.database());
    const WorkspaceData& data = workspace.data();
    auto auditing =
        audit.recordAudit(QStringLiteral("CASHIER_IMPORT"), data.signedInUserId, data.activeBranchId,
                          QStringLiteral("Impor pengguna ") + account.name, account.id, QStringLiteral("CASHIER"));
    co_await std::move(auditing);
}

}  // namespace

QCoro::Task<> importUsersExcel(Workspace& workspace, ShellActions& shell, QWidget* window)
{
    const WorkspaceData& data = workspace.data();
    if (!workspace.canManageUsers() || !data.deviceRecord.linked || !data.serverReachable) {
        shell.notify(QStringLiteral("Impor pengguna memerlukan Pemilik/Admin dan koneksi server."));
        co_return;
    }
    // These QPointers become null if the window or the workspace is destroyed while an await is
    // pending.
    const QPointer<QWidget> shown(window);
    const QPointer<Workspace> alive(&workspace);
    FileSelector* selector = workspace.plugins().fileSelector;
    auto choosing =
        selector->openFile(QStringLiteral("Pilih file Excel pengguna"), {QStringLiteral("Excel / CSV (*.xlsx *.csv)")});
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path || !shown || !alive)
        co_return;

    QList<Cashier> accounts;
    std::optional<QString> unusable;
    try {
        // The path, the known user list and the signed-in id are copied and captured by value. The
        // worker thread therefore does not read the workspace's data while the window's thread may
        // change it.
        const QString file = *path;
        const QList<Cashier> known = workspace.data().userList;
        const QString signedIn = workspace.data().signedInUserId;
        auto reading =
            runOffThread([file, known, signedIn] { return userImportAccounts(readImportFile(file), known, signedIn); });
        accounts = co_await std::move(reading);
    } catch (const std::exception& error) {
        // Any exception from reading or checking becomes the notice, such as "Baris 3 tidak
        // valid…". Nothing has been sent at that point.
        unusable = importFailureText(error);
    }
    if (!shown || !alive)
        co_return;
    if (unusable) {
        shell.notify(QStringLiteral("Impor pengguna gagal: ") + *unusable);
        co_return;
    }

    auto asking = askConfirmation(
        window,
        {QStringLiteral("userImportQuestion"), tx(QStringLiteral("Impor pengguna"), QStringLiteral("Import users")),
         QStringLiteral("%1 akun akan dikirim ke server. ID yang sudah ada akan diperbarui, termasuk PIN. "
                        "Simpan file template dengan aman dan hapus setelah impor.")
             .arg(accounts.size()),
         tx(QStringLiteral("Batal"), QStringLiteral("Cancel")), tx(QStringLiteral("Impor"), QStringLiteral("Import")),
         QStringLiteral("upload")});
    if (!co_await std::move(asking) || !shown || !alive)
        co_return;

    // imported counts only accounts that finished all three steps. With five accounts where the
    // third fails, the notice reads "2 akun berhasil…", and the last two are never tried.
    int imported = 0;
    std::optional<QString> stop;
    for (const Cashier& account : accounts) {
        try {
            auto importing = importAccount(workspace, account);
            co_await std::move(importing);
        } catch (const std::exception& error) {
            stop = account.id + QStringLiteral(": ") + errorText(error);
        }
        // Only the workspace going away stops the loop early. Closing the window does not, because
        // shown is not checked here.
        if (!alive)
            co_return;
        if (stop)
            break;
        ++imported;
    }
    // The reload runs after a failure too, so the accounts saved before it appear in the list.
    auto reloading = shell.reload();
    co_await std::move(reloading);
    if (!shown || !alive)
        co_return;
    if (stop)
        shell.notify(QStringLiteral("%1 akun berhasil. Impor berhenti pada ID ").arg(imported) + *stop);
    else
        shell.notify(QStringLiteral("%1 pengguna berhasil diimpor.").arg(imported));
}

}  // namespace tessaly
