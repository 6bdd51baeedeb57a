/*
 * Checks what a stock count dialog returns and shapes the server's count objects for the review
 * pages. The typed count and reason become a StockCountEntry that either holds the values to
 * record or a refusal notice. The server's counts are filtered down to PENDING ones, which then
 * become list rows or a decision headline. It also checks the decision note's length and builds
 * the decision request path. None of the functions keep state between calls.
 */
#include "pages/purchasing_stock/stock_count_rules.h"

#include "core/app_locale.h"
#include "data/sync/sync_paths.h"
#include "domain/json_reading.h"
#include "domain/master_data.h"
#include "pages/purchasing_stock/purchase_entry.h"

#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tessaly {

namespace {

// Both minimums count characters after trimming, so "  ab  " counts as 2 and is too short.
constexpr qsizetype kShortestDifferenceReason = 5;
constexpr qsizetype kShortestDecisionNote = 5;

// The first non-empty text among the members, in order.
QString firstMemberText(const Json& count, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QString text = jsonMemberText(count, key);
        if (!text.isEmpty())
            return text;
    }
    // When every key is missing or empty the result is empty, so a count with neither product_name
    // nor product_id gets an empty title.
    return {};
}

}  // namespace

StockCountEntry readStockCountEntry(const QString& countText, const QString& reasonText, double shownStock)
{
    StockCountEntry entry;
    const std::optional<double> count = typedQuantity(countText);
    // Refuses unparsable text, NaN, infinity and negatives. Zero passes, so an empty shelf is a
    // valid count.
    if (!count || !std::isfinite(*count) || *count < 0) {
        entry.refusal = QStringLiteral("Stok fisik harus berupa angka nol atau lebih");
        return entry;
    }
    entry.count = *count;
    const QString reason = reasonText.trimmed();
    // The comparison is exact. A count of 10 against a shown stock of 10 needs no reason. A count
    // of 10.5 against 10 needs one: "abcde" passes and "abcd" is refused.
    if (entry.count != shownStock && reason.size() < kShortestDifferenceReason) {
        entry.refusal = QStringLiteral("Alasan selisih stok minimal 5 karakter");
        return entry;
    }
    // A matching count with nothing typed records "Stok cocok". A matching count with a typed
    // reason keeps the typed text.
    entry.reason = reason.isEmpty() ? QStringLiteral("Stok cocok") : reason;
    return entry;
}

QString storedStockCountNotice(const QString& status)
{
    // Only the exact, case-sensitive "MATCHED" gets the stored notice; any other status, including
    // "matched", gets the awaiting-approval notice.
    return status == QLatin1String("MATCHED") ? QStringLiteral("Stok opname cocok dan tersimpan")
                                              : QStringLiteral(
                                                    "Stok opname tersimpan dan menunggu persetujuan "
                                                    "supervisor");
}

QList<Json> pendingStockCounts(const QList<Json>& counts)
{
    QList<Json> pending;
    for (const Json& count : counts) {
        // Upper-casing lets "pending" or "Pending" through as well. The input order is kept.
        if (jsonMemberText(count, "status").toUpper() == QLatin1String("PENDING"))
            pending.append(count);
    }
    return pending;
}

QList<PendingCountTexts> pendingCountTexts(const QList<Json>& pending, const QList<Product>& products)
{
    // The wanted ids are collected first, so the product list is walked only once however many
    // counts there are.
    QSet<QString> wanted;
    for (const Json& count : pending)
        wanted.insert(jsonMemberText(count, "product_id"));
    QHash<QString, QString> names;
    for (const Product& product : products) {
        // When product ids repeat, the first product with that id supplies the name.
        if (wanted.contains(product.id) && !names.contains(product.id))
            names.insert(product.id, product.name);
    }
    const QString system = tx(QStringLiteral("Sistem"), QStringLiteral("System"));
    const QString physical = tx(QStringLiteral("Fisik"), QStringLiteral("Physical"));
    QList<PendingCountTexts> rows;
    rows.reserve(pending.size());
    for (const Json& count : pending) {
        const QString productId = jsonMemberText(count, "product_id");
        const QString localName = names.value(productId);
        // A non-empty local name wins over the server's product_name. For example, a count for
        // "p1" with no local "p1" falls back to product_name, then to the id.
        rows.append({localName.isEmpty() ? firstMemberText(count, {"product_name", "product_id"}) : localName,
                     system + QStringLiteral(": ") + jsonMemberText(count, "system_stock") + QStringLiteral("  ·  ") +
                         physical + QStringLiteral(": ") + jsonMemberText(count, "physical_stock") + QLatin1Char('\n') +
                         jsonMemberText(count, "reason")});
    }
    return rows;
}

QString decisionHeadline(const Json& count)
{
    return firstMemberText(count, {"product_name", "product_id"}) + QStringLiteral(" · ") +
           tx(QStringLiteral("Selisih"), QStringLiteral("Difference")) + QLatin1Char(' ') +
           jsonMemberText(count, "difference");
}

bool isDecisionNoteLongEnough(const QString& note)
{
    return note.trimmed().size() >= kShortestDecisionNote;
}

QString stockCountDecisionPath(const QString& countId)
{
    return QStringLiteral("/stock-reconciliations/") + encodedComponent(countId) + QStringLiteral("/decision");
}

}  // namespace tessaly
