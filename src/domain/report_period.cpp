/*
 * Tests whether a time stamp's local calendar day lies within a chosen period, both ends included.
 */
#include "domain/report_period.h"

#include "core/timestamp.h"
#include "domain/json_reading.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace tessaly {

bool reportPeriodMatches(const Json& stamp, const std::optional<ReportPeriod>& period)
{
    if (!period)
        return true;
    const auto instant = tryParseIso(jsonTextOrEmpty(stamp));
    if (!instant)
        return false;
    // Flooring to whole seconds keeps a stamp a fraction before midnight on its own day.
    const qint64 seconds = std::chrono::floor<std::chrono::seconds>(*instant).time_since_epoch().count();
    const QDate day = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).date();
    return day >= period->start && day <= period->end;
}

}  // namespace tessaly
