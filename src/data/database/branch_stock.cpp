/*
 * Reads and writes the live quantity of a product per branch and records each change as a
 * stock_movements row. moveBranchStock chains the others: it reads the current quantity, adds the
 * signed change, replaces the branch row, then inserts the movement carrying the new balance.
 */
#include "data/database/branch_stock.h"

#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/sqlite/connection.h"

#include <QUuid>

namespace tessaly {

double branchStock(Connection& connection, const QString& branchId, const QString& productId)
{
    const QList<Row> rows = connection.query(
        QStringLiteral("SELECT quantity FROM branch_inventory WHERE branch_id = ? AND product_id = ? LIMIT 1"),
        {branchId, productId});
    // No row, or a NULL quantity, reads as 0, so a product's first movement starts from nothing.
    return rows.isEmpty() ? 0.0 : rows.first().optionalReal(QStringLiteral("quantity")).value_or(0.0);
}

void setBranchStock(Connection& connection, const Clock& clock, const QString& branchId, const QString& productId,
                    double quantity)
{
    connection.execute(QStringLiteral("INSERT OR REPLACE INTO branch_inventory (branch_id, product_id, quantity, "
                                      "updated_at) VALUES (?, ?, ?, ?)"),
                       {branchId, productId, quantity, toIsoLocal(clock.now())});
}

QString writeStockMovement(Connection& connection, const StockMovementFields& movement, double balanceAfter)
{
    // A given id is kept as it is; an empty one becomes a new UUID without braces.
    const QString id = movement.id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : movement.id;
    connection.execute(QStringLiteral("INSERT INTO stock_movements (id, occurred_at, product_id, branch_id, "
                                      "movement_type, quantity, balance_after, reference_id, note, actor_id) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {id, movement.occurredAt, movement.productId, movement.branchId, movement.movementType,
                        movement.quantity, balanceAfter, movement.referenceId, movement.note, movement.actorId});
    return id;
}

double moveBranchStock(Connection& connection, const Clock& clock, const StockMovementFields& movement)
{
    // Nothing bounds the result. A quantity of 5 with a movement of -3 writes 2, and 1 with -3
    // writes -2, both to branch_inventory and as balance_after.
    const double balance = branchStock(connection, movement.branchId, movement.productId) + movement.quantity;
    setBranchStock(connection, clock, movement.branchId, movement.productId, balance);
    writeStockMovement(connection, movement, balance);
    return balance;
}

}  // namespace tessaly
