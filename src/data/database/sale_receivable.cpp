/*
 * Adjusts a sale's open receivable (source SALE, status open or partial) inside the caller's
 * transaction: a void closes it, and a refund cuts its amount down toward what is already paid.
 */
#include "data/database/sale_receivable.h"

#include "data/database/sqlite/connection.h"

namespace tessaly {

namespace {

const QString kOpenSaleReceivable =
    QStringLiteral(" WHERE source_type = 'SALE' AND source_id = ? AND status IN ('open', 'partial')");

}  // namespace

void closeSaleReceivable(Connection& connection, const QString& saleId)
{
    connection.execute(QStringLiteral("UPDATE receivables SET status = 'closed'") + kOpenSaleReceivable, {saleId});
}

// Example: amount 100000, paid 40000, refund 70000 gives amount MAX(40000, 30000) = 40000, and
// status closed because 30000 <= 40000.
void lowerSaleReceivable(Connection& connection, const QString& saleId, qint64 refund)
{
    // Both assignments read the row as it was before the update.
    connection.execute(QStringLiteral("UPDATE receivables SET amount = MAX(paid, amount - ?), "
                                      "status = CASE WHEN amount - ? <= paid THEN 'closed' ELSE status END") +
                           kOpenSaleReceivable,
                       {refund, refund, saleId});
}

}  // namespace tessaly
