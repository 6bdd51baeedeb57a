#include "data/database/sale_changes.h"

#include "data/database/sqlite/connection.h"

namespace tessaly {

namespace {

// The tables a sales history row is read from, and the column that names the sale.
constexpr ChangeSource kSaleSources[] = {
    {"sales_history", "id"},
    {"sale_items", "sale_id"},
    {"sales_returns", "sale_id"},
};

constexpr ChangeRecord kSaleChanges{"sale_changes", kSaleSources};

}  // namespace

SaleChangeMark trackSaleChanges(Connection& connection)
{
    return trackChanges(connection, kSaleChanges);
}

QStringList salesChangedAfter(Connection& connection, qint64 revision)
{
    QStringList ids;
    for (const Row& row : connection.query(keysChangedAfterQuery(kSaleChanges), {revision}))
        ids.append(row.text(QStringLiteral("row_key")));
    return ids;
}

}  // namespace tessaly
