#pragma once

#include "pages/selling/checkout_dialogs.h"
#include "pages/selling/checkout_values.h"
#include "pages/selling/payment_review.h"
#include "selling_fixture.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tessaly::testing {

// Scripted answers of a checkout's dialogs, and what each was shown. The checkout owns its dialogs, so they
// forward to a script the test keeps.
struct DialogScript {
    bool windowOpen = true;
    // Edits the working values as the cashier would; false cancels. By default pays the total in cash.
    std::function<bool(CheckoutValues&)> pay;
    std::optional<QString> approval = QStringLiteral("APR-1");
    bool reviewConfirms = true;
    std::function<void()> onReview;
    AfterSaleAnswer afterSaleAnswer = AfterSaleAnswer::None;
    std::function<void()> onAfterSale;
    ShareAnswer shareAnswer = ShareAnswer::None;

    // What the payment dialog opened with.
    QList<CheckoutState> paymentStates;
    struct Approval {
        QString transactionId;
        qint64 discount = 0;
        qint64 subtotal = 0;
    };
    QList<Approval> approvals;
    QList<PaymentReviewData> reviews;
    QList<AfterSaleView> afterSales;
    int shares = 0;

    std::unique_ptr<CheckoutDialogs> dialogs();
};

// The dialog of that name over the window, once it is shown.
QDialog* shownDialog(QWidget* window, const QString& name);

// Pays the total in cash.
bool payInCash(CheckoutValues& values);

// The workspace with one product "P1" ("Teh", 10,000, stock 10) twice in the cart.
struct CheckoutFixture : SellingFixture {
    DialogScript script;

    explicit CheckoutFixture(const QString& role = QStringLiteral("Pemilik"), bool linked = true);

    // Starts a checkout; it runs on while the test drives the clock and the event loop.
    QCoro::Task<> start();
    // Runs a checkout to its end.
    void run();
    // Moves the fake clock on and lets what fell due run.
    void advance(std::chrono::milliseconds interval);
    qint64 count(const QString& sql);
    QString text(const QString& sql);
    // "METHOD path" of the requests of sales (claims, releases, uploads), and of the promotions and prices when asked.
    QStringList checkoutRequests(bool withPricing = false) const;
};

}  // namespace tessaly::testing
