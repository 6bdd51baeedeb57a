#pragma once

#include <QString>

#include <initializer_list>

namespace tessaly {

// What a rupiah amount of this system can be: at most ten trillion, either sign. No figure of a shop comes near it,
// so a larger one is a mistake, and sums of amounts within it stay far inside qint64 (and exact as real numbers).
inline constexpr qint64 kRupiahAmountLimit = 10'000'000'000'000;

// The refusal of a sale figure beyond the limit.
QString rupiahAmountRefusal();

// Within the limit (NaN is not).
bool isRupiahAmount(double amount);

// The amount rounded to whole rupiah (halves away from zero); beyond the limit an ArgumentError with
// rupiahAmountRefusal().
qint64 checkedRupiah(double amount);
// The sum of the parts, each part and the sum checked as by checkedRupiah, so that no sum can overflow.
qint64 checkedRupiahSum(std::initializer_list<double> parts);

}  // namespace tessaly
