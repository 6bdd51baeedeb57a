/*
 * Lenient readers over nlohmann JSON values. Member lookups return a reference to one static null
 * for anything absent. Text readers render each kind of value as a QString. Number readers turn
 * numbers or numeric text into doubles or bounded whole numbers, falling back to 0 or to nothing
 * rather than throwing.
 */
#include "domain/json_reading.h"

#include "core/text_format.h"
#include "domain/rupiah_amount.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// The single null that every failed lookup refers to. Because it is static, the returned reference
// stays valid after the call.
const Json& nullJson()
{
    static const Json null;
    return null;
}

// Surrounding spaces are trimmed. " 12.5 " gives 12.5, while "abc", blank text or a non-finite
// result gives 0.
double parsedDecimal(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

}  // namespace

const Json& jsonMember(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullJson();
    const auto found = object.find(key);
    return found == object.end() ? nullJson() : *found;
}

const Json& jsonMemberOr(const Json& object, std::string_view key, std::string_view fallbackKey)
{
    const Json& value = jsonMember(object, key);
    // Only null triggers the fallback: a present value of the wrong kind, such as an empty text,
    // is returned as it is.
    return value.is_null() ? jsonMember(object, fallbackKey) : value;
}

QString jsonText(const Json& value)
{
    switch (value.type()) {
        case Json::value_t::string:
            return fromStdString(value.get_ref<const std::string&>());
        case Json::value_t::number_float:
            return shortestDecimal(value.get<double>());
        case Json::value_t::null:
            return QStringLiteral("null");
        default:
            return toJsonText(value);
    }
}

QString jsonTextOrEmpty(const Json& value)
{
    return value.is_null() ? QString() : jsonText(value);
}

QString jsonMemberText(const Json& object, std::string_view key)
{
    return jsonTextOrEmpty(jsonMember(object, key));
}

std::optional<QString> jsonIdText(const Json& value)
{
    if (value.is_null() || value.is_array() || value.is_object())
        return std::nullopt;
    const QString text = jsonText(value);
    // A text of only spaces counts as blank and gives nothing, but a kept text is returned
    // untrimmed. A number gives its text, e.g. 42 gives "42".
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

qint64 wholeNumberReading(const Json& value)
{
    // Readings are bounded by 2^53, the whole numbers a real number holds exactly, so that rounding stays defined
    // and sums and products of two readings cannot overflow.
    constexpr qint64 limit = qint64(1) << 53;
    // Unsigned integers take the real path, so a value beyond the qint64 range is clamped as a
    // double instead of wrapping: 2^64 - 1 becomes 2^53.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return std::clamp<qint64>(value.get<qint64>(), -limit, limit);
    // The text "2.5" reads as 2.5 and rounds to 3, and -2.5 rounds to -3. A text of 1e20 is
    // clamped to 2^53 before rounding.
    return roundHalfAwayFromZero(std::clamp(realReading(value), -double(limit), double(limit)));
}

std::optional<double> rupiahNumber(const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double amount = value.get<double>();
    return isRupiahAmount(amount) ? std::optional<double>(amount) : std::nullopt;
}

std::optional<double> numberReading(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    bool ok = false;
    // Unlike realReading, text that does not parse gives nothing rather than 0.
    const double number = jsonText(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

double realReading(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return parsedDecimal(jsonText(value));
    return 0.0;
}

}  // namespace tessaly
