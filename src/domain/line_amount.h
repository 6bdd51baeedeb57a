#pragma once

#include "core/text_format.h"

namespace tessaly {

// The amount of one line (cart, sale or purchase): quantity × unit price rounded to whole rupiah with halves away
// from zero. Totals add these rounded amounts, never round a sum of unrounded ones.
inline qint64 lineAmount(double quantity, qint64 unitPrice)
{
    return roundHalfAwayFromZero(quantity * double(unitPrice));
}

}  // namespace tessaly
