/*
 * Checks a requested return quantity and turns it into a refund in whole currency units, scaled by
 * total over subtotal and capped by what is left of the sale's total.
 */
#include "domain/sale_return_refund.h"

#include "core/app_error.h"
#include "core/text_format.h"
#include "domain/sale_history_rules.h"

#include <cmath>

namespace tessaly {

bool saleReturnQuantityWithinAvailable(double requested, double available)
{
    return std::isfinite(requested) && std::isfinite(available) && requested > 0 &&
           requested <= available + kSaleQuantityTolerance;
}

qint64 calculateSaleReturnRefund(qint64 alreadyRefunded, qint64 total, qint64 subtotal, qint64 unitPrice,
                                 double quantity)
{
    if (!std::isfinite(quantity) || quantity <= 0 || unitPrice < 0 || subtotal < 0 || total < 0 ||
        alreadyRefunded < 0 || alreadyRefunded > total)
        throw ArgumentError(QStringLiteral("Nilai retur tidak valid"));
    // A zero subtotal would divide by zero, so nothing is refunded.
    if (subtotal == 0)
        return 0;
    const qint64 remaining = total - alreadyRefunded;
    // E.g. 2 units at 5000 with total 9000 and subtotal 10000 give 2 * 5000 * 9000 / 10000 = 9000;
    // with 3000 already refunded, only 6000 is returned.
    const double refund = quantity * double(unitPrice) * double(total) / double(subtotal);
    // Compared before rounding so that a huge quantity cannot overflow the conversion.
    return refund >= double(remaining) ? remaining : roundHalfAwayFromZero(refund);
}

}  // namespace tessaly
