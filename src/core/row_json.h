#pragma once

#include "core/json.h"
#include "core/row.h"

namespace tessaly {

// A database row as a JSON object with the same keys in the same order, for rules that read rows of the local
// database and JSON of the central server alike: integers stay integers, reals reals (2.0 stays 2.0), texts
// texts, NULL null; a blob becomes its Base64 text.
Json rowToJson(const Row& row);

// One database value as rowToJson writes it.
Json sqlValueJson(const SqlValue& value);

}  // namespace tessaly
