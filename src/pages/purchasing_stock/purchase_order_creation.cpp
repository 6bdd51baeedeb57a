/*
 * Checks, builds and saves new purchase orders from the purchase dialog's entries, then sends them
 * to the server. orderAmounts reads the typed amounts once, and both purchaseOrderRefusal and
 * purchaseOrderPayload use it, so the check and the sent figures agree. savePurchaseOrder stores
 * the payload as a local draft first and only then starts sendNewPurchaseOrder. That function goes
 * through sendStoredPurchaseOrder and turns its failure text into a notice. After each await the
 * window is checked with context.windowOpen() before anything is shown.
 */
#include "pages/purchasing_stock/purchase_order_creation.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/text_format.h"
#include "data/database/purchase_draft_store.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/purchase_order_amount.h"
#include "domain/sync_advice.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QPointer>
#include <QRegularExpression>
#include <QStringList>

#include <exception>
#include <tuple>

namespace tessaly {

namespace {

// A typed order amount that is an amount a shop can have; nothing otherwise.
std::optional<qint64> orderAmount(const QString& text)
{
    const std::optional<qint64> amount = parsePurchaseOrderAmount(text);
    // A too-large amount is refused here rather than counted as 0 as purchaseOrderTotal does.
    if (!amount || *amount > kRupiahAmountLimit)
        return std::nullopt;
    return amount;
}

std::string orderDay(const QDateTime& value)
{
    // Only the date part, as "yyyy-MM-dd", in the value's own time spec.
    return toStdString(value.toString(QStringLiteral("yyyy-MM-dd")));
}

std::string orderText(const QString& text)
{
    return toStdString(text.trimmed());
}

}  // namespace

namespace {

// The typed amounts of an order, read once for its check and its payload.
struct OrderAmounts {
    QStringList invalid;  // the labels of the amounts that are none, in the order of the form
    qint64 discount = 0;
    qint64 tax = 0;
    qint64 shipping = 0;
    qint64 otherCost = 0;
    // Set only when the limit text is not blank; empty otherwise, which the payload sends as null.
    std::optional<qint64> limit;
    // The order's value: lines plus tax, shipping and other cost, less the discount.
    qint64 value = 0;
};

OrderAmounts orderAmounts(const PurchaseOrderEntries& entries)
{
    OrderAmounts amounts;
    // Each tuple pairs a form label with its text and the field it fills, so one loop reads all
    // four in form order.
    const QList<std::tuple<QString, QString, qint64*>> typed{
        {QStringLiteral("Diskon"), entries.discount, &amounts.discount},
        {QStringLiteral("PPN"), entries.tax, &amounts.tax},
        {QStringLiteral("Ongkir"), entries.shipping, &amounts.shipping},
        {QStringLiteral("Biaya lain"), entries.otherCost, &amounts.otherCost}};
    for (const auto& [label, text, amount] : typed) {
        const std::optional<qint64> read = orderAmount(text);
        if (!read)
            amounts.invalid.append(label);
        *amount = read.value_or(0);
    }
    if (!entries.approvalLimit.trimmed().isEmpty()) {
        // The limit is read without the rupiah cap orderAmount applies.
        amounts.limit = parsePurchaseOrderAmount(entries.approvalLimit);
        if (!amounts.limit)
            amounts.invalid.append(QStringLiteral("Batas persetujuan"));
    }
    amounts.value = amounts.tax + amounts.shipping + amounts.otherCost - amounts.discount;
    for (const PurchaseDraft& line : entries.lines)
        amounts.value += line.subtotal();
    return amounts;
}

}  // namespace

std::optional<QString> purchaseOrderRefusal(const PurchaseOrderEntries& entries)
{
    const OrderAmounts amounts = orderAmounts(entries);
    // Unreadable amounts come before the sign and limit checks, all named at once, e.g. "Perbaiki
    // nominal PO: Diskon, PPN.".
    if (!amounts.invalid.isEmpty())
        return QStringLiteral("Perbaiki nominal PO: ") + amounts.invalid.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (amounts.value < 0)
        return QStringLiteral("Total PO tidak boleh negatif. Periksa nilai diskon.");
    // A value equal to the limit passes; only one above it is refused.
    if (amounts.limit && *amounts.limit < amounts.value)
        return QStringLiteral("Nilai PO ") + formatRupiah(amounts.value) +
               QStringLiteral(" melebihi batas persetujuan ") + formatRupiah(*amounts.limit) +
               QStringLiteral(". Kosongkan batas jika tidak berlaku.");
    return std::nullopt;
}

Json purchaseOrderPayload(const PurchaseOrderEntries& entries, const QString& branchId, Timestamp now)
{
    const OrderAmounts amounts = orderAmounts(entries);
    // Fewer than four signatories leave the rest with an empty name and title, so the payload
    // keeps every signatory field.
    const auto signatory = [&entries](qsizetype index) {
        return index < entries.signatories.size() ? entries.signatories.at(index) : PurchaseOrderSignatory{};
    };
    Json items = Json::array();
    for (const PurchaseDraft& line : entries.lines)
        items.push_back(Json{
            {"productId", toStdString(line.product.id)}, {"quantity", line.quantity}, {"unitCost", line.unitCost}});
    return Json{
        {"id", "PO-" + std::to_string(epochMillis(now))},
        {"supplierId", toStdString(entries.supplier.id)},
        {"branchId", toStdString(branchId)},
        {"expectedAt", orderDay(entries.expectedArrival)},
        {"dueDate", orderDay(entries.dueDate)},
        {"paymentTerms", orderText(entries.paymentTerms)},
        {"terms", orderText(entries.terms)},
        {"discount", amounts.discount},
        {"tax", amounts.tax},
        {"shippingCost", amounts.shipping},
        {"otherCost", amounts.otherCost},
        {"preparedName", orderText(signatory(0).name)},
        {"preparedTitle", orderText(signatory(0).title)},
        {"reviewedName", orderText(signatory(1).name)},
        {"reviewedTitle", orderText(signatory(1).title)},
        {"approvedName", orderText(signatory(2).name)},
        {"approvedTitle", orderText(signatory(2).title)},
        {"supplierSignerName", orderText(signatory(3).name)},
        {"supplierSignerTitle", orderText(signatory(3).title)},
        {"approvalLimit", amounts.limit ? Json(*amounts.limit) : Json(nullptr)},
        {"showSignatoryNames", entries.showSignatoryNames},
        {"note", orderText(entries.note)},
        {"items", std::move(items)},
    };
}

bool isPurchaseOrderRefusal(const QString& failure)
{
    // This text counts as a refusal whatever HTTP status comes with it.
    if (failure.contains(QLatin1String("nilai po melebihi batas"), Qt::CaseInsensitive))
        return true;
    // Compiled once; \b ends the match after three digits, so "HTTP 4000" does not match.
    static const QRegularExpression status(QStringLiteral("HTTP (4\\d\\d)\\b"));
    const QRegularExpressionMatch match = status.match(failure);
    if (!match.hasMatch())
        return false;
    // "HTTP 422" gives true, "HTTP 429" false, and "HTTP 503" has no match, so false.
    const int code = match.captured(1).toInt();
    // A lost session, a time-out and a busy server are no answer about the order itself.
    return code != 401 && code != 408 && code != 429;
}

QCoro::Task<bool> savePurchaseOrder(SellingContext context, PurchaseOrderEntries entries)
{
    Workspace& workspace = *context.workspace;
    // Checked before storing, so a refused order leaves no draft.
    if (const std::optional<QString> refusal = purchaseOrderRefusal(entries)) {
        context.actions->notify(*refusal);
        co_return false;
    }
    // Built once: its id is both the draft's key and the id the server gets.
    const Json payload = purchaseOrderPayload(entries, workspace.data().activeBranchId, workspace.clock().now());
    QString failure;
    try {
        PurchaseDraftStore drafts(workspace.database());
        auto storing = drafts.saveLocalPurchaseOrderDraft(workspace.data().signedInUserId,
                                                          fromStdString(payload.at("id").get<std::string>()), payload);
        co_await std::move(storing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // A window closed meanwhile returns false even after a stored draft, and no send starts.
    if (!context.windowOpen())
        co_return false;
    if (!failure.isEmpty()) {
        context.actions->notify(QStringLiteral("Draft PO belum tersimpan: ") + failure);
        co_return false;
    }
    // Handed to runAction and not awaited, so the dialog can close while the order is sent.
    runAction(QStringLiteral("send a new purchase order"), sendNewPurchaseOrder(context, payload));
    co_return true;
}

QCoro::Task<QString> sendStoredPurchaseOrder(SellingContext context, Json payload)
{
    Workspace& workspace = *context.workspace;
    // Read before the payload is moved into the send.
    const QString id = jsonMemberText(payload, "id");
    QString failure;
    try {
        auto sending = workspace.sync().createPurchaseOrder(std::move(payload));
        co_await std::move(sending);
        // A window closed after the server took the order returns empty without marking the draft.
        if (!context.windowOpen())
            co_return QString();
        PurchaseDraftStore drafts(workspace.database());
        auto marking = drafts.markLocalPurchaseOrderDraftSent(id);
        co_await std::move(marking);
    } catch (const std::exception& error) {
        // A failure of either the send or the marking becomes the returned text.
        failure = errorText(error);
    }
    co_return failure;
}

QCoro::Task<> sendNewPurchaseOrder(SellingContext context, Json payload)
{
    auto sending = sendStoredPurchaseOrder(context, std::move(payload));
    const QString failure = co_await std::move(sending);
    if (!context.windowOpen())
        co_return;
    if (failure.isEmpty()) {
        context.actions->notify(QStringLiteral("Draft PO tersimpan; stok belum berubah"));
        co_return;
    }
    // Both cases leave the draft pending; only the wording differs.
    const QString state =
        isPurchaseOrderRefusal(failure) ? QStringLiteral("PO ditolak. ") : QStringLiteral("menunggu koneksi. ");
    context.actions->notify(QStringLiteral("Draft PO tersimpan lokal; ") + state + friendlySyncError(failure));
}

}  // namespace tessaly
