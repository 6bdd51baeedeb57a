#include "data/database/sale_history_items.h"

#include "core/json.h"
#include "data/database/local_database.h"

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

const QString kLineColumns = QStringLiteral("SELECT i.* FROM sale_items i ");

// Groups the lines by sale and adds the product's name and unit to each: the product id and an empty unit for a
// product that is gone.
SaleItemsBySale labelledBySale(QList<Row> lines, const ProductLabels& labels)
{
    SaleItemsBySale bySale;
    const QString saleIdColumn = QStringLiteral("sale_id");
    const QString productIdColumn = QStringLiteral("product_id");
    const QString nameColumn = QStringLiteral("name");
    const QString unitColumn = QStringLiteral("unit");
    for (Row& line : lines) {
        const QString productId = line.text(productIdColumn);
        const auto label = labels.constFind(productId);
        const bool known = label != labels.cend();
        line.set(nameColumn, known ? label->first : productId);
        line.set(unitColumn, known ? label->second : QString());
        bySale[line.text(saleIdColumn)].append(std::move(line));
    }
    return bySale;
}

}  // namespace

QCoro::Task<SaleItemsBySale> saleItemsOfBranch(LocalDatabase& database, QString branchId, ProductLabels labels)
{
    auto running = database.run([branchId, labels](Connection& connection) {
        return labelledBySale(
            connection.query(
                kLineColumns + QStringLiteral("WHERE i.sale_id IN (SELECT id FROM sales_history WHERE branch_id = ?) "
                                              "ORDER BY i.id"),
                {branchId}),
            labels);
    });
    co_return co_await std::move(running);
}

QCoro::Task<SaleItemsBySale> saleItemsOfSales(LocalDatabase& database, QStringList saleIds, ProductLabels labels)
{
    if (saleIds.isEmpty())
        co_return SaleItemsBySale();
    Json ids = Json::array();
    for (const QString& id : saleIds)
        ids.push_back(toStdString(id));
    const QString idList = toJsonText(ids);
    auto running = database.run([idList, labels](Connection& connection) {
        return labelledBySale(
            connection.query(
                kLineColumns + QStringLiteral("WHERE i.sale_id IN (SELECT value FROM json_each(?)) ORDER BY i.id"),
                {idList}),
            labels);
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
