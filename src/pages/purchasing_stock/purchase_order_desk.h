#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

// What the desk shows: the server's orders, in its order, and the ids of the orders with a receipt waiting on this
// device.
struct PurchaseOrderDeskList {
    QList<Json> orders;
    QSet<QString> waitingReceipts;
};

// Reads the server's orders, then resends every waiting revision of a listed order (`pending_po_revision_<id>`),
// emptying its setting when the server took it; when one was resent the list is read again. A revision refused for
// good is dropped with a notice; one that cannot be read or sent stays for the next load. The waiting revisions and
// receipts are read in one query each. Nothing when the window closed meanwhile; a failed read of the list fails.
QCoro::Task<std::optional<PurchaseOrderDeskList>> loadPurchaseOrderDesk(SellingContext context);

// The purchase-order desk over the window: without operations rights a notice, without the server the local drafts.
// Otherwise the orders, each with the one step its state allows (submit, approve after a confirmation, mark as sent,
// receive) and its documents menu; every step reads the list again. A row's actions are disabled while one of them
// runs. Returns when the desk is closed (or was not opened: a failed read is a notice).
QCoro::Task<> showPurchaseOrderDesk(SellingContext context);

}  // namespace tessaly
