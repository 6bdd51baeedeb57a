#pragma once

#include <QString>

#include <functional>
#include <limits>

namespace tessaly {

class Connection;

// The audit trail is listed newest first by the instant of each entry, then by larger id. Local entries store
// their time as local text without a zone and the server's entries as UTC text with "Z", so the texts do not sort
// as instants; every row therefore also keeps its instant, in microseconds since 1970 UTC, in
// audit_log.occurred_instant, which the trail's indexes order by. The writers fill it (auditOrderKey); a file
// without the column gets it, filled in, when it is opened.
inline constexpr char kAuditOrderColumn[] = "occurred_instant";

// The key of a row whose stored time cannot be read: such rows are listed after all others.
inline constexpr qint64 kUnreadableAuditTime = std::numeric_limits<qint64>::min();

// The instant of a stored audit time (a text without a zone is local time), or kUnreadableAuditTime.
qint64 auditOrderKey(const QString& storedTime);

// Adds the column when the file lacks it and fills every row that has no key yet (a file written by an older
// version: once, a range of rows at a time, telling `filled` the share done after each step).
void keepAuditOrder(Connection& connection, const std::function<void(double)>& filled = {});

}  // namespace tessaly
