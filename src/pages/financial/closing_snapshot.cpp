#include "pages/financial/closing_snapshot.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/database/closing_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "data/database/sqlite/connection.h"
#include "domain/sale_history_rules.h"

#include <QHash>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <utility>

namespace tessaly {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// A money cell as a whole number of rupiah; null counts 0.
qint64 closingAmount(const Row& row, const QString& column)
{
    return roundHalfAwayFromZero(row.optionalReal(column).value_or(0));
}

bool isCashMethod(const QString& method)
{
    const QString lower = method.toLower();
    return lower.contains(QLatin1String("tunai")) || lower.contains(QLatin1String("cash"));
}

// Cash in adds, cash out subtracts; only entries paid in cash count.
qint64 closingCashMovements(const QList<Row>& entries)
{
    qint64 sum = 0;
    for (const Row& entry : entries) {
        if (!isCashMethod(entry.optionalText(QStringLiteral("method")).value_or(QString())))
            continue;
        const QString type = entry.optionalText(QStringLiteral("type")).value_or(QString()).toUpper();
        const qint64 amount = closingAmount(entry, QStringLiteral("amount"));
        if (type.contains(QLatin1String("OUT")) || type.contains(QLatin1String("EXPENSE")))
            sum -= amount;
        else if (type.contains(QLatin1String("IN")) || type.contains(QLatin1String("DEPOSIT")))
            sum += amount;
    }
    return sum;
}

// The fields of a sale that its net amounts are worked out from.
Json saleAmounts(const Row& sale)
{
    return Json{{"status", toStdString(sale.text(QStringLiteral("status")))},
                {"total", closingAmount(sale, QStringLiteral("total"))},
                {"tax", closingAmount(sale, QStringLiteral("tax"))},
                {"discount", closingAmount(sale, QStringLiteral("discount"))},
                {"refund_amount", closingAmount(sale, QStringLiteral("refund_amount"))}};
}

ClosingReads readClosingTables(Connection& connection, const QString& branchId, const ClosingWindow& window)
{
    const QList<SqlValue> scope = {branchId, window.start, window.endBefore};
    ClosingReads reads;
    reads.sales = connection.query(
        QStringLiteral("SELECT s.id, s.occurred_at, s.cashier_id, s.payment_method, s.status, s.total, s.tax, "
                       "s.discount, s.subtotal, COALESCE((SELECT SUM(r.refund_amount) FROM sales_returns r "
                       "WHERE r.sale_id = s.id), 0) AS refund_amount FROM sales_history s "
                       "WHERE s.branch_id = ?1 AND s.status <> 'VOIDED' AND s.occurred_at >= ?2 "
                       "AND s.occurred_at < ?3 ORDER BY s.occurred_at, s.id"),
        scope);
    reads.lines = connection.query(
        QStringLiteral("SELECT s.id AS sale_id, COALESCE(p.name, i.product_id) AS product_name, "
                       "i.quantity - i.returned_quantity AS quantity, i.unit_price FROM sales_history s "
                       "JOIN sale_items i ON i.sale_id = s.id LEFT JOIN products p ON p.id = i.product_id "
                       "WHERE s.branch_id = ?1 AND s.status <> 'VOIDED' AND s.occurred_at >= ?2 "
                       "AND s.occurred_at < ?3 ORDER BY s.occurred_at, s.id, i.id"),
        scope);
    reads.expenses =
        closingAmount(connection
                          .query(QStringLiteral("SELECT TOTAL(amount) AS amount FROM expenses WHERE branch_id = ?1 "
                                                "AND occurred_at >= ?2 AND occurred_at < ?3"),
                                 scope)
                          .first(),
                      QStringLiteral("amount"));
    const QList<Row> returns =
        connection.query(QStringLiteral("SELECT refund_amount, refund_method FROM sales_returns WHERE branch_id = ?1 "
                                        "AND occurred_at >= ?2 AND occurred_at < ?3"),
                         scope);
    for (const Row& refund : returns) {
        const qint64 amount = closingAmount(refund, QStringLiteral("refund_amount"));
        reads.returns += amount;
        const QString method = refund.optionalText(QStringLiteral("refund_method")).value_or(QString()).toUpper();
        if (method == QLatin1String("TUNAI") || method == QLatin1String("CASH"))
            reads.cashRefunds += amount;
    }
    reads.openingFloat = closingAmount(
        connection
            .query(QStringLiteral("SELECT TOTAL(opening_cash) AS opening FROM cash_shifts WHERE branch_id = ?1 "
                                  "AND opened_at < ?3 AND (closed_at IS NULL OR closed_at >= ?2)"),
                   scope)
            .first(),
        QStringLiteral("opening"));
    reads.cashTransactions =
        connection.query(QStringLiteral("SELECT type, amount, method FROM cash_transactions WHERE branch_id = ?1 "
                                        "AND occurred_at >= ?2 AND occurred_at < ?3"),
                         scope);
    return reads;
}

Json receiptDetails(const ClosingReads& reads)
{
    QHash<QString, qsizetype> saleAt;
    saleAt.reserve(reads.sales.size());
    for (qsizetype i = 0; i < reads.sales.size(); ++i)
        saleAt.insert(reads.sales.at(i).text(QStringLiteral("id")), i);
    Json details = Json::array();
    for (const Row& line : reads.lines) {
        const QString saleId = line.text(QStringLiteral("sale_id"));
        const Row& sale = reads.sales.at(saleAt.value(saleId));
        const double quantity = line.optionalReal(QStringLiteral("quantity")).value_or(0);
        const qint64 unitPrice = closingAmount(line, QStringLiteral("unit_price"));
        details.push_back(Json{
            {"document_number", toStdString(saleId)},
            {"occurred_at", toStdString(sale.text(QStringLiteral("occurred_at")))},
            {"cashier_name", toStdString(sale.text(QStringLiteral("cashier_id")))},
            {"payment_method", toStdString(sale.text(QStringLiteral("payment_method")))},
            {"product_name", toStdString(line.optionalText(QStringLiteral("product_name")).value_or(QString()))},
            {"quantity", quantity},
            {"unit_price", unitPrice},
            {"line_total", quantity * double(unitPrice)},
            {"receipt_total",
             closingAmount(sale, QStringLiteral("total")) - closingAmount(sale, QStringLiteral("refund_amount"))}});
    }
    return details;
}

}  // namespace

ClosingWindow closingWindow(const QDate& first, const QDate& last)
{
    return {first.toString(kDateFormat), last.toString(kDateFormat), last.addDays(1).toString(kDateFormat)};
}

QString missingCostText()
{
    return QStringLiteral(
        "HPP transaksi lama belum tersedia. Periode ini tidak dapat ditutup sebelum biaya historis direkonsiliasi.");
}

QCoro::Task<ClosingReads> readClosingPeriod(LocalDatabase& database, QString branchId, ClosingWindow window)
{
    auto checking = database.closings().localClosingHasMissingCost(branchId, window.endBefore, window.start);
    if (co_await std::move(checking))
        throw StateError(missingCostText());
    auto reading = database.run(
        [branchId, window](Connection& connection) { return readClosingTables(connection, branchId, window); });
    ClosingReads reads = co_await std::move(reading);
    auto items = database.closings().localClosingItemRows(branchId, window.endBefore, window.start);
    reads.itemRows = co_await std::move(items);
    auto fees = database.sales().merchantCardFees(branchId, window.lastDay, window.start);
    for (const Row& fee : co_await std::move(fees))
        reads.cardFees += closingAmount(fee, QStringLiteral("fee_amount"));
    co_return reads;
}

Json closingSnapshot(const ClosingReads& reads, qint64 countedCash, bool offline, const QString& terminalId)
{
    qint64 revenue = 0;
    qint64 tax = 0;
    qint64 discount = 0;
    qint64 cashSales = 0;
    Json payments = Json::object();
    for (const Row& sale : reads.sales) {
        const Json amounts = saleAmounts(sale);
        const qint64 net = saleNetTotal(amounts);
        revenue += net;
        tax += saleNetTax(amounts);
        discount += saleNetDiscount(amounts);
        QString method = sale.optionalText(QStringLiteral("payment_method")).value_or(QString());
        if (isCashMethod(method))
            cashSales += closingAmount(sale, QStringLiteral("total"));
        if (method.isEmpty())
            method = QStringLiteral("Lainnya");
        Json& paid = payments[toStdString(method)];
        paid = (paid.is_number() ? paid.get<qint64>() : 0) + net;
    }
    Json paymentSummary = Json::array();
    for (const auto& [method, amount] : payments.items())
        paymentSummary.push_back(Json{{"payment_method", method}, {"amount", amount}});

    double quantity = 0;
    qint64 costOfGoods = 0;
    Json items = Json::array();
    for (const Row& item : reads.itemRows) {
        const double qty = item.optionalReal(QStringLiteral("qty")).value_or(0);
        quantity += qty;
        costOfGoods += closingAmount(item, QStringLiteral("hpp"));
        items.push_back(Json{{"name", toStdString(item.optionalText(QStringLiteral("name")).value_or(QString()))},
                             {"qty", qty},
                             {"subtotal", item.optionalReal(QStringLiteral("subtotal")).value_or(0)}});
    }

    const qint64 expenses = reads.expenses + reads.cardFees;
    const qint64 cashMovements = closingCashMovements(reads.cashTransactions);
    const qint64 expectedCash = cashMovements + cashSales + reads.openingFloat - reads.cashRefunds;
    const auto count = qint64(reads.sales.size());
    return Json{{"transaction_count", count},
                {"quantity", quantity},
                {"discount", discount},
                {"returns", reads.returns},
                {"revenue", revenue},
                {"cost_of_goods", costOfGoods},
                {"gross_profit", revenue - costOfGoods},
                {"expenses", expenses},
                {"net_operating_result", revenue - costOfGoods - expenses},
                {"receivables", 0},
                {"payables", 0},
                {"high_value_stock", Json::array()},
                {"previous_revenue", 0},
                {"revenue_change_percent", 0},
                {"tax", tax},
                {"taxes", tax},
                {"expected_cash", expectedCash},
                {"opening_float", reads.openingFloat},
                {"cash_movements", cashMovements},
                {"physical_cash", countedCash},
                {"cash_variance", countedCash - expectedCash},
                {"transactions", count},
                {"discounts", discount},
                {"payments", std::move(payments)},
                {"payment_summary", std::move(paymentSummary)},
                {"items", std::move(items)},
                {"receipt_details", receiptDetails(reads)},
                {"closing_source", offline ? "TERMINAL_LOCAL" : "ONLINE_PENDING"},
                {"terminal_id", toStdString(terminalId)}};
}

Row localClosingRow(const QString& id, const QString& branchId, const QString& periodType, const ClosingWindow& window,
                    qint64 countedCash, const QString& actorId, const QString& createdAt, const Json& snapshot)
{
    const auto figure = [&snapshot](const char* key) { return snapshot.at(key).get<qint64>(); };
    const qint64 expectedCash = figure("expected_cash");
    return Row{{QStringLiteral("id"), id},
               {QStringLiteral("branch_id"), branchId},
               {QStringLiteral("period_type"), periodType},
               {QStringLiteral("period_start"), window.start},
               {QStringLiteral("period_end"), window.lastDay},
               {QStringLiteral("revenue"), figure("revenue")},
               {QStringLiteral("hpp"), figure("cost_of_goods")},
               {QStringLiteral("expenses"), figure("expenses")},
               {QStringLiteral("tax"), figure("tax")},
               {QStringLiteral("expected_cash"), expectedCash},
               {QStringLiteral("counted_cash"), countedCash},
               {QStringLiteral("difference"), countedCash - expectedCash},
               {QStringLiteral("status"), QStringLiteral("LOCAL")},
               {QStringLiteral("actor_id"), actorId},
               {QStringLiteral("created_at"), createdAt},
               {QStringLiteral("sync_status"), QStringLiteral("pending")},
               {QStringLiteral("snapshot"), toJsonText(snapshot)}};
}

QCoro::Task<std::optional<QString>> storeLocalClosing(LocalDatabase& database, const Clock& clock,
                                                      LocalClosingRequest request)
{
    const ClosingWindow window = closingWindow(request.start, request.end);
    auto reading = readClosingPeriod(database, request.branchId, window);
    ClosingReads reads = co_await std::move(reading);
    auto device = readDeviceRecord(database);
    const QString terminalId = (co_await std::move(device)).deviceId;
    const QString id = QStringLiteral("LOCAL-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString createdAt = toIsoLocal(clock.now());
    // Tens of thousands of sale lines: the snapshot and its text are made on the pool, where the reads are let go.
    auto building = runOffThread([reads = std::move(reads), request, window, terminalId, id, createdAt]() mutable {
        const ClosingReads period = std::exchange(reads, {});
        const Json snapshot = closingSnapshot(period, request.countedCash, request.offline, terminalId);
        return localClosingRow(id, request.branchId, request.periodType, window, request.countedCash, request.actorId,
                               createdAt, snapshot);
    });
    Row row = co_await std::move(building);
    auto creating = database.closings().createLocalClosing(std::move(row));
    if (!co_await std::move(creating))
        co_return std::nullopt;
    co_return id;
}

}  // namespace tessaly
