/*
 * Handles switching branch or user, signing out and the cloud sign-in prompt for the shell. The
 * void methods hand each coroutine to runAction with a description. The coroutines ask for
 * confirmation, call the workspace, and refresh the app bar so its selectors match the state that
 * stays active. Every path that ends the session goes through Workspace::logout.
 */
#include "shell/pos_shell.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "shell/shell_app_bar.h"
#include "ui/confirm_dialog.h"
#include "workspace/workspace.h"

#include <QPointer>

#include <algorithm>

namespace tessaly {

void PosShell::switchBranch(const QString& branchId)
{
    runAction(QStringLiteral("switch the branch"), changeBranch(branchId));
}

void PosShell::switchCashier(const QString& userId)
{
    runAction(QStringLiteral("switch the user"), changeCashier(userId));
}

void PosShell::requestLogout()
{
    runAction(QStringLiteral("sign out"), confirmLogout());
}

void PosShell::sync()
{
    runAction(QStringLiteral("sync with the server"), m_workspace->syncOrOfferSignIn(*this));
}

QCoro::Task<> PosShell::changeBranch(QString branchId)
{
    QPointer<PosShell> self(this);
    auto switching = m_workspace->switchBranch(branchId);
    co_await std::move(switching);
    // A refused switch leaves the selector on the branch that stays active.
    if (self)
        m_appBar->refresh(*m_workspace);
}

QCoro::Task<> PosShell::changeCashier(QString userId)
{
    // The reference is valid only until the first await, which is why the chosen user is copied
    // before the dialog.
    const WorkspaceData& data = m_workspace->data();
    // An empty id or the current user needs no change. The combo box's activated signal fires even
    // when the same entry is chosen again.
    if (userId.isEmpty() || userId == data.signedInUserId)
        co_return;
    const auto user = std::find_if(data.userList.cbegin(), data.userList.cend(),
                                   [&userId](const Cashier& listed) { return listed.id == userId; });
    // Unknown or inactive users get a notice. The refresh moves the selector back to the signed-in
    // user.
    if (user == data.userList.cend() || !user->active) {
        notify(QStringLiteral("Pengguna tidak tersedia"));
        m_appBar->refresh(*m_workspace);
        co_return;
    }
    // Copied because the user list may change while the dialog is open, which could invalidate the
    // iterator.
    const Cashier chosen = *user;
    QPointer<PosShell> self(this);
    auto asking = askConfirmation(
        this,
        {QStringLiteral("switchUserConfirmation"), QStringLiteral("Ganti ke ") + chosen.name + QStringLiteral("?"),
         QStringLiteral("Sesi pengguna saat ini akan ditutup. Masuk kembali agar hak akses lokal dan sesi cloud "
                        "selalu sama."),
         tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
         tx(QStringLiteral("Keluar dan masuk kembali"), QStringLiteral("Sign out and sign in again")),
         QStringLiteral("login"), false});
    const bool confirmed = co_await std::move(asking);
    if (!self)
        co_return;
    // The combo box has already moved to the chosen user, so a cancel must refresh the bar to move
    // it back.
    if (!confirmed) {
        m_appBar->refresh(*m_workspace);
        co_return;
    }
    auto recording = m_workspace->recordUserSwitch(chosen);
    const bool recorded = co_await std::move(recording);
    if (!self)
        co_return;
    // A refused record keeps the current session and resets the selector.
    if (!recorded) {
        m_appBar->refresh(*m_workspace);
        co_return;
    }
    // Signing out ends this window.
    auto leaving = m_workspace->logout();
    co_await std::move(leaving);
}

QCoro::Task<> PosShell::confirmLogout()
{
    QPointer<PosShell> self(this);
    auto asking = askConfirmation(
        this,
        {QStringLiteral("signOutConfirmation"), tx(QStringLiteral("Keluar dari akun?"), QStringLiteral("Sign out?")),
         QStringLiteral("Anda akan kembali ke halaman masuk. Data transaksi yang belum tersinkron tetap disimpan "
                        "di perangkat."),
         tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
         tx(QStringLiteral("Keluar"), QStringLiteral("Sign out")), QStringLiteral("logout"), false});
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    auto leaving = m_workspace->logout();
    co_await std::move(leaving);
}

QCoro::Task<> PosShell::signOut()
{
    // Unlike confirmLogout, this signs out without asking.
    auto leaving = m_workspace->logout();
    co_await std::move(leaving);
}

QCoro::Task<> PosShell::promptCloudSignIn()
{
    QPointer<PosShell> self(this);
    auto asking = askConfirmation(
        this, {QStringLiteral("cloudSignInPrompt"),
               tx(QStringLiteral("Sambungkan akun ke server"), QStringLiteral("Connect your account to the server")),
               tx(QStringLiteral("Sesi server belum aktif. Transaksi yang menunggu tetap tersimpan di perangkat. "
                                 "Pastikan internet tersedia, lalu masuk kembali dengan ID pengguna dan PIN untuk "
                                 "mengirim antrean."),
                  QStringLiteral("Your server session is not active. Pending transactions remain saved on this device. "
                                 "Connect to the internet, then sign in again with your user ID and PIN to send the "
                                 "queue.")),
               tx(QStringLiteral("Nanti"), QStringLiteral("Later")),
               tx(QStringLiteral("Masuk kembali"), QStringLiteral("Sign in again")), QStringLiteral("login"), true});
    const bool signInAgain = co_await std::move(asking);
    // "Later" keeps the window and the pending queue as they are. Only "Sign in again" signs out.
    if (!self || !signInAgain)
        co_return;
    auto leaving = m_workspace->logout();
    co_await std::move(leaving);
}

}  // namespace tessaly
