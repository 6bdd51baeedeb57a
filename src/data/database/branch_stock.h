#pragma once

#include <QString>

namespace tessaly {

class Clock;
class Connection;

// Live stock is the quantity of a product per branch in branch_inventory. These writers run inside the
// transaction of the operation that changes stock, so a read, its write and the movement row are one atomic step.

// The branch quantity of the product; 0 when the branch has no row for it.
double branchStock(Connection& connection, const QString& branchId, const QString& productId);

// Writes (insert or replace) the branch quantity of the product, stamping updated_at with now as local time.
void setBranchStock(Connection& connection, const Clock& clock, const QString& branchId, const QString& productId,
                    double quantity);

// One movement of goods: a stock_movements row without its balance.
struct StockMovementFields {
    // Local time without a zone (toIsoLocal).
    QString occurredAt;
    QString branchId;
    QString productId;
    // SALE, VOID, SALE_RETURN, PURCHASE or PURCHASE_RETURN.
    QString movementType;
    // The signed change of the branch quantity: positive for goods coming in, negative for goods going out.
    double quantity = 0.0;
    QString referenceId;
    QString note;
    QString actorId;
    // The movement's own id; empty for a new UUID v4. A return's movement carries the return's id, so the stock
    // card and the return point at each other.
    QString id = {};
};

// Inserts one stock_movements row with the given balance; returns its id.
QString writeStockMovement(Connection& connection, const StockMovementFields& movement, double balanceAfter);

// The whole pattern of a movement: reads the branch quantity, adds the signed change, writes the new quantity and
// the movement row with it as balance_after. Returns the new quantity.
double moveBranchStock(Connection& connection, const Clock& clock, const StockMovementFields& movement);

}  // namespace tessaly
