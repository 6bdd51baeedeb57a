/*
 * Outbox rules applied before rows are pushed. normalizeSalePayload rewrites a sale upload's money
 * fields from its lines. localPushRefusal decides, from method, endpoint and payload, whether a
 * queued row is failed locally with a fixed text instead of being sent. Its checks lean on
 * isLegacyUnsafeFinancialWriteQueue for finance paths and on isLegacyCashTransactionWithoutId for
 * payloads without a usable id. Every function here is static and shares no state; text that does
 * not parse passes through the normalizer unchanged but counts as lacking an id.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "core/text_format.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

// Turns a parse failure into nothing, so callers treat malformed text as "not the expected form"
// instead of failing; only FormatError is caught, so any other exception from parseJson still
// propagates.
std::optional<Json> jsonOrNothing(const QString& text)
{
    try {
        return parseJson(text);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

// A whole number from an optional numeric field: 0 when missing or null; a value of another kind fails.
qint64 roundedAmount(const Json& sale, const char* key)
{
    const auto found = sale.find(key);
    if (found == sale.end() || found->is_null())
        return 0;
    if (!found->is_number())
        throw TypeError(QStringLiteral("Nilai %1 pada penjualan bukan angka").arg(QLatin1String(key)));
    return roundHalfAwayFromZero(found->get<double>());
}

// Whole-string match: anchoredPattern makes text around a matching part count as no match; the
// expression is compiled again on every call.
bool matches(const QString& pattern, const QString& text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

}  // namespace

QString SyncService::normalizeSalePayload(const QString& payload)
{
    const std::optional<Json> parsed = jsonOrNothing(payload);
    if (!parsed || !parsed->is_object())
        return payload;
    // Works on a copy. Each early return below hands back the original text, so a sale that does
    // not fit the expected shape is pushed exactly as it was queued.
    Json sale = *parsed;
    const auto items = sale.find("items");
    if (items == sale.end() || !items->is_array() || items->empty())
        return payload;

    qint64 total = 0;
    for (const Json& item : *items) {
        if (!item.is_object())
            return payload;
        const auto quantity = item.find("quantity");
        const auto unitPrice = item.find("unitPrice");
        // Every line needs a numeric quantity above zero and a numeric unit price; one bad line
        // leaves the whole payload unchanged.
        if (quantity == item.end() || unitPrice == item.end() || !quantity->is_number() || !unitPrice->is_number() ||
            quantity->get<double>() <= 0)
            return payload;
        // Each line is rounded on its own before it is summed, so the total is a sum of rounded
        // line amounts.
        total += roundHalfAwayFromZero(quantity->get<double>() * unitPrice->get<double>());
    }
    // Unlike the line checks, a discount or tax of a non-numeric kind throws TypeError out of this
    // function instead of returning the payload.
    const qint64 discount = roundedAmount(sale, "discount");
    const qint64 tax = roundedAmount(sale, "tax");
    // Example: lines summing to 100000, discount 5000 and tax 11000 give checkoutTotal 106000; a
    // discount of 120000 exceeds the total and leaves the payload as it was.
    if (discount < 0 || discount > total || tax < 0)
        return payload;
    const qint64 checkoutTotal = total - discount + tax;
    sale["total"] = total;
    sale["checkoutTotal"] = checkoutTotal;

    // Credit sales and split payments keep their own paid and change fields. The method comparison
    // ignores surrounding spaces and letter case.
    const auto method = sale.find("paymentMethod");
    const bool credit = method != sale.end() && method->is_string() &&
                        fromStdString(method->get<std::string>()).trimmed().toUpper() == QLatin1String("KREDIT");
    const auto splits = sale.find("paymentSplits");
    const bool split = splits != sale.end() && splits->is_array() && !splits->empty();
    if (!credit && !split) {
        // Paid is raised to at least the checkout total. With checkoutTotal 106000, a paid of
        // 100000 becomes 106000 with change 0, while 110000 stays and gives change 4000; a missing
        // paid counts as 0.
        const qint64 paid = std::max(roundedAmount(sale, "paid"), checkoutTotal);
        sale["paid"] = paid;
        sale["changeAmount"] = paid - checkoutTotal;
    }
    return toJsonText(sale);
}

bool SyncService::isLegacyCashTransactionWithoutId(const QString& payload)
{
    const std::optional<Json> parsed = jsonOrNothing(payload);
    // Text that is not a JSON object counts as lacking an id, so such payloads are refused
    // wherever this check is used.
    if (!parsed || !parsed->is_object())
        return true;
    const auto id = parsed->find("id");
    return id == parsed->end() || !id->is_string() || fromStdString(id->get<std::string>()).trimmed().isEmpty();
}

bool SyncService::isLegacyUnsafeFinancialWriteQueue(const QString& endpoint)
{
    static const QStringList currentKinds{
        QStringLiteral("/api/v1/financial/cash-transactions"), QStringLiteral("/api/v1/financial/expenses"),
        QStringLiteral("/api/v1/financial/budgets"), QStringLiteral("/api/v1/financial/reconciliation/card-fees"),
        QStringLiteral("/api/v1/financial/ledger/accounts/defaults")};
    // Any path under /api/v1/financial/ counts, except the five exact paths listed and the
    // cash-drawer open and close actions. List membership is an exact, case-sensitive string
    // comparison.
    return endpoint.startsWith(QLatin1String("/api/v1/financial/")) && !currentKinds.contains(endpoint) &&
           !matches(QStringLiteral("/api/v1/financial/cash-drawers/[^/]+/(open|close)"), endpoint);
}

std::optional<QString> SyncService::localPushRefusal(const QString& method, const QString& endpoint,
                                                     const QString& payload)
{
    // Checks run in order and the first match wins, so a POST to an expense's approve action gets
    // the general finance text, not the expense text below.
    if (matches(QStringLiteral("/api/v1/financial/(expenses|customer-invoices|supplier-bills)/[^/]+/"
                               "(approve|reject|mark-paid|payment)"),
                endpoint) ||
        isLegacyUnsafeFinancialWriteQueue(endpoint))
        return QStringLiteral(
            "Tindakan keuangan lama memerlukan pemeriksaan di server. Periksa dokumen, saldo, dan jurnal; arsipkan "
            "antrean ini setelah cocok, lalu ulangi tindakan secara online bila perlu.");
    if (matches(QStringLiteral("/api/v1/commercial/loyalty/accounts/[^/]+/(adjust|vouchers)"), endpoint))
        return QStringLiteral(
            "Tindakan komersial lama memerlukan pemeriksaan server. Periksa saldo poin atau "
            "voucher pelanggan sebelum mencatat ulang secara online.");
    if (matches(QStringLiteral("/api/v1/operations/notifications/[^/]+/(acknowledge|assign)"), endpoint))
        return QStringLiteral(
            "Notifikasi lama memerlukan pemeriksaan server. Periksa penanggung jawab dan status "
            "sebelum mengulang tindakan secara online.");
    if (endpoint == QLatin1String("/api/v1/purchasing/approval-rules"))
        return QStringLiteral(
            "Matriks persetujuan PO lama memerlukan pemeriksaan Pemilik/Admin dan verifikasi TOTP. "
            "Periksa aturan server sebelum menyimpan ulang secara online.");
    // A new pricing rule is refused only when its payload has no usable id; a decision on a rule
    // is refused whatever its payload.
    if ((endpoint == QLatin1String("/api/v1/pricing/rules") && isLegacyCashTransactionWithoutId(payload)) ||
        matches(QStringLiteral("/api/v1/pricing/rules/[^/]+/decision"), endpoint))
        return QStringLiteral(
            "Aturan harga lama memerlukan pemeriksaan server. Periksa status dan jadwal harga "
            "sebelum mengajukan ulang secara online.");
    const bool post = method == QLatin1String("POST");
    // For expenses, any method other than POST is refused outright, and a POST only when its body
    // has no id; cash transactions and inventory batches below are refused only for a POST without
    // an id.
    if (endpoint == QLatin1String("/api/v1/financial/expenses") && (!post || isLegacyCashTransactionWithoutId(payload)))
        return QStringLiteral("Biaya lama tidak memiliki ID yang dapat diverifikasi. Periksa catatan biaya di server.");
    if (endpoint == QLatin1String("/api/v1/financial/cash-transactions") && post &&
        isLegacyCashTransactionWithoutId(payload))
        return QStringLiteral(
            "Tindakan keuangan lama memerlukan pemeriksaan di server. Periksa mutasi dan saldo laci kas; arsipkan "
            "antrean ini setelah cocok, lalu catat ulang secara online bila belum tercatat.");
    if (endpoint == QLatin1String("/api/v1/commercial/inventory-batches") && post &&
        isLegacyCashTransactionWithoutId(payload))
        return QStringLiteral(
            "Penerimaan batch lama memerlukan pemeriksaan server. Periksa nomor batch dan kuantitas "
            "stok sebelum mencatat ulang secara online.");
    // No refusal means the row may be sent.
    return std::nullopt;
}

}  // namespace tessaly
