#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <string_view>

namespace tessaly {

// Lenient readings of the maps that both the local database and the central server produce: a missing key, a
// null or a value of an unexpected kind falls back to a default instead of failing.

// The member of an object, or null when the value is not an object or has no such member.
const Json& jsonMember(const Json& object, std::string_view key);
// The first of the two members that is present and not null (a snake_case key and its camelCase twin).
const Json& jsonMemberOr(const Json& object, std::string_view key, std::string_view fallbackKey);

// The text form of a value: a text as it is, numbers as the server writes them (5, 5.0), true/false, "null",
// lists and objects as compact JSON.
QString jsonText(const Json& value);
// As jsonText, but the empty text for null.
QString jsonTextOrEmpty(const Json& value);
// jsonTextOrEmpty of an object's member.
QString jsonMemberText(const Json& object, std::string_view key);

// The text of a value that names a record: nothing when it is missing, null, a blank text, a list or an object.
std::optional<QString> jsonIdText(const Json& value);

// A number rounded half away from zero, or a text parsed as a decimal number and rounded; 0 for anything else.
qint64 wholeNumberReading(const Json& value);
// A number, or a text parsed as a decimal number; 0 for anything else.
double realReading(const Json& value);
// A number, or a text that reads as a finite decimal number; nothing for any other value.
std::optional<double> numberReading(const Json& value);

// An amount a central answer gives as a JSON number, when it lies within a rupiah amount's limit (exact there as a
// real number); nothing for any other value: a text, null, or a number such as 1e308 or 2^64 - 1 beyond the limit.
std::optional<double> rupiahNumber(const Json& value);

}  // namespace tessaly
