#pragma once

#include "core/json.h"
#include "core/row.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;

// Requests for the central service portal (a support ticket, an account deletion) that could not be sent, kept
// on the terminal until they are sent again (`local_service_requests`). Pending ones hold back a restore.
class ServiceRequestStore {
public:
    explicit ServiceRequestStore(LocalDatabase& database);

    // Saves the request as PENDING with a new id, together with its SAVE_LOCAL_SERVICE_REQUEST audit row, in one
    // transaction. endpoint: the server path the request was meant for (recorded in the audit row only); kind:
    // SUPPORT_TICKET or ACCOUNT_DELETION; payload: the request body as it would have been sent (an object).
    QCoro::Task<> saveLocalServiceRequest(QString actorId, QString endpoint, QString kind, Json payload, QString title);
    // All seven columns, newest first; with pendingOnly only the PENDING ones.
    QCoro::Task<QList<Row>> localServiceRequests(bool pendingOnly = false);
    // An unknown id changes nothing.
    QCoro::Task<> markLocalServiceRequestSent(QString requestId);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
