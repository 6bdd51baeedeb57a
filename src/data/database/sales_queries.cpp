// The read side of the sales ledger: history, lines, the dashboard summary, upload state, card fees and receivables.

#include "core/clock.h"
#include "core/json.h"
#include "core/text_format.h"
#include "data/database/local_database.h"
#include "data/database/sale_upload_row.h"
#include "data/database/sales_history_query.h"
#include "data/database/sales_store.h"
#include "data/database/sqlite/statement.h"

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tessaly {

namespace {

// The refunds of each sale that has any, added up in one pass over the returns (in sale order, from the open step's
// index) and joined by sale.
const QString kRefundsBySale =
    QStringLiteral("(SELECT sale_id, SUM(refund_amount) AS refund_amount FROM sales_returns GROUP BY sale_id)");

// Sold less returned over the sale's lines; the header's item count for a sale without lines.
const QString kNetItemQuantity = QStringLiteral(
    "COALESCE((SELECT SUM(i.quantity - i.returned_quantity) FROM sale_items i WHERE i.sale_id = s.id), "
    "s.item_count)");

struct SaleTotals {
    qint64 transactions = 0;
    qint64 gross = 0;
    qint64 todayGross = 0;
    double items = 0;
};

// Adds up the branch's counted sales with the net quantities of their lines (the header's item count for a sale
// without lines). Both sides are read in sale id order from their covering indexes and walked side by side, so no
// sale needs a lookup of its own. Within the branch the sales index is ordered by status, then id: each status is a
// run in id order, and when the ids go back at the start of a run, the walk of the lines starts again from there.
// Ids are compared as bytes, the order of SQLite's binary collation on these text columns.
SaleTotals addUpSales(Connection& connection, const QString& branchId, const QString& todayStart)
{
    Statement sales(connection, QStringLiteral("SELECT id, total, item_count, occurred_at >= ?2 FROM sales_history "
                                               "WHERE branch_id = ?1 AND status <> 'VOIDED' ORDER BY status, id"));
    sales.bindAll({branchId, todayStart});
    Statement lines(connection, QStringLiteral("SELECT sale_id, quantity - returned_quantity FROM sale_items "
                                               "WHERE sale_id >= ? ORDER BY sale_id"));
    // Views into the current rows of the two statements (no copy per row); only the previous sale id is kept.
    QByteArrayView lineSale;
    bool moreLines = false;
    const auto nextLine = [&] {
        moreLines = lines.step();
        if (moreLines)
            lineSale = lines.blobView(0);
    };

    SaleTotals totals;
    std::string previousSale;
    while (sales.step()) {
        const QByteArrayView sale = sales.blobView(0);
        if (totals.transactions == 0 || sale < QByteArrayView(previousSale)) {
            lines.reset();
            lines.bind(1, sales.value(0));
            nextLine();
        }
        while (moreLines && lineSale < sale)
            nextLine();
        std::optional<double> netQuantity;
        for (; moreLines && lineSale == sale; nextLine())
            netQuantity = netQuantity.value_or(0) + lines.real(1);

        const qint64 total = sales.integer(1);
        ++totals.transactions;
        totals.gross += total;
        totals.todayGross += sales.integer(3) != 0 ? total : 0;
        totals.items += netQuantity.value_or(double(sales.integer(2)));
        previousSale.assign(sale.data(), size_t(sale.size()));
    }
    return totals;
}

SalesSummary summarise(Connection& connection, const QString& branchId, const QString& todayStart)
{
    const SaleTotals sales = addUpSales(connection, branchId, todayStart);
    // The (few) returns are added up from their side.
    const Row refunds =
        connection
            .query(
                QStringLiteral("SELECT COALESCE(SUM(r.refund_amount), 0) AS refunds, "
                               "COALESCE(SUM(CASE WHEN s.occurred_at >= ?2 THEN r.refund_amount END), 0) "
                               "AS today_refunds FROM sales_returns r CROSS JOIN sales_history s ON s.id = r.sale_id "
                               "WHERE s.branch_id = ?1 AND s.status <> 'VOIDED'"),
                {branchId, todayStart})
            .first();
    return {.transactions = sales.transactions,
            .revenue = sales.gross - refunds.integer(QStringLiteral("refunds")),
            .itemsSold = roundHalfAwayFromZero(sales.items),
            .todayRevenue = sales.todayGross - refunds.integer(QStringLiteral("today_refunds"))};
}

// The exclusive end of a period that includes the whole day of `end`: the next day's midnight as local text.
QString dayAfter(const QString& end)
{
    const Timestamp next = parseIso(end) + std::chrono::hours(24);
    return toIsoLocal(next).left(10) + QStringLiteral("T00:00:00");
}

}  // namespace

const QString kSaleHistoryOrder = QStringLiteral("s.occurred_at DESC, s.rowid DESC");

SaleHistoryFilter saleHistoryFilter(const QString& branchId, const std::optional<QStringList>& onlyIds)
{
    if (!onlyIds)
        return {QStringLiteral("s.branch_id = ?"), {branchId}};
    Json ids = Json::array();
    for (const QString& id : *onlyIds)
        ids.push_back(toStdString(id));
    return {QStringLiteral("s.branch_id = ? AND s.id IN (SELECT value FROM json_each(?))"),
            {branchId, toJsonText(ids)}};
}

SalesHistoryRows querySalesHistory(Connection& connection, const SaleHistoryFilter& filter)
{
    Statement statement(connection,
                        QStringLiteral("SELECT s.rowid, s.*, COALESCE(r.refund_amount, 0) AS refund_amount, "
                                       "%1 AS net_item_quantity FROM sales_history s "
                                       "LEFT JOIN %2 r ON r.sale_id = s.id WHERE %3 ORDER BY %4")
                            .arg(kNetItemQuantity, kRefundsBySale, filter.condition, kSaleHistoryOrder));
    statement.bindAll(filter.arguments);
    SalesHistoryRows sales;
    sales.rows = statement.remainingRows(1, [&] { sales.rowIds.append(statement.integer(0)); });
    return sales;
}

QCoro::Task<QList<Row>> SalesStore::salesHistory(QString branchId)
{
    auto running = m_database.run([branchId](Connection& connection) {
        return querySalesHistory(connection, saleHistoryFilter(branchId, std::nullopt)).rows;
    });
    co_return co_await std::move(running);
}

QCoro::Task<QList<Row>> SalesStore::saleItems(QString saleId)
{
    auto running = m_database.run([saleId](Connection& connection) {
        return connection.query(QStringLiteral("SELECT i.*, COALESCE(p.name, i.product_id) AS name, "
                                               "COALESCE(p.unit, '') AS unit FROM sale_items i "
                                               "LEFT JOIN products p ON p.id = i.product_id WHERE i.sale_id = ? "
                                               "ORDER BY i.id"),
                                {saleId});
    });
    co_return co_await std::move(running);
}

QCoro::Task<SalesSummary> SalesStore::salesSummary(QString branchId)
{
    const QString todayStart = toIsoLocal(startOfLocalDay(m_database.clock().now()));
    auto running = m_database.run(
        [branchId, todayStart](Connection& connection) { return summarise(connection, branchId, todayStart); });
    co_return co_await std::move(running);
}

QCoro::Task<QList<Row>> SalesStore::pendingSale(QString saleId)
{
    auto running = m_database.run([saleId](Connection& connection) {
        return connection.query(QStringLiteral("SELECT * FROM sync_queue WHERE transaction_id = ? AND endpoint = ? "
                                               "AND status = 'pending' LIMIT 1"),
                                {saleId, kSaleUploadEndpoint});
    });
    co_return co_await std::move(running);
}

QCoro::Task<QString> SalesStore::saleSyncStatus(QString saleId)
{
    auto running = m_database.run([saleId](Connection& connection) {
        const QList<Row> rows =
            connection.query(QStringLiteral("SELECT sync_status FROM sales_history WHERE id = ? LIMIT 1"), {saleId});
        return rows.isEmpty() ? QString()
                              : rows.first().optionalText(QStringLiteral("sync_status")).value_or(QString());
    });
    co_return co_await std::move(running);
}

QCoro::Task<QList<Row>> SalesStore::merchantCardFees(QString branchId, QString end, QString start)
{
    const QString endBefore = dayAfter(end);
    auto running = m_database.run([branchId, endBefore, start](Connection& connection) {
        return connection.query(QStringLiteral("SELECT * FROM merchant_card_fees WHERE branch_id = ? "
                                               "AND occurred_at >= ? AND occurred_at < ? ORDER BY occurred_at DESC"),
                                {branchId, start, endBefore});
    });
    co_return co_await std::move(running);
}

QCoro::Task<> SalesStore::markMerchantCardFeeSynced(QString feeId)
{
    auto running = m_database.run([feeId](Connection& connection) {
        connection.execute(QStringLiteral("UPDATE merchant_card_fees SET sync_status = 'synced' WHERE id = ?"),
                           {feeId});
    });
    co_await std::move(running);
}

QCoro::Task<QList<Row>> SalesStore::openReceivables()
{
    auto running = m_database.run([](Connection& connection) {
        return connection.query(
            QStringLiteral("SELECT r.*, COALESCE(sp.name, c.name, r.party_id) AS party_name FROM receivables r "
                           "LEFT JOIN suppliers sp ON r.party_type = 'SUPPLIER' AND sp.id = r.party_id "
                           "LEFT JOIN customers c ON r.party_type = 'CUSTOMER' AND c.id = r.party_id "
                           "WHERE r.status = 'open' ORDER BY r.created_at DESC"));
    });
    co_return co_await std::move(running);
}

QCoro::Task<QList<Row>> SalesStore::openReceivableAmounts()
{
    auto running = m_database.run([](Connection& connection) {
        return connection.query(
            QStringLiteral("SELECT party_type, party_id, amount, paid, source_type, source_id FROM receivables "
                           "WHERE status = 'open'"));
    });
    co_return co_await std::move(running);
}

}  // namespace tessaly
