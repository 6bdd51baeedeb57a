/*
 * Supports the checkout run tests with scripted dialogs and a ready-made fixture. ScriptedDialogs
 * implements CheckoutDialogs by recording each call into a DialogScript the test keeps and
 * returning that script's answers. This lets the checkout own its dialogs while the test still
 * reads what each one was shown. CheckoutFixture puts one product in the cart twice and starts
 * checkout with those dialogs. It also advances the fake clock, queries the database and filters
 * the fake server's requests.
 */
#include "checkout_run_support.h"

#include "core/row.h"
#include "data/database/sqlite/connection.h"
#include "pages/selling/checkout_amounts.h"
#include "pages/selling/checkout_run.h"
#include "support/await_task.h"
#include "support/event_wait.h"

#include <QCoreApplication>

namespace tessaly::testing {

namespace {

class ScriptedDialogs final : public CheckoutDialogs {
public:
    // Holds only a reference, so the DialogScript must outlive every dialogs object made from it.
    explicit ScriptedDialogs(DialogScript& script) : m_script(script) {}

    bool windowOpen() const override { return m_script.windowOpen; }
    QCoro::Task<bool> payment(CheckoutValues& values) override
    {
        // The state is recorded before the answer is chosen, so the test sees what the dialog
        // opened with even when pay cancels. Without a pay function, the dialog pays the total in
        // cash.
        m_script.paymentStates.append(values.state());
        co_return m_script.pay ? m_script.pay(values) : payInCash(values);
    }
    QCoro::Task<std::optional<QString>> approveDiscount(QString transactionId, qint64 discount,
                                                        qint64 subtotal) override
    {
        m_script.approvals.append({transactionId, discount, subtotal});
        co_return m_script.approval;
    }
    QCoro::Task<bool> review(PaymentReviewData data) override
    {
        m_script.reviews.append(data);
        // The hook runs while the review is "open", letting a test change the workspace at that
        // moment.
        if (m_script.onReview)
            m_script.onReview();
        co_return m_script.reviewConfirms;
    }
    QCoro::Task<AfterSaleAnswer> afterSale(AfterSaleView view) override
    {
        m_script.afterSales.append(view);
        if (m_script.onAfterSale)
            m_script.onAfterSale();
        co_return m_script.afterSaleAnswer;
    }
    QCoro::Task<ShareAnswer> share() override
    {
        ++m_script.shares;
        co_return m_script.shareAnswer;
    }

private:
    DialogScript& m_script;
};

}  // namespace

std::unique_ptr<CheckoutDialogs> DialogScript::dialogs()
{
    // Each call makes a fresh dialogs object bound to the same script, so repeated runs keep
    // adding to one record.
    return std::make_unique<ScriptedDialogs>(*this);
}

QDialog* shownDialog(QWidget* window, const QString& name)
{
    return shownChild<QDialog>(window, name);
}

bool payInCash(CheckoutValues& values)
{
    const qint64 total = values.amounts().total;
    // The cash received is written as the plain decimal total, so it covers the total exactly and
    // leaves no change.
    values.update([total](CheckoutState& state) { state.inputs.cashReceived = QString::number(total); });
    return true;
}

CheckoutFixture::CheckoutFixture(const QString& role, bool linked) : SellingFixture(role, linked)
{
    addProduct(QStringLiteral("P1"), QStringLiteral("Teh"), 10000, 10);
    // The first product in the list is the "P1" just added. Setting its quantity to 2 makes a
    // 20,000 subtotal.
    const Product product = workspace->data().productList.first();
    workspace->updateCart([&product](Cart& cart) { cart.setQuantity(product, 2); });
}

QCoro::Task<> CheckoutFixture::start()
{
    // The returned task keeps the checkout running while the test advances the clock. run()
    // instead waits for it to finish.
    return checkout(*workspace, *actions, script.dialogs());
}

void CheckoutFixture::run()
{
    awaitTask(start());
}

void CheckoutFixture::advance(std::chrono::milliseconds interval)
{
    clock.advance(interval);
    // Events are processed once after the clock moves, so timers that fell due can fire before the
    // test checks.
    QCoreApplication::processEvents();
}

qint64 CheckoutFixture::count(const QString& statement)
{
    return awaitTask(database.run([statement](Connection& connection) {
        // Reads the first column of the first row as an integer; std::get throws if that value
        // holds any other alternative.
        return std::get<qint64>(connection.query(statement).first().values().at(0));
    }));
}

QString CheckoutFixture::text(const QString& statement)
{
    return awaitTask(database.run([statement](Connection& connection) {
        const QList<Row> rows = connection.query(statement);
        // No rows, or a non-string first value such as NULL, reads as an empty string.
        if (rows.isEmpty() || !std::holds_alternative<QString>(rows.first().values().at(0)))
            return QString();
        return std::get<QString>(rows.first().values().at(0));
    }));
}

QStringList CheckoutFixture::checkoutRequests(bool withPricing) const
{
    QStringList requests;
    for (const FakeRequest& request : server.requests()) {
        const QString path = request.path();
        const bool pricing =
            path == QLatin1String("/api/v1/commercial/promotions") || path == QLatin1String("/api/v1/pricing/resolve");
        // The sync/sales prefix covers the promotion and voucher claims, their releases and the
        // sale upload. Pricing requests join only when asked for.
        if ((pricing && withPricing) || path.startsWith(QLatin1String("/api/v1/sync/sales")))
            requests.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + path);
    }
    return requests;
}

}  // namespace tessaly::testing
