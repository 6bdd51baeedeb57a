/*
 * Header-only helpers on SalesFixture. addSale writes one sales_history header with zero total and
 * item count, and addLine attaches sale_items rows to it by sale id. Neither recomputes the header
 * from its lines.
 */
#pragma once

#include "database_test_support.h"
#include "sales_test_fixture.h"

#include <optional>

namespace tessaly::testing {

// A fresh database whose sales are written directly, at the times and with the costs a test needs.
struct PeriodSalesFixture : SalesFixture {
    // Cashier USR-001, total 0, item count 0 and payment 'Tunai' are fixed. A test chooses only
    // the id, time, status and branch.
    void addSale(const QString& id, const QString& occurredAt, const QString& status = QStringLiteral("COMPLETED"),
                 const QString& branchId = QStringLiteral("BRANCH-001"))
    {
        exec(QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, "
                            "payment_method, status) VALUES (?, ?, ?, 'USR-001', 0, 0, 'Tunai', ?)"),
             {id, occurredAt, branchId, status});
    }

    // Quantity and returned quantity are doubles, so fractional amounts can be written. An empty
    // unitCost stores the line with no known cost at sale.
    void addLine(const QString& saleId, const QString& productId, double quantity, qint64 unitPrice, double returned,
                 std::optional<qint64> unitCost)
    {
        // For example, addLine("S1", "P1", 2, 5000, 0, std::nullopt) binds SQL NULL to
        // unit_cost_at_sale instead of a number.
        exec(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, returned_quantity, "
                            "unit_cost_at_sale) VALUES (?, ?, ?, ?, ?, ?)"),
             {saleId, productId, quantity, unitPrice, returned, unitCost ? SqlValue(*unitCost) : SqlValue(nullptr)});
    }
};

}  // namespace tessaly::testing
