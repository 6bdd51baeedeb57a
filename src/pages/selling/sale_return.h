#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"

#include <qcoro/qcorotask.h>

namespace tessaly {

// Returns a quantity of one line of a synced, active sale of the history (row): the central server records the
// return first under a one-time REFUND authorisation, then this installation records it with the same id when it
// holds the sale. The request is kept in the settings until the server's answer is known; a later return of the
// sale first reads a kept one back. The outcome is told by a notice.
QCoro::Task<> saleReturnDialog(SellingContext context, Json row);

}  // namespace tessaly
