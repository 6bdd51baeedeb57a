/*
 * Backs the checkout's dialog interface with the real dialogs over one application window. It also
 * wraps the workspace, the shell and those dialogs into the CheckoutWindow a checkout runs in. The
 * window and the workspace are both held through QPointer, so a closed window or a destroyed
 * workspace reads as null instead of being used.
 */
#include "pages/selling/checkout_dialogs.h"

#include "pages/selling/discount_approval.h"
#include "pages/selling/payment_dialog.h"
#include "pages/selling/payment_review.h"
#include "pages/selling/receipt_hand_off_dialogs.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QWidget>

namespace tessaly {

namespace {

class WindowCheckoutDialogs final : public CheckoutDialogs {
public:
    WindowCheckoutDialogs(Workspace& workspace, ShellActions& actions, QWidget* window)
        : m_workspace(workspace), m_actions(actions), m_window(window)
    {
    }

    // Once the QWidget is destroyed, the guarded pointer reads null and this turns false.
    bool windowOpen() const override { return !m_window.isNull(); }

    QCoro::Task<bool> payment(CheckoutValues& values) override
    {
        // Each dialog method forwards to its runner and opens the dialog over m_window as it
        // stands at the call.
        return runPaymentDialog(m_window, values, paymentDialogContext(m_workspace));
    }
    QCoro::Task<std::optional<QString>> approveDiscount(QString transactionId, qint64 discount,
                                                        qint64 subtotal) override
    {
        return approveSaleDiscount(m_workspace, m_actions, m_window, std::move(transactionId), discount, subtotal);
    }
    QCoro::Task<bool> review(PaymentReviewData data) override { return runPaymentReview(m_window, std::move(data)); }
    QCoro::Task<AfterSaleAnswer> afterSale(AfterSaleView view) override
    {
        return runAfterSaleDialog(m_window, std::move(view));
    }
    QCoro::Task<ShareAnswer> share() override { return runShareDialog(m_window); }

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    QPointer<QWidget> m_window;
};

}  // namespace

std::unique_ptr<CheckoutDialogs> windowCheckoutDialogs(Workspace& workspace, ShellActions& actions, QWidget* window)
{
    return std::make_unique<WindowCheckoutDialogs>(workspace, actions, window);
}

// Only the workspace is guarded; actions and dialogs are plain references that must outlive this
// object.
CheckoutWindow::CheckoutWindow(Workspace& workspace, ShellActions& actions, CheckoutDialogs& dialogs)
    : m_workspace(&workspace), m_actions(actions), m_dialogs(dialogs)
{
}

Workspace& CheckoutWindow::workspace() const
{
    return *m_workspace;
}

bool CheckoutWindow::alive() const
{
    return !m_workspace.isNull();
}

bool CheckoutWindow::shown() const
{
    // Dialogs may be shown and notices given only while both the workspace exists and the window
    // is open.
    return alive() && m_dialogs.windowOpen();
}

void CheckoutWindow::notify(const QString& text) const
{
    // A notice given after the window closed is dropped without trace.
    if (shown())
        m_actions.notify(text);
}

}  // namespace tessaly
