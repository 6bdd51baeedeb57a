// The read side of the sales ledger: history, lines, the dashboard summary, upload state, card fees and receivables.

#include "core/clock.h"
#include "core/json.h"
#include "core/text_format.h"
#include "data/database/local_database.h"
#include "data/database/sale_line_times.h"
#include "data/database/sale_upload_row.h"
#include "data/database/sales_history_query.h"
#include "data/database/sales_store.h"
#include "data/database/sqlite/statement.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

namespace {

// The refunds of each sale that has any, added up in one pass over the returns (in sale order, from the open step's
// index) and joined by sale.
const QString kRefundsBySale =
    QStringLiteral("(SELECT sale_id, SUM(refund_amount) AS refund_amount FROM sales_returns GROUP BY sale_id)");

// Works the summary out in two queries over the same set of sales: the branch's sales whose status
// is not VOIDED. Revenue is gross less refunds; for example, a gross of 100000 with 15000 refunded
// gives 85000. Today's refunds follow the time of the sale, not of the return, so a return made
// today against yesterday's sale lowers `revenue` but leaves `todayRevenue` alone.
SalesSummary summarise(Connection& connection, const QString& branchId, const QString& todayStart)
{
    // A CASE without ELSE is NULL for sales before todayStart, and SUM skips NULLs. COALESCE turns
    // the NULL sum of no rows into 0. The aggregate always yields exactly one row, so `.first()`
    // has a row even for a branch with no sales. The text comparison only holds if todayStart is
    // written in the same form as occurred_at.
    const Row sales =
        connection
            .query(QStringLiteral("SELECT COUNT(*) AS transactions, COALESCE(SUM(total), 0) AS gross, "
                                  "COALESCE(SUM(CASE WHEN occurred_at >= ?2 THEN total END), 0) AS today_gross, "
                                  "COALESCE(SUM(net_item_quantity), 0) AS items FROM sales_history "
                                  "WHERE branch_id = ?1 AND status <> 'VOIDED'"),
                   {branchId, todayStart})
            .first();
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
    // The quantities are summed as reals and rounded once. Three lines of 0.4 give 1.2, which
    // rounds to 1; rounding each line first would give 0.
    return {.transactions = sales.integer(QStringLiteral("transactions")),
            .revenue = sales.integer(QStringLiteral("gross")) - refunds.integer(QStringLiteral("refunds")),
            .itemsSold = roundHalfAwayFromZero(sales.real(QStringLiteral("items"))),
            .todayRevenue =
                sales.integer(QStringLiteral("today_gross")) - refunds.integer(QStringLiteral("today_refunds"))};
}

// The exclusive end of a period that includes the whole day of `end`: the next day's midnight as local text.
QString dayAfter(const QString& end)
{
    // Adds 24 hours and keeps only the first ten characters of the local text, the date, then
    // appends midnight. An end on some day at 15:30 becomes that day plus one at 15:30, and then
    // plus one at T00:00:00. A text that parseIso rejects fails here.
    const Timestamp next = parseIso(end) + std::chrono::hours(24);
    return toIsoLocal(next).left(10) + QStringLiteral("T00:00:00");
}

}  // namespace

// rowid breaks ties between sales stored with the same occurred_at, so the one inserted later
// comes first.
const QString kSaleHistoryOrder = QStringLiteral("s.occurred_at DESC, s.rowid DESC");

// Without ids the condition has one placeholder; with ids it has two. The whole list travels as a
// single JSON array text, so any number of ids binds the same way. An empty list gives `[]`, which
// matches no sale.
SaleHistoryFilter saleHistoryFilter(const QString& branchId, const std::optional<QStringList>& onlyIds)
{
    if (!onlyIds)
        return {QStringLiteral("s.branch_id = ?"), {branchId}};
    Json ids = Json::array();
    for (const QString& id : *onlyIds)
        ids.push_back(toStdString(id));
    // The plus keeps the branch off the index choice: SQLite, above all without statistics of a new index, may
    // otherwise read every sale of the branch to find the few changed ones.
    return {QStringLiteral("+s.branch_id = ? AND s.id IN (SELECT value FROM json_each(?))"),
            {branchId, toJsonText(ids)}};
}

// rowid is selected first, as column 0, ahead of `s.*`. The LEFT JOIN keeps sales that have no
// returns, and COALESCE gives them a refund_amount of 0. The query text has no placeholders of its
// own, so the filter's `?` marks are the only ones and are bound in order.
SalesHistoryRows querySalesHistory(Connection& connection, const SaleHistoryFilter& filter)
{
    Statement statement(connection,
                        QStringLiteral("SELECT s.rowid, s.*, COALESCE(r.refund_amount, 0) AS refund_amount "
                                       "FROM sales_history s LEFT JOIN %1 r ON r.sale_id = s.id WHERE %2 ORDER BY %3")
                            .arg(kRefundsBySale, filter.condition, kSaleHistoryOrder));
    statement.bindAll(filter.arguments);
    SalesHistoryRows sales;
    // The callback runs once per row and reads column 0, so rowIds lines up index for index with
    // rows.
    sales.rows = statement.remainingRows(1, [&] { sales.rowIds.append(statement.integer(0)); });
    return sales;
}

// Passes no id list, so the filter covers the whole branch; the rowIds are dropped.
QCoro::Task<QList<Row>> SalesStore::salesHistory(QString branchId)
{
    // The lambda captures branchId by value, so it owns its copy for as long as the queued work
    // runs.
    auto running = m_database.run([branchId](Connection& connection) {
        return querySalesHistory(connection, saleHistoryFilter(branchId, std::nullopt)).rows;
    });
    co_return co_await std::move(running);
}

// The LEFT JOIN keeps lines whose product row no longer exists. sale_items.id is AUTOINCREMENT, so
// ordering by it gives the order in which the lines were inserted.
QCoro::Task<QList<Row>> SalesStore::saleItems(QString saleId)
{
    auto running = m_database.run([saleId](Connection& connection) {
        return connection.query(QStringLiteral("SELECT %1, COALESCE(p.name, i.product_id) AS name, "
                                               "COALESCE(p.unit, '') AS unit FROM sale_items i "
                                               "LEFT JOIN products p ON p.id = i.product_id WHERE i.sale_id = ? "
                                               "ORDER BY i.id")
                                    .arg(kSaleLineColumns),
                                {saleId});
    });
    co_return co_await std::move(running);
}

// todayStart is taken from the database's clock before the work is queued. It is then passed to
// summarise as local ISO text, to be compared with occurred_at.
QCoro::Task<SalesSummary> SalesStore::salesSummary(QString branchId)
{
    const QString todayStart = toIsoLocal(startOfLocalDay(m_database.clock().now()));
    auto running = m_database.run(
        [branchId, todayStart](Connection& connection) { return summarise(connection, branchId, todayStart); });
    co_return co_await std::move(running);
}

// transaction_id is the primary key of sync_queue, so the result has at most one row. A row with
// this id but another endpoint, or a status other than pending, gives an empty list.
QCoro::Task<QList<Row>> SalesStore::pendingSale(QString saleId)
{
    auto running = m_database.run([saleId](Connection& connection) {
        return connection.query(QStringLiteral("SELECT * FROM sync_queue WHERE transaction_id = ? AND endpoint = ? "
                                               "AND status = 'pending' LIMIT 1"),
                                {saleId, kSaleUploadEndpoint});
    });
    co_return co_await std::move(running);
}

// No such sale gives an empty list and so a null QString. A NULL column would also give an empty
// string, through value_or.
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

// end is turned into the next day's midnight before the work is queued. start is bound as given
// and is inclusive; the computed end is exclusive. The parameters arrive as (end, start) but are
// bound in the order start, then end.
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

// An id that matches no fee row updates nothing.
QCoro::Task<> SalesStore::markMerchantCardFeeSynced(QString feeId)
{
    auto running = m_database.run([feeId](Connection& connection) {
        connection.execute(QStringLiteral("UPDATE merchant_card_fees SET sync_status = 'synced' WHERE id = ?"),
                           {feeId});
    });
    co_await std::move(running);
}

// Each join carries its party_type in its ON clause, so a supplier and a customer that share an id
// never mix. The name falls back to party_id when neither row exists.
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

// Matches the same `status = 'open'` rows as openReceivables, with no joins and no ORDER BY.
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
