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

// The texts and readings that every tab of the commercial page shares. Values come as the server or the local
// cache gives them: numbers, texts, booleans or null.

// A number truncated toward zero; a text read as a whole number; 0 for anything else (null, "12.5", true).
qint64 number(const Json& value);
// "Rp" and number(value) with "." between groups of three, a minus sign after "Rp": Rp1.500.000, Rp-100.
QString rupiah(const Json& value);
// An amount typed in whole rupiah (see parseTypedRupiah) after a leading "Rp" and the blanks around it; nothing
// when it cannot be read or has a blank inside ("7 500").
std::optional<qint64> rupiahInput(const QString& text);
// A whole quantity with "." between groups of three (1.250), a fractional one as a plain decimal (2.5); a text
// that reads as a number likewise; anything else as its own text (null as the empty text).
QString quantity(const Json& value);
// "-" for null; a date-time, or a text that reads as one, as year-month-day in its own zone (2025-03-01); any
// other text up to its first "T" or blank.
QString date(const Json& value);
// The local day (year-month-day) of a rule's start time; date(value) for a value that is no time.
QString localRuleStart(const Json& value);
// The last local day of a period whose end time is exclusive (the day before a local midnight); date(value) for a
// value that is no time.
QString inclusiveRuleEnd(const Json& value);
// A typed batch quantity: 1 to 12 digits, optionally a point or comma and 1 to 3 decimals; nothing otherwise (so
// "1.000" reads as 1, and signs, blanks inside and "1.000.000" are refused).
std::optional<double> batchQuantity(const QString& text);
// The quantity as the page sends it: a whole number when it has no decimals, else the decimal.
Json quantityJson(double quantity);

// Display forms: a copy of the row with its snake_case keys set from themselves or their camelCase twins (null
// when both are missing).
Json batchForDisplay(Json row);
Json priceForDisplay(Json row);
// Also `active` as a boolean (true or 1), `usage_count` 0 and `rule_json` "{}" when missing.
Json promotionForDisplay(Json row);

// Whether the value is the boolean true (texts and numbers are not).
bool isTrue(const Json& value);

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
