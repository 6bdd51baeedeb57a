#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

namespace tessaly {

class Workspace;

// Sends one transfer request: a new one (empty transferId and action) or a step of a transfer. Its idempotency
// key is kept while the try runs and, after a time-out, a lost connection or a server failure (5xx, 429), for the
// same request sent again with the same body, so a retry can never make a second transfer or receipt; a success or
// a refusal lets it go. Fails with what the server or the transport said.
QCoro::Task<> sendStockTransferRequest(Workspace& workspace, QString transferId, QString action, Json body);

// A failure's text as the transfer dialogs show it: its own words, without the "Bad state: " of a refusal.
QString transferFailureText(const std::exception& error);

}  // namespace tessaly
