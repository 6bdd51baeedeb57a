#pragma once

#include "core/json.h"
#include "core/row.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;
class SyncService;
struct SellingContext;

// Stores a request the server did not take as a PENDING local service request of the signed-in user. True when
// stored; when even that fails, the notice "Permintaan tidak terkirim dan tidak tersimpan: " + the error.
QCoro::Task<bool> saveServiceRequestLocally(SellingContext context, QString kind, QString endpoint, QString title,
                                            Json payload);

// Sends one stored request again (a SUPPORT_TICKET without images, or an ACCOUNT_DELETION) and marks it SENT once
// the server took it. Fails with the send's error, or "Jenis permintaan lokal tidak dikenal: <kind>".
QCoro::Task<> sendLocalServiceRequest(SyncService& sync, LocalDatabase& database, Row row);

// "Permintaan layanan lokal": every stored request, newest first, each pending one with its send button.
// Object name "serviceRequestsDialog".
QCoro::Task<> showLocalServiceRequests(SellingContext context);

}  // namespace tessaly
