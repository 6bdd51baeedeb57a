#pragma once

#include "core/json.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace tessaly {

class CommercialManagementPage;

// Receives a new batch through the receive dialog: sent to the server, or kept in the outbox when it cannot be
// reached, then stored in the local batch cache and the page reloaded.
QCoro::Task<> receiveBatch(QPointer<CommercialManagementPage> page);
// Corrects the batch's quantity to the counted one (0 allowed) in the same way.
QCoro::Task<> adjustBatch(QPointer<CommercialManagementPage> page, Json batch);

}  // namespace tessaly
