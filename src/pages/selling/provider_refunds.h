#pragma once

#include "pages/selling/selling_context.h"

#include <qcoro/qcorotask.h>

namespace tessaly {

// Lists the QRIS and card refunds that wait for the payment provider; the one chosen is settled on the server
// with the provider's reference after a one-time REFUND authorisation.
QCoro::Task<> pendingProviderRefundsDialog(SellingContext context);

}  // namespace tessaly
