/*
 * Reads a typed rupiah amount into a signed whole number through one anchored regular expression,
 * then refuses a doubled sign and a magnitude past ten trillion.
 */
#include "core/typed_rupiah.h"

#include <QRegularExpression>

namespace tessaly {

namespace {

constexpr qint64 kTypedRupiahLimit = 10'000'000'000'000;

}  // namespace

std::optional<qint64> parseTypedRupiah(const QString& text)
{
    // Group 1 is a sign before "Rp", 2 a sign after it, 3 the digits: one plain run, or threes
    // split throughout by dots or throughout by commas, so "1.250,000" matches neither.
    static const QRegularExpression amount(QStringLiteral(
        R"(^([+-]?)\s*(?:[Rr][Pp]\s*)?([+-]?)([0-9]+|[0-9]{1,3}(?:\.[0-9]{3})+|[0-9]{1,3}(?:,[0-9]{3})+)$)"));
    const QRegularExpressionMatch match = amount.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString signBefore = match.captured(1);
    const QString signAfter = match.captured(2);
    // Signs on both sides, as in "-Rp -5", are refused rather than combined.
    if (!signBefore.isEmpty() && !signAfter.isEmpty())
        return std::nullopt;
    QString digits = match.captured(3);
    digits.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    // Long runs of digits are cut short before they can overflow; the limit refuses them anyway.
    if (digits.size() > 16)
        return std::nullopt;
    // At most 16 digits stay far below qint64's limit, so toLongLong cannot overflow.
    const qint64 magnitude = digits.toLongLong();
    if (magnitude > kTypedRupiahLimit)
        return std::nullopt;
    const bool negative = signBefore == QLatin1String("-") || signAfter == QLatin1String("-");
    return negative ? -magnitude : magnitude;
}

}  // namespace tessaly
