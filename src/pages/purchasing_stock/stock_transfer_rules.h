#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// What the stock transfer and variance dialogs read of the server's objects and of typed entries, without widgets.
// Server values of any kind are shown as text; missing ones as the dialogs' defaults.

// The steps a transfer's status offers: REQUESTED approve and reject, APPROVED dispatch, IN_TRANSIT and
// PARTIAL_RECEIVED receive, any other status none.
enum class TransferAction { Approve, Reject, Dispatch, Receive };
QList<TransferAction> transferActions(const Json& transfer);
// The path word of the step ("approve", "reject", "dispatch", "receive").
QString transferActionPath(TransferAction action);
// The button text ("Setujui"/"Approve", "Tolak"/"Reject", "Kirim"/"Send", "Terima"/"Accept").
QString transferActionText(TransferAction action);

// The transfers whose sending or receiving branch (the snake_case key, else the camelCase one, as text) is the
// branch, in the server's order.
QList<Json> transfersOfBranch(const QList<Json>& transfers, const QString& branchId);
// "<product_id> · <quantity> unit".
QString transferTitle(const Json& transfer);
// "<from> → <to>", then "<status> · dikirim <n> · diterima <n> · selisih <n>", then the note, on three lines;
// missing quantities read 0.
QString transferSubtitle(const Json& transfer);

// The request's body: the active branch as sender, the quantity as a number, the note trimmed.
Json transferRequestBody(const QString& fromBranchId, const QString& toBranchId, const QString& productId,
                         double quantity, const QString& note);
// A typed quantity ("," read as ".") when it is a finite number above 0.
std::optional<double> positiveTypedQuantity(const QString& text);

// What is on its way: dispatched_quantity − received_quantity, each read as a number (0 when absent).
double outstandingTransferQuantity(const Json& transfer);
// "Alasan selisih minimal 5 karakter" for a last receipt below the outstanding quantity whose trimmed note is
// shorter than 5 characters; nothing otherwise.
std::optional<QString> transferReceiptRefusal(double quantity, double outstanding, bool finalReceipt,
                                              const QString& note);
// The receipt's body: {quantity, finalReceipt, note (trimmed)}.
Json transferReceiptBody(double quantity, bool finalReceipt, const QString& note);
// A reason or note is long enough with 5 characters after trimming.
bool isTransferReasonLongEnough(const QString& text);

// The variances whose branch (branch_id, else branchId, as text) is the branch, in the server's order.
QList<Json> variancesOfBranch(const QList<Json>& variances, const QString& branchId);
// product_name, else product_id.
QString varianceTitle(const Json& variance);
// "Cabang <branch> · Selisih <difference> unit", then "Transaksi <sale> · <reason>".
QString varianceSubtitle(const Json& variance);

}  // namespace tessaly
