/*
 * Builds a product's or a whole branch's stock card. It reads this device's stored movements for
 * the active branch as JSON, then asks the server for its own list and merges the two with
 * mergeStockCardMovements. When the server request throws a std::exception, or the workspace is
 * gone, only the local movements are returned.
 */
#include "workspace/workspace.h"

#include "core/row_json.h"
#include "data/database/stock_store.h"
#include "data/sync/sync_paths.h"
#include "data/sync/sync_service.h"
#include "domain/stock_card_merge.h"

#include <nlohmann/json.hpp>

#include <QPointer>

#include <exception>

namespace tessaly {

namespace {

// Percent-encodes the branch and, when one is given, the product before adding them to the query.
QString stockCardPath(const QString& branchId, const std::optional<QString>& productId)
{
    QString path = QStringLiteral("/stock-card?branchId=") + encodedComponent(branchId);
    if (productId)
        path += QStringLiteral("&productId=") + encodedComponent(*productId);
    return path;
}

}  // namespace

QCoro::Task<QList<Json>> Workspace::loadStockCard(std::optional<QString> productId)
{
    const QPointer<Workspace> self(this);
    // Copied before the first await, so the local read and the server request use the same branch
    // even if the active branch changes in between.
    const QString branchId = m_data.activeBranchId;
    StockStore stock(database());
    auto reading = stock.stockMovements(branchId, productId);
    const QList<Row> localRows = co_await std::move(reading);
    QList<Json> local;
    local.reserve(localRows.size());
    for (const Row& row : localRows)
        local.append(rowToJson(row));
    // If the workspace was destroyed during the local read, the server is not asked.
    if (!self)
        co_return local;
    try {
        auto asking = sync().operationsList(stockCardPath(branchId, productId));
        const QList<Json> central = co_await std::move(asking);
        co_return mergeStockCardMovements(central, local);
    } catch (const std::exception&) {
        // Offline, without a session or refused: this device's movements stand alone.
    }
    co_return local;
}

}  // namespace tessaly
