#include "data/database/server_master_data.h"

#include "core/app_error.h"
#include "data/database/branch_stock.h"
#include "data/database/local_database.h"
#include "data/database/master_record_rows.h"
#include "data/database/sqlite/transaction.h"
#include "domain/json_reading.h"

#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace tessaly {

namespace {

// --- The three readings of a server value ---

QString textOf(const Json& row, std::string_view key)
{
    return jsonTextOrEmpty(jsonMember(row, key));
}

QString textOr(const Json& row, std::string_view key, const QString& whenEmpty)
{
    const QString text = textOf(row, key);
    return text.isEmpty() ? whenEmpty : text;
}

// A number cut toward zero, or a text of decimal digits with an optional sign; 0 for anything else.
qint64 wholeNumberOf(const Json& row, std::string_view key)
{
    const Json& value = jsonMember(row, key);
    if (value.is_number_unsigned()) {
        const auto number = value.get<quint64>();
        return number > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                    : qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double cut = std::trunc(value.get<double>());
        // 2^63: the first whole number a qint64 cannot hold.
        constexpr double limit = 9223372036854775808.0;
        if (cut >= limit)
            return std::numeric_limits<qint64>::max();
        if (cut < -limit)
            return std::numeric_limits<qint64>::min();
        return qint64(cut);
    }
    if (value.is_string()) {
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = jsonText(value).trimmed();
        bool ok = false;
        const qint64 number = digits.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
        return ok ? number : 0;
    }
    return 0;
}

// 1 for true, the number 1 and the texts "1" and "true"; 0 for any other present value.
qint64 flagOf(const Json& row, std::string_view key, qint64 whenMissing)
{
    const Json& value = jsonMember(row, key);
    if (value.is_null())
        return whenMissing;
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number())
        return value.get<double>() == 1.0 ? 1 : 0;
    if (value.is_string()) {
        const QString text = jsonText(value);
        return text == QLatin1String("1") || text == QLatin1String("true") ? 1 : 0;
    }
    return 0;
}

// --- Guard ---

void refuseEmptyListOverActiveRows(Connection& connection, const QList<Json>& list, const QString& table)
{
    if (!list.isEmpty())
        return;
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE active = 1").arg(quoteIdentifier(table)));
    if (rows.first().integer(QStringLiteral("n")) > 0) {
        throw StateError(QStringLiteral("Daftar ") + table +
                         QStringLiteral(" dari server kosong; data lokal dipertahankan. Periksa akun dan koneksi "
                                        "sinkronisasi."));
    }
}

// --- Local changes the server does not hold yet ---

// The transaction ids of the master-data uploads still waiting. Their records keep the local row: a sync pulls only
// after the outbox is empty, and this keeps a change saved while the lists were on their way from being undone.
QSet<QString> pendingMasterUploads(Connection& connection)
{
    QSet<QString> ids;
    for (const Row& row : connection.query(QStringLiteral("SELECT transaction_id FROM sync_queue WHERE status = "
                                                          "'pending' AND substr(transaction_id, 1, 7) = 'MASTER-'")))
        ids.insert(row.text(QStringLiteral("transaction_id")));
    return ids;
}

const QString kWaitingUpload =
    QStringLiteral("SELECT 1 FROM sync_queue q WHERE q.status = 'pending' AND q.transaction_id = ");

void archiveAll(Connection& connection)
{
    const QList<std::pair<QString, QString>> tables = {
        {QStringLiteral("products"), QStringLiteral("PRODUCT")},
        {QStringLiteral("branches"), QStringLiteral("BRANCH")},
        {QStringLiteral("cashiers"), QString()},
        {QStringLiteral("customers"), QStringLiteral("CUSTOMER")},
        {QStringLiteral("suppliers"), QStringLiteral("SUPPLIER")},
    };
    for (const auto& [table, kind] : tables) {
        QString sql = QStringLiteral("UPDATE %1 SET active = 0").arg(table);
        if (!kind.isEmpty())
            sql += QStringLiteral(" WHERE NOT EXISTS (%1'MASTER-%2-' || %3.id)").arg(kWaitingUpload, kind, table);
        connection.execute(sql);
    }
    connection.execute(QStringLiteral("DELETE FROM branch_inventory WHERE NOT EXISTS (%1'MASTER-INVENTORY-' || "
                                      "branch_inventory.branch_id || '-' || branch_inventory.product_id)")
                           .arg(kWaitingUpload));
}

// --- Writers ---

// Keeps barcodes unique: another row holding the server product's barcode loses it, unless that row carries a
// local change still waiting for upload; then the server's product is stored without the barcode.
QString claimBarcode(Connection& connection, const QString& productId, const QString& barcode,
                     const QSet<QString>& waiting)
{
    if (barcode.isEmpty())
        return barcode;
    const QList<Row> holders = connection.query(
        QStringLiteral("SELECT id FROM products WHERE barcode = ? AND id <> ? LIMIT 1"), {barcode, productId});
    if (holders.isEmpty())
        return barcode;
    const QString holder = holders.first().text(QStringLiteral("id"));
    if (waiting.contains(QStringLiteral("MASTER-PRODUCT-") + holder))
        return QString();
    connection.execute(QStringLiteral("UPDATE products SET barcode = '' WHERE id = ?"), {holder});
    return barcode;
}

void writeProduct(Connection& connection, const Json& product, const QSet<QString>& waiting)
{
    const QString id = textOf(product, "id");
    if (waiting.contains(QStringLiteral("MASTER-PRODUCT-") + id))
        return;
    upsertRow(connection, QStringLiteral("products"),
              {
                  {QStringLiteral("id"), id},
                  {QStringLiteral("name"), textOf(product, "name")},
                  {QStringLiteral("price"), wholeNumberOf(product, "price")},
                  {QStringLiteral("barcode"), claimBarcode(connection, id, textOf(product, "barcode"), waiting)},
                  {QStringLiteral("stock"), 0.0},
                  {QStringLiteral("category"), textOr(product, "category", QStringLiteral("Umum"))},
                  {QStringLiteral("image_path"), textOf(product, "image_url")},
                  {QStringLiteral("cost"), wholeNumberOf(product, "cost")},
                  {QStringLiteral("unit"), textOr(product, "unit", QStringLiteral("pcs"))},
                  {QStringLiteral("min_stock"), double(wholeNumberOf(product, "min_stock"))},
                  {QStringLiteral("active"), flagOf(product, "active", 0)},
              });
}

void writeCustomer(Connection& connection, const Json& customer, const QSet<QString>& waiting)
{
    const QString id = textOf(customer, "id");
    if (waiting.contains(QStringLiteral("MASTER-CUSTOMER-") + id))
        return;
    upsertRow(connection, QStringLiteral("customers"),
              {
                  {QStringLiteral("id"), id},
                  {QStringLiteral("name"), textOf(customer, "name")},
                  {QStringLiteral("phone"), textOf(customer, "phone")},
                  {QStringLiteral("email"), textOf(customer, "email")},
                  {QStringLiteral("address"), textOf(customer, "address")},
                  {QStringLiteral("points"), wholeNumberOf(customer, "points")},
                  {QStringLiteral("active"), flagOf(customer, "active", 1)},
              });
}

void writeBranch(Connection& connection, const Json& branch, const QSet<QString>& waiting)
{
    const QString id = textOf(branch, "id");
    if (waiting.contains(QStringLiteral("MASTER-BRANCH-") + id))
        return;
    upsertRow(connection, QStringLiteral("branches"),
              {
                  {QStringLiteral("id"), id},
                  {QStringLiteral("name"), textOf(branch, "name")},
                  {QStringLiteral("address"), textOf(branch, "address")},
                  {QStringLiteral("phone"), textOf(branch, "phone")},
                  {QStringLiteral("image_url"), textOf(branch, "image_url")},
                  {QStringLiteral("time_zone"), textOr(branch, "time_zone", QStringLiteral("Asia/Jakarta"))},
                  {QStringLiteral("active"), flagOf(branch, "active", 0)},
              });
}

void writeSupplier(Connection& connection, const Json& supplier, const QSet<QString>& waiting)
{
    const QString id = textOf(supplier, "id");
    if (waiting.contains(QStringLiteral("MASTER-SUPPLIER-") + id))
        return;
    upsertRow(connection, QStringLiteral("suppliers"),
              {
                  {QStringLiteral("id"), id},
                  {QStringLiteral("name"), textOf(supplier, "name")},
                  {QStringLiteral("phone"), textOf(supplier, "phone")},
                  {QStringLiteral("email"), textOf(supplier, "email")},
                  {QStringLiteral("address"), textOf(supplier, "address")},
                  {QStringLiteral("tax_id"), textOr(supplier, "tax_id", textOf(supplier, "taxId"))},
                  {QStringLiteral("active"), flagOf(supplier, "active", 1)},
              });
}

// The server never sends PINs that count: a known account keeps its local PIN hash, a new one starts without.
void writeCashier(Connection& connection, const Json& cashier)
{
    const QString id = textOf(cashier, "id");
    const QList<Row> stored = connection.query(QStringLiteral("SELECT pin FROM cashiers WHERE id = ? LIMIT 1"), {id});
    const QString pin =
        stored.isEmpty() ? QString() : stored.first().optionalText(QStringLiteral("pin")).value_or(QString());
    upsertRow(connection, QStringLiteral("cashiers"),
              {
                  {QStringLiteral("id"), id},
                  {QStringLiteral("name"), textOf(cashier, "name")},
                  {QStringLiteral("pin"), pin},
                  {QStringLiteral("role"), textOr(cashier, "role", QStringLiteral("Kasir"))},
                  {QStringLiteral("active"), flagOf(cashier, "active", 0)},
              });
}

void writeInventory(Connection& connection, const Clock& clock, const Json& stock, const QSet<QString>& waiting)
{
    const QString branchId = textOf(stock, "branch_id");
    if (branchId.isEmpty())
        return;
    const QString productId = textOf(stock, "product_id");
    if (waiting.contains(QStringLiteral("MASTER-INVENTORY-%1-%2").arg(branchId, productId)))
        return;
    setBranchStock(connection, clock, branchId, productId, double(wholeNumberOf(stock, "quantity")));
}

}  // namespace

ServerMasterData::ServerMasterData(LocalDatabase& database) : m_database(database) {}

QCoro::Task<> ServerMasterData::applyRemoteMasterData(ServerMasterDataLists lists)
{
    auto applying = m_database.run([&clock = m_database.clock(), lists](Connection& connection) {
        refuseEmptyListOverActiveRows(connection, lists.products, QStringLiteral("products"));
        refuseEmptyListOverActiveRows(connection, lists.customers, QStringLiteral("customers"));
        refuseEmptyListOverActiveRows(connection, lists.branches, QStringLiteral("branches"));
        refuseEmptyListOverActiveRows(connection, lists.suppliers, QStringLiteral("suppliers"));
        refuseEmptyListOverActiveRows(connection, lists.cashiers, QStringLiteral("cashiers"));

        Transaction transaction(connection);
        const QSet<QString> waiting = pendingMasterUploads(connection);
        archiveAll(connection);
        for (const Json& product : lists.products)
            writeProduct(connection, product, waiting);
        for (const Json& customer : lists.customers)
            writeCustomer(connection, customer, waiting);
        for (const Json& branch : lists.branches)
            writeBranch(connection, branch, waiting);
        for (const Json& supplier : lists.suppliers)
            writeSupplier(connection, supplier, waiting);
        for (const Json& cashier : lists.cashiers)
            writeCashier(connection, cashier);
        for (const Json& stock : lists.inventory)
            writeInventory(connection, clock, stock, waiting);
        transaction.commit();
    });
    co_await std::move(applying);
}

}  // namespace tessaly
