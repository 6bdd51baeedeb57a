#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tessaly {

class LocalDatabase;
class SyncService;

// A commercial write that changes money or points outside the outbox and may reach the server although its answer
// is lost (a time-out). Before its first sending it is kept in the settings under `settingKey`
// ("pending_loyalty_voucher_" or "pending_loyalty_points_" and the customer id) with the user's entries, its body
// and its idempotency key; when the user repeats it with equal entries the kept request is sent again unchanged, so
// the server takes it once. It is dropped when the server accepts it or refuses it finally (HTTP 400, 403, 409 or
// 422); any other failure keeps it. `makeBody` makes the body of a new request for the entries.
//
// Returns the server's answer; failures pass to the caller.
QCoro::Task<Json> sendRetainedCommercialWrite(LocalDatabase& database, SyncService& sync, QString settingKey,
                                              QString path, Json entries, std::function<Json()> makeBody);

}  // namespace tessaly
