/*
 * Turns purchase recommendation rows into card texts, supplier groups and draft purchase order
 * bodies. The rows come either from the server or from offlinePurchaseRecommendations, which
 * writes the server's keys so that recommendationCard reads both kinds the same way.
 * recommendationsBySupplier groups rows by preferred supplier id, and recommendationDraftOrder
 * turns one such group into the JSON of a new order. No state is kept between calls; only the
 * draft order reads anything beyond its arguments, namely the local time zone.
 */
#include "pages/purchasing_stock/purchase_recommendation_rules.h"

#include "core/text_format.h"
#include "domain/json_reading.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// Upper bound of an offline quantity; the lower bound is 1.
constexpr double kLargestRecommendation = 999999;
constexpr int kExpectedAfterDays = 7;

// Non-numeric values, whether missing, null or text, show as 0.0 rather than failing. A stock of
// 12 shows as shortestDecimal gives it.
QString recommendationQuantity(const Json& row, std::string_view key)
{
    const Json& value = jsonMember(row, key);
    return shortestDecimal(value.is_number() ? value.get<double>() : 0.0);
}

}  // namespace

QList<Json> offlinePurchaseRecommendations(const QList<Product>& products)
{
    QList<Json> rows;
    for (const Product& product : products) {
        // Only stock strictly above the minimum is skipped, so stock equal to the minimum still
        // gets a row. A NaN or infinite value fails isfinite and the product is left out.
        if (!std::isfinite(product.stock) || !std::isfinite(product.minStock) || product.stock > product.minStock)
            continue;
        // For example, stock 2 and minimum 10 give 8. Stock 5 and minimum 5 give 0, raised to 1. A
        // minimum of 0 with stock -2000000 gives 2000000, cut to 999999.
        const double needed = std::clamp(product.minStock - product.stock, 1.0, kLargestRecommendation);
        // The empty preferredSupplierId makes recommendationSupplierId empty for every offline
        // row, so none of them is grouped or offered as a draft. The incoming quantity is written
        // as 0.
        rows.append(Json{
            {"product_name", toStdString(product.name)},
            {"recommendedQuantity", needed},
            {"unit", toStdString(product.unit)},
            {"current_stock", product.stock},
            {"incoming_quantity", 0},
            {"recommendedUnitCost", product.cost},
            {"targetStock", product.minStock},
            {"preferredSupplierName", "Pilih pemasok saat membuat PO"},
            {"preferredSupplierId", ""},
        });
    }
    return rows;
}

RecommendationCard recommendationCard(const Json& row)
{
    // The target uses jsonMemberText rather than recommendationQuantity, so it appears as written.
    // The unit cost counts as 0 when rupiahNumber cannot read it, and is rounded half away from
    // zero, so 12500.5 shows as 12501.
    return {
        jsonMemberText(row, "product_name") + QStringLiteral(" · usulan ") +
            recommendationQuantity(row, "recommendedQuantity") + QLatin1Char(' ') + jsonMemberText(row, "unit"),
        QStringLiteral("Stok ") + recommendationQuantity(row, "current_stock") + QStringLiteral(" · dalam PO ") +
            recommendationQuantity(row, "incoming_quantity") + QStringLiteral(" · target ") +
            jsonMemberText(row, "targetStock"),
        QStringLiteral("Pemasok: ") + jsonMemberText(row, "preferredSupplierName") + QStringLiteral(" · estimasi ") +
            formatRupiah(roundHalfAwayFromZero(rupiahNumber(jsonMember(row, "recommendedUnitCost")).value_or(0.0)))};
}

QString recommendationSupplierId(const Json& row)
{
    return jsonMemberText(row, "preferredSupplierId");
}

bool anyPreferredSupplier(const QList<Json>& rows)
{
    return std::any_of(rows.cbegin(), rows.cend(),
                       [](const Json& row) { return !recommendationSupplierId(row).isEmpty(); });
}

QList<SupplierRecommendations> recommendationsBySupplier(const QList<Json>& rows)
{
    QList<SupplierRecommendations> suppliers;
    // Maps each supplier id to its place in suppliers, so each group keeps the position where its
    // supplier first appeared.
    QHash<QString, qsizetype> positions;
    for (const Json& row : rows) {
        const QString supplierId = recommendationSupplierId(row);
        // Rows without a preferred supplier belong to no group.
        if (supplierId.isEmpty())
            continue;
        auto found = positions.constFind(supplierId);
        if (found == positions.cend()) {
            // The new group's index is the list size before the append on the next line, so both
            // must happen together.
            found = positions.insert(supplierId, suppliers.size());
            suppliers.append({supplierId, jsonMemberText(row, "preferredSupplierName"), {}});
        }
        suppliers[*found].rows.append(row);
    }
    return suppliers;
}

Json recommendationDraftOrder(const SupplierRecommendations& supplier, const QString& branchId, Timestamp now,
                              int index)
{
    Json items = Json::array();
    for (const Json& row : supplier.rows)
        items.push_back(Json{{"productId", jsonMember(row, "product_id")},
                             {"quantity", jsonMember(row, "recommendedQuantity")},
                             {"unitCost", jsonMember(row, "recommendedUnitCost")}});
    // The date is taken in local time before the seven days are added; addDays carries across
    // month and year ends.
    const QDate expected =
        QDateTime::fromMSecsSinceEpoch(epochMillis(now)).toLocalTime().date().addDays(kExpectedAfterDays);
    // The index sets apart ids made in the same microsecond. For example, now 1700000000000000 and
    // index 2 give "PO-AUTO-1700000000000000-2".
    return Json{
        {"id", "PO-AUTO-" + std::to_string(epochMicros(now)) + "-" + std::to_string(index)},
        {"supplierId", toStdString(supplier.supplierId)},
        {"branchId", toStdString(branchId)},
        {"expectedAt", toStdString(expected.toString(QStringLiteral("yyyy-MM-dd")))},
        {"paymentTerms", "Ditinjau sebelum diajukan"},
        {"note", "Draft dari rekomendasi pengadaan otomatis; wajib ditinjau sebelum persetujuan."},
        {"discount", 0},
        {"tax", 0},
        {"shippingCost", 0},
        {"otherCost", 0},
        {"showSignatoryNames", true},
        {"items", std::move(items)},
    };
}

}  // namespace tessaly
