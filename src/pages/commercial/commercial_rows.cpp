/*
 * Normalises commercial rows from the server or local storage so that the views read one spelling
 * of each key, and derives the loyalty values shown for customers. Each display function writes
 * the value jsonMemberOr finds for a snake_case/camelCase pair under the snake_case key;
 * promotions also get a boolean active flag and defaults. The loyalty helpers turn an account or a
 * local customer with an optional stored state into points, consent and a tier.
 */
#include "pages/commercial/commercial_rows.h"

#include "domain/json_reading.h"
#include "domain/master_data.h"
#include "pages/commercial/commercial_values.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <utility>

namespace tessaly::commercial {

namespace {

using KeyPair = std::pair<const char*, const char*>;

// A non-object row is replaced by an empty object, so every listed key is written. The camelCase
// key is left in the row next to its copy.
Json withSnakeCaseKeys(Json row, std::initializer_list<KeyPair> keys)
{
    if (!row.is_object())
        row = Json::object();
    for (const auto& [key, camelKey] : keys) {
        Json value = jsonMemberOr(row, key, camelKey);
        row[key] = std::move(value);
    }
    return row;
}

// Only a JSON true counts; the number 1 or the string "true" give false here.
bool isTrue(const Json& value)
{
    return value.is_boolean() && value.get<bool>();
}

}  // namespace

Json batchForDisplay(Json row)
{
    return withSnakeCaseKeys(std::move(row), {{"branch_id", "branchId"},
                                              {"product_id", "productId"},
                                              {"batch_number", "batchNumber"},
                                              {"expires_at", "expiresAt"}});
}

Json priceForDisplay(Json row)
{
    return withSnakeCaseKeys(std::move(row), {{"product_id", "productId"},
                                              {"branch_id", "branchId"},
                                              {"customer_tier", "customerTier"},
                                              {"minimum_quantity", "minimumQuantity"},
                                              {"unit_price", "unitPrice"},
                                              {"valid_from", "validFrom"},
                                              {"valid_until", "validUntil"}});
}

Json promotionForDisplay(Json row)
{
    row = withSnakeCaseKeys(std::move(row), {{"start_at", "startAt"},
                                             {"end_at", "endAt"},
                                             {"usage_limit", "usageLimit"},
                                             {"usage_count", "usageCount"},
                                             {"rule_json", "ruleJson"}});
    const Json& active = row["active"];
    // Accepts JSON true or a number equal to 1, such as 1 or 1.0; 0, "1" and null become false.
    row["active"] = isTrue(active) || (active.is_number() && active.get<double>() == 1.0);
    if (row["usage_count"].is_null())
        row["usage_count"] = 0;
    // The default rule_json is the string "{}", not a JSON object, matching a rule stored as text.
    if (row["rule_json"].is_null())
        row["rule_json"] = "{}";
    return row;
}

bool loyaltyConsent(const Json& account)
{
    return isTrue(jsonMember(account, "loyalty_consent")) || isTrue(jsonMember(account, "loyaltyConsent"));
}

std::optional<CommercialCache::LoyaltyState> loyaltyStateOf(const Json& account)
{
    // Accounts without a customer id yield nullopt, so callers can skip them.
    const QString customerId = jsonTextOrEmpty(jsonMemberOr(account, "customer_id", "customerId"));
    if (customerId.isEmpty())
        return std::nullopt;
    return CommercialCache::LoyaltyState{.customerId = customerId,
                                         .points = number(jsonMemberOr(account, "balance", "points")),
                                         .consent = loyaltyConsent(account)};
}

// The thresholds are inclusive: 999 points is BRONZE, 1000 is SILVER, 5000 is GOLD and 10000 is
// PLATINUM.
QString loyaltyTier(qint64 points)
{
    if (points >= 10000)
        return QStringLiteral("PLATINUM");
    if (points >= 5000)
        return QStringLiteral("GOLD");
    if (points >= 1000)
        return QStringLiteral("SILVER");
    return QStringLiteral("BRONZE");
}

// Points stored in the state override the customer's own points; for example, 1200 on the customer
// and 800 in the state give a balance of 800 and the tier BRONZE. Consent holds only when the
// state's consent equals 1, so a null state means no consent.
Json localLoyaltyAccount(const Customer& customer, const Row* state)
{
    const std::optional<qint64> statePoints =
        state ? state->optionalInteger(QStringLiteral("points")) : std::optional<qint64>();
    const qint64 balance = statePoints.value_or(customer.points);
    const bool consent = state && state->optionalInteger(QStringLiteral("consent")).value_or(0) == 1;
    return Json{{"customer_id", toStdString(customer.id)},
                {"customer_name", toStdString(customer.name)},
                {"phone", toStdString(customer.phone)},
                {"balance", balance},
                {"tier", toStdString(loyaltyTier(balance))},
                {"loyalty_consent", consent},
                {"local_only", true}};
}

}  // namespace tessaly::commercial
