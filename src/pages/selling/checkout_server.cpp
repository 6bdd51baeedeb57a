/*
 * Passes the checkout's two server questions to the sync client unchanged, moving the owned
 * arguments into the call and returning its task, so any failure or delay is the sync client's
 * own.
 */
#include "pages/selling/checkout_server.h"

#include "data/sync/sync_service.h"

namespace tessaly {

QCoro::Task<qint64> SyncCheckoutServer::resolvePrice(QString productId, QString branchId,
                                                     std::optional<QString> customerId, double quantity)
{
    return m_sync.resolveCheckoutPrice(std::move(productId), std::move(branchId), std::move(customerId), quantity);
}

QCoro::Task<qint64> SyncCheckoutServer::quoteVoucher(QString customerId, QString code, qint64 subtotal)
{
    return m_sync.quoteSaleVoucher(std::move(customerId), std::move(code), subtotal);
}

}  // namespace tessaly
