#pragma once

#include <QString>

namespace tessaly {

// The shortest decimal text that reads back as the same number; whole numbers keep one decimal ("12.0").
QString shortestDecimal(double value);

// Rounds to a whole number with halves away from zero (2.5 → 3, -2.5 → -3).
qint64 roundHalfAwayFromZero(double value);

// Rounds to the given number of decimals with halves away from zero (quantities use 3).
double roundToDecimals(double value, int decimals);

// "Rp" and the digits grouped by "." in threes, a minus sign first: -1500 → "-Rp1.500".
QString formatRupiah(qint64 amount);

}  // namespace tessaly
