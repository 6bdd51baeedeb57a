#pragma once

#include "core/json.h"
#include "pages/selling/checkout_amounts.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The setup holds the promotion rows in a Qt container, which needs the complete type.
#include <nlohmann/json.hpp>

namespace tessaly {

class CheckoutServer;
class Clock;

// The working values of one checkout and the operations the payment dialog shares with the checkout run: the
// priced lines, the customer with its repricing, the voucher and the amounts. Every change goes through update()
// and ends in one changed() signal, on which the dialog redraws. Answers of the server that arrive after
// closeDialog(), or under an older customer, are dropped.
class CheckoutValues final : public QObject {
    Q_OBJECT

public:
    // The prices of all lines are given this long together.
    static constexpr std::chrono::milliseconds kPriceTimeout{5000};

    struct Setup {
        QString branchId;
        QList<CartItem> cartLines;
        QList<Json> promotions;
        bool promotionsAvailable = false;
    };

    CheckoutValues(CheckoutServer& server, Clock& clock, Setup setup, QObject* parent = nullptr);
    ~CheckoutValues() override;

    const CheckoutState& state() const { return m_state; }
    // One change of the working values, then changed().
    void update(const std::function<void(CheckoutState&)>& edit);

    // The checkout's clock time.
    Timestamp now() const;
    const QString& branchId() const { return m_setup.branchId; }
    const QList<CartItem>& cartSnapshot() const { return m_setup.cartLines; }

    // Σ of the priced lines' rounded amounts.
    qint64 subtotal() const;
    // None while a manual discount or a voucher is given; else the best promotion at `at` (now when absent).
    std::optional<CommercialPromotionQuote> promotionFor(const QString& paymentMethod, qint64 manualDiscount,
                                                         std::optional<Timestamp> at = {}) const;
    // Every amount of the sale as it stands at `at` (now when absent).
    CheckoutAmounts amounts(std::optional<Timestamp> at = {}) const;
    QString paymentDetail(const QString& qrisMerchantName) const
    {
        return tessaly::paymentDetail(m_state, qrisMerchantName);
    }

    // The cart snapshot's lines priced by the server for the customer, all asked at once; fails when one line
    // fails or when the batch takes longer than kPriceTimeout.
    QCoro::Task<QList<CartItem>> resolvePrices(std::optional<Customer> customer);
    // Another customer (or none): drops the voucher and the QRIS tick and reprices the lines; only the newest
    // customer's prices are applied.
    QCoro::Task<> selectCustomer(std::optional<Customer> customer);
    // Quotes the typed voucher code (trimmed, upper case) for the customer and applies it, replacing the manual
    // discount; a refusal, a failure or a quote outside 0..subtotal leaves the voucher error.
    QCoro::Task<> applyVoucher();
    // Drops the applied voucher here only; nothing is reserved before the sale.
    void releaseVoucher();
    void choosePaymentMethod(const QString& method);
    // The dialog has closed: answers that arrive later change nothing.
    void closeDialog() { m_dialogOpen = false; }

Q_SIGNALS:
    void changed();

private:
    CheckoutServer& m_server;
    Clock& m_clock;
    Setup m_setup;
    CheckoutState m_state;
    bool m_dialogOpen = true;
};

}  // namespace tessaly
