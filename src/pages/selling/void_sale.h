#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"

#include <qcoro/qcorotask.h>

namespace tessaly {

// Voids a sale of the history (row) on the central server under a one-time authorisation, then records the void
// on this installation when the sale is held here: its goods go back to stock. For a sale voided here whose void
// the server has not confirmed it sends the stored reason instead of asking for one, and marks the void synced.
// A voided, synced sale needs nothing. The outcome is told by a notice; a lost session opens the sign-in prompt.
QCoro::Task<> voidSaleDialog(SellingContext context, Json row);

}  // namespace tessaly
