#pragma once

#include "core/json.h"
#include "core/timestamp.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

struct Branch;

namespace commercial {

// What the promotion editor holds while it is open, as typed.
struct PromotionEntries {
    QString name;
    QString description;
    // "PERCENTAGE", "FIXED", "BUY_X_GET_Y", "BUNDLE" or "HAPPY_HOUR".
    QString ruleType = QStringLiteral("PERCENTAGE");
    QString minimumSpend = QStringLiteral("0");
    // The percent, the discount in rupiah, the quantity to buy or the bundle's price, by rule type.
    QString mainAmount = QStringLiteral("10");
    QString freeQuantity = QStringLiteral("1");
    QString bundleQuantity = QStringLiteral("2");
    QString maximumDiscount;
    QString usageLimit;
    // Empty while no product is chosen.
    QString productId;
    // "SEMUA" (every method), "TUNAI", "QRIS", "KARTU" or "TRANSFER".
    QString paymentMethod = QStringLiteral("SEMUA");
    bool stackable = false;
    Timestamp start;
    // Any time on the last day; the promotion ends at the local midnight after it.
    Timestamp end;
};

// The main amount's value for a new rule type: empty for the rupiah amounts, "10" for the others.
QString mainAmountFor(const QString& ruleType);
// Whether the rule type's amount is a percent (PERCENTAGE, HAPPY_HOUR), or needs a product (BUY_X_GET_Y, BUNDLE).
bool isPercentRule(const QString& ruleType);
bool isProductRule(const QString& ruleType);

// The verdict of the save check: the product error (the save stops there, and the form error is left as it was)
// or the form error of the last failing check; neither when the entries can be saved.
struct PromotionCheck {
    std::optional<QString> productError;
    std::optional<QString> formError;

    bool accepted() const { return !productError && !formError; }
};
PromotionCheck checkPromotion(const PromotionEntries& entries);

// The rule object of accepted entries, its keys in the order the checkout reads them; the branches are the ids of
// every branch given, and a happy hour runs 16:00 to 19:00 at the offset given (minutes east of UTC).
Json promotionRule(const PromotionEntries& entries, const QList<Branch>& branches, int utcOffsetMinutes);
// The record sent to the server: the id, the entries' texts and period, and the rule as compact JSON text.
Json promotionRecord(const PromotionEntries& entries, const QString& id, const Json& rule);

}  // namespace commercial
}  // namespace tessaly
