#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

namespace tessaly {

class CheckoutDialogs;
class ShellActions;
class Workspace;

// Turns the cart into a recorded sale: checks the branch and the prices, fetches the promotions (3 s) and the
// server's prices (5 s), shows the payment dialog, asks for an approval of a discount above the user's limit,
// shows the review, reserves the promotion or voucher, records the sale, empties the cart and hands the receipt
// over. Returns at once while another checkout runs (WorkspaceData::checkoutInProgress). Refusals end in a
// notice; the cart stays unless the sale was recorded.
QCoro::Task<> checkout(Workspace& workspace, ShellActions& actions, std::unique_ptr<CheckoutDialogs> dialogs);

// The till's checkout over its window; `finished` runs when it has ended, in every outcome.
QCoro::Task<> checkoutOverWindow(Workspace& workspace, ShellActions& actions, QWidget* window,
                                 std::function<void()> finished);

}  // namespace tessaly
