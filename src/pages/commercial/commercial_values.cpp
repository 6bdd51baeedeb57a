/*
 * Turns values from the server or the local cache into the commercial page's texts, and turns
 * typed input back into values. number is the shared reader of amounts: rupiah, loyaltyStateOf and
 * the loyalty cards all go through it. The date helpers cut ISO times down to local days, and the
 * batch helpers read typed quantities and write them back as JSON. The display forms pass each row
 * through withSnakeCaseKeys, so a row reads the same under its snake_case keys whichever spelling
 * it arrived with. localLoyaltyAccount builds the same account shape from local data and flags it
 * `local_only`.
 */
#include "pages/commercial/commercial_values.h"

#include "core/text_format.h"
#include "core/timestamp.h"
#include "domain/json_reading.h"
#include "domain/master_data.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace tessaly::commercial {

namespace {

// The largest magnitude a double holds with every whole number exact.
constexpr double kExactWholeLimit = 9'007'199'254'740'992.0;

// The digits of a magnitude grouped by "." in threes.
QString groupedDigits(qint64 value)
{
    // Everything up to and including the first "Rp" is cut away, so callers add any minus sign
    // themselves, as rupiah and quantity do.
    const QString text = formatRupiah(value);
    return text.mid(text.indexOf(QLatin1String("Rp")) + 2);
}

using KeyPair = std::pair<const char*, const char*>;

// A non-object row is replaced by an empty object, so every listed key then comes out null. The
// camelCase twins are never erased: the row keeps both spellings.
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

}  // namespace

// Worked cases: 1500.9 gives 1500, -2.7 gives -2, an unsigned above the qint64 maximum is clamped
// to that maximum, NaN or a float beyond 2^53 gives 0, and " 12 " gives 12.
qint64 number(const Json& value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_unsigned())
        return qint64(std::min<quint64>(value.get<quint64>(), quint64(std::numeric_limits<qint64>::max())));
    if (value.is_number_float()) {
        const double real = std::trunc(value.get<double>());
        if (!std::isfinite(real) || std::abs(real) > kExactWholeLimit)
            return 0;
        return qint64(real);
    }
    if (value.is_string()) {
        bool ok = false;
        // Only whole-number text is read; "12.5" or "1e3" fails toLongLong and yields 0.
        const qint64 parsed = fromStdString(value.get_ref<const std::string&>()).trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

QString rupiah(const Json& value)
{
    const qint64 amount = number(value);
    // The sign is placed here, between "Rp" and the grouped magnitude.
    return QStringLiteral("Rp") + (amount < 0 ? QStringLiteral("-") : QString()) + groupedDigits(amount);
}

std::optional<qint64> rupiahInput(const QString& text)
{
    static const QRegularExpression prefix(QStringLiteral("^rp\\s*"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blank(QStringLiteral("\\s"));
    // Outer blanks are trimmed, then a leading "rp" in any case and the blanks after it are
    // removed, so "rp 7.500" hands "7.500" to parseTypedRupiah.
    const QString amount = text.trimmed().remove(prefix);
    return amount.contains(blank) ? std::nullopt : parseTypedRupiah(amount);
}

QString quantity(const Json& value)
{
    const std::optional<double> reading = numberReading(value);
    if (!reading)
        return jsonTextOrEmpty(value);
    const double real = *reading;
    // Whole values below 2^53 are grouped, so 1250 gives "1.250". Fractions, and wholes at or
    // beyond the limit, fall through to shortestDecimal; 2.5 gives "2.5".
    if (real == std::trunc(real) && std::abs(real) < kExactWholeLimit) {
        const auto whole = qint64(real);
        return (whole < 0 ? QStringLiteral("-") : QString()) + groupedDigits(whole);
    }
    QString text = shortestDecimal(real);
    return text;
}

QString date(const Json& value)
{
    if (value.is_null())
        return QStringLiteral("-");
    const QString text = jsonText(value).trimmed();
    // A time is written in its own zone (local time when it names none), so its day is the one it begins with.
    if (tryParseIso(text))
        return QString::number(text.left(4).toInt()) + text.mid(4, 6);
    // Non-ISO text is cut at its first "T" or space, so "2025-03-01 pagi" gives "2025-03-01". Text
    // with neither comes back whole.
    const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[T ]")));
    return cut < 0 ? text : text.left(cut);
}

QString localRuleStart(const Json& value)
{
    // Unlike date, the instant is converted to local time first; "2025-03-01T17:30:00Z" on a UTC+7
    // machine gives "2025-03-02".
    if (const std::optional<Timestamp> instant = tryParseIso(jsonTextOrEmpty(value).trimmed()))
        return toIsoLocal(*instant).left(10);
    return date(value);
}

QString inclusiveRuleEnd(const Json& value)
{
    if (const std::optional<Timestamp> instant = tryParseIso(jsonTextOrEmpty(value).trimmed()))
        return toIsoLocal(*instant - std::chrono::microseconds(1)).left(10);
    return date(value);
}

std::optional<double> batchQuantity(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,12}(\\.[0-9]{1,3})?$"));
    // The comma becomes a point before matching, so "2,5" reads as 2.5.
    const QString normalised = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (!pattern.match(normalised).hasMatch())
        return std::nullopt;
    return normalised.toDouble();
}

Json quantityJson(double quantity)
{
    // 3.0 is sent as the integer 3, and 2.5 stays a double.
    if (quantity == std::trunc(quantity) && std::abs(quantity) < kExactWholeLimit)
        return qint64(quantity);
    return quantity;
}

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
    // `active` is read before it is overwritten. A missing key becomes null here and ends up
    // false. Cases: true, 1 and 1.0 give true; "true" and 2 give false.
    const Json& active = row["active"];
    row["active"] = isTrue(active) || (active.is_number() && active.get<double>() == 1.0);
    // usage_count is null here only when neither spelling was in the row.
    if (row["usage_count"].is_null())
        row["usage_count"] = 0;
    if (row["rule_json"].is_null())
        row["rule_json"] = "{}";
    return row;
}

bool isTrue(const Json& value)
{
    return value.is_boolean() && value.get<bool>();
}

bool loyaltyConsent(const Json& account)
{
    // A true under either spelling wins, even if the other spelling says false.
    return isTrue(jsonMember(account, "loyalty_consent")) || isTrue(jsonMember(account, "loyaltyConsent"));
}

std::optional<CommercialCache::LoyaltyState> loyaltyStateOf(const Json& account)
{
    const QString customerId = jsonTextOrEmpty(jsonMemberOr(account, "customer_id", "customerId"));
    // A missing id reads as the empty text, so the row yields nothing.
    if (customerId.isEmpty())
        return std::nullopt;
    return CommercialCache::LoyaltyState{.customerId = customerId,
                                         .points = number(jsonMemberOr(account, "balance", "points")),
                                         .consent = loyaltyConsent(account)};
}

QString loyaltyTier(qint64 points)
{
    // The thresholds are inclusive: 5000 gives GOLD, and 9999 is still GOLD.
    if (points >= 10000)
        return QStringLiteral("PLATINUM");
    if (points >= 5000)
        return QStringLiteral("GOLD");
    if (points >= 1000)
        return QStringLiteral("SILVER");
    return QStringLiteral("BRONZE");
}

Json localLoyaltyAccount(const Customer& customer, const Row* state)
{
    const std::optional<qint64> statePoints =
        state ? state->optionalInteger(QStringLiteral("points")) : std::optional<qint64>();
    // With no state, or a state without points, the customer's own points are used.
    const qint64 balance = statePoints.value_or(customer.points);
    // Consent holds only when the stored integer is exactly 1; a missing state means no consent.
    const bool consent = state && state->optionalInteger(QStringLiteral("consent")).value_or(0) == 1;
    // `local_only` true makes the loyalty card add " · data lokal" to its subtitle.
    return Json{{"customer_id", toStdString(customer.id)},
                {"customer_name", toStdString(customer.name)},
                {"phone", toStdString(customer.phone)},
                {"balance", balance},
                {"tier", toStdString(loyaltyTier(balance))},
                {"loyalty_consent", consent},
                {"local_only", true}};
}

}  // namespace tessaly::commercial
