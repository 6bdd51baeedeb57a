#include "core/json.h"
#include "core/row.h"
#include "core/row_json.h"
#include "data/analytics/analytics_service.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/statement.h"

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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
    long double m_real = 0;
    qint64 m_integer = 0;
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

std::string_view analyticsBytes(QByteArrayView bytes)
{
    return {bytes.data(), size_t(bytes.size())};
}

struct ProductSales {
    std::string productId;
    AnalyticsTotal sold;
    AnalyticsTotal revenue;
};

// The sales of the period's products by product id, in a flat table of open addressing over the products' entries:
// a look-up for each of some 300,000 lines touches one small slot and, on a match, the product's entry (its id held
// inline when short), where a map of nodes would reach three places spread over megabytes.
class ProductSalesTable {
public:
    ProductSales& operator[](std::string_view productId)
    {
        if ((m_products.size() + 1) * 2 > m_slots.size())
            grow();
        const size_t hash = std::hash<std::string_view>{}(productId);
        const auto tag = static_cast<quint32>(hash >> 32);
        for (size_t slot = hash & (m_slots.size() - 1);; slot = (slot + 1) & (m_slots.size() - 1)) {
            Slot& probed = m_slots[slot];
            if (probed.product == 0) {
                m_products.push_back({std::string(productId), {}, {}});
                probed = {tag, quint32(m_products.size())};
                return m_products.back();
            }
            if (probed.tag == tag && m_products[probed.product - 1].productId == productId)
                return m_products[probed.product - 1];
        }
    }

    const std::vector<ProductSales>& products() const { return m_products; }

private:
    // A product's entry is at `product` - 1; 0 marks an empty slot.
    struct Slot {
        quint32 tag = 0;
        quint32 product = 0;
    };

    void grow()
    {
        std::vector<Slot> slots(std::max<size_t>(1024, m_slots.size() * 2));
        for (size_t entry = 0; entry < m_products.size(); ++entry) {
            const size_t hash = std::hash<std::string_view>{}(m_products[entry].productId);
            size_t slot = hash & (slots.size() - 1);
            while (slots[slot].product != 0)
                slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = {static_cast<quint32>(hash >> 32), quint32(entry + 1)};
        }
        m_slots = std::move(slots);
    }

    std::vector<Slot> m_slots;
    std::vector<ProductSales> m_products;
};

// The lines of the period's sales, one range of idx_sale_items_period_lines in its order: their sale's time, then
// the sale, as SQL orders text, byte by byte. The period's kept sales, read in the same order, take their lines as
// the range passes them, so no sale is looked up and none is held; the lines of the sales between them are passed
// over.
class PeriodLines {
public:
    // The period as its first two bound values, its start and its end.
    PeriodLines(Connection& connection, const QList<SqlValue>& period)
        : m_lines(connection,
                  QStringLiteral("SELECT sold_at, sale_id, product_id, quantity - COALESCE(returned_quantity, 0), "
                                 "(quantity - COALESCE(returned_quantity, 0)) * unit_price "
                                 "FROM sale_items INDEXED BY idx_sale_items_period_lines "
                                 "WHERE sold_at >= ?1 AND sold_at < ?2 ORDER BY sold_at, sale_id"))
    {
        m_lines.bindAll(period);
        m_more = m_lines.step();
    }

    // Adds the lines of the sale to their products; the sales come in the order of the lines.
    void addLinesOf(QByteArrayView time, QByteArrayView id, ProductSalesTable& products)
    {
        const std::pair sale{analyticsBytes(time), analyticsBytes(id)};
        while (m_more && saleOfLine() < sale)
            m_more = m_lines.step();
        for (; m_more && saleOfLine() == sale; m_more = m_lines.step()) {
            ProductSales& product = products[analyticsBytes(m_lines.blobView(2))];
            product.sold.add(m_lines.value(3));
            product.revenue.add(m_lines.value(4));
        }
    }

private:
    std::pair<std::string_view, std::string_view> saleOfLine() const
    {
        return {analyticsBytes(m_lines.blobView(0)), analyticsBytes(m_lines.blobView(1))};
    }

    Statement m_lines;
    bool m_more = false;
};

struct PeriodFigures {
    Json metrics;
    Json salesTrend = Json::array();
    Json paymentMethods = Json::array();
    ProductSalesTable products;
};

// The metrics, the days and the payment methods of the period from one pass over its sales, and the sales of each
// product from their lines: a grouping query per figure would read them and sort them again each time.
PeriodFigures periodFiguresOn(Connection& connection, const QString& kept, const QList<SqlValue>& arguments)
{
    Statement sales(connection, kept + QStringLiteral("SELECT DATE(occurred_at), payment_method, net, paid, discount, "
                                                      "tax, occurred_at, id FROM kept ORDER BY occurred_at, id"));
    sales.bindAll(arguments);
    PeriodLines lines(connection, arguments.mid(0, 2));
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
        lines.addLinesOf(sales.blobView(6), sales.blobView(7), figures.products);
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

constexpr qsizetype kTopProducts = 10;

// The ten products sold most (after returns), with their names: the most sold first, equal amounts in the order of
// the products' ids; a product no longer on file is left out. A heap gives the products in that order one at a
// time, as many as it takes to find ten still on file.
QList<Row> topProductsOn(Connection& connection, const ProductSalesTable& sales)
{
    using Ranked = const ProductSales*;
    const auto later = [](Ranked a, Ranked b) {
        const int bySold = compareSqlValues(a->sold.value(), b->sold.value());
        return bySold != 0 ? bySold < 0 : a->productId > b->productId;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(sales.products().size());
    for (const ProductSales& product : sales.products())
        ranked.push_back(&product);
    std::make_heap(ranked.begin(), ranked.end(), later);
    Statement named(connection, QStringLiteral("SELECT name, category FROM products WHERE id = ?"));
    QList<Row> top;
    while (!ranked.empty() && top.size() < kTopProducts) {
        std::pop_heap(ranked.begin(), ranked.end(), later);
        const Ranked product = ranked.back();
        ranked.pop_back();
        named.reset();
        named.bind(1, QString::fromUtf8(product->productId.data(), qsizetype(product->productId.size())));
        if (!named.step())
            continue;
        top.append(Row{{QStringLiteral("product_name"), named.value(0)},
                       {QStringLiteral("category"), named.value(1)},
                       {QStringLiteral("total_sold"), product->sold.value()},
                       {QStringLiteral("total_revenue"), product->revenue.value()}});
    }
    return top;
}

}  // namespace

Json localDashboardOn(Connection& connection, const QString& branchId, const QString& start, const QString& end)
{
    const bool oneBranch = !branchId.isEmpty();
    QList<SqlValue> arguments{start, end};
    if (oneBranch)
        arguments.append(branchId);
    PeriodFigures figures = periodFiguresOn(connection, keptSalesClause(oneBranch), arguments);
    const QList<Row> products = topProductsOn(connection, figures.products);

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
