#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class SyncService;

// What a checkout asks the central server while the payment dialog is open.
class CheckoutServer {
public:
    virtual ~CheckoutServer() = default;

    // The price of one line for the branch and the customer (none: walk-in).
    virtual QCoro::Task<qint64> resolvePrice(QString productId, QString branchId, std::optional<QString> customerId,
                                             double quantity) = 0;
    // The discount of the customer's voucher on the subtotal; fails when the server refuses it.
    virtual QCoro::Task<qint64> quoteVoucher(QString customerId, QString code, qint64 subtotal) = 0;

protected:
    CheckoutServer() = default;
    CheckoutServer(const CheckoutServer&) = default;
    CheckoutServer& operator=(const CheckoutServer&) = default;
};

// The checkout's questions asked through the sync client.
class SyncCheckoutServer final : public CheckoutServer {
public:
    explicit SyncCheckoutServer(SyncService& sync) : m_sync(sync) {}

    QCoro::Task<qint64> resolvePrice(QString productId, QString branchId, std::optional<QString> customerId,
                                     double quantity) override;
    QCoro::Task<qint64> quoteVoucher(QString customerId, QString code, qint64 subtotal) override;

private:
    SyncService& m_sync;
};

}  // namespace tessaly
