#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"

#include <qcoro/qcorotask.h>

namespace tessaly {

// Asks the server for the order's one-time supplier approval link (72 hours) and copies it: "Tautan sekali pakai
// disalin. Berlaku sampai <expiresAt>.". Any failure, an answer without a link included, is "Tautan gagal dibuat: "
// with the advice, and the clipboard stays as it was.
QCoro::Task<> copySupplierApprovalLink(SellingContext context, Json order);

}  // namespace tessaly
