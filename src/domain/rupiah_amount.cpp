/*
 * Keeps sale figures within the rupiah limit through a range test, a rounding that throws beyond
 * it, and a sum that checks each part and the total.
 */
#include "domain/rupiah_amount.h"

#include "core/app_error.h"
#include "core/text_format.h"

namespace tessaly {

QString rupiahAmountRefusal()
{
    return QStringLiteral("Nilai transaksi melebihi batas yang dapat dicatat");
}

bool isRupiahAmount(double amount)
{
    constexpr double limit = double(kRupiahAmountLimit);
    // NaN fails both comparisons, so it is never an amount.
    return amount >= -limit && amount <= limit;
}

qint64 checkedRupiah(double amount)
{
    if (!isRupiahAmount(amount))
        throw ArgumentError(rupiahAmountRefusal());
    return roundHalfAwayFromZero(amount);
}

qint64 checkedRupiahSum(std::initializer_list<double> parts)
{
    double sum = 0;
    for (const double part : parts)
        sum += double(checkedRupiah(part));
    return checkedRupiah(sum);
}

}  // namespace tessaly
