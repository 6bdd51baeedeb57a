#pragma once

#include "core/text_format.h"

#include <QString>

#include <initializer_list>

namespace tessaly {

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
