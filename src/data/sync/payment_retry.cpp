/*
 * Turns a PaymentRetry into compact JSON text and back, and compares it with a new payment.
 * Decoding reads each member through helpers that accept only the expected JSON type, then checks
 * how method, drawer and bank account combine; any mismatch or parse failure gives no record.
 */
#include "data/sync/payment_retry.h"

#include "core/json.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace tessaly {

namespace {

const QString kCash = QStringLiteral("TUNAI");
const QString kTransfer = QStringLiteral("TRANSFER");
const QString kBank = QStringLiteral("BANK");

// Missing members, null and non-string values all give nothing, so a wrong type reads like an
// absent member.
std::optional<QString> stringMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return fromStdString(found->get_ref<const std::string&>());
}

bool absent(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null();
}

// A whole number that fits a qint64; reals (1500.0) and texts do not count.
std::optional<qint64> wholeNumberMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    // An unsigned value above the qint64 maximum is refused rather than converted by the get
    // below.
    if (found->is_number_unsigned() && found->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return found->get<qint64>();
}

std::optional<PaymentRetry> decodeObject(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const std::optional<QString> id = stringMember(object, "id");
    const std::optional<qint64> amount = wholeNumberMember(object, "amount");
    const std::optional<QString> reference = stringMember(object, "reference");
    const std::optional<QString> actorId = stringMember(object, "actorId");
    // The reference and actor may be empty strings; only the id must be non-empty, and the amount
    // must be at least 1.
    if (!id || id->isEmpty() || !amount || *amount <= 0 || !reference || !actorId)
        return std::nullopt;

    // A non-string method yields nothing here and fails all three comparisons below, so only a
    // valid method reaches the dereferences.
    const std::optional<QString> method = absent(object, "method") ? kBank : stringMember(object, "method");
    if (method != kBank && method != kTransfer && method != kCash)
        return std::nullopt;

    const std::optional<QString> drawerId = stringMember(object, "drawerId");
    // With TUNAI the drawer must be a non-empty string; with any other method it must be missing
    // or null, e.g. BANK with drawerId "d1" is refused.
    if (*method == kCash ? !drawerId || drawerId->isEmpty() : !absent(object, "drawerId"))
        return std::nullopt;

    const std::optional<QString> bankAccountId = stringMember(object, "bankAccountId");
    // A bank account stays optional even with TRANSFER, but when given it must be a non-empty
    // string and the method TRANSFER.
    if (!absent(object, "bankAccountId") && (!bankAccountId || bankAccountId->isEmpty() || *method != kTransfer))
        return std::nullopt;

    return PaymentRetry{.id = *id,
                        .amount = *amount,
                        .reference = *reference,
                        .actorId = *actorId,
                        .method = *method,
                        .drawerId = drawerId,
                        .bankAccountId = bankAccountId};
}

}  // namespace

QString PaymentRetry::encode() const
{
    Json object{{"id", toStdString(id)},
                {"amount", amount},
                {"reference", toStdString(reference)},
                {"actorId", toStdString(actorId)},
                {"method", toStdString(method)}};
    if (drawerId)
        object["drawerId"] = toStdString(*drawerId);
    if (bankAccountId)
        object["bankAccountId"] = toStdString(*bankAccountId);
    return toJsonText(object);
}

std::optional<PaymentRetry> PaymentRetry::decode(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    try {
        return decodeObject(parseJson(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The id, method, drawer and bank account are left out of the comparison.
bool PaymentRetry::matches(qint64 otherAmount, const QString& otherReference, const QString& otherActorId) const
{
    return amount == otherAmount && reference == otherReference && actorId == otherActorId;
}

}  // namespace tessaly
