#pragma once

#include <QString>

namespace tessaly {

class Clock;
class Connection;
struct OfflineSale;

inline const QString kSaleUploadEndpoint = QStringLiteral("/api/v1/sync/sales");

// Inserts the sale's upload row (its upload form with "cashierId" appended, pending, POST) inside the caller's
// transaction. A plain insert: an outbox row with the sale's id already there fails it.
void insertSaleUploadRow(Connection& connection, const Clock& clock, const OfflineSale& sale, const QString& cashierId);

}  // namespace tessaly
