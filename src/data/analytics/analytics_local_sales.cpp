#include "core/json.h"
#include "core/row.h"
#include "core/row_json.h"
#include "data/analytics/analytics_service.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/statement.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <vector>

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

// A total made as SQL's COALESCE(SUM(x), 0) makes it, for figures summed here instead of in a query: the exact
// integer while every value is an integer, else the floating total of them all, added in long double as SQLite
// adds them. No value at all gives the integer 0.
class AnalyticsTotal {
public:
    void add(const SqlValue& value)
    {
        if (const auto* integer = std::get_if<qint64>(&value)) {
            m_real += static_cast<long double>(*integer);
            m_floating = m_floating || __builtin_add_overflow(m_integer, *integer, &m_integer);
        } else if (const auto* real = std::get_if<double>(&value)) {
            m_real += *real;
            m_floating = true;
        }
    }

    SqlValue value() const { return m_floating ? SqlValue(static_cast<double>(m_real)) : SqlValue(m_integer); }

private:
    qint64 m_integer = 0;
    long double m_real = 0;
    bool m_floating = false;
};

// The sales of one day or one payment method.
struct AnalyticsGroup {
    qint64 transactions = 0;
    AnalyticsTotal revenue;
};

struct AnalyticsKeyOrder {
    bool operator()(const SqlValue& a, const SqlValue& b) const { return compareSqlValues(a, b) < 0; }
};

Json analyticsRowsAsJson(const QList<Row>& rows)
{
    Json list = Json::array();
    for (const Row& row : rows)
        list.push_back(rowToJson(row));
    return list;
}

using AnalyticsGroups = std::map<SqlValue, AnalyticsGroup, AnalyticsKeyOrder>;

struct PeriodFigures {
    Json metrics;
    Json salesTrend = Json::array();
    Json paymentMethods = Json::array();
};

// The metrics, the days and the payment methods of the period from one pass over its sales: a grouping query per
// figure would read them and sort them again each time.
PeriodFigures periodFiguresOn(Connection& connection, const QString& kept, const QList<SqlValue>& arguments)
{
    Statement sales(
        connection,
        kept + QStringLiteral("SELECT DATE(occurred_at), payment_method, net, paid, discount, tax FROM kept"));
    sales.bindAll(arguments);
    qint64 transactions = 0;
    AnalyticsTotal revenue;
    AnalyticsTotal paid;
    AnalyticsTotal discount;
    AnalyticsTotal tax;
    AnalyticsGroups days;
    AnalyticsGroups methods;
    PeriodFigures figures;
    while (sales.step()) {
        const SqlValue net = sales.value(2);
        ++transactions;
        revenue.add(net);
        paid.add(sales.value(3));
        discount.add(sales.value(4));
        tax.add(sales.value(5));
        for (AnalyticsGroup* group : {&days[sales.value(0)], &methods[sales.value(1)]}) {
            ++group->transactions;
            group->revenue.add(net);
        }
    }

    figures.metrics = rowToJson(Row{{QStringLiteral("total_transactions"), transactions},
                                    {QStringLiteral("total_revenue"), revenue.value()},
                                    {QStringLiteral("total_paid"), paid.value()},
                                    {QStringLiteral("total_discount"), discount.value()},
                                    {QStringLiteral("total_tax"), tax.value()}});
    for (const auto& [date, day] : days)
        figures.salesTrend.push_back(rowToJson(Row{{QStringLiteral("date"), date},
                                                   {QStringLiteral("transactions"), day.transactions},
                                                   {QStringLiteral("revenue"), day.revenue.value()}}));
    // Largest amount first; methods of equal amounts the later name first, as SQLite's sorter gave them when a
    // query ordered them.
    std::vector<std::pair<SqlValue, AnalyticsGroup>> byAmount(methods.rbegin(), methods.rend());
    std::stable_sort(byAmount.begin(), byAmount.end(), [](const auto& a, const auto& b) {
        return compareSqlValues(a.second.revenue.value(), b.second.revenue.value()) > 0;
    });
    for (const auto& [method, sold] : byAmount)
        figures.paymentMethods.push_back(rowToJson(Row{{QStringLiteral("payment_method"), method},
                                                       {QStringLiteral("transaction_count"), sold.transactions},
                                                       {QStringLiteral("total_amount"), sold.revenue.value()}}));
    return figures;
}

}  // namespace

Json localDashboardOn(Connection& connection, const QString& branchId, const QString& start, const QString& end)
{
    const bool oneBranch = !branchId.isEmpty();
    QList<SqlValue> arguments{start, end};
    if (oneBranch)
        arguments.append(branchId);
    const QString kept = keptSalesClause(oneBranch);
    PeriodFigures figures = periodFiguresOn(connection, kept, arguments);
    // The lines are read sale by sale in the order of the sales' ids, which is the order of the line index, instead
    // of one random look-up per sale; they are summed per product before each product's name is looked up once.
    // The products reach the ordering in the order of their ids, as the grouping by product gave them before.
    const QList<Row> products = connection.query(
        kept +
            QStringLiteral(
                ", kept_ids AS MATERIALIZED (SELECT id FROM kept ORDER BY id), "
                "sold AS MATERIALIZED (SELECT i.product_id, SUM(i.quantity - COALESCE(i.returned_quantity, 0)) "
                "AS total_sold, SUM((i.quantity - COALESCE(i.returned_quantity, 0)) * i.unit_price) AS total_revenue "
                "FROM kept_ids JOIN sale_items i ON i.sale_id = kept_ids.id GROUP BY i.product_id ORDER BY "
                "i.product_id) "
                "SELECT p.name AS product_name, p.category AS category, sold.total_sold AS total_sold, "
                "sold.total_revenue AS total_revenue "
                "FROM sold JOIN products p ON p.id = sold.product_id ORDER BY sold.total_sold DESC LIMIT 10"),
        arguments);

    Json dashboard = Json::object();
    dashboard["metrics"] = std::move(figures.metrics);
    dashboard["salesTrend"] = std::move(figures.salesTrend);
    dashboard["paymentMethods"] = std::move(figures.paymentMethods);
    dashboard["topProducts"] = analyticsRowsAsJson(products);
    dashboard["period"] = {{"start", toStdString(start.left(10))}, {"end", toStdString(end.left(10))}};
    dashboard["isLocal"] = true;
    return dashboard;
}

}  // namespace tessaly
