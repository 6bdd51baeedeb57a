#pragma once

#include "core/json.h"
#include "core/row.h"
#include "data/database/commercial_cache.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

struct Customer;

namespace commercial {

// Display forms: a copy of the row with its snake_case keys set from themselves or their camelCase twins (null
// when both are missing).
Json batchForDisplay(Json row);
Json priceForDisplay(Json row);
// Also `active` as a boolean (true or 1), `usage_count` 0 and `rule_json` "{}" when missing.
Json promotionForDisplay(Json row);

// Whether a loyalty account row says the customer consented: `loyalty_consent` or `loyaltyConsent` is true.
bool loyaltyConsent(const Json& account);
// The state a server's loyalty account row stores: its customer id (`customer_id`, else `customerId`, as text),
// its balance (`balance`, else `points`, read with number) and its consent. Nothing for a row without an id.
std::optional<CommercialCache::LoyaltyState> loyaltyStateOf(const Json& account);
// "PLATINUM" from 10000 points, "GOLD" from 5000, "SILVER" from 1000, else "BRONZE".
QString loyaltyTier(qint64 points);
// The account row of a customer built from local data: the stored state's points when it has them, else the
// customer's own, and its consent.
Json localLoyaltyAccount(const Customer& customer, const Row* state);

}  // namespace commercial
}  // namespace tessaly
