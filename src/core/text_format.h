#pragma once

#include <QString>

namespace tessaly {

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

}  // namespace tessaly
