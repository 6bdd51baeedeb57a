/*
 * Records a return of one item of a synced sale on the central server, then on this installation.
 * saleReturnDialog checks permission and sale state, settles any submission left from an earlier
 * lost answer, loads items, runs the return dialog with a refund calculator, checks the local
 * ledger would accept it, asks for a REFUND authorisation and posts. The submission is kept in
 * settings under a per-sale key before the POST and removed once the server's state is known;
 * settleKeptReturn reads that key at the next attempt. finishRecordedReturn writes the return
 * locally when the sale is held here, reloads and tells the outcome.
 */
#include "pages/selling/sale_return.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/timestamp.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "data/database/settings_store.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sale_history_rules.h"
#include "domain/sale_return_refund.h"
#include "domain/sync_advice.h"
#include "pages/reports/transaction_details.h"
#include "pages/selling/sale_return_dialog.h"
#include "pages/selling/sale_return_submission.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

namespace {

// The POST target; reading one return back appends its percent-encoded id.
const QString kReturnsPath = QStringLiteral("/api/v1/sync/sales/returns");

// What the server holds of a return whose answer was lost.
enum class ServerHolds { Same, Nothing, Unknown };

// A matching record gives Same, an error text with "(HTTP 404)" gives Nothing, and a mismatch or
// any other error gives Unknown.
QCoro::Task<ServerHolds> readBack(SyncService& sync, SaleReturnSubmission submission)
{
    try {
        auto reading = sync.authenticatedMap(
            "GET", kReturnsPath + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(submission.id)));
        const Json record = co_await std::move(reading);
        co_return submission.matches(record) ? ServerHolds::Same : ServerHolds::Unknown;
    } catch (const std::exception& error) {
        co_return errorText(error).contains(QLatin1String("(HTTP 404)")) ? ServerHolds::Nothing : ServerHolds::Unknown;
    }
}

// failure may be empty, as settleKeptReturn passes, leaving only the friendly text of an empty
// error.
QString uncertainNotice(const QString& returnId, const QString& failure)
{
    return QStringLiteral("Status retur di server belum pasti. Periksa data pusat sebelum mencoba lagi. ID retur: ") +
           returnId + QStringLiteral(". ") + friendlySyncError(failure);
}

// The sale is in the local ledger (a synced local sale may be shown as its central twin).
QCoro::Task<bool> heldLocally(Workspace& workspace, QString saleId)
{
    // A non-empty sync status means the sale is in the local ledger.
    SalesStore sales(workspace.database());
    auto reading = sales.saleSyncStatus(saleId);
    co_return !(co_await std::move(reading)).isEmpty();
}

// Records on this installation the return the server holds (when the sale is held here), then reloads and tells
// the outcome.
QCoro::Task<> finishRecordedReturn(SellingContext context, SaleReturnSubmission submission)
{
    Workspace& workspace = *context.workspace;
    // The server already holds the return, so a local failure asks for a reload rather than a
    // retry.
    std::optional<QString> localFailure;
    try {
        auto holding = heldLocally(workspace, submission.saleId);
        if (co_await std::move(holding)) {
            SalesStore sales(workspace.database());
            auto recording = sales.returnSaleItem(
                submission.localRequest(workspace.signedInUser().id, workspace.data().activeBranchId));
            co_await std::move(recording);
        }
    } catch (const std::exception& error) {
        localFailure = errorText(error);
    }
    if (!context.windowOpen())
        co_return;
    if (localFailure) {
        context.actions->notify(QStringLiteral("Retur diterima server, tetapi pembaruan lokal gagal. Muat ulang data "
                                               "sebelum melakukan retur lain. ") +
                                friendlySyncError(*localFailure));
        co_return;
    }
    // The returned sale shows at once; the reload then reads everything else.
    auto refreshing = workspace.refreshSaleHistory();
    co_await std::move(refreshing);
    auto reloading = context.actions->reload();
    co_await std::move(reloading);
    if (!context.windowOpen())
        co_return;
    // QRIS and KARTU refunds wait for the provider; other methods remind the cashier to pay back
    // directly.
    const bool provider =
        submission.refundMethod == QLatin1String("QRIS") || submission.refundMethod == QLatin1String("KARTU");
    context.actions->notify(provider
                                ? QStringLiteral("Retur dicatat. Refund menunggu konfirmasi penyedia pembayaran.")
                                : QStringLiteral("Retur dicatat. Pastikan dana telah dikembalikan kepada pelanggan."));
}

// Settles a return of the sale whose answer was lost. True when the new return may go ahead: nothing was kept, or
// the server does not hold the kept one. A kept return the server holds is recorded here and told instead.
QCoro::Task<bool> settleKeptReturn(SellingContext context, QString saleId)
{
    SettingsStore settings(context.workspace->database());
    const QString key = SaleReturnSubmission::keptKey(saleId);
    auto reading = settings.setting(key);
    const std::optional<QString> keptText = co_await std::move(reading);
    // Kept text that does not parse counts as nothing kept, so the new return goes ahead.
    const std::optional<SaleReturnSubmission> kept =
        keptText ? SaleReturnSubmission::fromKeptText(*keptText) : std::nullopt;
    if (!kept)
        co_return true;
    auto asking = readBack(context.workspace->sync(), *kept);
    const ServerHolds holds = co_await std::move(asking);
    if (!context.windowOpen())
        co_return false;
    // The kept submission stays, so the next attempt reads the server again instead of risking a
    // second return.
    if (holds == ServerHolds::Unknown) {
        context.actions->notify(uncertainNotice(kept->id, QString()));
        co_return false;
    }
    // Removed only once the server's answer is known: Same or Nothing.
    auto dropping = settings.removeSetting(key);
    co_await std::move(dropping);
    if (holds == ServerHolds::Nothing)
        co_return true;
    // The server holds the kept return, so it is recorded here and no new return starts.
    auto finishing = finishRecordedReturn(context, *kept);
    co_await std::move(finishing);
    co_return false;
}

}  // namespace

QCoro::Task<> saleReturnDialog(SellingContext context, Json row)
{
    Workspace& workspace = *context.workspace;
    ShellActions& actions = *context.actions;
    if (!workspace.canManageOperations()) {
        actions.notify(QStringLiteral("Hanya Admin/Supervisor yang dapat memproses retur"));
        co_return;
    }
    // Only a synced sale that is not VOIDED may be returned.
    if (jsonMemberText(row, "sync_status") != QLatin1String("synced") || jsonMemberText(row, "status") == QLatin1String("VOIDED")) {
        actions.notify(QStringLiteral("Retur memerlukan transaksi yang sudah tersinkron dan aktif."));
        co_return;
    }
    const QString saleId = jsonMemberText(row, "id");
    auto settling = settleKeptReturn(context, saleId);
    // False means a kept return was finished or is uncertain; either way no new return starts.
    if (!co_await std::move(settling))
        co_return;

    auto loading = saleDetailItems(workspace.database(), row, Json());
    const Json items = co_await std::move(loading);
    if (!context.windowOpen())
        co_return;
    if (!items.is_array() || items.empty()) {
        actions.notify(QStringLiteral("Transaksi lama belum memiliki rincian item untuk diretur"));
        co_return;
    }
    Json withItems = row;
    withItems["items"] = items;
    if (!saleHasReturnableItems(withItems)) {
        actions.notify(QStringLiteral("Seluruh item transaksi sudah diretur."));
        co_return;
    }

    // Refunds come from the sale's earlier refunds, total and subtotal; an AppError from the
    // calculation gives no value, e.g. for a quantity it rejects.
    const qint64 refundedBefore = wholeNumberReading(jsonMember(row, "refund_amount"));
    const qint64 total = wholeNumberReading(jsonMember(row, "total"));
    const qint64 subtotal = wholeNumberReading(jsonMember(row, "subtotal"));
    auto refundOf = [refundedBefore, total, subtotal](const Json& item, double quantity) -> std::optional<qint64> {
        try {
            return calculateSaleReturnRefund(refundedBefore, total, subtotal,
                                             wholeNumberReading(jsonMember(item, "unit_price")), quantity);
        } catch (const AppError&) {
            return std::nullopt;
        }
    };
    SaleReturnDialog dialog(context.window(), saleId, items, refundOf);
    auto running = runSellingDialog(dialog.dialog());
    const int result = co_await std::move(running);
    if (result != SaleReturnDialog::kRecord || !context.windowOpen())
        co_return;
    const Json item = dialog.chosenItem();
    const double quantity = dialog.chosenQuantity();
    // Recomputed for the chosen item and quantity, so the stored amount matches the dialog's
    // rules.
    const std::optional<qint64> refund = refundOf(item, quantity);
    if (!refund) {
        actions.notify(QStringLiteral("Nilai retur tidak valid"));
        co_return;
    }
    // The id and time stay empty until authorisation succeeds, so a declined authorisation leaves
    // nothing behind.
    SaleReturnSubmission submission{.id = QString(),
                                    .saleId = saleId,
                                    .productId = jsonMemberText(item, "product_id"),
                                    .quantity = quantity,
                                    .refundAmount = *refund,
                                    .refundMethod = dialog.refundMethod(),
                                    .reason = dialog.reason(),
                                    .occurredAt = QString()};

    // The server must not take a return that this installation would then refuse.
    std::optional<QString> refusal;
    // Only AppError is turned into a refusal notice; other exceptions leave the coroutine.
    try {
        auto holding = heldLocally(workspace, saleId);
        if (co_await std::move(holding)) {
            SalesStore sales(workspace.database());
            auto checking = sales.checkSaleReturn(
                submission.localRequest(workspace.signedInUser().id, workspace.data().activeBranchId));
            co_await std::move(checking);
        }
    } catch (const AppError& error) {
        refusal = error.message();
    }
    if (refusal) {
        if (context.windowOpen())
            actions.notify(*refusal);
        co_return;
    }

    // Falls back to the product id when the item has no name.
    const QString itemName = jsonMemberText(item, "name").isEmpty() ? submission.productId : jsonMemberText(item, "name");
    auto authorizing = actions.authorizeSensitiveAction(
        QStringLiteral("REFUND"),
        tx(QStringLiteral("Catat retur "), QStringLiteral("Record the return of ")) + itemName +
            tx(QStringLiteral(" pada server pusat"), QStringLiteral(" on the central server")));
    const std::optional<QString> token = co_await std::move(authorizing);
    if (!token || !context.windowOpen())
        co_return;

    // A new id for each attempt; the server is read back by it when the answer is lost.
    submission.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    submission.occurredAt = toIsoUtc(workspace.clock().now());
    SettingsStore settings(workspace.database());
    const QString keptKey = SaleReturnSubmission::keptKey(saleId);
    // Kept before the POST so that a lost answer can be settled by settleKeptReturn at the next
    // attempt on this sale.
    auto keeping = settings.saveSetting(keptKey, submission.keptText());
    co_await std::move(keeping);

    std::optional<QString> requestFailure;
    try {
        auto sending = workspace.sync().authenticatedMap("POST", kReturnsPath, submission.body(), QString(), *token);
        co_await std::move(sending);
    } catch (const std::exception& error) {
        requestFailure = errorText(error);
    }
    if (requestFailure) {
        auto asking = readBack(workspace.sync(), submission);
        const ServerHolds holds = co_await std::move(asking);
        // Unknown keeps the submission for the next attempt; Same or Nothing drops it.
        if (holds != ServerHolds::Unknown) {
            auto dropping = settings.removeSetting(keptKey);
            co_await std::move(dropping);
        }
        // Nothing and Unknown both end in the uncertain notice; only Same goes on to be recorded
        // locally.
        if (holds != ServerHolds::Same) {
            if (context.windowOpen())
                actions.notify(uncertainNotice(submission.id, *requestFailure));
            co_return;
        }
    } else {
        auto dropping = settings.removeSetting(keptKey);
        co_await std::move(dropping);
    }
    auto finishing = finishRecordedReturn(context, submission);
    co_await std::move(finishing);
}

}  // namespace tessaly
