/*
 * Builds checkout test data (cart lines, customers, promotion rows) and a scripted checkout server
 * whose answers wait on the fake clock. Each server call is recorded before its wait, so a test
 * can check what was asked before any answer arrives. The price or voucher answer is settled only
 * after the clock passes the scripted delay, or 100 ms when none is set.
 */
#include "checkout_test_support.h"

#include "core/app_error.h"

#include <nlohmann/json.hpp>

namespace tessaly::testing {

CartItem cartItem(const QString& productId, qint64 price, double quantity)
{
    Product product;
    product.id = productId;
    product.name = QStringLiteral("Produk ") + productId;
    product.price = price;
    product.stock = 1000;
    return CartItem{product, quantity};
}

Customer customer(const QString& id, const QString& name)
{
    Customer c;
    c.id = id;
    // An empty name gives a generated one, for example id "C1" becomes "Pelanggan C1".
    c.name = name.isEmpty() ? QStringLiteral("Pelanggan ") + id : name;
    return c;
}

Json fixedPromotion(const QString& id, qint64 discount)
{
    Json row = Json::object();
    row["id"] = id.toStdString();
    row["name"] = QString(QStringLiteral("Hemat ") + id).toStdString();
    row["active"] = true;
    row["ruleJson"] = Json{{"type", "FIXED"}, {"discountAmount", discount}};
    return row;
}

QCoro::Task<qint64> FakeCheckoutServer::resolvePrice(QString productId, QString branchId,
                                                     std::optional<QString> customerId, double quantity)
{
    priceCalls.append({productId, branchId, customerId, quantity});
    const QString who = customerId.value_or(QString());
    // A customer id with no scripted delay waits 100 ms, and a missing customer uses the "" key
    // for both the delay and the price.
    auto waiting = m_clock.sleep(priceDelays.value(who, std::chrono::milliseconds(100)));
    co_await std::move(waiting);
    // The price is looked up only after the wait, so prices inserted while a request is pending
    // still count; product "A" for customer "C1" reads key "A|C1".
    const auto price = prices.constFind(priceKey(productId, who));
    if (price == prices.cend())
        throw StateError(QStringLiteral("Harga dari server tidak valid"));
    co_return *price;
}

QCoro::Task<qint64> FakeCheckoutServer::quoteVoucher(QString customerId, QString code, qint64 subtotal)
{
    voucherCalls.append({customerId, code, subtotal});
    // The answer is copied before the wait, so changing voucherDiscount while a quote is pending
    // does not change that quote.
    const std::optional<qint64> answer = voucherDiscount;
    auto waiting = m_clock.sleep(voucherDelay);
    co_await std::move(waiting);
    if (!answer)
        throw StateError(QStringLiteral("HTTP 400: voucher tidak berlaku"));
    co_return *answer;
}

}  // namespace tessaly::testing
