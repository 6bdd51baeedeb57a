#pragma once

#include "core/json.h"

namespace tessaly {

// A promotion's rule as a JSON object, from any form in which it arrives: an object, JSON text, or the
// {"type": "json"/"jsonb", "value": text} wrapper of a JSON column of the server's database. Anything that is not
// an object, or text that is not valid JSON, gives the empty object (a rule that grants nothing).
Json decodeCommercialPromotionRule(const Json& value);

}  // namespace tessaly
