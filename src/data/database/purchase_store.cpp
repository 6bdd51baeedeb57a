/*
 * Validates and records local purchases, records returns to the supplier, and merges the server's
 * purchases into the local tables. savePurchase and returnPurchaseItem check their input on the
 * caller's side first, so bad input throws before any database work is queued. The writes then run
 * on the database's connection inside one transaction each: recordPurchase writes the header,
 * lines, product costs, stock movements, audit row, payable and upload, and recordReturn re-reads
 * the stored purchase, prior returns and branch stock before changing anything.
 * applyRemotePurchases replaces each server purchase and its lines unless a local upload for the
 * same id is still unsent, and logs and skips the malformed ones.
 */
#include "data/database/purchase_store.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/row_json.h"
#include "core/text_format.h"
#include "data/database/audit_writer.h"
#include "data/database/branch_stock.h"
#include "data/database/local_database.h"
#include "data/database/outbox_writer.h"
#include "data/database/sqlite/transaction.h"
#include "domain/json_reading.h"
#include "domain/line_amount.h"
#include "domain/row_fields.h"
#include "domain/rupiah_amount.h"

#include <QDebug>
#include <QSet>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace tessaly {

namespace {

// The sync_queue endpoint for a purchase upload; its queue row is keyed by the purchase id itself.
const QString kPurchaseEndpoint = QStringLiteral("/api/v1/purchasing/purchases");

// One checked line of a purchase being recorded.
struct PurchaseLine {
    QString productId;
    // Positive and finite once checkedLines accepts the line; it may be fractional.
    double quantity = 0;
    // Whole rupiah, zero or more once checked.
    qint64 unitCost = 0;
    // The quantity as the caller gave it (2 stays 2, 2.0 stays 2.0), for the upload.
    Json givenQuantity;
};

// Every line check in checkedLines shares this one message, and [[noreturn]] lets each check stand
// as a bare if without an else.
[[noreturn]] void refuseLine()
{
    throw ArgumentError(QStringLiteral("Barang pembelian tidak valid"));
}

// The unit cost as whole rupiah, a fraction cut off; nothing when missing or not finite. A text is a TypeError.
std::optional<qint64> unitCostOf(const Row& line)
{
    const QString column = QStringLiteral("unit_cost");
    const SqlValue value = line.value(column);
    // A real is truncated toward zero, so 1500.9 gives 1500 and -2.7 gives -2, which checkedLines
    // then refuses as negative.
    if (const auto* real = std::get_if<double>(&value)) {
        if (!std::isfinite(*real))
            return std::nullopt;
        // Bounded by 2^53 so that line amounts and their sum stay exact and cannot overflow.
        constexpr double limit = double(qint64(1) << 53);
        return qint64(std::clamp(std::trunc(*real), -limit, limit));
    }
    // Integers and missing values go through optionalInteger.
    return line.optionalInteger(column);
}

// Turns the caller's rows into PurchaseLines, throwing on the first bad line so that no partial
// list ever comes back.
QList<PurchaseLine> checkedLines(const QList<Row>& lines)
{
    QList<PurchaseLine> checked;
    QSet<QString> seen;
    for (const Row& line : lines) {
        // product_id and the original quantity are read from the row's JSON form, and quantity and
        // unit_cost from the row itself.
        const Json given = rowToJson(line);
        PurchaseLine result;
        result.productId = jsonTextOrEmpty(jsonMember(given, "product_id"));
        // A blank id, or a product already used by an earlier line, refuses the whole purchase, so
        // each product appears at most once in a locally recorded purchase.
        if (result.productId.trimmed().isEmpty() || seen.contains(result.productId))
            refuseLine();
        const std::optional<double> quantity = line.optionalReal(QStringLiteral("quantity"));
        // A missing, zero, negative, NaN or infinite quantity is refused.
        if (!quantity || !std::isfinite(*quantity) || *quantity <= 0)
            refuseLine();
        const std::optional<qint64> unitCost = unitCostOf(line);
        if (!unitCost || *unitCost < 0)
            refuseLine();
        seen.insert(result.productId);
        result.quantity = *quantity;
        result.unitCost = *unitCost;
        // Kept in its JSON form so the upload sends the number exactly as the caller gave it,
        // rather than the double stored locally.
        result.givenQuantity = jsonMember(given, "quantity");
        checked.append(result);
    }
    return checked;
}

// Header checks come before the line checks; paid must lie between 0 and total, so the unpaid rest
// is never negative.
QList<PurchaseLine> checkedPurchase(const QList<Row>& lines, const Purchase& purchase)
{
    if (!purchase.date || purchase.supplierId.trimmed().isEmpty() || purchase.branchId.trimmed().isEmpty() ||
        lines.isEmpty() || purchase.total < 0 || purchase.paid < 0 || purchase.paid > purchase.total)
        throw ArgumentError(QStringLiteral("Data pembelian tidak valid"));
    const QList<PurchaseLine> checked = checkedLines(lines);
    qint64 total = 0;
    // The stored total must equal the sum of lineAmount over the checked lines exactly; a
    // difference of even one rupiah refuses the purchase.
    for (const PurchaseLine& line : checked)
        total += lineAmount(line.quantity, line.unitCost);
    if (total != purchase.total)
        throw ArgumentError(QStringLiteral("Total pembelian tidak cocok dengan rincian barang"));
    return checked;
}

// The upload of a purchase: it carries neither the total nor the status, which the server derives.
Json purchaseUpload(const Purchase& purchase, const QList<PurchaseLine>& lines)
{
    // Item keys are camelCase for the server, while the local tables use snake_case.
    Json items = Json::array();
    for (const PurchaseLine& line : lines) {
        items.push_back(Json{
            {"productId", toStdString(line.productId)},
            {"quantity", line.givenQuantity},
            {"unitCost", line.unitCost},
        });
    }
    // purchasedAt is sent as UTC, whereas recordPurchase stores the local ISO form; *purchase.date
    // relies on checkedPurchase having refused a missing date.
    return Json{
        {"id", toStdString(purchase.id)},
        {"supplierId", toStdString(purchase.supplierId)},
        {"branchId", toStdString(purchase.branchId)},
        {"purchasedAt", toStdString(toIsoUtc(*purchase.date))},
        {"paid", purchase.paid},
        {"note", toStdString(purchase.note)},
        {"items", std::move(items)},
    };
}

// Expects lines and purchase already accepted by checkedPurchase. It runs on the database
// connection and writes everything or nothing.
void recordPurchase(Connection& connection, const Clock& clock, const QString& actorId,
                    const QList<PurchaseLine>& lines, const Purchase& purchase)
{
    // This one local date is used for the header, the movements, the audit row and the payable;
    // only the upload's created_at is taken from the clock.
    const QString date = toIsoLocal(*purchase.date);
    Transaction transaction(connection);
    // The status is stored as the caller gives it; the upload leaves it out for the server to
    // derive.
    connection.execute(QStringLiteral("INSERT INTO purchases (id, supplier_id, branch_id, date, total, paid, status, "
                                      "note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {purchase.id, purchase.supplierId, purchase.branchId, date, purchase.total, purchase.paid,
                        purchase.status, purchase.note});
    for (const PurchaseLine& line : lines) {
        connection.execute(QStringLiteral("INSERT INTO purchase_items (purchase_id, product_id, quantity, unit_cost) "
                                          "VALUES (?, ?, ?, ?)"),
                           {purchase.id, line.productId, line.quantity, line.unitCost});
        // The cost is the last purchase price, for the product in every branch.
        connection.execute(QStringLiteral("UPDATE products SET cost = ? WHERE id = ?"),
                           {line.unitCost, line.productId});
        // Each line adds its quantity to the purchase's branch through a PURCHASE movement
        // referenced by the purchase id.
        moveBranchStock(connection, clock,
                        {.occurredAt = date,
                         .branchId = purchase.branchId,
                         .productId = line.productId,
                         .movementType = QStringLiteral("PURCHASE"),
                         .quantity = line.quantity,
                         .referenceId = purchase.id,
                         .note = QStringLiteral("Penerimaan pembelian"),
                         .actorId = actorId});
    }
    // For example total 3700, paid 1000 and status Tempo give the after value "total=3700;
    // bayar=1000; status=Tempo"; the description counts the lines.
    writeAudit(connection, {.occurredAt = date,
                            .actorId = actorId,
                            .branchId = purchase.branchId,
                            .action = QStringLiteral("PURCHASE"),
                            .entityType = QStringLiteral("PURCHASE"),
                            .entityId = purchase.id,
                            .description = QStringLiteral("Penerimaan pembelian %1 jenis barang").arg(lines.size()),
                            .afterValue = QStringLiteral("total=%1; bayar=%2; status=%3")
                                              .arg(purchase.total)
                                              .arg(purchase.paid)
                                              .arg(purchase.status),
                            .reason = purchase.note});
    // For example 3700 - 1000 = 2700 becomes one open SUPPLIER receivable with paid 0; a fully
    // paid purchase creates none.
    const qint64 unpaid = purchase.total - purchase.paid;
    if (unpaid > 0) {
        connection.execute(QStringLiteral("INSERT INTO receivables (id, party_type, party_id, source_type, source_id, "
                                          "amount, paid, status, note, created_at) "
                                          "VALUES (?, 'SUPPLIER', ?, 'PURCHASE', ?, ?, 0, 'open', ?, ?)"),
                           {QUuid::createUuid().toString(QUuid::WithoutBraces), purchase.supplierId, purchase.id,
                            unpaid, purchase.note, date});
    }
    // A plain insert: a purchase id that is already queued fails the whole purchase instead of replacing its upload.
    connection.execute(
        QStringLiteral("INSERT INTO sync_queue (transaction_id, endpoint, payload, status, attempts, "
                       "created_at) VALUES (?, ?, ?, 'pending', 0, ?)"),
        {purchase.id, kPurchaseEndpoint, toJsonText(purchaseUpload(purchase, lines)), outboxCreatedAt(clock.now())});
    // Commit is the last step, so a throw from any statement above leaves nothing committed.
    transaction.commit();
}

// Checks that need no stored data, run before any database work; a refund of zero is allowed.
void checkReturnRequest(const PurchaseReturnRequest& request)
{
    if (!std::isfinite(request.quantity) || request.quantity <= 0 || request.reason.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("Jumlah dan alasan retur wajib diisi"));
    if (request.refundAmount < 0)
        throw ArgumentError(QStringLiteral("Nominal refund tidak boleh negatif"));
}

// All checks read inside the same transaction as the writes, so they see the state that the writes
// change.
void recordReturn(Connection& connection, const Clock& clock, const PurchaseReturnRequest& request)
{
    Transaction transaction(connection);
    const QList<Row> purchases =
        connection.query(QStringLiteral("SELECT branch_id FROM purchases WHERE id = ? LIMIT 1"), {request.purchaseId});
    if (purchases.isEmpty())
        throw StateError(QStringLiteral("Pembelian tidak ditemukan"));
    // Goods can only be returned from the branch that received them.
    if (textOr(purchases.first(), QStringLiteral("branch_id")) != request.branchId)
        throw StateError(QStringLiteral("Retur hanya boleh diproses pada cabang pembelian"));

    // When a purchase has several lines for the product, which can come from the server, only the
    // lowest-id line sets the limits below.
    const QList<Row> lines = connection.query(QStringLiteral("SELECT quantity, unit_cost FROM purchase_items "
                                                             "WHERE purchase_id = ? AND product_id = ? "
                                                             "ORDER BY id LIMIT 1"),
                                              {request.purchaseId, request.productId});
    if (lines.isEmpty())
        throw StateError(QStringLiteral("Item pembelian tidak ditemukan"));
    const Row& line = lines.first();
    // COALESCE makes the sum 0.0 when nothing was returned yet, so first() always has a row.
    const double returnedBefore =
        connection
            .query(QStringLiteral("SELECT COALESCE(SUM(quantity), 0.0) AS n FROM purchase_returns "
                                  "WHERE purchase_id = ? AND product_id = ?"),
                   {request.purchaseId, request.productId})
            .first()
            .real(QStringLiteral("n"));
    // For example 10 received and 4 returned before leaves 6: a request for 7 is refused and a
    // request for 6 passes.
    if (request.quantity > realOr(line, QStringLiteral("quantity"), 0) - returnedBefore)
        throw StateError(QStringLiteral("Jumlah retur melebihi barang yang diterima"));
    // The refund may reach, but not exceed, lineAmount of the returned quantity at the purchase's
    // unit cost.
    if (lineAmount(request.quantity, integerOr(line, QStringLiteral("unit_cost"), 0)) < request.refundAmount)
        throw StateError(QStringLiteral("Nominal refund melebihi nilai barang yang diretur"));

    // The current branch stock also limits the return, even when the purchase itself would allow
    // more; a product that no longer exists fails with the same message.
    const double stockBefore = branchStock(connection, request.branchId, request.productId);
    const bool productExists =
        !connection.query(QStringLiteral("SELECT 1 FROM products WHERE id = ? LIMIT 1"), {request.productId}).isEmpty();
    if (!productExists || request.quantity > stockBefore)
        throw StateError(QStringLiteral("Stok saat ini tidak mencukupi untuk retur"));

    // A return is dated by the clock, not by the purchase date.
    const QString now = toIsoLocal(clock.now());
    const QString reason = request.reason.trimmed();
    const double stockAfter = stockBefore - request.quantity;
    // The stock is set to the value computed above rather than moved, and the same stockAfter is
    // then given to the movement row.
    setBranchStock(connection, clock, request.branchId, request.productId, stockAfter);
    connection.execute(QStringLiteral("INSERT INTO purchase_returns (id, purchase_id, product_id, quantity, "
                                      "refund_amount, reason, occurred_at, actor_id, branch_id) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {request.returnId, request.purchaseId, request.productId, request.quantity, request.refundAmount,
                        reason, now, request.actorId, request.branchId});
    writeStockMovement(connection,
                       {.occurredAt = now,
                        .branchId = request.branchId,
                        .productId = request.productId,
                        .movementType = QStringLiteral("PURCHASE_RETURN"),
                        .quantity = -request.quantity,
                        .referenceId = request.purchaseId,
                        .note = reason,
                        .actorId = request.actorId,
                        .id = request.returnId},
                       stockAfter);
    // For example 4 returned before with stock 20, then a return of 6, gives "retur=4; stok=20"
    // before and "retur=10; stok=14; refund=…" after.
    writeAudit(
        connection,
        {.occurredAt = now,
         .actorId = request.actorId,
         .branchId = request.branchId,
         .action = QStringLiteral("PURCHASE_RETURN"),
         .entityType = QStringLiteral("PURCHASE"),
         .entityId = request.purchaseId,
         .description = QStringLiteral("Retur pembelian"),
         .beforeValue =
             QStringLiteral("retur=%1; stok=%2").arg(shortestDecimal(returnedBefore), shortestDecimal(stockBefore)),
         .afterValue = QStringLiteral("retur=%1; stok=%2; refund=%3")
                           .arg(shortestDecimal(returnedBefore + request.quantity), shortestDecimal(stockAfter))
                           .arg(request.refundAmount),
         .reason = reason});
    // The "PURCHASE-RETURN-" prefix keeps the return's queue id apart from purchase uploads, which
    // use the bare purchase id.
    queueSync(connection, clock, QStringLiteral("/api/v1/purchasing/purchase-returns"),
              QStringLiteral("PURCHASE-RETURN-") + request.returnId,
              Json{
                  {"id", toStdString(request.returnId)},
                  {"purchaseId", toStdString(request.purchaseId)},
                  {"productId", toStdString(request.productId)},
                  {"quantity", request.quantity},
                  {"refundAmount", request.refundAmount},
                  {"reason", toStdString(reason)},
              });
    transaction.commit();
}

// Shorthand for a member as text, through jsonTextOrEmpty.
QString serverText(const Json& object, std::string_view key)
{
    return jsonTextOrEmpty(jsonMember(object, key));
}

// A server line's quantity: a number, 0 when missing; anything else is a TypeError.
double serverQuantity(const Json& item)
{
    // A missing or null quantity reads as 0, so such a line is stored with quantity 0.
    const Json& value = jsonMember(item, "quantity");
    if (value.is_null())
        return 0.0;
    if (!value.is_number())
        throw TypeError(QStringLiteral("Jumlah barang pembelian server bukan angka: %1").arg(jsonText(value)));
    return value.get<double>();
}

// Any queue row for the id whose status is not 'synced' counts as unsent.
bool hasUnsentUpload(Connection& connection, const QString& purchaseId)
{
    return !connection
                .query(QStringLiteral("SELECT 1 FROM sync_queue WHERE transaction_id = ? AND status <> 'synced' "
                                      "LIMIT 1"),
                       {purchaseId})
                .isEmpty();
}

// Why a server purchase cannot be stored: no usable id, a date that does not read, or an amount that no rupiah
// amount can be. Empty when it can be stored.
QString purchaseFault(const Json& purchase)
{
    // The checks run in order and the first fault found is returned.
    if (!jsonIdText(jsonMember(purchase, "id")))
        return QStringLiteral("no usable id");
    const Json& date = jsonMember(purchase, "purchased_at");
    // A missing date is no fault; applyRemotePurchase stores the current time in its place.
    if (!date.is_null() && !tryParseIso(jsonText(date)))
        return QStringLiteral("purchased_at does not read as a date");
    // total and paid are always checked; unit_cost is checked for each item only when items is an
    // array.
    QList<const Json*> amounts = {&jsonMember(purchase, "total"), &jsonMember(purchase, "paid")};
    const Json& items = jsonMember(purchase, "items");
    if (items.is_array()) {
        for (const Json& item : items)
            amounts.append(&jsonMember(item, "unit_cost"));
    }
    for (const Json* amount : amounts) {
        if (!isRupiahAmount(double(wholeNumberReading(*amount))))
            return QStringLiteral("an amount beyond a rupiah amount");
    }
    return {};
}

// Stores one server purchase inside the caller's transaction; index is only used for the log line.
void applyRemotePurchase(Connection& connection, const QString& now, const Json& purchase, qsizetype index)
{
    if (const QString fault = purchaseFault(purchase); !fault.isEmpty()) {
        // index + 1 gives a 1-based position, so the first purchase in the list logs as 1.
        qWarning().noquote() << QStringLiteral("Server purchase %1 skipped: %2").arg(index + 1).arg(fault);
        return;
    }
    const QString id = serverText(purchase, "id");
    // While the local upload is still waiting, the server's version is ignored whole, lines
    // included, so it cannot overwrite the local record.
    if (hasUnsentUpload(connection, id))
        return;
    const Json& status = jsonMember(purchase, "status");
    const Json& date = jsonMember(purchase, "purchased_at");
    // INSERT OR REPLACE swaps the whole row; a missing status stores as "Tempo" and a missing date
    // as the batch's now.
    connection.execute(QStringLiteral("INSERT OR REPLACE INTO purchases (id, supplier_id, branch_id, date, total, "
                                      "paid, status, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {id, serverText(purchase, "supplier_id"), serverText(purchase, "branch_id"),
                        date.is_null() ? now : jsonText(date), wholeNumberReading(jsonMember(purchase, "total")),
                        wholeNumberReading(jsonMember(purchase, "paid")),
                        status.is_null() ? QStringLiteral("Tempo") : jsonText(status), serverText(purchase, "note")});
    // The old lines go first so a replaced purchase keeps none of them; when items is not an
    // array, the purchase is left with no lines.
    connection.execute(QStringLiteral("DELETE FROM purchase_items WHERE purchase_id = ?"), {id});
    const Json& items = jsonMember(purchase, "items");
    if (!items.is_array())
        return;
    for (const Json& item : items) {
        // Items that are not objects are skipped silently.
        if (!item.is_object())
            continue;
        // serverQuantity can throw a TypeError here, which ends the whole batch before its commit.
        connection.execute(QStringLiteral("INSERT INTO purchase_items (purchase_id, product_id, quantity, unit_cost) "
                                          "VALUES (?, ?, ?, ?)"),
                           {id, serverText(item, "product_id"), serverQuantity(item),
                            wholeNumberReading(jsonMember(item, "unit_cost"))});
    }
}

}  // namespace

PurchaseStore::PurchaseStore(LocalDatabase& database) : m_database(database) {}

// Validation runs on the caller, so an invalid purchase throws before anything is queued. The
// lambda holds copies of the data and a reference to the clock.
QCoro::Task<> PurchaseStore::savePurchase(QString actorId, QList<Row> lines, Purchase purchase)
{
    const QList<PurchaseLine> checked = checkedPurchase(lines, purchase);
    auto saving = m_database.run([&clock = m_database.clock(), actorId, checked, purchase](Connection& connection) {
        recordPurchase(connection, clock, actorId, checked, purchase);
    });
    co_await std::move(saving);
}

// The order is a text sort of the stored date column.
QCoro::Task<QList<Purchase>> PurchaseStore::purchases(QString branchId)
{
    auto reading = m_database.run([branchId](Connection& connection) {
        QList<Purchase> purchases;
        for (const Row& row : connection.query(
                 QStringLiteral("SELECT * FROM purchases WHERE branch_id = ? ORDER BY date DESC"), {branchId}))
            purchases.append(Purchase::fromMap(row));
        return purchases;
    });
    co_return co_await std::move(reading);
}

// The inner join to products drops lines whose product is gone; the left join gives stock 0.0 when
// the branch has no inventory row. returned_quantity is summed over every return of that product
// on the purchase.
QCoro::Task<QList<Row>> PurchaseStore::purchaseItems(QString purchaseId)
{
    auto reading = m_database.run([purchaseId](Connection& connection) {
        return connection.query(
            QStringLiteral("SELECT pi.*, p.name, COALESCE(bi.quantity, 0.0) AS stock, p.unit, "
                           "(SELECT COALESCE(SUM(pr.quantity), 0.0) FROM purchase_returns pr "
                           "WHERE pr.purchase_id = pi.purchase_id AND pr.product_id = pi.product_id) "
                           "AS returned_quantity "
                           "FROM purchase_items pi "
                           "JOIN products p ON p.id = pi.product_id "
                           "JOIN purchases pu ON pu.id = pi.purchase_id "
                           "LEFT JOIN branch_inventory bi ON bi.branch_id = pu.branch_id "
                           "AND bi.product_id = pi.product_id "
                           "WHERE pi.purchase_id = ?"),
            {purchaseId});
    });
    co_return co_await std::move(reading);
}

// Request checks run on the caller; the checks against stored data run inside recordReturn.
QCoro::Task<> PurchaseStore::returnPurchaseItem(PurchaseReturnRequest request)
{
    checkReturnRequest(request);
    auto returning = m_database.run(
        [&clock = m_database.clock(), request](Connection& connection) { recordReturn(connection, clock, request); });
    co_await std::move(returning);
}

// One now and one transaction for the whole list, so every purchase stored without a date gets the
// same time, and a throw from any purchase leaves the batch uncommitted.
QCoro::Task<> PurchaseStore::applyRemotePurchases(QList<Json> purchases)
{
    auto applying = m_database.run([&clock = m_database.clock(), purchases](Connection& connection) {
        const QString now = toIsoLocal(clock.now());
        Transaction transaction(connection);
        for (qsizetype index = 0; index < purchases.size(); ++index)
            applyRemotePurchase(connection, now, purchases.at(index), index);
        transaction.commit();
    });
    co_await std::move(applying);
}

}  // namespace tessaly
