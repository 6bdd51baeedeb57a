#pragma once

#include "core/json.h"

#include <QString>

namespace tessaly {

// The occurred_at of an event of the server's audit trail as stored locally: UTC ISO-8601 with "Z".
// A number is milliseconds since 1970-01-01 UTC (fractions cut off; beyond ±8.64e15 an ArgumentError). Anything
// else is read as text, trimmed; a text without a zone counts as UTC. Unreadable text is a FormatError
// "Waktu audit server tidak valid".
QString remoteAuditOccurredAt(const Json& value);

}  // namespace tessaly
