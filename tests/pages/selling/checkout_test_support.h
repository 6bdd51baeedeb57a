#pragma once

#include "core/fake_clock.h"
#include "core/json.h"
#include "domain/cart.h"
#include "pages/selling/checkout_server.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>

namespace tessaly::testing {

CartItem cartItem(const QString& productId, qint64 price, double quantity = 1);
Customer customer(const QString& id, const QString& name = {});
// A synced, active server promotion taking `discount` rupiah off any cart.
Json fixedPromotion(const QString& id, qint64 discount);

// The central server as checkout sees it, answering after scripted fake-clock delays.
class FakeCheckoutServer final : public CheckoutServer {
public:
    explicit FakeCheckoutServer(FakeClock& clock) : m_clock(clock) {}

    struct PriceCall {
        QString productId;
        QString branchId;
        std::optional<QString> customerId;
        double quantity = 0;
    };
    struct VoucherCall {
        QString customerId;
        QString code;
        qint64 subtotal = 0;
    };

    // Price of a product for a customer id ("" for none); missing: the product's id fails the request.
    QHash<QString, qint64> prices;
    // Delay of the price answers per customer id ("" for none).
    QHash<QString, std::chrono::milliseconds> priceDelays;
    // The voucher answer: a discount, or nothing for a refusal.
    std::optional<qint64> voucherDiscount;
    std::chrono::milliseconds voucherDelay{100};

    QList<PriceCall> priceCalls;
    QList<VoucherCall> voucherCalls;

    static QString priceKey(const QString& productId, const QString& customerId)
    {
        return productId + QLatin1Char('|') + customerId;
    }

    QCoro::Task<qint64> resolvePrice(QString productId, QString branchId, std::optional<QString> customerId,
                                     double quantity) override;
    QCoro::Task<qint64> quoteVoucher(QString customerId, QString code, qint64 subtotal) override;

private:
    FakeClock& m_clock;
};

}  // namespace tessaly::testing
