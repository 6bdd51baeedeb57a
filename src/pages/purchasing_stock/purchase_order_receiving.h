#pragma once

#include "core/json.h"
#include "core/row.h"
#include "pages/selling/selling_context.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

// Receives goods against a server order. A receipt of the order still waiting on this device is sent again first,
// unchanged and without a dialog. Otherwise the order's items are read and the receipt dialog asks for what arrived
// (one card per line of the order), the invoice prices, batches, expiry dates and the invoice; an invoice total other
// than the order's value needs a supervisor's approval. The receipt is stored as waiting before it is sent. Every
// outcome is a notice while the window is open; returns when it has ended.
QCoro::Task<> receivePurchaseOrder(SellingContext context, Json order);

// Sends the waiting receipt of the order (its row: request_id, payload). Accepted: the row goes, the notice says so
// and the window reloads. Refused for good (HTTP 400, 403, 409 or 422): the row goes with the refusal's notice.
// Anything else keeps the row for the next attempt, with a notice that the outcome is not known.
QCoro::Task<> sendPendingPurchaseReceipt(SellingContext context, QString orderId, Row waiting);

}  // namespace tessaly
