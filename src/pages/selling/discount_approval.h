#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// Asks a second user with an approving role (Workspace::discountApprovers) to approve a manual discount above the
// signed-in user's limit: in a dialog over the window the approver is chosen and types a PIN, a reason is given,
// and the server grants an approval id. `subtotal` is the priced subtotal the limit was weighed against, so the
// server judges the same percentage as the till. Yields nothing when there is no approver (after a notice), when
// the user cancels or when the server's reply carries no approval id.
QCoro::Task<std::optional<QString>> approveSaleDiscount(Workspace& workspace, ShellActions& actions, QWidget* window,
                                                        QString transactionId, qint64 discountAmount, qint64 subtotal);

}  // namespace tessaly
