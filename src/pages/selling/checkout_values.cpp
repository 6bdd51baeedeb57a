/*
 * Holds one checkout's working state and runs the server questions that reprice the lines and
 * quote a voucher, publishing each change through update() so the dialog redraws on changed(). All
 * line prices are requested at once and gathered in a shared PriceBatch. The batch settles on the
 * first of three events: every answer has arrived, one request failed, or the deadline passed.
 * Before awaiting, each coroutine records the customer generation and a guard pointer. After
 * resuming, it drops its result if the object is gone, the dialog has closed, or a newer customer
 * was chosen.
 */
#include "pages/selling/checkout_values.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "domain/rupiah_amount.h"
#include "pages/selling/checkout_server.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <exception>
#include <memory>

namespace tessaly {

namespace {

// The credit due date is set once, at construction, this many days after the clock's time then.
constexpr std::chrono::days kCreditTerm{30};

QString voucherRefusal()
{
    return QStringLiteral("Voucher belum dapat digunakan. Periksa kode, pelanggan, dan minimum belanja.");
}

// The answers of one batch of price requests. It settles once: when every line has its price, when one line
// fails or when the time is up, whichever comes first; later answers are ignored.
class PriceBatch final : public QObject {
    Q_OBJECT

public:
    // The price slots and the countdown both start at the line count. A zero-line batch could
    // never settle through answer(), which is why resolvePrices returns early for an empty cart.
    explicit PriceBatch(qsizetype lines) : m_prices(lines), m_waiting(lines) {}

    void answer(qsizetype index, qint64 price)
    {
        if (m_settled)
            return;
        m_prices[index] = price;
        // The last outstanding answer settles the batch with no failure. The check above drops
        // answers that arrive after any settlement.
        if (--m_waiting == 0)
            settle(nullptr);
    }
    void settle(std::exception_ptr failure)
    {
        if (m_settled)
            return;
        // The flag is set before the signal, so a handler or a later answer sees the batch as
        // closed and cannot settle it a second time.
        m_settled = true;
        m_failure = std::move(failure);
        Q_EMIT settled();
    }
    bool isSettled() const { return m_settled; }
    // The prices in line order, or the failure that settled the batch.
    const QList<qint64>& prices() const
    {
        // A failed batch rethrows the exception that settled it, so the waiting repricing fails
        // with that error, for example the deadline's NetworkError.
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_prices;
    }

Q_SIGNALS:
    void settled();

private:
    QList<qint64> m_prices;
    qsizetype m_waiting;
    bool m_settled = false;
    std::exception_ptr m_failure;
};

// Holds the batch by shared pointer, so it stays alive until this request ends, even after
// resolvePrices has returned on a failure or a timeout.
QCoro::Task<> collectPrice(std::shared_ptr<PriceBatch> batch, qsizetype index, QCoro::Task<qint64> asking)
{
    std::exception_ptr failure;
    try {
        const qint64 price = co_await std::move(asking);
        batch->answer(index, price);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failing line settles the whole batch with its exception; if the batch had already settled,
    // settle() ignores it.
    if (failure)
        batch->settle(failure);
}

}  // namespace

CheckoutValues::CheckoutValues(CheckoutServer& server, Clock& clock, Setup setup, QObject* parent)
    : QObject(parent), m_server(server), m_clock(clock), m_setup(std::move(setup))
{
    // The lines carry the cart's own prices until a repricing replaces them.
    m_state.pricedLines = m_setup.cartLines;
    m_state.promotionsAvailable = m_setup.promotionsAvailable;
    m_state.dueDate = m_clock.now() + kCreditTerm;
}

CheckoutValues::~CheckoutValues() = default;

void CheckoutValues::update(const std::function<void(CheckoutState&)>& edit)
{
    edit(m_state);
    Q_EMIT changed();
}

Timestamp CheckoutValues::now() const
{
    return m_clock.now();
}

qint64 CheckoutValues::subtotal() const
{
    return linesTotal(m_state.pricedLines);
}

std::optional<CommercialPromotionQuote> CheckoutValues::promotionFor(const QString& paymentMethod,
                                                                     qint64 manualDiscount,
                                                                     std::optional<Timestamp> at) const
{
    // A manual discount or an applied voucher rules out any promotion, so at most one of the three
    // discounts can be active alongside a promotion decision.
    if (manualDiscount != 0 || m_state.voucherCode)
        return std::nullopt;
    return quoteCommercialPromotion(at.value_or(m_clock.now()), m_setup.branchId, m_state.pricedLines, paymentMethod,
                                    m_setup.promotions);
}

CheckoutAmounts CheckoutValues::amounts(std::optional<Timestamp> at) const
{
    const qint64 sum = subtotal();
    // The manual discount is worked out from the typed text and the discount mode against the
    // subtotal. Its value then decides whether a promotion may apply.
    const qint64 manual = manualDiscountOf(m_state.inputs.discount, m_state.discountMode, sum);
    return checkoutAmounts(m_state, sum, manual, promotionFor(m_state.paymentMethod, manual, at));
}

QCoro::Task<QList<CartItem>> CheckoutValues::resolvePrices(std::optional<Customer> customer)
{
    // Every repricing starts from the cart snapshot, not from the current priced lines, so earlier
    // server prices never feed a later request.
    const QList<CartItem> lines = m_setup.cartLines;
    if (lines.isEmpty())
        co_return lines;
    auto batch = std::make_shared<PriceBatch>(lines.size());
    // The deadline callback holds the batch too. If it fires first, it settles the batch with a
    // timeout error, and the answers still outstanding are ignored.
    const auto deadline = m_clock.startTimer(kPriceTimeout, [batch] {
        batch->settle(std::make_exception_ptr(NetworkError(QStringLiteral("Harga belum terjawab (timeout)"))));
    });
    const std::optional<QString> customerId = customer ? std::optional<QString>(customer->id) : std::nullopt;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CartItem& line = lines[i];
        collectPrice(batch, i, m_server.resolvePrice(line.product.id, m_setup.branchId, customerId, line.quantity));
    }
    // Answers may already have settled the batch while the requests were being started, so the
    // signal is awaited only if it has not yet fired.
    if (!batch->isSettled()) {
        auto settled = qCoro(batch.get(), &PriceBatch::settled);
        co_await std::move(settled);
    }
    const QList<qint64>& prices = batch->prices();
    QList<CartItem> priced;
    priced.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        priced.append(CartItem{Product::fromMap(lines[i].product.withPrice(prices[i]).toMap()), lines[i].quantity});
    // The repriced total must still be a valid rupiah amount; otherwise the whole repricing fails
    // with the rupiah refusal.
    if (!isRupiahAmount(double(linesTotal(priced))))
        throw ArgumentError(rupiahAmountRefusal());
    co_return priced;
}

QCoro::Task<> CheckoutValues::selectCustomer(std::optional<Customer> customer)
{
    const auto idOf = [](const std::optional<Customer>& c) { return c ? std::optional<QString>(c->id) : std::nullopt; };
    // Choosing the same customer again, compared by id or none against none, does nothing and
    // keeps the voucher.
    if (idOf(customer) == idOf(m_state.customer))
        co_return;
    // The bumped generation marks this repricing. A later selectCustomer bumps it again, which
    // makes this call drop its result.
    const int generation = m_state.customerGeneration + 1;
    update([&](CheckoutState& s) {
        s.customerGeneration = generation;
        s.customer = customer;
        s.customerPricesLoading = true;
        s.qrisReceived = false;
        s.voucherCode.reset();
        s.voucherDiscount = 0;
        s.voucherError.reset();
    });

    QPointer<CheckoutValues> self(this);
    const QList<CartItem> cartLines = m_setup.cartLines;
    QList<CartItem> lines;
    bool unavailable = false;
    try {
        auto pricing = resolvePrices(customer);
        lines = co_await std::move(pricing);
    } catch (...) {
        // When pricing fails, the lines fall back to the cart's prices and the state is flagged as
        // pricesUnavailable.
        lines = cartLines;
        unavailable = true;
    }
    // Applies nothing if the object was deleted, the dialog closed, or another customer was chosen
    // meanwhile. In that case the loading flag is left to the newer call.
    if (!self || !m_dialogOpen || m_state.customerGeneration != generation)
        co_return;
    update([&](CheckoutState& s) {
        s.pricedLines = lines;
        s.pricesUnavailable = unavailable;
        s.customerPricesLoading = false;
    });
}

QCoro::Task<> CheckoutValues::applyVoucher()
{
    // Nothing happens without a customer, while a voucher is applied, or while a quote is pending,
    // so at most one quote runs at a time.
    if (!m_state.customer || m_state.voucherCode || m_state.voucherChecking)
        co_return;
    const QString code = m_state.inputs.voucherCode.trimmed().toUpper();
    const int generation = m_state.customerGeneration;
    const qint64 sum = subtotal();
    update([](CheckoutState& s) {
        s.voucherChecking = true;
        s.voucherError.reset();
    });

    QPointer<CheckoutValues> self(this);
    std::optional<qint64> discount;
    try {
        auto quoting = m_server.quoteVoucher(m_state.customer->id, code, sum);
        const qint64 quoted = co_await std::move(quoting);
        // A quote below zero or above the subtotal counts as a refusal. With a subtotal of 50000,
        // a quote of 60000 leaves the voucher error.
        if (quoted >= 0 && quoted <= sum)
            discount = quoted;
    } catch (...) {
    }
    if (!self || !m_dialogOpen)
        co_return;
    // If the customer changed during the quote, only the checking flag is cleared, and the answer
    // is discarded.
    const bool current = m_state.customerGeneration == generation;
    update([&](CheckoutState& s) {
        s.voucherChecking = false;
        if (!current)
            return;
        if (!discount) {
            s.voucherError = voucherRefusal();
            return;
        }
        s.voucherCode = code;
        s.voucherDiscount = *discount;
        // The voucher replaces the typed manual discount, which is reset to 0.
        s.inputs.discount = QStringLiteral("0");
        s.qrisReceived = false;
    });
}

void CheckoutValues::releaseVoucher()
{
    update([](CheckoutState& s) {
        s.voucherCode.reset();
        s.voucherDiscount = 0;
        s.voucherError.reset();
        // Any change to the discount or payment clears the QRIS received tick, since the amount or
        // method it confirmed has changed.
        s.qrisReceived = false;
    });
}

void CheckoutValues::choosePaymentMethod(const QString& method)
{
    update([&](CheckoutState& s) {
        s.paymentMethod = method;
        s.qrisReceived = false;
    });
}

}  // namespace tessaly

#include "checkout_values.moc"
#include "moc_checkout_values.cpp"
