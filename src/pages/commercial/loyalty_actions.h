#pragma once

#include "core/json.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class CommercialManagementPage;

// The loyalty tab's actions on one account row. Each asks in its dialog, sends the request, stores the local state
// and reloads the page; failures are notices. Vouchers and point changes need the server; consent waits in the
// outbox when the server cannot be reached.
QCoro::Task<> changeLoyaltyConsent(QPointer<CommercialManagementPage> page, Json account, bool granting);
QCoro::Task<> issueLoyaltyVoucher(QPointer<CommercialManagementPage> page, Json account);
QCoro::Task<> adjustLoyaltyPoints(QPointer<CommercialManagementPage> page, Json account);

}  // namespace tessaly
