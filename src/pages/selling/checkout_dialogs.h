#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace tessaly {

class CheckoutValues;
class ShellActions;
class Workspace;
struct PaymentReviewData;

// What the cashier answers in the after-sale dialog: nothing ("Selesai", Esc or a click outside), printing or
// sharing.
enum class AfterSaleAnswer { None, Print, Share };
// What the cashier answers in the share dialog: nothing, the file's folder ("Aplikasi lain") or WhatsApp.
enum class ShareAnswer { None, Folder, WhatsApp };

// What the after-sale dialog tells.
struct AfterSaleView {
    QString paymentMethod;
    qint64 change = 0;
    // "Cetak Struk" is offered only when the receipt was not printed automatically.
    bool offersPrint = true;
};

// The dialogs of one checkout, each awaited, and whether the window they open over is still there.
class CheckoutDialogs {
public:
    virtual ~CheckoutDialogs() = default;

    virtual bool windowOpen() const = 0;
    // The payment dialog over the working values: true when it was completed.
    virtual QCoro::Task<bool> payment(CheckoutValues& values) = 0;
    // The approval of a manual discount above the user's limit: its id, or nothing.
    virtual QCoro::Task<std::optional<QString>> approveDiscount(QString transactionId, qint64 discount,
                                                                qint64 subtotal) = 0;
    // The review: true when the sale is to be recorded.
    virtual QCoro::Task<bool> review(PaymentReviewData data) = 0;
    virtual QCoro::Task<AfterSaleAnswer> afterSale(AfterSaleView view) = 0;
    virtual QCoro::Task<ShareAnswer> share() = 0;

protected:
    CheckoutDialogs() = default;
    CheckoutDialogs(const CheckoutDialogs&) = default;
    CheckoutDialogs& operator=(const CheckoutDialogs&) = default;
};

// The dialogs over the application window.
std::unique_ptr<CheckoutDialogs> windowCheckoutDialogs(Workspace& workspace, ShellActions& actions, QWidget* window);

// Where a checkout runs: the workspace (gone when the window is), the shell and the dialogs. Notices are shown
// only while the window is open.
class CheckoutWindow {
public:
    CheckoutWindow(Workspace& workspace, ShellActions& actions, CheckoutDialogs& dialogs);

    Workspace& workspace() const;
    ShellActions& actions() const { return m_actions; }
    CheckoutDialogs& dialogs() const { return m_dialogs; }
    // The workspace still exists: the cart, the database and the services may be used.
    bool alive() const;
    // The window is still open: dialogs may be shown and notices given.
    bool shown() const;
    void notify(const QString& text) const;

private:
    QPointer<Workspace> m_workspace;
    ShellActions& m_actions;
    CheckoutDialogs& m_dialogs;
};

}  // namespace tessaly
