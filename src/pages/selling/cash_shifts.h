#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

// The signed-in user's cash shift in the active branch: opens one with the opening cash, or closes the open one
// with the counted cash (and a reason for a difference). Recorded on the device and queued for the server.
QCoro::Task<> shiftDialog(SellingContext context);

// The branch's 30 newest local shifts with their central status; a shift the server wants approved or recounted
// can be acted on from here by the users allowed to.
QCoro::Task<> showShiftHistory(SellingContext context);

// Sends the recount of a shift that the server sent back (record: its central shift).
QCoro::Task<> recountShift(SellingContext context, QString shiftId, Json record);

// Sends a decision on a shift's difference, under a one-time authorisation.
QCoro::Task<> decideShift(SellingContext context, QString shiftId);

// The central status label of a local shift: pending outbox rows first, then the central record (null when the
// server has none), whether the central list could be read.
QString shiftCentralLabel(const QString& shiftId, const QSet<QString>& pendingTransactionIds, const Json& record,
                          bool centralRead);

}  // namespace tessaly
