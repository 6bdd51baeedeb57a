#pragma once

#include <QtGlobal>

namespace tessaly {

// Whether a requested return quantity is positive and within what is left to return (with a tolerance of one
// millionth for quantities that went through real arithmetic).
bool saleReturnQuantityWithinAvailable(double requested, double available);

// The refund for returning `quantity` units of a line: its value scaled by the paid total over the subtotal, so
// that discounts and tax are shared out in proportion, and never more than what is left of the total. Invalid
// input is an ArgumentError "Nilai retur tidak valid".
qint64 calculateSaleReturnRefund(qint64 alreadyRefunded, qint64 total, qint64 subtotal, qint64 unitPrice,
                                 double quantity);

}  // namespace tessaly
