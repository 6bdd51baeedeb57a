/*
 * Picks the promotion that gives a cart its largest discount, and suggests how many more units of
 * a line would complete a buy-x-get-y group. candidate first filters each promotion by its own
 * fields (active, synced, within its time window, usage left), then by its decoded rule (branch,
 * payment method, minimum spend). ruleDiscount then computes the amount for the rule's type, which
 * candidate keeps between 0 and the subtotal and requires to be at least 1.
 * quoteCommercialPromotion keeps the best candidate. suggestBuyXGetY simulates the larger quantity
 * and asks quoteCommercialPromotion whether that same promotion would then win.
 */
#include "domain/commercial_promotion_pricing.h"

#include "core/text_format.h"
#include "domain/commercial_promotion_rule.h"
#include "domain/json_reading.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// Numbers of rules and usage counters. The commercial page and the cache write JSON numbers; a number that
// arrives as text is read as that number, and anything else counts as missing.
std::optional<double> numberOf(const Json& value)
{
    // Integer JSON numbers are read as doubles too.
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        // " 12.5 " reads as 12.5. A text that does not parse, or parses to infinity or NaN, counts
        // as missing.
        const double parsed = jsonText(value).trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed))
            return parsed;
    }
    return std::nullopt;
}

// The whole part of a number (the fraction dropped), bounded so that products of two of them cannot overflow.
qint64 wholePart(const Json& value)
{
    constexpr double limit = 9007199254740992.0;  // 2^53
    // A missing value counts as 0. For example 12.9 gives 12 and -3.7 gives -3.
    return qint64(std::clamp(std::trunc(numberOf(value).value_or(0)), -limit, limit));
}

bool isWhole(double quantity)
{
    return std::isfinite(quantity) && std::trunc(quantity) == quantity;
}

bool isActive(const Json& promotion)
{
    const Json& active = jsonMember(promotion, "active");
    // Only JSON true or the number 1 count. The texts "1" and "true" do not.
    return active == true || (active.is_number() && active.get<double>() == 1);
}

bool isSynced(const Json& promotion)
{
    const Json& status = jsonMember(promotion, "sync_status");
    // A missing or null status counts as synced; any other value must be the text "synced".
    return status.is_null() || jsonText(status) == QLatin1String("synced");
}

bool isCurrent(const Json& promotion, Timestamp now)
{
    const auto instant = [&promotion](const char* key, const char* camelKey) {
        const Json& value = jsonMemberOr(promotion, key, camelKey);
        // A null or unparseable time sets no bound. The start is inclusive and the end exclusive.
        return value.is_null() ? std::nullopt : tryParseIso(jsonText(value));
    };
    const auto start = instant("start_at", "startAt");
    const auto end = instant("end_at", "endAt");
    return !(start && now < *start) && !(end && now >= *end);
}

bool hasUsageLeft(const Json& promotion)
{
    const auto limit = numberOf(jsonMemberOr(promotion, "usage_limit", "usageLimit"));
    // A missing or unusable limit means unlimited, and a missing count is 0. A count of 5 against
    // a limit of 5 leaves no usage.
    return !limit || numberOf(jsonMemberOr(promotion, "usage_count", "usageCount")).value_or(0) < *limit;
}

// The texts in a list member; nothing when the member is not a list.
QStringList textList(const Json& rule, const char* key)
{
    QStringList texts;
    const Json& list = jsonMember(rule, key);
    if (list.is_array()) {
        for (const Json& entry : list) {
            if (entry.is_string())
                texts << jsonText(entry);
        }
    }
    return texts;
}

bool allowsEntry(const Json& rule, const char* key, const QString& value)
{
    const Json& list = jsonMember(rule, key);
    // A missing, non-list or empty list allows every value. Entries that are not strings never
    // match.
    return !list.is_array() || list.empty() || textList(rule, key).contains(value);
}

// The one product a rule is about, when `productIds` names exactly one.
std::optional<QString> ruleProductId(const Json& rule)
{
    const Json& ids = jsonMember(rule, "productIds");
    // Two ids, none, or an entry that is not a string leave the rule without a product, so
    // BUY_X_GET_Y and BUNDLE never apply.
    if (!ids.is_array() || ids.size() != 1 || !ids.front().is_string())
        return std::nullopt;
    return jsonText(ids.front());
}

QString normalisedPaymentMethod(const QString& method)
{
    const QString upper = method.toUpper();
    // "kartu debit" becomes "KARTU". Other methods are only upper-cased.
    return upper.startsWith(QLatin1String("KARTU")) ? QStringLiteral("KARTU") : upper;
}

// "HH:mm" of now at the rule's offset, or at the terminal's own offset when the rule gives none.
QString clockText(const Json& rule, Timestamp now)
{
    // Whole seconds. An offset of 420 shifts UTC by 7 hours, and a fractional offset loses its
    // fraction through wholePart.
    const qint64 seconds = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
    const Json& offset = jsonMember(rule, "timeZoneOffsetMinutes");
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    const QDateTime shifted = offset.is_null() ? utc.toLocalTime() : utc.addSecs(wholePart(offset) * 60);
    return shifted.time().toString(QStringLiteral("HH:mm"));
}

bool withinHappyHour(const Json& rule, Timestamp now)
{
    // Compared as texts: a missing start reads "null" and never matches, a missing end sets no upper limit.
    const QString time = clockText(rule, now);
    // Since "HH:mm" texts sort like times, a start of 17:00 and an end of 19:00 match 17:00
    // through 18:59.
    return time >= jsonText(jsonMember(rule, "startTime")) && time < jsonText(jsonMember(rule, "endTime"));
}

// The discount of a rule before it is kept between 0 and the subtotal; none when the rule does not apply.
std::optional<double> ruleDiscount(const Json& rule, Timestamp now, const QList<CartItem>& lines, qint64 subtotal)
{
    const QString type = jsonText(jsonMember(rule, "type"));
    const bool happyHour = type == QLatin1String("HAPPY_HOUR");
    if (type == QLatin1String("PERCENTAGE") || happyHour) {
        const double percent = numberOf(jsonMember(rule, "discountPercent")).value_or(0);
        // The percent must lie above 0 and at most 100. A happy hour outside its window gives
        // nothing.
        if (percent <= 0 || percent > 100 || (happyHour && !withinHappyHour(rule, now)))
            return std::nullopt;
        // 10 % of 123 455 is 12 345.5, which rounds to 12 346. A cap below 1, or a missing cap,
        // means no cap.
        const qint64 discount = roundHalfAwayFromZero(percent * double(subtotal) / 100);
        const qint64 cap = wholePart(jsonMember(rule, "maxDiscountAmount"));
        return double(cap >= 1 ? std::min(discount, cap) : discount);
    }
    if (type == QLatin1String("FIXED"))
        return double(wholePart(jsonMember(rule, "discountAmount")));

    const bool buyXGetY = type == QLatin1String("BUY_X_GET_Y");
    if (!buyXGetY && type != QLatin1String("BUNDLE"))
        return std::nullopt;
    const auto productId = ruleProductId(rule);
    QList<const CartItem*> targets;
    for (const CartItem& line : lines) {
        if (productId && line.product.id == *productId)
            targets << &line;
    }
    // More than one line of the product, or a fractional quantity, gives nothing.
    if (targets.size() != 1 || !isWhole(targets.front()->quantity))
        return std::nullopt;
    const double quantity = targets.front()->quantity;
    const double price = double(targets.front()->product.price);
    if (buyXGetY) {
        const qint64 buy = wholePart(jsonMember(rule, "buyQuantity"));
        const qint64 free = wholePart(jsonMember(rule, "freeQuantity"));
        if (buy < 1 || free < 1)
            return std::nullopt;
        // Buy 2, free 1 and a quantity of 7 make floor(7 / 3) = 2 groups, so the discount is 2
        // units at the price.
        return double(free) * std::floor(quantity / double(buy + free)) * price;
    }
    const qint64 size = wholePart(jsonMember(rule, "bundleQuantity"));
    const qint64 bundlePrice = wholePart(jsonMember(rule, "bundlePrice"));
    if (size < 2 || bundlePrice < 1)
        return std::nullopt;
    // Size 3 at a price of 10 000 with a bundle price of 25 000 saves 5 000 per bundle. A quantity
    // of 7 makes 2 bundles, so the discount is 10 000.
    const double saving = std::clamp(double(size) * price - double(bundlePrice), 0.0, double(subtotal));
    return std::floor(quantity / double(size)) * saving;
}

std::optional<CommercialPromotionQuote> candidate(const Json& promotion, Timestamp now, const QString& branchId,
                                                  const QList<CartItem>& lines, const QString& paymentMethod,
                                                  qint64 subtotal)
{
    if (!isActive(promotion) || !isSynced(promotion) || !isCurrent(promotion, now) || !hasUsageLeft(promotion))
        return std::nullopt;
    const Json rule = decodeCommercialPromotionRule(jsonMemberOr(promotion, "rule_json", "ruleJson"));
    if (!allowsEntry(rule, "branchIds", branchId) || !allowsEntry(rule, "paymentMethods", paymentMethod) ||
        subtotal < wholePart(jsonMember(rule, "minimumSpend")))
        return std::nullopt;
    const auto discount = ruleDiscount(rule, now, lines, subtotal);
    if (!discount)
        return std::nullopt;
    // Bounded to the subtotal, then truncated, so a discount below one rupiah gives no quote.
    const qint64 kept = qint64(std::clamp(*discount, 0.0, double(subtotal)));
    if (kept < 1)
        return std::nullopt;
    return CommercialPromotionQuote{jsonText(jsonMember(promotion, "id")), jsonText(jsonMember(promotion, "name")),
                                    kept};
}

QList<CartItem> withQuantity(const QList<CartItem>& lines, const QString& productId, double quantity)
{
    QList<CartItem> changed = lines;
    for (CartItem& line : changed) {
        if (line.product.id == productId)
            line.quantity = quantity;
    }
    return changed;
}

}  // namespace

std::optional<CommercialPromotionQuote> quoteCommercialPromotion(Timestamp now, const QString& branchId,
                                                                 const QList<CartItem>& lines,
                                                                 const QString& paymentMethod,
                                                                 const QList<Json>& promotions)
{
    // Sum of the rounded line amounts, without linesTotal's bound.
    qint64 subtotal = 0;
    for (const CartItem& line : lines)
        subtotal += line.subtotal();
    const QString method = normalisedPaymentMethod(paymentMethod);

    std::optional<CommercialPromotionQuote> best;
    for (const Json& promotion : promotions) {
        auto quote = candidate(promotion, now, branchId, lines, method, subtotal);
        // Equal discounts go to the smaller id by text order, so the choice does not depend on the
        // order of the list unless ids repeat.
        if (quote &&
            (!best || quote->discount > best->discount || (quote->discount == best->discount && quote->id < best->id)))
            best = std::move(quote);
    }
    return best;
}

std::optional<BuyXGetYSuggestion> suggestBuyXGetY(Timestamp now, const QString& branchId, const QList<CartItem>& lines,
                                                  const CartItem& line, const QList<Json>& promotions)
{
    // Quantities beyond 2^53 cannot be whole real numbers anyway.
    constexpr double limit = 9007199254740992.0;
    // Only a whole quantity of a product with a positive price gets a suggestion.
    if (!isWhole(line.quantity) || std::fabs(line.quantity) > limit || line.product.price <= 0)
        return std::nullopt;
    const qint64 quantity = qint64(line.quantity);

    std::optional<BuyXGetYSuggestion> suggestion;
    for (const Json& promotion : promotions) {
        // The active, synced, time and usage checks are not made here; they apply through
        // quoteCommercialPromotion in the simulation below.
        const Json rule = decodeCommercialPromotionRule(jsonMemberOr(promotion, "rule_json", "ruleJson"));
        if (jsonMember(rule, "type") != "BUY_X_GET_Y" || ruleProductId(rule) != line.product.id)
            continue;
        const double buy = numberOf(jsonMember(rule, "buyQuantity")).value_or(0);
        const double free = numberOf(jsonMember(rule, "freeQuantity")).value_or(0);
        if (buy <= 0 || free <= 0 || !isWhole(buy) || !isWhole(free) || buy + free > limit)
            continue;
        const qint64 group = qint64(buy) + qint64(free);
        // The remainder is never negative, even for a negative quantity. With buy 2 and free 1 the
        // group is 3. A quantity of 5 leaves 2, which reaches buy, so the target is 6 and one more
        // unit is suggested. A quantity of 4 leaves 1 and is skipped.
        const qint64 remainder = ((quantity % group) + group) % group;
        if (remainder < qint64(buy))
            continue;
        const qint64 target = quantity + group - remainder;
        // The completed group must fit in the product's stock.
        if (double(target) > line.product.stock)
            continue;

        QStringList methods = textList(rule, "paymentMethods");
        // A rule without listed methods is tested with TUNAI only.
        if (methods.isEmpty())
            methods = {QStringLiteral("TUNAI")};
        const QString id = jsonText(jsonMember(promotion, "id"));
        const QList<CartItem> simulated = withQuantity(lines, line.product.id, double(target));
        // The promotion wins when, under any of the methods, the simulated cart's best quote is
        // this same promotion.
        const bool wins = std::any_of(methods.cbegin(), methods.cend(), [&](const QString& method) {
            const auto quote = quoteCommercialPromotion(now, branchId, simulated, method, promotions);
            return quote && quote->id == id;
        });
        // Among winning promotions the one with the most free units is kept; on a tie the earlier
        // one stays.
        if (!wins || (suggestion && qint64(free) <= suggestion->freeQuantity))
            continue;
        // The units still to add are group - remainder; for the example above that is 1.
        suggestion =
            BuyXGetYSuggestion{qint64(buy), qint64(free), group - remainder, jsonText(jsonMember(promotion, "name"))};
    }
    return suggestion;
}

}  // namespace tessaly
