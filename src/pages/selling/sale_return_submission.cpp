/*
 * Converts one return between its forms. body() is the camelCase request sent to the central
 * server. matches() compares it with a snake_case record read back from the server. localRequest()
 * is the request for the local sales store. keptText and fromKeptText write the return into one
 * settings value per sale, under keptKey, and read it back. That way an unanswered return can be
 * recognised later instead of being sent again under a new id.
 */
#include "pages/selling/sale_return_submission.h"

#include "domain/json_reading.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tessaly {

namespace {

// Quantities are doubles, so a server copy of 1.5 read back as 1.4999999 still counts as the same
// return.
constexpr double kQuantityTolerance = 0.000001;

}  // namespace

Json SaleReturnSubmission::body() const
{
    Json body = Json::object();
    body["id"] = toStdString(id);
    body["saleId"] = toStdString(saleId);
    body["productId"] = toStdString(productId);
    body["quantity"] = quantity;
    body["refundAmount"] = refundAmount;
    body["refundMethod"] = toStdString(refundMethod);
    body["reason"] = toStdString(reason);
    body["occurredAt"] = toStdString(occurredAt);
    return body;
}

// Compares all six identifying fields: text equality, the quantity within the tolerance and the
// refund exactly. The reason and occurredAt are not compared, so a server copy with a different
// timestamp still matches.
bool SaleReturnSubmission::matches(const Json& serverRecord) const
{
    return jsonTextOrEmpty(jsonMember(serverRecord, "id")) == id &&
           jsonTextOrEmpty(jsonMember(serverRecord, "sale_id")) == saleId &&
           jsonTextOrEmpty(jsonMember(serverRecord, "product_id")) == productId &&
           std::abs(realReading(jsonMember(serverRecord, "quantity")) - quantity) <= kQuantityTolerance &&
           wholeNumberReading(jsonMember(serverRecord, "refund_amount")) == refundAmount &&
           jsonTextOrEmpty(jsonMember(serverRecord, "refund_method")) == refundMethod;
}

// The submission id becomes returnId, so the local record carries the same id as the server's.
SaleReturnRequest SaleReturnSubmission::localRequest(const QString& actorId, const QString& branchId) const
{
    return SaleReturnRequest{.actorId = actorId,
                             .branchId = branchId,
                             .productId = productId,
                             .quantity = quantity,
                             .reason = reason,
                             .refundAmount = refundAmount,
                             .refundMethod = refundMethod,
                             .returnId = id,
                             .saleId = saleId};
}

// One key per sale, so each sale has at most one kept return.
QString SaleReturnSubmission::keptKey(const QString& saleId)
{
    return QStringLiteral("pending_payment_return_") + saleId;
}

// Stores the id both at the top level and inside the body; fromKeptText takes the top-level one.
QString SaleReturnSubmission::keptText() const
{
    Json kept = Json::object();
    kept["id"] = toStdString(id);
    kept["body"] = body();
    return toJsonText(kept);
}

// Unparsable text, a missing or unreadable id, or a body that is not an object gives nothing. The
// other fields are read leniently, so a missing one becomes an empty text or the reader's default
// number.
std::optional<SaleReturnSubmission> SaleReturnSubmission::fromKeptText(const QString& text)
{
    Json kept;
    try {
        kept = parseJson(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const Json& body = jsonMember(kept, "body");
    const std::optional<QString> id = jsonIdText(jsonMember(kept, "id"));
    if (!id || !body.is_object())
        return std::nullopt;
    return SaleReturnSubmission{.id = *id,
                                .saleId = jsonTextOrEmpty(jsonMember(body, "saleId")),
                                .productId = jsonTextOrEmpty(jsonMember(body, "productId")),
                                .quantity = realReading(jsonMember(body, "quantity")),
                                .refundAmount = wholeNumberReading(jsonMember(body, "refundAmount")),
                                .refundMethod = jsonTextOrEmpty(jsonMember(body, "refundMethod")),
                                .reason = jsonTextOrEmpty(jsonMember(body, "reason")),
                                .occurredAt = jsonTextOrEmpty(jsonMember(body, "occurredAt"))};
}

}  // namespace tessaly
