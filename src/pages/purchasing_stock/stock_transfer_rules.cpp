/*
 * Turns the server's transfer and variance objects into row texts, available steps and request
 * bodies, and checks typed quantities and receipt notes. Member values go through
 * transferMemberText, so absent or null ones read as "0" for quantities, "-" for ids and empty for
 * notes. Branch filters match the snake_case key or its camelCase fallback. The dialogs run
 * positiveTypedQuantity and transferReceiptRefusal before building a body with transferRequestBody
 * or transferReceiptBody.
 */
#include "pages/purchasing_stock/stock_transfer_rules.h"

#include "core/app_locale.h"
#include "domain/json_reading.h"
#include "pages/purchasing_stock/purchase_entry.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tessaly {

namespace {

// The shortest trimmed variance reason that is accepted, counted in QString characters.
constexpr qsizetype kShortestTransferReason = 5;

// A member's text, or the fallback when it is missing or null.
QString transferMemberText(const Json& object, const char* key, const QString& fallback)
{
    const Json& value = jsonMember(object, key);
    // Any non-null value, not just a string, goes through jsonText, so a numeric quantity such as
    // 3 shows as its text.
    return value.is_null() ? fallback : jsonText(value);
}

QString transferQuantityText(const Json& transfer, const char* key)
{
    return transferMemberText(transfer, key, QStringLiteral("0"));
}

QString transferIdText(const Json& transfer, const char* key)
{
    return transferMemberText(transfer, key, QStringLiteral("-"));
}

bool namesBranch(const Json& object, std::string_view key, std::string_view fallbackKey, const QString& branchId)
{
    // jsonMemberOr tries the first key, then the fallback key. The text is compared exactly, with
    // no trimming or case folding.
    return jsonTextOrEmpty(jsonMemberOr(object, key, fallbackKey)) == branchId;
}

}  // namespace

QList<TransferAction> transferActions(const Json& transfer)
{
    const QString status = jsonTextOrEmpty(jsonMember(transfer, "status"));
    // Status comparisons are case-sensitive, so "requested" in lower case offers no steps.
    if (status == QLatin1String("REQUESTED"))
        return {TransferAction::Approve, TransferAction::Reject};
    if (status == QLatin1String("APPROVED"))
        return {TransferAction::Dispatch};
    if (status == QLatin1String("IN_TRANSIT") || status == QLatin1String("PARTIAL_RECEIVED"))
        return {TransferAction::Receive};
    return {};
}

QString transferActionPath(TransferAction action)
{
    // Receive breaks out of the switch to share the final return, which also covers any value
    // outside the enum.
    switch (action) {
        case TransferAction::Approve:
            return QStringLiteral("approve");
        case TransferAction::Reject:
            return QStringLiteral("reject");
        case TransferAction::Dispatch:
            return QStringLiteral("dispatch");
        case TransferAction::Receive:
            break;
    }
    return QStringLiteral("receive");
}

QString transferActionText(TransferAction action)
{
    // As in transferActionPath, Receive and any unlisted value fall through to the last return.
    switch (action) {
        case TransferAction::Approve:
            return tx(QStringLiteral("Setujui"), QStringLiteral("Approve"));
        case TransferAction::Reject:
            return tx(QStringLiteral("Tolak"), QStringLiteral("Reject"));
        case TransferAction::Dispatch:
            return tx(QStringLiteral("Kirim"), QStringLiteral("Send"));
        case TransferAction::Receive:
            break;
    }
    return tx(QStringLiteral("Terima"), QStringLiteral("Accept"));
}

QList<Json> transfersOfBranch(const QList<Json>& transfers, const QString& branchId)
{
    QList<Json> kept;
    for (const Json& transfer : transfers) {
        // A transfer whose sending and receiving branch are both this branch is still kept only
        // once.
        if (namesBranch(transfer, "from_branch_id", "fromBranchId", branchId) ||
            namesBranch(transfer, "to_branch_id", "toBranchId", branchId))
            kept.append(transfer);
    }
    return kept;
}

QString transferTitle(const Json& transfer)
{
    // For example, product_id "P1" with quantity 3 gives "P1 · 3 unit", and a transfer missing
    // both gives "- · 0 unit".
    return transferIdText(transfer, "product_id") + QStringLiteral(" · ") + transferQuantityText(transfer, "quantity") +
           QStringLiteral(" unit");
}

QString transferSubtitle(const Json& transfer)
{
    // The second newline is always added, so a missing note leaves an empty third line.
    return transferIdText(transfer, "from_branch_id") + QStringLiteral(" → ") +
           transferIdText(transfer, "to_branch_id") + QLatin1Char('\n') + transferIdText(transfer, "status") +
           QStringLiteral(" · dikirim ") + transferQuantityText(transfer, "dispatched_quantity") +
           QStringLiteral(" · diterima ") + transferQuantityText(transfer, "received_quantity") +
           QStringLiteral(" · selisih ") + transferQuantityText(transfer, "variance_quantity") + QLatin1Char('\n') +
           transferMemberText(transfer, "note", QString());
}

Json transferRequestBody(const QString& fromBranchId, const QString& toBranchId, const QString& productId,
                         double quantity, const QString& note)
{
    // Only the note is trimmed; the branch and product ids are sent as given.
    return Json{{"fromBranchId", toStdString(fromBranchId)},
                {"toBranchId", toStdString(toBranchId)},
                {"productId", toStdString(productId)},
                {"quantity", quantity},
                {"note", toStdString(note.trimmed())}};
}

std::optional<double> positiveTypedQuantity(const QString& text)
{
    const std::optional<double> quantity = typedQuantity(text);
    // Rejects unreadable text, NaN, infinity, zero and negatives. For example, "0" gives nothing
    // and "2,5" gives 2.5.
    if (!quantity || !std::isfinite(*quantity) || *quantity <= 0)
        return std::nullopt;
    return quantity;
}

double outstandingTransferQuantity(const Json& transfer)
{
    // For example, 10 dispatched and 4 received gives 6. Nothing clamps the result, so
    // over-receipt goes negative.
    return realReading(jsonMember(transfer, "dispatched_quantity")) -
           realReading(jsonMember(transfer, "received_quantity"));
}

std::optional<QString> transferReceiptRefusal(double quantity, double outstanding, bool finalReceipt,
                                              const QString& note)
{
    // Partial receipts and receipts at or above the outstanding amount are never refused here.
    // Only a last receipt that falls short needs the reason.
    if (finalReceipt && quantity < outstanding && !isTransferReasonLongEnough(note))
        return QStringLiteral("Alasan selisih minimal 5 karakter");
    return std::nullopt;
}

Json transferReceiptBody(double quantity, bool finalReceipt, const QString& note)
{
    return Json{{"quantity", quantity}, {"finalReceipt", finalReceipt}, {"note", toStdString(note.trimmed())}};
}

bool isTransferReasonLongEnough(const QString& text)
{
    return text.trimmed().size() >= kShortestTransferReason;
}

QList<Json> variancesOfBranch(const QList<Json>& variances, const QString& branchId)
{
    QList<Json> kept;
    for (const Json& variance : variances) {
        // Variances are matched on one branch key pair, unlike transfers, which check two.
        if (namesBranch(variance, "branch_id", "branchId", branchId))
            kept.append(variance);
    }
    return kept;
}

QString varianceTitle(const Json& variance)
{
    const Json& name = jsonMember(variance, "product_name");
    // A product_name that is present but null also falls back to the product id.
    return name.is_null() ? transferIdText(variance, "product_id") : jsonText(name);
}

QString varianceSubtitle(const Json& variance)
{
    // A missing reason leaves the second line ending in " · ".
    return QStringLiteral("Cabang ") + transferIdText(variance, "branch_id") + QStringLiteral(" · Selisih ") +
           transferQuantityText(variance, "difference") + QStringLiteral(" unit\nTransaksi ") +
           transferIdText(variance, "sale_id") + QStringLiteral(" · ") +
           transferMemberText(variance, "reason", QString());
}

}  // namespace tessaly
