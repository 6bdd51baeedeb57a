/*
 * Turns a promotion rule into a JSON object. Text is parsed once, a json/jsonb column wrapper is
 * unwrapped and its value text parsed again, and anything that does not end up as an object
 * becomes the empty object.
 */
#include "domain/commercial_promotion_rule.h"

#include "core/app_error.h"
#include "domain/json_reading.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

namespace {

std::optional<Json> decodedText(const Json& value)
{
    if (!value.is_string())
        return value;
    try {
        return parseJson(jsonText(value));
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

bool isJsonColumnWrapper(const Json& value)
{
    const Json& type = jsonMember(value, "type");
    return (type == "json" || type == "jsonb") && jsonMember(value, "value").is_string();
}

}  // namespace

Json decodeCommercialPromotionRule(const Json& value)
{
    std::optional<Json> decoded = decodedText(value);
    // Only one level is unwrapped: if the wrapper's value parses to another wrapper, that wrapper
    // object is returned as it is.
    if (decoded && isJsonColumnWrapper(*decoded))
        decoded = decodedText(jsonMember(*decoded, "value"));
    return decoded && decoded->is_object() ? *decoded : Json::object();
}

}  // namespace tessaly
