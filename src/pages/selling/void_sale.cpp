/*
 * Voids a history sale through a fixed sequence of steps. It checks the permission, then gets a
 * reason: the stored one for a local void, otherwise it asks after confirming saleCanBeVoided. If
 * needed it makes sure the server holds the sale, gets a one-time authorisation, voids on the
 * server, and finally records the void locally. A server failure stops before anything changes
 * here. A local failure after a server success is reported separately. After each wait the flow
 * checks windowOpen so that it ends quietly once the window has closed.
 */
#include "pages/selling/void_sale.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sale_history_rules.h"
#include "domain/sync_advice.h"
#include "pages/reports/transaction_details.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

namespace {

QString saleText(const Json& row, const char* key)
{
    return jsonTextOrEmpty(jsonMember(row, key));
}

// Compares in upper case, so "voided" and "VOIDED" both match.
bool statusIs(const Json& answer, const char* status)
{
    return saleText(answer, "status").toUpper() == QLatin1String(status);
}

// The server voided the sale (the void call's answer, or the sale's status asked afterwards). Fails with the
// call's error while the void is not confirmed.
QCoro::Task<> voidOnServer(SyncService& sync, QString saleId, QString actorId, QString reason, QString token)
{
    std::optional<QString> failure;
    // Holds either the void call's own error or, when the call answered with an unknown status, an
    // error saying the void is not confirmed.
    std::exception_ptr callError;
    try {
        auto voiding = sync.voidCentralSale(saleId, actorId, reason, token);
        const Json answer = co_await std::move(voiding);
        const QString status = saleText(answer, "status").toLower();
        // "already_voided" also counts as success, so repeating a void whose first answer was lost
        // does not fail.
        if (status == QLatin1String("voided") || status == QLatin1String("already_voided"))
            co_return;
        callError = std::make_exception_ptr(StateError(QStringLiteral("Status pembatalan belum dikonfirmasi server")));
    } catch (...) {
        callError = std::current_exception();
    }
    // Asks for the sale's status even after the call failed, since the void may have landed while
    // its answer was lost. Only "VOIDED" confirms it.
    try {
        auto asking = sync.centralSaleStatus(saleId);
        const Json answer = co_await std::move(asking);
        if (statusIs(answer, "VOIDED"))
            co_return;
    } catch (...) {
        // The question only helps to confirm a lost answer; the void call's error is the one to report.
    }
    // When the status does not confirm the void, the void call's error is the one rethrown.
    std::rethrow_exception(callError);
}

// The server holds the sale: its upload (restored for a local void) is pushed first.
QCoro::Task<> ensureServerHasSale(Workspace& workspace, QString saleId, bool voided)
{
    // For a sale voided here, its upload is restored first so the push below carries it. A failed
    // push is ignored, because the status question decides whether the server has the sale.
    SalesStore sales(workspace.database());
    if (voided) {
        auto restoring = sales.restoreVoidedSaleUpload(saleId);
        co_await std::move(restoring);
    }
    try {
        auto pushing = workspace.sync().syncPending(saleId);
        co_await std::move(pushing);
    } catch (const std::exception&) {
        // The status question below tells whether the server has the sale.
    }
    Json answer;
    try {
        auto asking = workspace.sync().centralSaleStatus(saleId);
        answer = co_await std::move(asking);
    } catch (const std::exception& error) {
        // A server that does not know the sale answers 404.
        if (!errorText(error).contains(QLatin1String("(HTTP 404)")))
            throw;
    }
    // Also throws after a 404, since the answer then stays empty. For example, a push that failed
    // for a sale the server already holds as COMPLETED still passes.
    if (!statusIs(answer, "COMPLETED") && !statusIs(answer, "VOIDED"))
        throw StateError(QStringLiteral("Penjualan belum diterima server"));
}

// Records the void the server holds on this installation when the sale is in the local ledger (a synced local
// sale may be shown as its central twin).
QCoro::Task<> recordVoidLocally(Workspace& workspace, QString saleId, QString reason, bool rowVoided)
{
    // An empty local sync status means this installation does not hold the sale, so nothing is
    // recorded.
    SalesStore sales(workspace.database());
    auto reading = sales.saleSyncStatus(saleId);
    const QString localSyncStatus = co_await std::move(reading);
    if (localSyncStatus.isEmpty())
        co_return;
    auto checking = sales.isSaleVoided(saleId);
    const bool voidedLocally = co_await std::move(checking);
    // A sale not yet voided anywhere here is voided in the local ledger. One already voided only
    // has its void marked synced.
    if (!rowVoided && !voidedLocally) {
        auto voiding = sales.voidSale(workspace.signedInUser().id, reason, saleId);
        co_await std::move(voiding);
    } else {
        auto confirming = sales.confirmSaleVoidSynced(saleId);
        co_await std::move(confirming);
    }
}

}  // namespace

QCoro::Task<> voidSaleDialog(SellingContext context, Json row)
{
    Workspace& workspace = *context.workspace;
    ShellActions& actions = *context.actions;
    // Only these roles may void, and the check runs before anything is loaded or asked.
    if (!workspace.canApproveReturns()) {
        actions.notify(QStringLiteral("Hanya Pemilik, Admin, atau Supervisor yang dapat membatalkan transaksi"));
        co_return;
    }
    const QString saleId = saleText(row, "id");
    const bool voided = saleText(row, "status") == QLatin1String("VOIDED");
    const bool synced = saleText(row, "sync_status") == QLatin1String("synced");
    // A sale already voided and synced has nothing left to do.
    if (voided && synced)
        co_return;

    QString reason;
    if (voided) {
        // A sale voided here but not yet synced sends its stored reason, so the cashier is not
        // asked again.
        reason = saleText(row, "void_reason");
    } else {
        // Loads the sale's items only to let saleCanBeVoided refuse a sale that has returns.
        auto loading = saleDetailItems(workspace.database(), row, Json());
        Json withItems = row;
        withItems["items"] = co_await std::move(loading);
        if (!context.windowOpen())
            co_return;
        if (!saleCanBeVoided(withItems)) {
            actions.notify(
                QStringLiteral("Transaksi yang sudah diretur tidak dapat dibatalkan. Gunakan alur retur "
                               "untuk koreksi berikutnya."));
            co_return;
        }
        auto asking = actions.reasonDialog(
            tx(QStringLiteral("Alasan pembatalan transaksi"), QStringLiteral("Reason for voiding the sale")));
        const std::optional<QString> given = co_await std::move(asking);
        if (!given || !context.windowOpen())
            co_return;
        reason = *given;
    }
    // Also stops when a stored reason is empty or only whitespace.
    if (reason.trimmed().isEmpty())
        co_return;

    std::optional<QString> serverFailure;
    try {
        // Remote-only and synced sales are known to the server, so they skip the push and status
        // check.
        if (jsonMember(row, "remote_only") != true && !synced) {
            auto ensuring = ensureServerHasSale(workspace, saleId, voided);
            co_await std::move(ensuring);
        }
        auto authorizing = actions.authorizeSensitiveAction(
            QStringLiteral("TRANSACTION_CORRECTION"),
            tx(QStringLiteral("Batalkan transaksi "), QStringLiteral("Void sale ")) + saleId);
        const std::optional<QString> token = co_await std::move(authorizing);
        // A refused or cancelled authorisation ends without a notice.
        if (!token || !context.windowOpen())
            co_return;
        auto voiding = voidOnServer(workspace.sync(), saleId, workspace.signedInUser().id, reason, *token);
        co_await std::move(voiding);
    } catch (const std::exception& error) {
        serverFailure = errorText(error);
    }
    if (serverFailure) {
        if (!context.windowOpen())
            co_return;
        // A lost cloud session opens the sign-in prompt instead of a notice.
        if (isCloudSessionFailure(*serverFailure)) {
            auto prompting = actions.promptCloudSignIn();
            co_await std::move(prompting);
        } else {
            actions.notify(QStringLiteral("Pembatalan belum berhasil: ") + friendlySyncError(*serverFailure));
        }
        co_return;
    }

    std::optional<QString> localFailure;
    try {
        auto recording = recordVoidLocally(workspace, saleId, reason, voided);
        co_await std::move(recording);
    } catch (const std::exception& error) {
        localFailure = errorText(error);
    }
    if (!context.windowOpen())
        co_return;
    // The server already holds the void, so the notice asks for a reload rather than a retry.
    if (localFailure) {
        actions.notify(QStringLiteral("Transaksi sudah dibatalkan di server. Muat ulang riwayat untuk melihat "
                                      "pembaruan lokal: ") +
                       friendlySyncError(*localFailure));
        co_return;
    }
    // The voided sale shows at once; the reload then reads everything else.
    auto refreshing = workspace.refreshSaleHistory();
    co_await std::move(refreshing);
    auto reloading = actions.reload();
    co_await std::move(reloading);
    if (context.windowOpen())
        actions.notify(QStringLiteral("Transaksi dibatalkan, stok dipulihkan, dan tercatat di audit"));
}

}  // namespace tessaly
