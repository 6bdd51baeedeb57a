#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

// The text of a draft's limit: "Tanpa batas persetujuan" when its payload has none, else "Batas persetujuan Rp"
// and the limit's digits.
QString draftLimitText(const Json& payload);

// A typed approval limit: empty means none, plain digits a limit of 0 or more; anything else is not valid.
struct TypedDraftLimit {
    bool valid = false;
    std::optional<qint64> limit;
};
TypedDraftLimit typedDraftLimit(const QString& text);

// The list of this device's purchase-order drafts over the window: each draft's state and, by its state, the
// correction of its limit, its print, its archive and, while the server is reachable, its send. A row's buttons are
// disabled while one of its actions runs; every action ends by reading the drafts again. Returns when the list is
// closed.
QCoro::Task<> showLocalPurchaseOrderDrafts(SellingContext context);

}  // namespace tessaly
