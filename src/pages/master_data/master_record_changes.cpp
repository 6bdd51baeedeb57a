/*
 * Carries out the archive, delete and activation changes of master records and cashier accounts,
 * each followed by an audit entry. For customers, suppliers, branches and accounts, the remote
 * sync call, when it is made at all, runs before the local store change. An exception from the
 * server therefore stops the step before anything local is altered. Account deletion is split into
 * accountDeletable and removeAccount, which deleteAccount runs in that order.
 */
#include "pages/master_data/master_record_changes.h"

#include "core/json.h"
#include "data/database/account_store.h"
#include "data/database/audit_store.h"
#include "data/database/branch_store.h"
#include "data/database/local_database.h"
#include "data/database/party_store.h"
#include "data/database/product_store.h"
#include "data/sync/sync_service.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

namespace tessaly::master_changes {

namespace {

struct ArchiveKind {
    QString code;  // PRODUCT, CUSTOMER, SUPPLIER, BRANCH
    QString word;  // as the audit's description names it
};

// Only these four pages are expected; in a release build any other page falls through to BRANCH.
ArchiveKind archiveKind(const QString& page)
{
    if (page == QLatin1String("products"))
        return {QStringLiteral("PRODUCT"), QStringLiteral("produk")};
    if (page == QLatin1String("customers"))
        return {QStringLiteral("CUSTOMER"), QStringLiteral("pelanggan")};
    if (page == QLatin1String("suppliers"))
        return {QStringLiteral("SUPPLIER"), QStringLiteral("pemasok")};
    Q_ASSERT(page == QLatin1String("branches"));
    return {QStringLiteral("BRANCH"), QStringLiteral("cabang")};
}

// Products are deleted from the local store only; the other kinds are archived through sync first.
QCoro::Task<> archiveSteps(Workspace& workspace, QString code, QString id)
{
    ProductStore products(workspace.database());
    PartyStore parties(workspace.database());
    BranchStore branches(workspace.database());
    SyncService& sync = workspace.sync();
    if (code == QLatin1String("PRODUCT")) {
        co_await products.deleteProduct(id);
    } else if (code == QLatin1String("CUSTOMER")) {
        co_await sync.archiveCustomer(id);
        co_await parties.deleteCustomer(id);
    } else if (code == QLatin1String("SUPPLIER")) {
        co_await sync.archiveSupplier(id);
        co_await parties.deleteSupplier(id);
    } else {
        co_await sync.archiveBranch(id);
        co_await branches.deleteBranch(id);
    }
}

// Only a JSON object with a boolean hasHistory set to true counts as history. A missing key,
// another type or a non-object reply all count as no history.
bool hasHistory(const Json& reply)
{
    if (!reply.is_object())
        return false;
    const auto found = reply.find("hasHistory");
    return found != reply.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

QCoro::Task<> archiveRecord(Workspace& workspace, QString page, QString id, QString name)
{
    const ArchiveKind kind = archiveKind(page);
    auto archiving = archiveSteps(workspace, kind.code, id);
    co_await std::move(archiving);
    // The signed-in user and branch are read after the archive has finished, as the workspace
    // holds them at that point.
    const WorkspaceData& data = workspace.data();
    AuditStore audit(workspace.database());
    // For a customer named N, this records CUSTOMER_ARCHIVE with the description "Mengarsipkan
    // pelanggan N".
    auto auditing = audit.recordAudit(kind.code + QStringLiteral("_ARCHIVE"), data.signedInUserId, data.activeBranchId,
                                      QStringLiteral("Mengarsipkan %1 %2").arg(kind.word, name), id, kind.code);
    co_await std::move(auditing);
}

QCoro::Task<bool> deleteAccount(Workspace& workspace, Cashier account)
{
    auto checking = accountDeletable(workspace, account.id);
    // An account with history is left untouched, and false is returned without any audit entry.
    if (!co_await std::move(checking))
        co_return false;
    auto removing = removeAccount(workspace, account);
    co_await std::move(removing);
    co_return true;
}

QCoro::Task<bool> accountDeletable(Workspace& workspace, QString accountId)
{
    AccountStore accounts(workspace.database());
    // Local history is checked first; when it is found, the server is not asked.
    if (co_await accounts.cashierHasHistory(accountId))
        co_return false;
    const Json eligibility = co_await workspace.sync().cashierDeletionEligibility(accountId);
    co_return !hasHistory(eligibility);
}

QCoro::Task<> removeAccount(Workspace& workspace, Cashier account)
{
    AccountStore accounts(workspace.database());
    AuditStore audit(workspace.database());
    // Only a linked device deactivates the account on the server; otherwise the removal is local
    // only.
    if (workspace.data().deviceRecord.linked)
        co_await workspace.sync().deactivateCashierAccount(account.id);
    co_await accounts.removeUnusedCashier(account.id);
    const WorkspaceData& data = workspace.data();
    auto auditing =
        audit.recordAudit(QStringLiteral("CASHIER_DELETE"), data.signedInUserId, data.activeBranchId,
                          QStringLiteral("Menghapus pengguna ") + account.name, account.id, QStringLiteral("CASHIER"));
    co_await std::move(auditing);
}

QCoro::Task<> setAccountActive(Workspace& workspace, Cashier account, bool active)
{
    // The copy keeps the id, name and role, sets the new state and leaves the third field empty.
    const Cashier changed{account.id, account.name, QString(), account.role, active};
    // On a linked device the server is saved first, so a failure there leaves the local account as
    // it was.
    if (workspace.data().deviceRecord.linked)
        co_await workspace.sync().saveCashierAccount(changed, QString());
    AccountStore accounts(workspace.database());
    co_await accounts.saveCashier(changed);
    AuditStore audit(workspace.database());
    const WorkspaceData& data = workspace.data();
    // Both the action code and the verb in the description follow active.
    auto auditing =
        audit.recordAudit(active ? QStringLiteral("CASHIER_ACTIVATE") : QStringLiteral("CASHIER_DEACTIVATE"),
                          data.signedInUserId, data.activeBranchId,
                          (active ? QStringLiteral("Mengaktifkan") : QStringLiteral("Menonaktifkan")) +
                              QStringLiteral(" pengguna ") + account.name,
                          account.id, QStringLiteral("CASHIER"));
    co_await std::move(auditing);
}

}  // namespace tessaly::master_changes
