#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tessaly {

class FinancialManagementPage;

// What the payment of a bill and the settlement of a debit note share: one flow at a time per pending-record key,
// and the record itself, kept in the settings under that key.

// "Catatan pembayaran tertunda tidak valid. …": a stored record that cannot be read blocks its bill.
QString unreadablePendingPaymentText();
// "Selesaikan permintaan pembayaran sebelumnya …": a record may only be sent again by its own user.
QString otherPendingPaymentText();

// Runs the flow that start begins while the key is marked in flight; nothing when a flow of the key is running.
QCoro::Task<> runPaymentFlowOnce(QPointer<FinancialManagementPage> page, QString key,
                                 std::function<QCoro::Task<>()> start);

// The text stored under the key (empty when there is none), or nothing when the settings store failed: that is
// told with storeFailure while the page is shown.
QCoro::Task<std::optional<QString>> readPendingPayment(QPointer<FinancialManagementPage> page, QString key,
                                                       QString storeFailure);
// Stores the text (empty clears the record): false when the settings store failed, told as above.
QCoro::Task<bool> savePendingPayment(QPointer<FinancialManagementPage> page, QString key, QString text,
                                     QString storeFailure);

}  // namespace tessaly
