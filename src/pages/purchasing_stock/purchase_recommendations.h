#pragma once

#include "pages/selling/selling_context.h"

#include <qcoro/qcorotask.h>

namespace tessaly {

// "Rekomendasi Pengadaan", for users with operations rights. Online the server's recommendations for the active
// branch, with a warning while local changes wait to be sent, and "Buat Draf per Pemasok", which creates one draft
// order per preferred supplier on the server, one after the other. A failed order stops the run with a notice; a
// second press goes on from there, skipping the suppliers done and giving a supplier tried before its first id.
// Offline the device's products at or below their minimum stock, for reading only. A failed read is a notice.
QCoro::Task<> showPurchaseRecommendations(SellingContext context);

}  // namespace tessaly
