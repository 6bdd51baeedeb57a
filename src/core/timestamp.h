#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace tessaly {

// An instant in UTC with microsecond precision (QDateTime keeps only milliseconds).
using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

Timestamp timestampFromEpochMicros(qint64 micros);
qint64 epochMicros(Timestamp instant);
qint64 epochMillis(Timestamp instant);

// ISO-8601 text: milliseconds always, microseconds only when they are not zero.
// Local form, without a zone: "2024-05-01T14:30:00.000".
QString toIsoLocal(Timestamp instant);
// UTC form with "Z": "2024-05-01T07:30:00.000Z".
QString toIsoUtc(Timestamp instant);

// How a text without a zone is read.
enum class ZonelessAs { Local, Utc };

// Reads "2024-05-01", "2024-05-01 14:30", "2024-05-01T14:30:00.123456", with "Z" or "+07:00" when zoned.
// Fractions beyond microseconds are cut. Returns nothing for malformed text.
std::optional<Timestamp> tryParseIso(const QString& text, ZonelessAs zoneless = ZonelessAs::Local);
// As tryParseIso, but malformed text is a FormatError.
Timestamp parseIso(const QString& text, ZonelessAs zoneless = ZonelessAs::Local);

// Local midnight that starts the day of the instant, and the one that starts the next day (the exclusive end of
// a day range).
Timestamp startOfLocalDay(Timestamp instant);
Timestamp startOfNextLocalDay(Timestamp instant);

}  // namespace tessaly
