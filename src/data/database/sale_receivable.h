#pragma once

#include <QString>

namespace tessaly {

class Connection;

// The open receivable of a credit sale (status open or partial) follows what happens to the sale afterwards. Both
// run inside the transaction of the void or the return.

// A voided sale owes nothing: its open receivable is closed.
void closeSaleReceivable(Connection& connection, const QString& saleId);

// A refund lowers what the sale's open receivable still asks for (amount − paid) by its amount, never below zero;
// a receivable with nothing left open is closed.
void lowerSaleReceivable(Connection& connection, const QString& saleId, qint64 refund);

}  // namespace tessaly
