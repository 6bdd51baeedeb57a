/*
 * Runs one bulk action on the selected records of a master list page. runBulkAction orders the
 * page's selection, asks for confirmation in a MasterWorkDialog, then applies the action id by id,
 * showing progress before each. applyTo sends the users page to account changes and any other page
 * to archiving. One BulkRun is shared across all ids so the number of active owner and admin
 * accounts stays current between steps. Afterwards it clears the page's selection, reloads and
 * shows a summary and the first failure.
 */
#include "pages/master_data/bulk_action.h"

#include "core/app_error.h"
#include "pages/master_data/master_record_changes.h"
#include "pages/master_data/master_work_dialog.h"
#include "pages/master_data/user_account_rules.h"
#include "ui/lists/bulk_selection.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <exception>
#include <optional>

namespace tessaly {

namespace {

struct ActionTexts {
    QString verb;
    QString text;
};

// Any code other than deactivate, activate or delete gets the archive wording.
ActionTexts actionTexts(const QString& action)
{
    const QString accountText = QStringLiteral(
        "Status akun yang dipilih akan diperbarui. Akun Pemilik dan akun yang "
        "sedang dipakai tidak akan dinonaktifkan.");
    if (action == QLatin1String("deactivate"))
        return {QStringLiteral("Nonaktifkan"), accountText};
    if (action == QLatin1String("activate"))
        return {QStringLiteral("Aktifkan"), accountText};
    if (action == QLatin1String("delete"))
        return {QStringLiteral("Hapus"), QStringLiteral("Hanya akun tanpa riwayat transaksi, audit, atau shift yang "
                                                        "akan dihapus. Akun Pemilik dan akun yang sedang dipakai akan "
                                                        "dilewati.")};
    return {QStringLiteral("Arsipkan"), QStringLiteral("Data yang dipilih akan disembunyikan dari daftar aktif. "
                                                       "Riwayat transaksi tetap tersimpan. Cabang utama akan "
                                                       "dilewati.")};
}

// The pointer points into the list and stays valid only while that list is unchanged.
template <typename Record>
const Record* recordWithId(const QList<Record>& records, const QString& id)
{
    const auto found =
        std::find_if(records.cbegin(), records.cend(), [&id](const Record& record) { return record.id == id; });
    return found == records.cend() ? nullptr : &*found;
}

template <typename Record>
QStringList idsOf(const QList<Record>& records)
{
    QStringList ids;
    for (const Record& record : records)
        ids.append(record.id);
    return ids;
}

// An unknown page name falls back to the users list.
QStringList listIds(const WorkspaceData& data, const QString& page)
{
    if (page == QLatin1String("products"))
        return idsOf(data.productList);
    if (page == QLatin1String("customers"))
        return idsOf(data.customerList);
    if (page == QLatin1String("suppliers"))
        return idsOf(data.supplierList);
    if (page == QLatin1String("branches"))
        return idsOf(data.branchList);
    return idsOf(data.userList);
}

// The selection in the order of the page's list; ids the list no longer holds follow in text order.
QStringList orderedSelection(const WorkspaceData& data, const QString& page)
{
    // With the list [A, B, C] and the selection {C, A, Z} the result is [A, C, Z].
    const QSet<QString> selected = data.selections.value(page);
    QStringList ordered;
    for (const QString& id : listIds(data, page)) {
        if (selected.contains(id))
            ordered.append(id);
    }
    QStringList rest;
    for (const QString& id : selected) {
        if (!ordered.contains(id))
            rest.append(id);
    }
    rest.sort();
    return ordered + rest;
}

// Checked against the same bulkActions list the page offers: the code must be present and enabled
// for the user's rights.
bool mayRun(Workspace& workspace, const QString& page, const QString& action)
{
    const QList<BulkAction> actions = bulkActions(page, workspace.canManageUsers(), workspace.canManageOperations());
    return std::any_of(actions.cbegin(), actions.cend(),
                       [&action](const BulkAction& allowed) { return allowed.code == action && allowed.enabled; });
}

// The record's name when the page's list holds it.
std::optional<QString> listedName(const WorkspaceData& data, const QString& page, const QString& id)
{
    // Any page other than the first three is looked up in the branch list.
    const auto nameOf = [](const auto* record) { return record ? std::optional(record->name) : std::nullopt; };
    if (page == QLatin1String("products"))
        return nameOf(recordWithId(data.productList, id));
    if (page == QLatin1String("customers"))
        return nameOf(recordWithId(data.customerList, id));
    if (page == QLatin1String("suppliers"))
        return nameOf(recordWithId(data.supplierList, id));
    return nameOf(recordWithId(data.branchList, id));
}

enum class Outcome { Done, Skipped };

// One run over the ids: what it counts and the state the users rules keep.
struct BulkRun {
    QString page;
    QString action;
    // Active owner and admin accounts, counted at the start and kept current by
    // changeAccountState.
    int activeManaging = 0;
};

// The id "BRANCH-001" on the branches page and any id no longer listed are skipped without a call.
QCoro::Task<Outcome> archiveOne(Workspace& workspace, BulkRun run, QString id)
{
    if (run.page == QLatin1String("branches") && id == QLatin1String("BRANCH-001"))
        co_return Outcome::Skipped;
    const std::optional<QString> name = listedName(workspace.data(), run.page, id);
    if (!name)
        co_return Outcome::Skipped;
    co_await master_changes::archiveRecord(workspace, run.page, id, *name);
    co_return Outcome::Done;
}

QCoro::Task<Outcome> changeAccountState(Workspace& workspace, BulkRun& run, Cashier account)
{
    const bool activate = run.action == QLatin1String("activate");
    // An account already in the wanted state is skipped.
    if (account.active == activate)
        co_return Outcome::Skipped;
    const bool managing = isOwnerOrAdminRole(account.role);
    // With two active admins both selected for deactivation, the first is deactivated (count 2 to
    // 1) and the second is skipped.
    if (managing && !activate && run.activeManaging <= 1)
        co_return Outcome::Skipped;
    auto changing = master_changes::setAccountActive(workspace, account, activate);
    co_await std::move(changing);
    if (managing)
        run.activeManaging += activate ? 1 : -1;
    co_return Outcome::Done;
}

QCoro::Task<Outcome> changeAccount(Workspace& workspace, BulkRun& run, QString id)
{
    const Cashier* listed = recordWithId(workspace.data().userList, id);
    // Skips an unlisted id, the signed-in account and any owner account, whatever the action.
    if (!listed || id == workspace.data().signedInUserId || isOwnerRole(listed->role))
        co_return Outcome::Skipped;
    const Cashier account = *listed;
    if (run.action == QLatin1String("delete")) {
        const bool deleted = co_await master_changes::deleteAccount(workspace, account);
        // A delete that deleteAccount declines counts as skipped, not failed.
        co_return deleted ? Outcome::Done : Outcome::Skipped;
    }
    co_return co_await changeAccountState(workspace, run, account);
}

QCoro::Task<Outcome> applyTo(Workspace& workspace, BulkRun& run, QString id)
{
    if (run.page == QLatin1String("users"))
        co_return co_await changeAccount(workspace, run, id);
    co_return co_await archiveOne(workspace, run, id);
}

}  // namespace

QCoro::Task<> runBulkAction(Workspace& workspace, ShellActions& shell, QWidget* window, QString page, QString action)
{
    const QStringList ids = orderedSelection(workspace.data(), page);
    if (ids.isEmpty())
        co_return;
    QPointer<QWidget> shown(window);
    QPointer<Workspace> alive(&workspace);
    const ActionTexts texts = actionTexts(action);
    // Held by QPointer because the parent window may destroy the dialog during any await.
    QPointer<MasterWorkDialog> dialog =
        new MasterWorkDialog(window, QStringLiteral("%1 %2 data?").arg(texts.verb).arg(ids.size()), texts.text);
    dialog->askConfirmation(texts.verb);
    dialog->open();
    auto answering = qCoro(dialog.data(), &MasterWorkDialog::answered);
    const bool confirmed = co_await std::move(answering);
    // A cancel, a closed window or a destroyed workspace ends before anything changes.
    if (!confirmed || !shown || !alive) {
        if (dialog)
            dialog->deleteLater();
        co_return;
    }

    BulkRun run{page, action, 0};
    if (page == QLatin1String("users"))
        run.activeManaging = activeOwnerOrAdminCount(workspace.data().userList);
    // Rights are checked once; when denied, every id counts as skipped while progress still
    // advances.
    const bool allowed = mayRun(workspace, page, action);
    int processed = 0;
    int skippedOrFailed = 0;
    QStringList failures;
    for (qsizetype index = 0; index < ids.size(); ++index) {
        if (dialog)
            dialog->showProgress(index, ids.size());
        const QString& id = ids[index];
        if (!allowed) {
            ++skippedOrFailed;
            continue;
        }
        std::optional<QString> failure;
        Outcome outcome = Outcome::Skipped;
        try {
            auto applying = applyTo(workspace, run, id);
            // AppError is caught before std::exception so its own message is kept.
            outcome = co_await std::move(applying);
        } catch (const AppError& error) {
            failure = error.message();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!alive)
            co_return;
        if (failure) {
            failures.append(id + QStringLiteral(": ") + *failure);
            ++skippedOrFailed;
        } else if (outcome == Outcome::Done) {
            ++processed;
        } else {
            ++skippedOrFailed;
        }
    }
    if (dialog) {
        dialog->showProgress(ids.size(), ids.size());
        dialog->accept();
        dialog->deleteLater();
    }
    if (!shown)
        co_return;

    // The selection is cleared even when some ids were skipped or failed.
    workspace.update([&page](WorkspaceData& data) { data.selections[page].clear(); });
    auto reloading = shell.reload();
    co_await std::move(reloading);
    if (!shown)
        co_return;
    QString summary = QStringLiteral("%1 data berhasil diproses").arg(processed);
    // Three done and two skipped give "3 data berhasil diproses · 2 dilewati/gagal".
    if (skippedOrFailed >= 1)
        summary += QStringLiteral(" · %1 dilewati/gagal").arg(skippedOrFailed);
    shell.notify(summary);
    // Only the first failure is shown, with its id in front.
    if (!failures.isEmpty())
        shell.notify(QStringLiteral("Sebagian data gagal: ") + failures.first());
}

}  // namespace tessaly
