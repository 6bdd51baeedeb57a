#include "data/database/remote_audit_time.h"

#include "core/app_error.h"
#include "core/timestamp.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tessaly {

namespace {

// The range of instants a central time in milliseconds may name (100,000,000 days either side of 1970).
constexpr double kMaxEpochMillis = 8.64e15;

QString fromEpochMillis(double millis)
{
    const double whole = std::trunc(millis);
    if (!std::isfinite(whole) || std::fabs(whole) > kMaxEpochMillis)
        throw ArgumentError(QStringLiteral("Waktu audit server di luar jangkauan: %1").arg(millis, 0, 'g', 17));
    return toIsoUtc(timestampFromEpochMicros(static_cast<qint64>(whole) * 1000));
}

}  // namespace

QString remoteAuditOccurredAt(const Json& value)
{
    if (value.is_number_integer() || value.is_number_unsigned()) {
        // Integers beyond the range of a double's exact whole numbers are beyond the allowed range anyway.
        return fromEpochMillis(value.get<double>());
    }
    if (value.is_number_float())
        return fromEpochMillis(value.get<double>());

    static const QRegularExpression zone(QStringLiteral("(z|[+-]\\d{2}:?\\d{2})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text;
    if (value.is_string())
        text = fromStdString(value.get<std::string>()).trimmed();
    else if (!value.is_null())
        text = fromStdString(value.dump()).trimmed();
    const QString zoned = zone.match(text).hasMatch() ? text : text + QLatin1Char('Z');
    const std::optional<Timestamp> instant = tryParseIso(zoned, ZonelessAs::Utc);
    if (!instant)
        throw FormatError(QStringLiteral("Waktu audit server tidak valid"));
    return toIsoUtc(*instant);
}

}  // namespace tessaly
