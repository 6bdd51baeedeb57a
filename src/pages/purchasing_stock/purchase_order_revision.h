#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class SettingsStore;
class SyncService;

// The setting of an order's waiting revision is this prefix and the order's id; it holds {"reason", "requestId"}
// from before the first request until the server answered for good, the empty text when none waits.
inline constexpr const char* kWaitingRevisionPrefix = "pending_po_revision_";

// How sending a waiting revision ended: taken (text: the new draft's number), refused for good (the setting was
// emptied; text: the failure), or still waiting (the setting stays; text: the failure).
struct RevisionSending {
    enum class Outcome { Accepted, Refused, Waiting };
    Outcome outcome = Outcome::Waiting;
    QString text;
};

// Sends the stored revision of the order with its own reason and request id. The setting is emptied when the server
// took it or refused it for good (HTTP 400, 403, 409, 422); any other failure, an unreadable setting included,
// keeps it for the next try.
QCoro::Task<RevisionSending> sendWaitingRevision(SyncService& sync, SettingsStore settings, QString orderId,
                                                 QString stored);

// The notice of a sending: "Revisi <number> dibuat sebagai Draft", "Revisi PO ditolak server: " or "Revisi menunggu
// konfirmasi server: " with the advice.
QString revisionSendingNotice(const RevisionSending& sending);

// Asks the server to replace the order by a revised draft. A waiting revision is sent again as it is, without a
// dialog; otherwise the user gives a reason (at least 5 characters after trimming), which is stored with a new
// request id before the first request. Ends with the notice of the sending.
QCoro::Task<> revisePurchaseOrder(SellingContext context, Json order);

}  // namespace tessaly
