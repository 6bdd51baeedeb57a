#pragma once

#include "core/json.h"
#include "core/timestamp.h"
#include "domain/cart.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The one promotion granted to a sale.
struct CommercialPromotionQuote {
    QString id;
    QString name;
    qint64 discount = 0;  // at least 1

    friend bool operator==(const CommercialPromotionQuote&, const CommercialPromotionQuote&) = default;
};

// How many more units of a cart line would earn a buy-X-get-Y promotion.
struct BuyXGetYSuggestion {
    qint64 buyQuantity = 0;
    qint64 freeQuantity = 0;
    qint64 addQuantity = 0;
    QString name;

    friend bool operator==(const BuyXGetYSuggestion&, const BuyXGetYSuggestion&) = default;
};

// Promotion rows are JSON objects: rows of the local promotion cache (snake_case keys, through rowToJson) or
// promotion objects of the server (camelCase keys); a snake_case key wins over its camelCase twin unless it is
// missing or null.

// The promotion with the largest discount for the cart at `now`, in the branch and for the payment method as
// the checkout names it ("Kartu Kredit" counts as "KARTU"); a tie goes to the smaller id. None when no promotion
// gives at least 1 rupiah.
std::optional<CommercialPromotionQuote> quoteCommercialPromotion(Timestamp now, const QString& branchId,
                                                                 const QList<CartItem>& lines,
                                                                 const QString& paymentMethod,
                                                                 const QList<Json>& promotions);

// For one line of the cart: the buy-X-get-Y promotion whose free units the customer would earn by adding the
// missing units of the current group, provided the stock allows it and the promotion would then win the quote.
// The promotion with the most free units wins.
std::optional<BuyXGetYSuggestion> suggestBuyXGetY(Timestamp now, const QString& branchId, const QList<CartItem>& lines,
                                                  const CartItem& line, const QList<Json>& promotions);

}  // namespace tessaly
