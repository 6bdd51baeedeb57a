#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// What a rupiah amount of this system can be: at most ten trillion, either sign. No figure of a shop comes near it,
// so a larger one is a mistake, and sums of amounts within it stay far inside qint64 (and exact as real numbers).
inline constexpr qint64 kRupiahAmountLimit = 10'000'000'000'000;

// The shortest decimal text that reads back as the same number; whole numbers keep one decimal ("12.0").
QString shortestDecimal(double value);

// Rounds to a whole number with halves away from zero (2.5 → 3, -2.5 → -3).
qint64 roundHalfAwayFromZero(double value);

// Rounds to the given number of decimals with halves away from zero (quantities use 3).
double roundToDecimals(double value, int decimals);

// A quantity as people read it: at most three decimals, trailing zeros and point dropped, a decimal comma and no
// grouping of thousands (0.125 → "0,125", 2 → "2", 2500.75 → "2500,75").
QString quantityText(double quantity);

// "Rp" and the digits grouped by "." in threes, a minus sign first: -1500 → "-Rp1.500".
QString formatRupiah(qint64 amount);

// An amount of rupiah as a person types it: blanks and an "Rp" prefix ignored, an optional sign (before or after
// "Rp"), then plain digits or digits grouped in threes by "." or by "," ("100.000", "Rp 1,250,000", "-Rp1.500").
// None for anything else ("1,5", "5o.ooo", "1.000,00", "Rp") and for amounts beyond kRupiahAmountLimit.
std::optional<qint64> parseTypedRupiah(const QString& text);

// A whole amount of rupiah typed into a finance form: blanks around it ignored, plain digits or digits grouped in
// threes by "." ("1.500.000"), at most 13 digits. None for a sign, a prefix, a comma or anything else.
std::optional<qint64> parsePlainRupiah(const QString& text);

}  // namespace tessaly
