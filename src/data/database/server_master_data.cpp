#include "data/database/server_master_data.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/sql_identifier.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "domain/json_reading.h"
#include "domain/rupiah_amount.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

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

// A number cut toward zero, or a text of decimal digits with an optional sign; nothing for any other value. Beyond
// what a qint64 holds it gives the largest or smallest qint64.
std::optional<qint64> serverWholeNumber(const Json& value)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    if (value.is_number_unsigned()) {
        const auto number = value.get<quint64>();
        return number > quint64(largest) ? largest : qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double cut = std::trunc(value.get<double>());
        // 2^63: the first whole number a qint64 cannot hold.
        constexpr double limit = 9223372036854775808.0;
        if (cut >= limit)
            return largest;
        if (cut < -limit)
            return smallest;
        return qint64(cut);
    }
    if (!value.is_string())
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = jsonText(value).trimmed();
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (ok)
        return number;
    return text.startsWith(QLatin1Char('-')) ? smallest : largest;
}

// Missing, null and blank values take the column's default.
bool isAbsent(const Json& value)
{
    return value.is_null() || (value.is_string() && jsonText(value).trimmed().isEmpty());
}

qint64 wholeNumberOf(const Json& row, std::string_view key)
{
    return serverWholeNumber(jsonMember(row, key)).value_or(0);
}

double realNumberOf(const Json& row, std::string_view key)
{
    return numberReading(jsonMember(row, key)).value_or(0.0);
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
    const QString text = jsonText(value);
    return text == QLatin1String("1") || text == QLatin1String("true") ? 1 : 0;
}

// The account's role as the server writes it; an account whose role is missing, empty or no text is a "Kasir",
// never given more rights than the server granted.
QString roleOf(const Json& cashier)
{
    const Json& role = jsonMember(cashier, "role");
    const QString text = role.is_string() ? jsonText(role) : QString();
    return text.isEmpty() ? QStringLiteral("Kasir") : text;
}

// --- Rows that cannot be stored ---

// What a column takes from a server value. A text takes numbers and true/false in their text form too; a flag
// takes any number, text or true/false. Lists and objects are none of these.
enum class Kind { Text, WholeNumber, Amount, RealNumber, Flag };

struct Field {
    std::string_view key;
    Kind kind;
};

// Why the value cannot be stored as its kind; empty when it can.
QString kindFault(const Json& value, Kind kind)
{
    if (isAbsent(value))
        return {};
    switch (kind) {
        case Kind::Text:
            return value.is_array() || value.is_object() ? QStringLiteral("not a text") : QString();
        case Kind::Flag:
            return value.is_array() || value.is_object() ? QStringLiteral("not a flag") : QString();
        case Kind::RealNumber:
            return numberReading(value) ? QString() : QStringLiteral("not a number");
        case Kind::WholeNumber:
        case Kind::Amount:
            break;
    }
    const std::optional<qint64> number = serverWholeNumber(value);
    if (!number)
        return QStringLiteral("not a whole number");
    if (kind == Kind::Amount && !isRupiahAmount(double(*number)))
        return QStringLiteral("beyond a rupiah amount");
    return {};
}

// Why a server row cannot be stored: an id key that names no record, or a field whose value is not of its kind.
// Empty when it can be stored.
QString faultOf(const Json& row, std::initializer_list<std::string_view> idKeys, std::initializer_list<Field> fields)
{
    for (const std::string_view key : idKeys) {
        if (!jsonIdText(jsonMember(row, key)))
            return QStringLiteral("no usable %1").arg(QLatin1String(key));
    }
    for (const Field& field : fields) {
        const QString fault = kindFault(jsonMember(row, field.key), field.kind);
        if (!fault.isEmpty())
            return QLatin1String(field.key) + QLatin1Char(' ') + fault;
    }
    return {};
}

// The rows of one server list that can be stored, in list order, and what the refused ones name. The refused rows
// are logged and left out; their local records stay as they were.
struct StorableRows {
    QList<const Json*> rows;
    // The ids of refused rows whose ids could be read: a text each, or a list of the texts for a row named by
    // several keys.
    Json refusedIds = Json::array();
    // A row was refused whose record cannot be told: no local record of the list may be taken for absent.
    bool unidentifiedRefusal = false;
};

StorableRows storableRows(const QList<Json>& list, const QString& name, std::initializer_list<std::string_view> idKeys,
                          std::initializer_list<Field> fields)
{
    StorableRows storable;
    storable.rows.reserve(list.size());
    for (qsizetype index = 0; index < list.size(); ++index) {
        const Json& row = list.at(index);
        const QString fault = faultOf(row, idKeys, fields);
        if (fault.isEmpty()) {
            storable.rows.append(&row);
            continue;
        }
        qWarning().noquote() << QStringLiteral("Server %1 row %2 skipped: %3").arg(name).arg(index + 1).arg(fault);
        Json ids = Json::array();
        for (const std::string_view key : idKeys) {
            if (const std::optional<QString> id = jsonIdText(jsonMember(row, key)))
                ids.push_back(toStdString(*id));
        }
        if (ids.size() < idKeys.size())
            storable.unidentifiedRefusal = true;
        else
            storable.refusedIds.push_back(ids.size() == 1 ? ids.front() : ids);
    }
    return storable;
}

// --- Guard ---

// A list without a storable row counts as empty.
void refuseEmptyListOverActiveRows(Connection& connection, const StorableRows& storable, const QString& table)
{
    if (!storable.rows.isEmpty())
        return;
    const QList<Row> active =
        connection.query(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE active = 1").arg(quoteIdentifier(table)));
    if (active.first().integer(QStringLiteral("n")) > 0) {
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

// Archives the records the server's lists no longer hold, and drops the branch stock they no longer hold. Records
// and stock with a local change still waiting for upload, and those a refused row may stand for, are kept.
void archiveAbsent(Connection& connection, const QHash<QString, const StorableRows*>& lists)
{
    const QList<std::pair<QString, QString>> tables = {
        {QStringLiteral("products"), QStringLiteral("PRODUCT")},
        {QStringLiteral("branches"), QStringLiteral("BRANCH")},
        {QStringLiteral("cashiers"), QString()},
        {QStringLiteral("customers"), QStringLiteral("CUSTOMER")},
        {QStringLiteral("suppliers"), QStringLiteral("SUPPLIER")},
    };
    for (const auto& [table, kind] : tables) {
        const StorableRows& list = *lists.value(table);
        if (list.unidentifiedRefusal)
            continue;
        QString sql =
            QStringLiteral("UPDATE %1 SET active = 0 WHERE id NOT IN (SELECT value FROM json_each(?))").arg(table);
        if (!kind.isEmpty())
            sql += QStringLiteral(" AND NOT EXISTS (%1'MASTER-%2-' || %3.id)").arg(kWaitingUpload, kind, table);
        connection.execute(sql, {toJsonText(list.refusedIds)});
    }
    connection.execute(QStringLiteral("DELETE FROM branch_inventory WHERE NOT EXISTS (%1'MASTER-INVENTORY-' || "
                                      "branch_inventory.branch_id || '-' || branch_inventory.product_id) "
                                      "AND NOT EXISTS (SELECT 1 FROM json_each(?) r WHERE "
                                      "json_extract(r.value, '$[0]') = branch_inventory.branch_id AND "
                                      "json_extract(r.value, '$[1]') = branch_inventory.product_id)")
                           .arg(kWaitingUpload),
                       {toJsonText(lists.value(QStringLiteral("inventory"))->refusedIds)});
}

// --- Writers ---

// A statement prepared once for the whole pull and run once per server row.
class RowStatement {
public:
    RowStatement(Connection& connection, const QString& sql) : m_statement(connection, sql) {}

    void run(const QList<SqlValue>& values)
    {
        m_statement.bindAll(values);
        while (m_statement.step()) {
        }
        m_statement.reset();
    }

    // The first column of the first row, or nothing.
    std::optional<QString> firstText(const QList<SqlValue>& values)
    {
        m_statement.bindAll(values);
        std::optional<QString> text;
        if (m_statement.step())
            text = m_statement.text(0);
        m_statement.reset();
        return text;
    }

private:
    Statement m_statement;
};

// Inserts a row of the columns or, when the id is stored already, overwrites the columns except the id and the
// kept ones.
QString upsertSql(const QString& table, const QStringList& columns, const QStringList& kept = {})
{
    QStringList placeholders;
    QStringList updates;
    for (const QString& column : columns) {
        placeholders.append(QStringLiteral("?"));
        if (column != QLatin1String("id") && !kept.contains(column))
            updates.append(QStringLiteral("%1 = excluded.%1").arg(column));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(id) DO UPDATE SET %4")
        .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")),
             updates.join(QStringLiteral(", ")));
}

// Writes the server's rows. Rows whose record has a local change still waiting for upload are left alone.
class ServerRowWriter {
public:
    ServerRowWriter(Connection& connection, const QSet<QString>& waiting, QString now)
        : m_waiting(waiting),
          m_now(std::move(now)),
          m_product(connection,
                    upsertSql(QStringLiteral("products"),
                              {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("price"),
                               QStringLiteral("barcode"), QStringLiteral("stock"), QStringLiteral("category"),
                               QStringLiteral("image_path"), QStringLiteral("cost"), QStringLiteral("unit"),
                               QStringLiteral("min_stock"), QStringLiteral("active")})),
          // The literal condition lets the partial unique index on barcodes serve the lookup.
          m_barcodeHolder(connection, QStringLiteral("SELECT id FROM products WHERE barcode = ? AND barcode <> '' "
                                                     "AND id <> ? LIMIT 1")),
          m_clearBarcode(connection, QStringLiteral("UPDATE products SET barcode = '' WHERE id = ?")),
          m_customer(connection, upsertSql(QStringLiteral("customers"),
                                           {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("phone"),
                                            QStringLiteral("email"), QStringLiteral("address"),
                                            QStringLiteral("points"), QStringLiteral("active")})),
          m_branch(connection, upsertSql(QStringLiteral("branches"),
                                         {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("address"),
                                          QStringLiteral("phone"), QStringLiteral("image_url"),
                                          QStringLiteral("time_zone"), QStringLiteral("active")})),
          m_supplier(connection, upsertSql(QStringLiteral("suppliers"),
                                           {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("phone"),
                                            QStringLiteral("email"), QStringLiteral("address"),
                                            QStringLiteral("tax_id"), QStringLiteral("active")})),
          // The server never sends PINs that count: a known account keeps its local PIN hash, a new one starts
          // without.
          m_cashier(connection, upsertSql(QStringLiteral("cashiers"),
                                          {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("pin"),
                                           QStringLiteral("role"), QStringLiteral("active")},
                                          {QStringLiteral("pin")})),
          // The branch stock writer's statement, prepared once for the many inventory rows.
          m_stock(connection, QStringLiteral("INSERT OR REPLACE INTO branch_inventory (branch_id, product_id, "
                                             "quantity, updated_at) VALUES (?, ?, ?, ?)"))
    {
    }

    void writeProduct(const Json& product)
    {
        const QString id = textOf(product, "id");
        if (isWaiting(QStringLiteral("MASTER-PRODUCT-") + id))
            return;
        const QString barcode = claimBarcode(id, textOf(product, "barcode"));
        m_product.run({id, textOf(product, "name"), wholeNumberOf(product, "price"), barcode, 0.0,
                       textOr(product, "category", QStringLiteral("Umum")), textOf(product, "image_url"),
                       wholeNumberOf(product, "cost"), textOr(product, "unit", QStringLiteral("pcs")),
                       realNumberOf(product, "min_stock"), flagOf(product, "active", 0)});
    }

    void writeCustomer(const Json& customer)
    {
        const QString id = textOf(customer, "id");
        if (isWaiting(QStringLiteral("MASTER-CUSTOMER-") + id))
            return;
        m_customer.run({id, textOf(customer, "name"), textOf(customer, "phone"), textOf(customer, "email"),
                        textOf(customer, "address"), wholeNumberOf(customer, "points"), flagOf(customer, "active", 1)});
    }

    void writeBranch(const Json& branch)
    {
        const QString id = textOf(branch, "id");
        if (isWaiting(QStringLiteral("MASTER-BRANCH-") + id))
            return;
        m_branch.run({id, textOf(branch, "name"), textOf(branch, "address"), textOf(branch, "phone"),
                      textOf(branch, "image_url"), textOr(branch, "time_zone", QStringLiteral("Asia/Jakarta")),
                      flagOf(branch, "active", 0)});
    }

    void writeSupplier(const Json& supplier)
    {
        const QString id = textOf(supplier, "id");
        if (isWaiting(QStringLiteral("MASTER-SUPPLIER-") + id))
            return;
        m_supplier.run({id, textOf(supplier, "name"), textOf(supplier, "phone"), textOf(supplier, "email"),
                        textOf(supplier, "address"), textOr(supplier, "tax_id", textOf(supplier, "taxId")),
                        flagOf(supplier, "active", 1)});
    }

    void writeCashier(const Json& cashier)
    {
        m_cashier.run(
            {textOf(cashier, "id"), textOf(cashier, "name"), QString(), roleOf(cashier), flagOf(cashier, "active", 0)});
    }

    void writeInventory(const Json& stock)
    {
        const QString branchId = textOf(stock, "branch_id");
        const QString productId = textOf(stock, "product_id");
        if (isWaiting(QStringLiteral("MASTER-INVENTORY-%1-%2").arg(branchId, productId)))
            return;
        m_stock.run({branchId, productId, realNumberOf(stock, "quantity"), m_now});
    }

private:
    bool isWaiting(const QString& transactionId) const { return m_waiting.contains(transactionId); }

    // Keeps barcodes unique: another row holding the server product's barcode loses it, unless that row carries a
    // local change still waiting for upload; then the server's product is stored without the barcode.
    QString claimBarcode(const QString& productId, const QString& barcode)
    {
        if (barcode.isEmpty())
            return barcode;
        const std::optional<QString> holder = m_barcodeHolder.firstText({barcode, productId});
        if (!holder)
            return barcode;
        if (isWaiting(QStringLiteral("MASTER-PRODUCT-") + *holder))
            return QString();
        m_clearBarcode.run({*holder});
        return barcode;
    }

    const QSet<QString>& m_waiting;
    const QString m_now;
    RowStatement m_product;
    RowStatement m_barcodeHolder;
    RowStatement m_clearBarcode;
    RowStatement m_customer;
    RowStatement m_branch;
    RowStatement m_supplier;
    RowStatement m_cashier;
    RowStatement m_stock;
};

}  // namespace

ServerMasterData::ServerMasterData(LocalDatabase& database) : m_database(database) {}

QCoro::Task<> ServerMasterData::applyRemoteMasterData(ServerMasterDataLists lists)
{
    auto applying = m_database.run([&clock = m_database.clock(), lists = std::move(lists)](Connection& connection) {
        const auto products = storableRows(lists.products, QStringLiteral("products"), {"id"},
                                           {{"name", Kind::Text},
                                            {"price", Kind::Amount},
                                            {"barcode", Kind::Text},
                                            {"category", Kind::Text},
                                            {"image_url", Kind::Text},
                                            {"cost", Kind::Amount},
                                            {"unit", Kind::Text},
                                            {"min_stock", Kind::RealNumber},
                                            {"active", Kind::Flag}});
        const auto customers = storableRows(lists.customers, QStringLiteral("customers"), {"id"},
                                            {{"name", Kind::Text},
                                             {"phone", Kind::Text},
                                             {"email", Kind::Text},
                                             {"address", Kind::Text},
                                             {"points", Kind::WholeNumber},
                                             {"active", Kind::Flag}});
        const auto branches = storableRows(lists.branches, QStringLiteral("branches"), {"id"},
                                           {{"name", Kind::Text},
                                            {"address", Kind::Text},
                                            {"phone", Kind::Text},
                                            {"image_url", Kind::Text},
                                            {"time_zone", Kind::Text},
                                            {"active", Kind::Flag}});
        const auto suppliers = storableRows(lists.suppliers, QStringLiteral("suppliers"), {"id"},
                                            {{"name", Kind::Text},
                                             {"phone", Kind::Text},
                                             {"email", Kind::Text},
                                             {"address", Kind::Text},
                                             {"tax_id", Kind::Text},
                                             {"taxId", Kind::Text},
                                             {"active", Kind::Flag}});
        // The role is read apart: a role that is no text is no reason to drop an account the server holds.
        const auto cashiers = storableRows(lists.cashiers, QStringLiteral("cashiers"), {"id"},
                                           {{"name", Kind::Text}, {"active", Kind::Flag}});
        const auto inventory = storableRows(lists.inventory, QStringLiteral("inventory"), {"branch_id", "product_id"},
                                            {{"quantity", Kind::RealNumber}});
        refuseEmptyListOverActiveRows(connection, products, QStringLiteral("products"));
        refuseEmptyListOverActiveRows(connection, customers, QStringLiteral("customers"));
        refuseEmptyListOverActiveRows(connection, branches, QStringLiteral("branches"));
        refuseEmptyListOverActiveRows(connection, suppliers, QStringLiteral("suppliers"));
        refuseEmptyListOverActiveRows(connection, cashiers, QStringLiteral("cashiers"));

        Transaction transaction(connection);
        const QSet<QString> waiting = pendingMasterUploads(connection);
        archiveAbsent(connection, {{QStringLiteral("products"), &products},
                                   {QStringLiteral("customers"), &customers},
                                   {QStringLiteral("branches"), &branches},
                                   {QStringLiteral("suppliers"), &suppliers},
                                   {QStringLiteral("cashiers"), &cashiers},
                                   {QStringLiteral("inventory"), &inventory}});
        ServerRowWriter writer(connection, waiting, toIsoLocal(clock.now()));
        for (const Json* product : products.rows)
            writer.writeProduct(*product);
        for (const Json* customer : customers.rows)
            writer.writeCustomer(*customer);
        for (const Json* branch : branches.rows)
            writer.writeBranch(*branch);
        for (const Json* supplier : suppliers.rows)
            writer.writeSupplier(*supplier);
        for (const Json* cashier : cashiers.rows)
            writer.writeCashier(*cashier);
        for (const Json* stock : inventory.rows)
            writer.writeInventory(*stock);
        transaction.commit();
    });
    co_await std::move(applying);
}

}  // namespace tessaly
