#include "core/json.h"
#include "core/row_json.h"
#include "data/analytics/analytics_service.h"
#include "data/database/sqlite/connection.h"

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// The completed sales of the period (?1 <= occurred_at < ?2, branch ?3 when given) with their revenue after refunds.
QString keptSalesClause(bool oneBranch)
{
    return QStringLiteral(
               "WITH kept AS (SELECT s.id, s.occurred_at, s.paid, s.discount, s.tax, s.payment_method, "
               "s.total - COALESCE((SELECT SUM(r.refund_amount) FROM sales_returns r WHERE r.sale_id = s.id), 0) "
               "AS net FROM sales_history s WHERE s.occurred_at >= ?1 AND s.occurred_at < ?2 "
               "AND UPPER(s.status) = 'COMPLETED'%1) ")
        .arg(oneBranch ? QStringLiteral(" AND s.branch_id = ?3") : QString());
}

Json analyticsRowsAsJson(const QList<Row>& rows)
{
    Json list = Json::array();
    for (const Row& row : rows)
        list.push_back(rowToJson(row));
    return list;
}

}  // namespace

Json localDashboardOn(Connection& connection, const QString& branchId, const QString& start, const QString& end)
{
    const bool oneBranch = !branchId.isEmpty();
    QList<SqlValue> arguments{start, end};
    if (oneBranch)
        arguments.append(branchId);
    const QString kept = keptSalesClause(oneBranch);
    const auto read = [&](const char* rest) { return connection.query(kept + QString::fromLatin1(rest), arguments); };

    const QList<Row> metrics = read(
        "SELECT COUNT(*) AS total_transactions, COALESCE(SUM(net), 0) AS total_revenue, "
        "COALESCE(SUM(paid), 0) AS total_paid, COALESCE(SUM(discount), 0) AS total_discount, "
        "COALESCE(SUM(tax), 0) AS total_tax FROM kept");
    const QList<Row> trend = read(
        "SELECT DATE(occurred_at) AS date, COUNT(*) AS transactions, SUM(net) AS revenue "
        "FROM kept GROUP BY DATE(occurred_at) ORDER BY DATE(occurred_at)");
    const QList<Row> methods = read(
        "SELECT payment_method, COUNT(*) AS transaction_count, SUM(net) AS total_amount FROM kept "
        "GROUP BY payment_method ORDER BY total_amount DESC");
    // The lines are read sale by sale in the order of the sales' ids, which is the order of the line index, instead
    // of one random look-up per sale; they are summed per product before each product's name is looked up once.
    // The products reach the ordering in the order of their ids, as the grouping by product gave them before.
    const QList<Row> products = read(
        ", kept_ids AS MATERIALIZED (SELECT id FROM kept ORDER BY id), "
        "sold AS MATERIALIZED (SELECT i.product_id, SUM(i.quantity - COALESCE(i.returned_quantity, 0)) AS total_sold, "
        "SUM((i.quantity - COALESCE(i.returned_quantity, 0)) * i.unit_price) AS total_revenue "
        "FROM kept_ids JOIN sale_items i ON i.sale_id = kept_ids.id GROUP BY i.product_id ORDER BY i.product_id) "
        "SELECT p.name AS product_name, p.category AS category, sold.total_sold AS total_sold, "
        "sold.total_revenue AS total_revenue "
        "FROM sold JOIN products p ON p.id = sold.product_id ORDER BY sold.total_sold DESC LIMIT 10");

    Json dashboard = Json::object();
    dashboard["metrics"] = metrics.isEmpty() ? Json::object() : rowToJson(metrics.first());
    dashboard["salesTrend"] = analyticsRowsAsJson(trend);
    dashboard["paymentMethods"] = analyticsRowsAsJson(methods);
    dashboard["topProducts"] = analyticsRowsAsJson(products);
    dashboard["period"] = {{"start", toStdString(start.left(10))}, {"end", toStdString(end.left(10))}};
    dashboard["isLocal"] = true;
    return dashboard;
}

}  // namespace tessaly
