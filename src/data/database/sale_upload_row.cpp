/*
 * Builds a sale's upload payload from the sale's JSON form plus a "cashierId" field. It stores the
 * payload in sync_queue as a pending POST to the sales sync endpoint, keyed by the sale's
 * transaction id, with zero attempts and no error.
 */
#include "data/database/sale_upload_row.h"

#include "core/clock.h"
#include "data/database/outbox_writer.h"
#include "data/database/sqlite/connection.h"
#include "domain/offline_sale.h"

#include <nlohmann/json.hpp>

namespace tessaly {

void insertSaleUploadRow(Connection& connection, const Clock& clock, const OfflineSale& sale, const QString& cashierId)
{
    Json payload = sale.toJson();
    payload["cashierId"] = toStdString(cashierId);
    connection.execute(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, method, status, "
                                      "attempts, created_at, last_error) VALUES (?, ?, ?, 'POST', 'pending', 0, ?, "
                                      "NULL)"),
                       {sale.transactionId, toJsonText(payload), kSaleUploadEndpoint, outboxCreatedAt(clock.now())});
}

}  // namespace tessaly
