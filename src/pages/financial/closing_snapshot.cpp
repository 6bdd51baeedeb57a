/*
 * Builds and stores a local closing of one branch's sales over a date window. readClosingPeriod
 * first refuses a period with missing historical cost. It then reads sales, sale lines, expenses,
 * returns, opening cash and cash movements in one database run, and adds item rows and card fees
 * from the stores. closingSnapshot totals these reads into a JSON snapshot, and
 * closingSnapshotText splices the per-line receipt details into the snapshot's text by hand.
 * storeLocalClosing chains these steps, builds the snapshot off the main thread, and saves a LOCAL
 * row pending sync, returning its new id or nothing when the insert fails.
 */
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

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace tessaly {

namespace {

// yyyy-MM-dd text sorts in date order, so the window bounds compare correctly against stored
// timestamps in SQL.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// A money cell as a whole number of rupiah; null counts 0.
qint64 closingAmount(const Row& row, const QString& column)
{
    // Rounded to whole rupiah, halves away from zero: 1250.5 becomes 1251 and -1250.5 becomes
    // -1251.
    return roundHalfAwayFromZero(row.optionalReal(column).value_or(0));
}

bool isCashMethod(const QString& method)
{
    // A case-insensitive substring test, so "Tunai", "CASH" or any method text containing either
    // word counts as cash.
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
        // OUT/EXPENSE is tested first, so a type holding both "OUT" and "IN" subtracts. Types
        // matching neither are skipped. Example: cash IN 100000 and cash OUT 30000 give 70000.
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
    // Amounts are rounded before the net rules in saleNetTotal and its siblings see them.
    return Json{{"status", toStdString(sale.text(QStringLiteral("status")))},
                {"total", closingAmount(sale, QStringLiteral("total"))},
                {"tax", closingAmount(sale, QStringLiteral("tax"))},
                {"discount", closingAmount(sale, QStringLiteral("discount"))},
                {"refund_amount", closingAmount(sale, QStringLiteral("refund_amount"))}};
}

ClosingReads readClosingTables(Connection& connection, const QString& branchId, const ClosingWindow& window)
{
    // ?1 is the branch, ?2 the first day inclusive, and ?3 the day after the last day, exclusive.
    // Every timestamp on the last day therefore falls inside the window.
    const QList<SqlValue> scope = {branchId, window.start, window.endBefore};
    ClosingReads reads;
    // Voided sales are left out. Each sale carries the sum of its returns' refunds, 0 when it has
    // none.
    reads.sales = connection.query(
        QStringLiteral("SELECT s.id, s.occurred_at, s.cashier_id, s.payment_method, s.status, s.total, s.tax, "
                       "s.discount, s.subtotal, COALESCE((SELECT SUM(r.refund_amount) FROM sales_returns r "
                       "WHERE r.sale_id = s.id), 0) AS refund_amount FROM sales_history s "
                       "WHERE s.branch_id = ?1 AND s.status <> 'VOIDED' AND s.occurred_at >= ?2 "
                       "AND s.occurred_at < ?3 ORDER BY s.occurred_at, s.id"),
        scope);
    // Quantity is net of returned units, and a product missing from products is named by its id.
    // The same ordering as the sales query keeps each sale's lines adjacent, which
    // appendReceiptDetails needs.
    reads.lines = connection.query(
        QStringLiteral("SELECT s.id AS sale_id, COALESCE(p.name, i.product_id) AS product_name, "
                       "i.quantity - i.returned_quantity AS quantity, i.unit_price FROM sales_history s "
                       "JOIN sale_items i ON i.sale_id = s.id LEFT JOIN products p ON p.id = i.product_id "
                       "WHERE s.branch_id = ?1 AND s.status <> 'VOIDED' AND s.occurred_at >= ?2 "
                       "AND s.occurred_at < ?3 ORDER BY s.occurred_at, s.id, i.id"),
        scope);
    // SQLite's TOTAL yields 0.0 over no rows, unlike SUM, so the single result row always holds a
    // number.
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
        // Unlike isCashMethod, only a refund method that is exactly TUNAI or CASH, in any case,
        // counts as cash paid out of the drawer.
        if (method == QLatin1String("TUNAI") || method == QLatin1String("CASH"))
            reads.cashRefunds += amount;
    }
    // Counts every shift overlapping the window: opened before its end and either still open or
    // closed on or after its start.
    reads.openingFloat = closingAmount(
        connection
            .query(QStringLiteral("SELECT TOTAL(opening_cash) AS opening FROM cash_shifts WHERE branch_id = ?1 "
                                  "AND opened_at < ?3 AND (closed_at IS NULL OR closed_at >= ?2)"),
                   scope)
            .first(),
        QStringLiteral("opening"));
    // The raw rows are kept here; closingCashMovements sorts them into in and out later.
    reads.cashTransactions =
        connection.query(QStringLiteral("SELECT type, amount, method FROM cash_transactions WHERE branch_id = ?1 "
                                        "AND occurred_at >= ?2 AND occurred_at < ?3"),
                         scope);
    return reads;
}

// The sale lines are most of a closing's text, tens of thousands of them: they are written straight into it, in the
// form the JSON serializer gives (its escapes, reals with their ".0"), without a JSON value per line in between.
void appendClosingJsonString(std::string& out, const QString& text)
{
    // Escapes byte by byte over UTF-8. Bytes of multibyte characters pass through unescaped, as
    // the serializer leaves them.
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    std::array<char, 8> escape{};
                    std::snprintf(escape.data(), escape.size(), "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                    out += escape.data();
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void appendClosingJsonInteger(std::string& out, qint64 value)
{
    // 24 characters hold any qint64, whose longest form is 20 characters with the sign.
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), written.ptr);
}

void appendClosingJsonReal(std::string& out, double value)
{
    // A whole number below 10^15, the usual quantity or total, is its digits and ".0"; the serializer writes the rest.
    if (value != 0 && std::abs(value) < 1e15 && value == std::trunc(value)) {
        appendClosingJsonInteger(out, qint64(value));
        out += ".0";
        return;
    }
    // Zero, fractional and very large values take the serializer's own form.
    out += Json(value).dump();
}

// The receipt_details list: one object per sale line, the sale's own fields written once per sale.
void appendReceiptDetails(std::string& out, const QList<Row>& sales, const QList<Row>& lines)
{
    // Sale id to its index in sales, so each line finds its sale's fields without a search.
    QHash<QString, qsizetype> saleAt;
    saleAt.reserve(sales.size());
    for (qsizetype i = 0; i < sales.size(); ++i)
        saleAt.insert(sales.at(i).text(QStringLiteral("id")), i);
    std::string saleHead;
    std::string saleTail;
    QString currentSale;
    out += '[';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Row& line = lines.at(i);
        const QString saleId = line.text(QStringLiteral("sale_id"));
        // A new sale's head and tail text are built once and reused for all its lines. A sale with
        // 3 lines yields 3 objects sharing the same document_number through payment_method fields
        // and the same receipt_total.
        if (i == 0 || saleId != currentSale) {
            currentSale = saleId;
            const Row& sale = sales.at(saleAt.value(saleId));
            saleHead = "{\"document_number\":";
            appendClosingJsonString(saleHead, saleId);
            saleHead += ",\"occurred_at\":";
            appendClosingJsonString(saleHead, sale.text(QStringLiteral("occurred_at")));
            saleHead += ",\"cashier_name\":";
            appendClosingJsonString(saleHead, sale.text(QStringLiteral("cashier_id")));
            saleHead += ",\"payment_method\":";
            appendClosingJsonString(saleHead, sale.text(QStringLiteral("payment_method")));
            saleHead += ",\"product_name\":";
            // receipt_total is the sale's total minus its refunds: 100000 with 20000 refunded
            // gives 80000.
            saleTail = ",\"receipt_total\":";
            appendClosingJsonInteger(saleTail, closingAmount(sale, QStringLiteral("total")) -
                                                   closingAmount(sale, QStringLiteral("refund_amount")));
            saleTail += '}';
        }
        // A missing quantity counts as 0, making its line_total 0 as well.
        const double quantity = line.optionalReal(QStringLiteral("quantity")).value_or(0);
        const qint64 unitPrice = closingAmount(line, QStringLiteral("unit_price"));
        if (i > 0)
            out += ',';
        out += saleHead;
        appendClosingJsonString(out, line.optionalText(QStringLiteral("product_name")).value_or(QString()));
        out += ",\"quantity\":";
        appendClosingJsonReal(out, quantity);
        out += ",\"unit_price\":";
        appendClosingJsonInteger(out, unitPrice);
        out += ",\"line_total\":";
        // line_total is kept as a real: 2.5 units at 4000 writes 10000.0.
        appendClosingJsonReal(out, quantity * double(unitPrice));
        out += saleTail;
    }
    out += ']';
}

}  // namespace

ClosingWindow closingWindow(const QDate& first, const QDate& last)
{
    // endBefore is the day after the last day, so a single-day window has first equal to last and
    // ends at the next day.
    return {first.toString(kDateFormat), last.toString(kDateFormat), last.addDays(1).toString(kDateFormat)};
}

QString missingCostText()
{
    return QStringLiteral(
        "HPP transaksi lama belum tersedia. Periode ini tidak dapat ditutup sebelum biaya historis direkonsiliasi.");
}

QCoro::Task<ClosingReads> readClosingPeriod(LocalDatabase& database, QString branchId, ClosingWindow window)
{
    // Refuses the period before any table is read, throwing a StateError with missingCostText when
    // historical cost is missing.
    auto checking = database.closings().localClosingHasMissingCost(branchId, window.endBefore, window.start);
    if (co_await std::move(checking))
        throw StateError(missingCostText());
    auto reading = database.run(
        [branchId, window](Connection& connection) { return readClosingTables(connection, branchId, window); });
    ClosingReads reads = co_await std::move(reading);
    auto items = database.closings().localClosingItemRows(branchId, window.endBefore, window.start);
    reads.itemRows = co_await std::move(items);
    // Merchant card fees are summed into cardFees, which closingSnapshot adds to expenses.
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
        // Revenue, tax and discount use the net amounts of the sale history rules. Cash sales use
        // the gross total, because cash refunds are subtracted separately in expectedCash.
        const qint64 net = saleNetTotal(amounts);
        revenue += net;
        tax += saleNetTax(amounts);
        discount += saleNetDiscount(amounts);
        QString method = sale.optionalText(QStringLiteral("payment_method")).value_or(QString());
        if (isCashMethod(method))
            cashSales += closingAmount(sale, QStringLiteral("total"));
        // Sales without a payment method are grouped under "Lainnya".
        if (method.isEmpty())
            method = QStringLiteral("Lainnya");
        Json& paid = payments[toStdString(method)];
        // A method's entry is null when operator[] first creates it, so its sum starts from 0.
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

    // Expenses include the merchant card fees.
    const qint64 expenses = reads.expenses + reads.cardFees;
    const qint64 cashMovements = closingCashMovements(reads.cashTransactions);
    // Opening float plus cash sales plus cash movements, minus cash refunds. Example: 500000 +
    // 2000000 + (-150000) - 50000 = 2300000.
    const qint64 expectedCash = cashMovements + cashSales + reads.openingFloat - reads.cashRefunds;
    const auto count = qint64(reads.sales.size());
    // tax/taxes, discount/discounts and transaction_count/transactions carry the same values under
    // both names, which the report's two-name lookups read. receipt_details stays empty here for
    // closingSnapshotText to fill.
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
                {"receipt_details", Json::array()},
                {"closing_source", offline ? "TERMINAL_LOCAL" : "ONLINE_PENDING"},
                {"terminal_id", toStdString(terminalId)}};
}

QString closingSnapshotText(const Json& snapshot, const QList<Row>& sales, const QList<Row>& lines)
{
    // The empty array's key is searched in the dumped text so the receipt lines can be written
    // into its place.
    static const std::string kEmptyDetails = "\"receipt_details\":[]";
    const std::string figures = snapshot.dump();
    // Keys are written with their quotes and text values escaped, so only the key itself matches.
    const std::size_t at = figures.rfind(kEmptyDetails) + kEmptyDetails.size() - 2;
    std::string text;
    // A sale line takes some 300 bytes of text.
    text.reserve(figures.size() + std::size_t(lines.size()) * 320);
    text.append(figures, 0, at);
    appendReceiptDetails(text, sales, lines);
    text.append(figures, at + 2);
    // The assembled UTF-8 text is returned as a QString for the row's snapshot column.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

Row localClosingRow(const QString& id, const QString& branchId, const QString& periodType, const ClosingWindow& window,
                    qint64 countedCash, const QString& actorId, const QString& createdAt, const Json& snapshot,
                    const QString& snapshotText)
{
    // at() throws on an absent key. Every key read here is set as an integer by closingSnapshot.
    const auto figure = [&snapshot](const char* key) { return snapshot.at(key).get<qint64>(); };
    const qint64 expectedCash = figure("expected_cash");
    // difference is recomputed the same way as the snapshot's cash_variance: counted cash minus
    // expected cash.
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
               {QStringLiteral("snapshot"), snapshotText}};
}

QCoro::Task<std::optional<QString>> storeLocalClosing(LocalDatabase& database, const Clock& clock,
                                                      LocalClosingRequest request)
{
    // The window is derived from the request's first and last day.
    const ClosingWindow window = closingWindow(request.start, request.end);
    auto reading = readClosingPeriod(database, request.branchId, window);
    ClosingReads reads = co_await std::move(reading);
    auto device = readDeviceRecord(database);
    const QString terminalId = (co_await std::move(device)).deviceId;
    // A fresh UUID behind the "LOCAL-" prefix gives each stored closing its own id.
    const QString id = QStringLiteral("LOCAL-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString createdAt = toIsoLocal(clock.now());
    // Tens of thousands of sale lines: the snapshot and its text are made on the pool, where the reads are let go.
    auto building = runOffThread([reads = std::move(reads), request, window, terminalId, id, createdAt]() mutable {
        // std::exchange moves the reads out of the lambda's capture, leaving the capture empty.
        const ClosingReads period = std::exchange(reads, {});
        const Json snapshot = closingSnapshot(period, request.countedCash, request.offline, terminalId);
        return localClosingRow(id, request.branchId, request.periodType, window, request.countedCash, request.actorId,
                               createdAt, snapshot, closingSnapshotText(snapshot, period.sales, period.lines));
    });
    Row row = co_await std::move(building);
    auto creating = database.closings().createLocalClosing(std::move(row));
    // A failed insert gives nullopt; the id is returned only for a stored row.
    if (!co_await std::move(creating))
        co_return std::nullopt;
    co_return id;
}

}  // namespace tessaly
