#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace tessaly {

struct SellingContext;

// The message a deletion request is shared with, four lines: the heading, "Referensi: " + the request number
// (or "menunggu sinkronisasi"), the contact's address and "Alasan: " + the reason (or "-").
QString accountDeletionShareMessage(const QString& requestNumber, const QString& contactEmail, const QString& reason);

// Whether the trimmed address looks like an e-mail address: one "@", no spaces, a dot after the "@".
bool isAcceptedDeletionContact(const QString& trimmedAddress);

// "Permintaan Penghapusan Akun": the contact's address and an optional reason, sent to the server or stored on this
// device, then "Bagikan permintaan" to send a copy by e-mail or WhatsApp. Object names "accountDeletionDialog" and
// "accountDeletionShare"; "Batal" is the default button.
QCoro::Task<> requestAccountDeletion(SellingContext context);

// Sends (or stores) the request of the trimmed address and reason and offers to share it.
QCoro::Task<> submitAccountDeletion(SellingContext context, QString contactEmail, QString reason);

}  // namespace tessaly
