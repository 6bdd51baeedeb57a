/*
 * Converts between Timestamp (microseconds since the Unix epoch, in UTC) and epoch counts,
 * ISO-8601 text and local day boundaries. Each instant is split into whole seconds, which
 * QDateTime handles, and a microsecond remainder carried beside them, so QDateTime's millisecond
 * limit never cuts precision; fromParts joins the two again. Formatting writes field after field
 * through appendPadded. Parsing matches one regular expression, checks the date and time through
 * QDate and QTime, then applies the zone before the parts are joined.
 */
#include "core/timestamp.h"

#include "core/app_error.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <array>
#include <charconv>

namespace tessaly {

namespace {

using std::chrono::duration_cast;
using std::chrono::floor;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// epochSeconds is floored, so micros stays within 0..999999 also for instants before 1970.
struct Split {
    qint64 epochSeconds;
    int micros;  // 0..999999
};

Split split(Timestamp instant)
{
    // floor rounds toward minus infinity: -1,500,000 µs gives -2 s and a remainder of 500000, not
    // -1 s and -500000.
    const auto wholeSeconds = floor<seconds>(instant);
    return {wholeSeconds.time_since_epoch().count(), int((instant - wholeSeconds).count())};
}

// Appends the number in decimal, zero-padded to `width` characters with its sign counted in, as QString::arg does
// with a '0' fill (a negative year as "-005", a fifth digit kept).
void appendPadded(QString& text, int value, int width)
{
    // Twelve characters hold any int: ten digits and a sign.
    std::array<char, 12> digits{};
    const char* const end = std::to_chars(digits.begin(), digits.end(), value).ptr;
    const char* first = digits.data();
    // The sign takes one place of the width, so -5 at width 4 leaves width 3, one digit, two
    // zeros.
    if (value < 0) {
        text += QLatin1Char('-');
        ++first;
        --width;
    }
    // A value already as long as the width or longer gets no padding and is written whole.
    for (auto pad = width - (end - first); pad > 0; --pad)
        text += QLatin1Char('0');
    text += QLatin1StringView(first, end - first);
}

// The histories turn thousands of stamps into text, hence the digits are written one field after another.
QString isoText(const QDateTime& wholeSeconds, int micros)
{
    const QDate date = wholeSeconds.date();
    const QTime time = wholeSeconds.time();
    QString text;
    // 27 is the longest form: 23 characters up to milliseconds, 3 more microsecond digits and the
    // "Z" that toIsoUtc appends.
    text.reserve(27);
    appendPadded(text, date.year(), 4);
    text += QLatin1Char('-');
    appendPadded(text, date.month(), 2);
    text += QLatin1Char('-');
    appendPadded(text, date.day(), 2);
    text += QLatin1Char('T');
    appendPadded(text, time.hour(), 2);
    text += QLatin1Char(':');
    appendPadded(text, time.minute(), 2);
    text += QLatin1Char(':');
    appendPadded(text, time.second(), 2);
    text += QLatin1Char('.');
    // micros 123456 gives "123" then "456"; micros 120000 gives "120" alone, as its remainder is
    // 0.
    appendPadded(text, micros / 1000, 3);
    if (micros % 1000 != 0)
        appendPadded(text, micros % 1000, 3);
    return text;
}

Timestamp fromParts(const QDateTime& wholeSeconds, int micros)
{
    // The QDateTime carries whole seconds only; the fraction arrives separately as micros.
    return Timestamp(seconds(wholeSeconds.toSecsSinceEpoch())) + microseconds(micros);
}

}  // namespace

Timestamp timestampFromEpochMicros(qint64 micros)
{
    return Timestamp(microseconds(micros));
}

qint64 epochMicros(Timestamp instant)
{
    return instant.time_since_epoch().count();
}

qint64 epochMillis(Timestamp instant)
{
    // Floored, so -1 µs gives -1 ms rather than 0.
    return floor<milliseconds>(instant).time_since_epoch().count();
}

QString toIsoLocal(Timestamp instant)
{
    const Split parts = split(instant);
    return isoText(QDateTime::fromSecsSinceEpoch(parts.epochSeconds, Qt::LocalTime), parts.micros);
}

QString toIsoUtc(Timestamp instant)
{
    const Split parts = split(instant);
    return isoText(QDateTime::fromSecsSinceEpoch(parts.epochSeconds, Qt::UTC), parts.micros) + QLatin1Char('Z');
}

std::optional<Timestamp> tryParseIso(const QString& text, ZonelessAs zoneless)
{
    // Group 1 to 3 are the date; 4 to 6 hour, minute and second, nested so a minute needs an hour;
    // 7 the fraction after "." or ","; 8 the zone. Static, so it is compiled once.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2})(?::(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const QDate date(match.capturedView(1).toInt(), match.capturedView(2).toInt(), match.capturedView(3).toInt());
    // Absent groups give empty views, whose toInt is 0: "2024-05-01" reads as midnight.
    const int hour = match.capturedView(4).toInt();
    const int minute = match.capturedView(5).toInt();
    const int second = match.capturedView(6).toInt();
    const QTime time(hour, minute, second);
    // The pattern takes any two digits, so "2024-13-40" or hour 25 is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The fraction is padded right to six digits then cut: "5" gives 500000 µs, "1234567" gives
    // 123456.
    const int micros = match.captured(7).leftJustified(6, QLatin1Char('0')).left(6).toInt();

    const QString zone = match.captured(8);
    QDateTime wholeSeconds;
    if (zone.isEmpty()) {
        wholeSeconds = QDateTime(date, time, zoneless == ZonelessAs::Utc ? Qt::UTC : Qt::LocalTime);
    } else if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        wholeSeconds = QDateTime(date, time, Qt::UTC);
    } else {
        // "+07:00" and "+0700" give "0700"; "+07" gives "07", whose empty mid(2) counts as 0
        // minutes.
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        const int offsetMinutes = digits.left(2).toInt() * 60 + digits.mid(2).toInt();
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        // The wall time is read as UTC and shifted back by the offset: 14:30 at +07:00 becomes
        // 07:30 UTC.
        wholeSeconds = QDateTime(date, time, Qt::UTC).addSecs(-sign * offsetMinutes * 60);
    }
    if (!wholeSeconds.isValid())
        return std::nullopt;
    return fromParts(wholeSeconds, micros);
}

Timestamp parseIso(const QString& text, ZonelessAs zoneless)
{
    if (const auto parsed = tryParseIso(text, zoneless))
        return *parsed;
    throw FormatError(QStringLiteral("Format tanggal tidak valid: ") + text);
}

Timestamp startOfLocalDay(Timestamp instant)
{
    const QDate day = QDateTime::fromSecsSinceEpoch(split(instant).epochSeconds, Qt::LocalTime).date();
    return fromParts(day.startOfDay(Qt::LocalTime), 0);
}

Timestamp startOfNextLocalDay(Timestamp instant)
{
    const QDate day = QDateTime::fromSecsSinceEpoch(split(instant).epochSeconds, Qt::LocalTime).date();
    // addDays then startOfDay, not adding 86400 s, so a day of 23 or 25 hours still ends at the
    // next local day's start.
    return fromParts(day.addDays(1).startOfDay(Qt::LocalTime), 0);
}

}  // namespace tessaly
