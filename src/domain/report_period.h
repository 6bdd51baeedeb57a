#pragma once

#include "core/json.h"

#include <QDate>

#include <optional>

namespace tessaly {

// The days chosen on the transaction history; both ends count whatever the time of day.
struct ReportPeriod {
    QDate start;
    QDate end;
};

// Whether a record's time stamp (ISO-8601 text) falls on a local calendar day of the period. Without a period
// every stamp matches; a stamp that does not parse never does.
bool reportPeriodMatches(const Json& stamp, const std::optional<ReportPeriod>& period);

}  // namespace tessaly
