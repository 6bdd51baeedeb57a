/*
 * Supplies the pieces that period reports use to pick a branch's non-voided sales in a time span
 * by comparing time texts, and a cost-of-goods total over those sales.
 */
#include "data/database/period_sales.h"

#include "data/database/sqlite/connection.h"

namespace tessaly {

QString inclusiveEndBound(const QString& end)
{
    // The highest code point: its UTF-8 bytes sort after those of every character that a time text holds.
    return end + QString::fromUcs4(U"\U0010FFFF");
}

const QString kPeriodSalesClause = QStringLiteral(
    "WITH period_sales AS MATERIALIZED (SELECT id FROM sales_history WHERE branch_id = ?3 AND status <> 'VOIDED' "
    "AND occurred_at >= ?1 AND occurred_at < ?2 ORDER BY id) ");

std::optional<qint64> periodCostOfGoods(Connection& connection, const QString& branchId, const QString& start,
                                        const QString& endBound)
{
    // The arguments go in start, endBound, branchId order to match ?1, ?2 and ?3 of
    // kPeriodSalesClause. The query aggregates without GROUP BY, so it always returns exactly one
    // row for first().
    const Row totals =
        connection
            .query(kPeriodSalesClause +
                       QStringLiteral("SELECT COALESCE(SUM(ROUND(MAX(i.quantity - i.returned_quantity, 0) * "
                                      "i.unit_cost_at_sale)), 0) AS cost, "
                                      "COALESCE(SUM(i.id IS NULL OR (i.unit_cost_at_sale IS NULL AND "
                                      "i.quantity - i.returned_quantity > 0)), 0) AS missing "
                                      "FROM period_sales s LEFT JOIN sale_items i ON i.sale_id = s.id"),
                   {start, endBound, branchId})
            .first();
    // missing counts each sale whose LEFT JOIN found no line (i.id is null) and each line with
    // quantity left but a null cost. Either one makes the total unknown.
    if (totals.integer(QStringLiteral("missing")) > 0)
        return std::nullopt;
    const std::optional<double> cost = totals.optionalReal(QStringLiteral("cost"));
    return cost ? qint64(*cost) : 0;
}

}  // namespace tessaly
