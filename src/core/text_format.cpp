/*
 * Formats and parses the numbers shown to people: decimals, quantities with a decimal comma, and
 * rupiah amounts. shortestDecimal picks fixed or scientific notation by magnitude, lets
 * std::to_chars find the shortest digits, then tidies the exponent. The rupiah parsers strip
 * blanks, match the whole text against one regular expression and sum the digits under a bound.
 * parsePlainRupiah only narrows its input before reusing parseTypedRupiah.
 */
#include "core/text_format.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tessaly {

namespace {

QString toChars(double value, std::chars_format format)
{
    char buffer[64];
    // With no precision given, to_chars writes the fewest digits that read back as the same
    // double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// "1e-07" → "1e-7", "1e+21" stays: the exponent without leading zeros.
QString trimExponent(QString text)
{
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    const QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    const QChar sign = exponent.at(0);
    exponent = exponent.mid(1);
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return mantissa + QLatin1Char('e') + sign + exponent;
}

}  // namespace

QString shortestDecimal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double magnitude = std::fabs(value);
    // Zero stays in fixed notation. Magnitudes of 1e21 and above or below 1e-6 switch to
    // scientific, so 1e-7 reads "1e-7" but 0.000001 reads "0.000001".
    if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6))
        return trimExponent(toChars(value, std::chars_format::scientific));
    QString text = toChars(value, std::chars_format::fixed);
    // A whole value such as 12 comes back as "12" and gets ".0"; 0 gives "0.0" and -0.0 gives
    // "-0.0".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

qint64 roundHalfAwayFromZero(double value)
{
    return static_cast<qint64>(std::llround(value));
}

double roundToDecimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Scaling lets std::round, which takes halves away from zero, act on the last kept digit:
    // 1.2345 with 2 decimals gives round(123.45)/100 = 1.23.
    return std::round(value * scale) / scale;
}

QString quantityText(double quantity)
{
    QString text = QString::number(quantity, 'f', 3);
    // Three fixed decimals, then trailing zeros and a bare point are removed: 2500.750 becomes
    // 2500.75, then "2500,75".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString formatRupiah(qint64 amount)
{
    const bool negative = amount < 0;
    // Work on the unsigned magnitude so that the smallest qint64 has a magnitude too.
    const quint64 magnitude = negative ? quint64(0) - quint64(amount) : quint64(amount);
    const QString digits = QString::number(magnitude);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A dot goes before each digit that has a multiple of three digits from it to the end:
        // 1234567 gives "1.234.567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += digits.at(i);
    }
    return (negative ? QStringLiteral("-Rp") : QStringLiteral("Rp")) + grouped;
}

std::optional<qint64> parseTypedRupiah(const QString& text)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            compact += c;
    }
    // One sign at most, before or after "Rp"; the digits plain or in groups of three with one kind of separator.
    static const QRegularExpression form(QStringLiteral(
        "^(?:([+-])?(?:[Rr][Pp])?|(?:[Rr][Pp])([+-]))([0-9]+|[0-9]{1,3}(?:\\.[0-9]{3})+|[0-9]{1,3}(?:,[0-9]{3})+)$"));
    const QRegularExpressionMatch match = form.match(compact);
    if (!match.hasMatch())
        return std::nullopt;
    const bool negative = match.capturedView(1) == u'-' || match.capturedView(2) == u'-';
    qint64 magnitude = 0;
    for (const QChar c : match.capturedView(3)) {
        if (c == u'.' || c == u',')
            continue;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        // The check runs after every digit, so the running value never exceeds ten times the limit
        // plus nine and cannot overflow qint64.
        if (magnitude > kRupiahAmountLimit)
            return std::nullopt;
    }
    return negative ? -magnitude : magnitude;
}

std::optional<qint64> parsePlainRupiah(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype digits = 0;
    for (const QChar c : trimmed) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c != u'.')
            return std::nullopt;
    }
    // Only digits and dots reach this point, so signs, prefixes and commas are already out; more
    // than 13 digits is refused before parsing.
    return digits <= 13 ? parseTypedRupiah(trimmed) : std::nullopt;
}

}  // namespace tessaly
