#include "data/database/sale_history_items.h"

#include "core/json.h"
#include "data/database/local_database.h"

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

const QString kLineColumns = QStringLiteral(
    "SELECT i.*, COALESCE(p.name, i.product_id) AS name, COALESCE(p.unit, '') AS unit FROM sale_items i "
    "LEFT JOIN products p ON p.id = i.product_id ");

SaleItemsBySale groupBySale(const QList<Row>& lines)
{
    SaleItemsBySale bySale;
    const QString saleIdColumn = QStringLiteral("sale_id");
    for (const Row& line : lines)
        bySale[line.text(saleIdColumn)].append(line);
    return bySale;
}

}  // namespace

QCoro::Task<SaleItemsBySale> saleItemsOfBranch(LocalDatabase& database, QString branchId)
{
    auto running = database.run([branchId](Connection& connection) {
        return groupBySale(connection.query(
            kLineColumns + QStringLiteral("WHERE i.sale_id IN (SELECT id FROM sales_history WHERE branch_id = ?) "
                                          "ORDER BY i.id"),
            {branchId}));
    });
    co_return co_await std::move(running);
}

QCoro::Task<SaleItemsBySale> saleItemsOfSales(LocalDatabase& database, QStringList saleIds)
{
    if (saleIds.isEmpty())
        co_return SaleItemsBySale();
    Json ids = Json::array();
    for (const QString& id : saleIds)
        ids.push_back(toStdString(id));
    const QString idList = toJsonText(ids);
    auto running = database.run([idList](Connection& connection) {
        return groupBySale(connection.query(
            kLineColumns + QStringLiteral("WHERE i.sale_id IN (SELECT value FROM json_each(?)) ORDER BY i.id"),
            {idList}));
    });
    co_return co_await std::move(running);
}

QCoro::Task<ProductLabels> productLabels(LocalDatabase& database)
{
    auto running = database.run([](Connection& connection) {
        ProductLabels labels;
        const QString id = QStringLiteral("id");
        const QString name = QStringLiteral("name");
        const QString unit = QStringLiteral("unit");
        for (const Row& row : connection.query(QStringLiteral("SELECT id, name, unit FROM products")))
            labels.insert(row.text(id), {row.text(name), row.text(unit)});
        return labels;
    });
    co_return co_await std::move(running);
}

}  // namespace tessaly
