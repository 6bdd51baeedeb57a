/*
 * Carries out the user-account actions: add or edit through CashierDialog, switch an account
 * active or inactive, and delete an account that has no history. Each action first checks the
 * signed-in user's rights and the account rules, reporting a refusal through shell.notify. It then
 * waits for a dialog or a confirmation and writes the change. After each wait, QPointer guards
 * stop the work if the window or the workspace is gone. A successful change ends with a reload of
 * the shell; the add-or-edit path also records CASHIER_CHANGE in the audit before the reload.
 */
#include "pages/master_data/user_account_actions.h"

#include "core/app_locale.h"
#include "core/clock.h"
#include "data/database/account_store.h"
#include "data/database/audit_store.h"
#include "data/sync/sync_service.h"
#include "pages/master_data/cashier_dialog.h"
#include "pages/master_data/master_import.h"
#include "pages/master_data/master_record_changes.h"
#include "pages/master_data/user_account_rules.h"
#include "ui/confirm_dialog.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <exception>

namespace tessaly {

namespace {

// Refusal texts shared by the three actions.
const QString kNoRight = QStringLiteral("Hanya Pemilik atau Admin yang dapat mengelola pengguna");
const QString kOwnersOnly = QStringLiteral("Hanya Pemilik yang dapat mengubah akun Pemilik");
const QString kKeepOneManager = QStringLiteral("Pertahankan minimal satu akun Pemilik/Admin yang aktif");
const QString kHasHistory =
    QStringLiteral("Akun memiliki riwayat transaksi/audit/shift dan tidak dapat dihapus; nonaktifkan akun.");

bool signedInIsOwner(const Workspace& workspace)
{
    return isOwnerRole(workspace.activeRole());
}

// Setup values, in order: the account being edited (if any), whether the signed-in role is an
// owner, the first-owner case, and whether the account is the signed-in user. The first-owner case
// holds when an admin is signed in and no account has an owner role.
CashierDialogSetup dialogSetup(const Workspace& workspace, const std::optional<Cashier>& existing)
{
    const QList<Cashier>& accounts = workspace.data().userList;
    const bool anyOwner = std::any_of(accounts.cbegin(), accounts.cend(),
                                      [](const Cashier& account) { return isOwnerRole(account.role); });
    return {existing, signedInIsOwner(workspace), workspace.activeRole() == QLatin1String("admin") && !anyOwner,
            existing && existing->id == workspace.data().signedInUserId};
}

// For an added active kasir named N, this gives "Menambah pengguna N (kasir, aktif)".
QString changeDescription(bool added, const Cashier& account)
{
    return (added ? QStringLiteral("Menambah") : QStringLiteral("Mengubah")) + QStringLiteral(" pengguna ") +
           account.name + QStringLiteral(" (") + account.role + QStringLiteral(", ") +
           (account.active ? QStringLiteral("aktif") : QStringLiteral("nonaktif")) + QLatin1Char(')');
}

// Shows the dialog and waits for it; nothing when the user cancelled.
QCoro::Task<std::optional<CashierForm>> askForm(Workspace& workspace, ShellActions& shell, QWidget* window,
                                                CashierDialogSetup setup)
{
    // The dialog's parent may destroy it during the wait; the guarded pointer then reads null and
    // the function returns nothing.
    QPointer<CashierDialog> dialog = new CashierDialog(window, workspace, std::move(setup));
    // The lambda holds the shell by reference, so it relies on the shell outliving the dialog.
    QObject::connect(dialog.data(), &CashierDialog::photoRefused, dialog.data(),
                     [&shell](const QString& text) { shell.notify(text); });
    dialog->open();
    // The awaited value is the dialog's result code from finished.
    auto closing = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await std::move(closing);
    if (!dialog)
        co_return std::nullopt;
    // The form is copied before deleteLater and before the result check; it is returned only for
    // an accepted dialog.
    const CashierForm form = dialog->form();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return form;
}

// The server (linked installations), the local row and the photo; the failure's text when a step fails.
QCoro::Task<std::optional<QString>> storeAccount(Workspace& workspace, Cashier account, QString token,
                                                 std::optional<QString> photo)
{
    // On a linked installation the server goes first, so a refusal there throws before the local
    // row is written. The local row comes next and the photo last. The first step that throws ends
    // the rest, and its text is returned.
    try {
        if (workspace.data().deviceRecord.linked) {
            auto sending = workspace.sync().saveCashierAccount(account, account.pin, token);
            co_await std::move(sending);
        }
        AccountStore accounts(workspace.database());
        co_await accounts.saveCashier(account);
        if (photo) {
            auto storing = workspace.saveUserPhoto(account.id, *photo);
            co_await std::move(storing);
        }
    } catch (const std::exception& error) {
        co_return importFailureText(error);
    }
    co_return std::nullopt;
}

}  // namespace

QCoro::Task<> cashierDialog(Workspace& workspace, ShellActions& shell, QWidget* window, std::optional<Cashier> existing)
{
    if (!workspace.canManageUsers()) {
        shell.notify(kNoRight);
        co_return;
    }
    // A non-owner may not edit an owner account; new accounts pass, because their role is chosen
    // in the dialog.
    if (existing && !signedInIsOwner(workspace) && isOwnerRole(existing->role)) {
        shell.notify(kOwnersOnly);
        co_return;
    }
    const QPointer<QWidget> shown(window);
    const QPointer<Workspace> alive(&workspace);
    const CashierDialogSetup setup = dialogSetup(workspace, existing);
    auto asking = askForm(workspace, shell, window, setup);
    const std::optional<CashierForm> form = co_await std::move(asking);
    if (!form || !shown || !alive)
        co_return;

    const QString name = form->name.trimmed();
    if (name.isEmpty())
        co_return;
    // Only edits are checked: an edit may not take away the last active owner or admin through its
    // new role or its inactive state.
    if (existing && removesLastActiveManager(*existing, form->role, form->active, workspace.data().userList)) {
        shell.notify(kKeepOneManager);
        co_return;
    }
    const QString pin = form->pin.trimmed();
    // A new account always needs an acceptable PIN, so a blank one fails. An edit with a blank PIN
    // skips the check.
    if ((!pin.isEmpty() || !existing) && !isAcceptablePin(pin)) {
        shell.notify(QStringLiteral("PIN harus 6–12 angka dan tidak mudah ditebak"));
        co_return;
    }
    // An edit keeps the existing id; a new account gets an id made from the clock's current time.
    const Cashier account{existing ? existing->id : newAccountId(workspace.clock().now()), name, pin, form->role,
                          form->active};

    QString token;
    // First-owner case: a new account, created by an admin while no owner exists, with the role
    // "Pemilik". It needs a linked server and a granted sensitive-action authorization, whose
    // token goes to the server save. In any other case the token stays empty.
    if (!existing && setup.firstOwnerCase && form->role == QLatin1String("Pemilik")) {
        if (!workspace.data().deviceRecord.linked) {
            shell.notify(QStringLiteral("Pemilik pertama harus dibuat saat server terhubung"));
            co_return;
        }
        auto authorizing = shell.authorizeSensitiveAction(
            QStringLiteral("OWNER_BOOTSTRAP"),
            QStringLiteral("Verifikasi penetapan akun Pemilik pertama: ") + name + QLatin1Char('.'));
        const std::optional<QString> granted = co_await std::move(authorizing);
        if (!granted || !shown || !alive)
            co_return;
        token = *granted;
    }

    auto storing = storeAccount(workspace, account, token, form->photo);
    const std::optional<QString> failure = co_await std::move(storing);
    if (!shown || !alive)
        co_return;
    // A failure is reported before the audit, so a failed store is never audited or reloaded.
    if (failure) {
        shell.notify(*failure);
        co_return;
    }
    // The audit records who made the change, the active branch, the description, the account id
    // and the entity type.
    AuditStore audit(workspace.database());
    const WorkspaceData& data = workspace.data();
    auto auditing = audit.recordAudit(QStringLiteral("CASHIER_CHANGE"), data.signedInUserId, data.activeBranchId,
                                      changeDescription(!existing, account), account.id, QStringLiteral("CASHIER"));
    co_await std::move(auditing);
    if (!alive)
        co_return;
    auto reloading = shell.reload();
    co_await std::move(reloading);
}

QCoro::Task<> toggleCashierStatus(Workspace& workspace, ShellActions& shell, QWidget* window, Cashier account)
{
    if (!workspace.canManageUsers()) {
        shell.notify(kNoRight);
        co_return;
    }
    if (!signedInIsOwner(workspace) && isOwnerRole(account.role)) {
        shell.notify(kOwnersOnly);
        co_return;
    }
    // The new state is the opposite of the account's current one.
    const bool activate = !account.active;
    // The signed-in account is refused in both directions.
    if (account.id == workspace.data().signedInUserId) {
        shell.notify(QStringLiteral("Pengguna yang sedang masuk tidak dapat dinonaktifkan"));
        co_return;
    }
    // Owners may be reactivated but never deactivated.
    if (!activate && isOwnerRole(account.role)) {
        shell.notify(QStringLiteral("Akun Pemilik tidak dapat dinonaktifkan"));
        co_return;
    }
    // For example, if the account is the only active owner or admin, the count is 1 and the
    // deactivation is refused.
    if (!activate && isOwnerOrAdminRole(account.role) && activeOwnerOrAdminCount(workspace.data().userList) <= 1) {
        shell.notify(kKeepOneManager);
        co_return;
    }
    const QPointer<QWidget> shown(window);
    const QPointer<Workspace> alive(&workspace);
    ConfirmQuestion question;
    question.name = QStringLiteral("cashierStatusQuestion");
    question.cancelText = tx(QStringLiteral("Batal"), QStringLiteral("Cancel"));
    if (activate) {
        question.title = QStringLiteral("Aktifkan kembali akun?");
        question.text = QStringLiteral("Akun ") + account.name +
                        QStringLiteral(" dapat masuk kembali. Perubahan akan tersinkron saat server tersedia.");
        question.confirmText = QStringLiteral("Aktifkan kembali");
    } else {
        question.title = QStringLiteral("Nonaktifkan akun?");
        question.text = QStringLiteral("Akun ") + account.name +
                        QStringLiteral(
                            " tidak dapat masuk lagi. Sesi cloud-nya akan dihentikan; riwayat transaksi dan "
                            "audit tetap disimpan. Perubahan akan tersinkron saat server tersedia.");
        question.confirmText = QStringLiteral("Nonaktifkan akun");
    }
    auto asking = askConfirmation(window, question);
    if (!co_await std::move(asking) || !shown || !alive)
        co_return;

    std::optional<QString> failure;
    // The error is caught into failure and reported only after the guards, because the window or
    // the workspace may be gone by then.
    try {
        auto changing = master_changes::setAccountActive(workspace, account, activate);
        co_await std::move(changing);
    } catch (const std::exception& error) {
        failure = importFailureText(error);
    }
    if (!shown || !alive)
        co_return;
    if (failure) {
        shell.notify(*failure);
        co_return;
    }
    auto reloading = shell.reload();
    co_await std::move(reloading);
    if (!shown || !alive)
        co_return;
    // The success notice comes only after the reload, and only while both guards hold.
    shell.notify(account.name + QStringLiteral(" berhasil ") +
                 (activate ? QStringLiteral("diaktifkan") : QStringLiteral("dinonaktifkan")));
}

QCoro::Task<> deleteUnusedCashier(Workspace& workspace, ShellActions& shell, QWidget* window, Cashier account)
{
    if (!workspace.canManageUsers()) {
        shell.notify(kNoRight);
        co_return;
    }
    // The signed-in account and owner accounts are refused before the history check.
    if (account.id == workspace.data().signedInUserId || isOwnerRole(account.role)) {
        shell.notify(QStringLiteral("Akun yang sedang dipakai atau akun Pemilik tidak dapat dihapus"));
        co_return;
    }
    const QPointer<QWidget> shown(window);
    const QPointer<Workspace> alive(&workspace);
    std::optional<QString> failure;
    bool deletable = false;
    // Deletability is checked before asking. An exception yields its text; a false result yields
    // kHasHistory.
    try {
        auto checking = master_changes::accountDeletable(workspace, account.id);
        deletable = co_await std::move(checking);
    } catch (const std::exception& error) {
        failure = importFailureText(error);
    }
    if (!shown || !alive)
        co_return;
    if (failure || !deletable) {
        // value_or shows the error's text when there is one; otherwise the refusal is the history
        // notice.
        shell.notify(failure.value_or(kHasHistory));
        co_return;
    }

    ConfirmQuestion question;
    question.name = QStringLiteral("cashierDeleteQuestion");
    question.title = tx(QStringLiteral("Hapus akun tanpa riwayat?"), QStringLiteral("Delete account without history?"));
    question.text = QStringLiteral("Akun ") + account.name +
                    QStringLiteral(
                        " telah diverifikasi tidak memiliki transaksi, audit, atau shift di perangkat ini "
                        "maupun server. Penghapusan permanen tidak dapat dibatalkan.");
    question.cancelText = tx(QStringLiteral("Batal"), QStringLiteral("Cancel"));
    question.confirmText = tx(QStringLiteral("Hapus akun"), QStringLiteral("Delete account"));
    question.confirmIcon = QStringLiteral("delete");
    auto asking = askConfirmation(window, question);
    if (!co_await std::move(asking) || !shown || !alive)
        co_return;

    // failure is empty here, because an earlier failure already returned, so only an error from
    // the removal fills it.
    try {
        auto removing = master_changes::removeAccount(workspace, account);
        co_await std::move(removing);
    } catch (const std::exception& error) {
        failure = importFailureText(error);
    }
    if (!shown || !alive)
        co_return;
    if (failure) {
        shell.notify(*failure);
        co_return;
    }
    auto reloading = shell.reload();
    co_await std::move(reloading);
    if (!shown || !alive)
        co_return;
    shell.notify(QStringLiteral("Akun ") + account.name + QStringLiteral(" berhasil dihapus"));
}

}  // namespace tessaly
