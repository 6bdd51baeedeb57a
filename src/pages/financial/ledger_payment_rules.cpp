/*
 * Builds the settings keys, server paths and query parameters for pending ledger payments, and
 * converts a debit-note settlement to and from its stored JSON text. encode writes every field,
 * with absent optional ones as null. decode parses that text and checks it against the same method
 * rules, so a valid record survives the round trip unchanged. body is the encoded object without
 * actorId. isFinalPaymentRefusal and debitNoteAmount are standalone checks on a failure text and
 * on typed input.
 */
#include "pages/financial/ledger_payment_rules.h"

#include "data/sync/payment_retry.h"
#include "pages/financial/cash_register_rules.h"
#include "pages/financial/ledger_rules.h"

#include <QRegularExpression>

#include <limits>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Returns text only when the member is a JSON string. A missing key, a null and a number all give
// nothing alike.
std::optional<QString> settlementText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return fromStdString(found->get_ref<const std::string&>());
}

// Absent means missing or null. An empty string counts as present.
bool settlementAbsent(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null();
}

Json optionalText(const std::optional<QString>& text)
{
    return text ? Json(toStdString(*text)) : Json(nullptr);
}

std::optional<DebitNoteSettlementRetry> decodeSettlement(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    // The amount must be a JSON integer, so 12.5 is refused. Unsigned values above the qint64
    // maximum are refused before get<qint64> could wrap them.
    const auto amount = object.find("amount");
    if (amount == object.end() || !amount->is_number_integer() ||
        (amount->is_number_unsigned() && amount->get<quint64>() > quint64(std::numeric_limits<qint64>::max())))
        return std::nullopt;
    DebitNoteSettlementRetry record;
    record.amount = amount->get<qint64>();
    const std::optional<QString> id = settlementText(object, "id");
    const std::optional<QString> method = settlementText(object, "method");
    const std::optional<QString> reference = settlementText(object, "reference");
    const std::optional<QString> actorId = settlementText(object, "actorId");
    // The id must be non-empty and the amount at least 1. method, reference and actorId need only
    // be strings here; method is narrowed to three values below.
    if (!id || id->isEmpty() || record.amount < 1 || !method || !reference || !actorId)
        return std::nullopt;
    record.id = *id;
    record.method = *method;
    record.reference = *reference;
    record.actorId = *actorId;
    record.supplierBillId = settlementText(object, "supplierBillId");
    record.drawerId = settlementText(object, "drawerId");
    // The method must be exactly one of three case-sensitive words.
    const bool offset = record.method == QLatin1String("AP_OFFSET");
    const bool cash = record.method == QLatin1String("CASH");
    if (!offset && !cash && record.method != QLatin1String("BANK"))
        return std::nullopt;
    // AP_OFFSET needs a non-empty supplierBillId, and every other method must leave it missing or
    // null. A BANK record with "supplierBillId": "" is refused, because an empty string is not
    // absent.
    if (offset ? !record.supplierBillId || record.supplierBillId->isEmpty()
               : !settlementAbsent(object, "supplierBillId"))
        return std::nullopt;
    // The same rule for drawerId, which only CASH may carry.
    if (cash ? !record.drawerId || record.drawerId->isEmpty() : !settlementAbsent(object, "drawerId"))
        return std::nullopt;
    return record;
}

}  // namespace

QString paymentRetryKey(const LedgerKind& kind, const QString& billId)
{
    return (kind.receivable ? QStringLiteral("pending_payment_ar_") : QStringLiteral("pending_payment_ap_")) + billId;
}

QString debitNoteRetryKey(const QString& noteId)
{
    return QStringLiteral("pending_payment_dn_") + noteId;
}

QString ledgerBillPath(const LedgerKind& kind, const QString& billId, const QString& tail)
{
    return kind.collection + QLatin1Char('/') + financePathSegment(billId) + tail;
}

QueryParameters paymentQuery(const PaymentRetry& record)
{
    // The amount is written in plain decimal. The optional parameters appear only when set, and
    // requestId carries the record's id.
    QueryParameters query{{QStringLiteral("paymentAmount"), QString::number(record.amount)},
                          {QStringLiteral("paymentMethod"), record.method}};
    if (record.bankAccountId)
        query.append({QStringLiteral("bankAccountId"), *record.bankAccountId});
    if (record.drawerId)
        query.append({QStringLiteral("drawerId"), *record.drawerId});
    query.append({QStringLiteral("reference"), record.reference});
    query.append({QStringLiteral("requestId"), record.id});
    return query;
}

bool isFinalPaymentRefusal(const QString& failure)
{
    // The \b stops a longer number such as "HTTP 4001" from matching. Codes like 409 or 500 leave
    // the request pending. The pattern is static, so it is compiled once.
    static const QRegularExpression finalStatus(QStringLiteral("HTTP (400|403|404|422)\\b"));
    return finalStatus.match(failure).hasMatch();
}

std::optional<qint64> debitNoteAmount(const QString& text)
{
    // Every dot is removed, so "1.250.000" gives 1250000 and "1.2.3" gives 123. Commas, signs and
    // spaces inside are refused. Thirteen digits cap the value far below the qint64 limit. "0"
    // passes and gives 0.
    const QString digits = text.trimmed().remove(QLatin1Char('.'));
    if (digits.isEmpty() || digits.size() > 13)
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return digits.toLongLong();
}

QString DebitNoteSettlementRetry::encode() const
{
    const Json object{{"id", toStdString(id)},
                      {"amount", amount},
                      {"method", toStdString(method)},
                      {"supplierBillId", optionalText(supplierBillId)},
                      {"drawerId", optionalText(drawerId)},
                      {"reference", toStdString(reference)},
                      {"actorId", toStdString(actorId)}};
    return toJsonText(object);
}

std::optional<DebitNoteSettlementRetry> DebitNoteSettlementRetry::decode(const QString& text)
{
    // Empty text is refused before parsing.
    if (text.isEmpty())
        return std::nullopt;
    try {
        return decodeSettlement(parseJson(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Json DebitNoteSettlementRetry::body() const
{
    // actorId stays in the stored record but is not sent.
    return Json{{"id", toStdString(id)},
                {"amount", amount},
                {"method", toStdString(method)},
                {"supplierBillId", optionalText(supplierBillId)},
                {"drawerId", optionalText(drawerId)},
                {"reference", toStdString(reference)}};
}

}  // namespace tessaly
