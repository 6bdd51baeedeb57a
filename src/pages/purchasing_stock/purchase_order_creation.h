#pragma once

#include "core/json.h"
#include "core/timestamp.h"
#include "pages/purchasing_stock/purchase_dialog.h"
#include "pages/selling/selling_context.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

// The notice that refuses the order of the purchase dialog, or nothing: an amount that is no amount (or passes a
// rupiah amount), a value below 0, or a value above the approval limit.
std::optional<QString> purchaseOrderRefusal(const PurchaseOrderEntries& entries);

// The order as the server takes it and the local draft keeps it, for entries that purchaseOrderRefusal accepts. The
// id is "PO-" and the epoch milliseconds of now; the dates are the entries' local dates.
Json purchaseOrderPayload(const PurchaseOrderEntries& entries, const QString& branchId, Timestamp now);

// Whether a failed send was the server's (or the limit check's) refusal of the order, not a missing connection or
// session: the limit text, or an HTTP status of 400 to 499 other than 401, 408 and 429.
bool isPurchaseOrderRefusal(const QString& failure);

// The save of the order form, while the dialog is open: the order is checked and stored as a PENDING local draft;
// a refusal or a failed store is a notice and false, so the dialog keeps every entry. Once stored, the order is
// sent in the background (sendNewPurchaseOrder) and true is returned.
QCoro::Task<bool> savePurchaseOrder(SellingContext context, PurchaseOrderEntries entries);

// Creates the order of a stored draft on the server and marks the draft SENT: the failure's text, empty when the
// server holds the order. The draft stays as it was when the window closes meanwhile.
QCoro::Task<QString> sendStoredPurchaseOrder(SellingContext context, Json payload);

// Sends a stored draft to the server: SENT and "Draft PO tersimpan; stok belum berubah" on success; otherwise the
// draft stays PENDING with the notice of why. The workspace is not reloaded and no audit entry is written.
QCoro::Task<> sendNewPurchaseOrder(SellingContext context, Json payload);

}  // namespace tessaly
