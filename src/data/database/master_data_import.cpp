/*
 * Imports product, customer and supplier rows into the local SQLite database, and later re-keys
 * imported customers to UUIDs. importMasterRowsOffline runs importRows on the database thread.
 * importRows collects every row's id, opens one transaction and loads the stored stock and
 * picture, or the points, of those ids in one query. For each row it then upserts the row, queues
 * its outbox uploads and writes one audit entry, and it commits only at the end.
 * normalizeImportedCustomerIds picks customers that have a pending MASTER-CUSTOMER- upload and an
 * id that is not a UUID. In one transaction it gives each a fixed UUID v5 and rewrites the
 * customer row, its references, its upload and the waiting sale uploads that name it.
 */
#include "data/database/master_data_import.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/row_json.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/database/audit_writer.h"
#include "data/database/branch_stock.h"
#include "data/database/local_database.h"
#include "data/database/master_record_rows.h"
#include "data/database/outbox_writer.h"
#include "data/database/sqlite/transaction.h"
#include "domain/json_reading.h"
#include "domain/row_fields.h"

#include <QHash>
#include <QRegularExpression>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

namespace {

// The import queues customer uploads with this endpoint and prefix, and the re-keying queries
// match on them. If the two ever differ, customersToRekey finds no customers.
const QString kCustomerEndpoint = QStringLiteral("/api/v1/admin/customers");
const QString kCustomerUploadPrefix = QStringLiteral("MASTER-CUSTOMER-");

enum class ImportKind { Products, Customers, Suppliers };

// Matching is exact and case-sensitive. Any other text, the empty string included, throws before
// the transaction opens, so nothing is written.
ImportKind importKind(const QString& type)
{
    if (type == QLatin1String("products"))
        return ImportKind::Products;
    if (type == QLatin1String("customers"))
        return ImportKind::Customers;
    if (type == QLatin1String("suppliers"))
        return ImportKind::Suppliers;
    throw ArgumentError(QStringLiteral("Jenis data tidak didukung: ") + type);
}

// Becomes the end of each audit row's description.
QString importedThing(ImportKind kind)
{
    switch (kind) {
        case ImportKind::Products:
            return QStringLiteral("produk");
        case ImportKind::Customers:
            return QStringLiteral("pelanggan");
        case ImportKind::Suppliers:
            return QStringLiteral("pemasok");
    }
    Q_UNREACHABLE();
}

// One import row with the page's values: texts in their text form (a missing value gives the fallback), numbers
// strictly as numbers (anything else is a TypeError).
class ImportRow {
public:
    // m_row is a reference, so the Row given must outlive this object. The JSON form is built once
    // so that each text() call only looks up a member.
    explicit ImportRow(const Row& row) : m_row(row), m_json(rowToJson(row)) {}

    // A null or missing member yields fallback. An empty string is still a value, so an empty
    // category stays empty and does not become the default.
    QString text(std::string_view column, const QString& fallback = {}) const
    {
        const Json& value = jsonMember(m_json, column);
        return value.is_null() ? fallback : jsonText(value);
    }

    // Whole rupiah, halves away from zero; nothing when missing.
    std::optional<qint64> rupiah(const QString& column) const
    {
        // A real is rounded, e.g. 1500.5 gives 1501 and -2.5 gives -3. Any other value goes
        // through optionalInteger.
        const SqlValue value = m_row.value(column);
        if (const auto* real = std::get_if<double>(&value))
            return roundHalfAwayFromZero(*real);
        return m_row.optionalInteger(column);
    }

    double real(const QString& column, double fallback) const { return realOr(m_row, column, fallback); }

    const Json& json() const { return m_json; }

    // The row's id as text("id") reads it, without the rest of the row.
    static QString idOf(const Row& row)
    {
        // Converts only the id column, yet yields the same text form that text("id") would on the
        // full row. The ids collected before the loop therefore match the ids used per row.
        const Row id{{QStringLiteral("id"), row.value(QStringLiteral("id"))}};
        return ImportRow(id).text("id");
    }

private:
    const Row& m_row;
    Json m_json;
};

// The stored rows of a table among the ids, with the given columns, by id: one look-up for a whole import.
QHash<QString, Row> storedRows(Connection& connection, const QString& table, const QString& columns,
                               const QStringList& ids)
{
    // The ids go in as one JSON array bound to a single parameter and are unpacked by json_each.
    // One statement serves any number of ids, and an empty list gives an empty hash.
    Json idList = Json::array();
    for (const QString& id : ids)
        idList.push_back(toStdString(id));
    QHash<QString, Row> stored;
    for (Row& found :
         connection.query(QStringLiteral("SELECT id, %1 FROM %2 WHERE id IN (SELECT value FROM json_each(?))")
                              .arg(columns, quoteIdentifier(table)),
                          {toJsonText(idList)})) {
        const QString id = found.text(QStringLiteral("id"));
        // Dropping id leaves each value holding only the requested columns. importProduct copies
        // these straight into the upsert.
        found.remove(QStringLiteral("id"));
        stored.insert(id, std::move(found));
    }
    return stored;
}

// kept holds the stored stock and picture of the products met so far, by id.
void importProduct(Connection& connection, const Clock& clock, const QString& branchId, const QString& id,
                   const ImportRow& row, QHash<QString, Row>& kept)
{
    // Price is the only required field. Its TypeError aborts the whole import before commit.
    const std::optional<qint64> price = row.rupiah(QStringLiteral("price"));
    if (!price)
        throw TypeError(QStringLiteral("Kolom price harus angka"));
    const QString name = row.text("name");
    const QString barcode = row.text("barcode");
    const double stock = row.real(QStringLiteral("stock"), 0.0);
    const QString category = row.text("category", QStringLiteral("Umum"));
    const qint64 cost = row.rupiah(QStringLiteral("cost")).value_or(0);
    const QString unit = row.text("unit", QStringLiteral("pcs"));
    const double minStock = row.real(QStringLiteral("min_stock"), 5.0);
    // The file's stock is an opening stock: a product already stored keeps its stock and its picture.
    const auto stored = kept.constFind(id);
    // kept starts with the stored products and also gains every new id met here. A product
    // repeated later in the same file therefore takes the stored branch and keeps the first row's
    // stock.
    const bool isNew = stored == kept.constEnd();
    // A new product takes the file's stock and an empty picture path. A stored one reuses exactly
    // what storedRows returned.
    const Row keptValues =
        isNew ? Row{{QStringLiteral("stock"), stock}, {QStringLiteral("image_path"), QString()}} : *stored;

    // The upsert keeps barcodes unique: a barcode that another product holds fails the import, no row is lost.
    upsertRow(connection, QStringLiteral("products"),
              {{QStringLiteral("id"), id},
               {QStringLiteral("name"), name},
               {QStringLiteral("price"), *price},
               {QStringLiteral("barcode"), barcode},
               {QStringLiteral("stock"), keptValues.value(QStringLiteral("stock"))},
               {QStringLiteral("category"), category},
               {QStringLiteral("active"), qint64(1)},
               {QStringLiteral("image_path"), keptValues.value(QStringLiteral("image_path"))},
               {QStringLiteral("cost"), cost},
               {QStringLiteral("unit"), unit},
               {QStringLiteral("min_stock"), minStock}});
    // The product upload carries no quantity. Stock reaches the server only through the inventory
    // upload below, and only for new products.
    queueSync(connection, clock, QStringLiteral("/api/v1/products"), QStringLiteral("MASTER-PRODUCT-") + id,
              Json{
                  {"id", toStdString(id)},
                  {"name", toStdString(name)},
                  {"price", *price},
                  {"barcode", toStdString(barcode)},
                  {"category", toStdString(category)},
                  {"cost", cost},
                  {"unit", toStdString(unit)},
                  {"minStock", minStock},
                  {"active", true},
              });
    // A stored product's branch stock is left untouched, so importing a file again never resets
    // stock that has been counted since.
    if (!isNew)
        return;
    kept.insert(id, keptValues);
    // The inventory upload's key combines branch and product, e.g. MASTER-INVENTORY-B1-P7 for
    // branch B1 and product P7.
    setBranchStock(connection, clock, branchId, id, stock);
    queueSync(connection, clock, QStringLiteral("/api/v1/admin/inventory"),
              QStringLiteral("MASTER-INVENTORY-%1-%2").arg(branchId, id),
              Json{
                  {"branchId", toStdString(branchId)},
                  {"productId", toStdString(id)},
                  {"quantity", stock},
              });
}

// kept holds the stored points of the customers met so far, by id.
void importCustomer(Connection& connection, const Clock& clock, const QString& id, const ImportRow& row,
                    QHash<QString, Row>& kept)
{
    const QString name = row.text("name");
    const QString phone = row.text("phone");
    const QString email = row.text("email");
    const QString address = row.text("address");
    // A customer imported again keeps the loyalty points it has earned.
    const SqlValue points = kept.value(id, Row{{QStringLiteral("points"), qint64(0)}}).value(QStringLiteral("points"));
    upsertRow(connection, QStringLiteral("customers"),
              {{QStringLiteral("id"), id},
               {QStringLiteral("name"), name},
               {QStringLiteral("phone"), phone},
               {QStringLiteral("email"), email},
               {QStringLiteral("address"), address},
               {QStringLiteral("points"), points},
               {QStringLiteral("active"), qint64(1)}});
    queueSync(connection, clock, kCustomerEndpoint, kCustomerUploadPrefix + id,
              Json{
                  {"id", toStdString(id)},
                  {"name", toStdString(name)},
                  {"phone", toStdString(phone)},
                  {"email", toStdString(email)},
                  {"address", toStdString(address)},
                  {"points", rowToJson(Row{{QStringLiteral("points"), points}})["points"]},
              });
    // Records this id so that a repeated row in the same file keeps the points carried so far.
    kept.insert(id, Row{{QStringLiteral("points"), points}});
}

// Suppliers keep no stored values, so each row is written as given, and tax_id is sent as taxId.
void importSupplier(Connection& connection, const Clock& clock, const QString& id, const ImportRow& row)
{
    const QString name = row.text("name");
    const QString phone = row.text("phone");
    const QString email = row.text("email");
    const QString address = row.text("address");
    const QString taxId = row.text("tax_id");
    upsertRow(connection, QStringLiteral("suppliers"),
              {{QStringLiteral("id"), id},
               {QStringLiteral("name"), name},
               {QStringLiteral("phone"), phone},
               {QStringLiteral("address"), address},
               {QStringLiteral("email"), email},
               {QStringLiteral("tax_id"), taxId},
               {QStringLiteral("active"), qint64(1)}});
    queueSync(connection, clock, QStringLiteral("/api/v1/purchasing/suppliers"),
              QStringLiteral("MASTER-SUPPLIER-") + id,
              Json{
                  {"id", toStdString(id)},
                  {"name", toStdString(name)},
                  {"phone", toStdString(phone)},
                  {"email", toStdString(email)},
                  {"address", toStdString(address)},
                  {"taxId", toStdString(taxId)},
                  {"active", true},
              });
}

void importRows(Connection& connection, const Clock& clock, const QString& actorId, const QString& branchId,
                const QList<Row>& rows, const QString& type, ImportKind kind)
{
    // Every audit row of one import shares this timestamp. entityType is the upper-cased type,
    // e.g. "customers" gives CUSTOMERS, which rekeyCustomer's audit update matches.
    const QString occurredAt = toIsoUtc(clock.now());
    const QString entityType = type.toUpper();
    QStringList ids;
    ids.reserve(rows.size());
    // The ids are gathered before the transaction so that the preload below needs a single query.
    for (const Row& given : rows)
        ids.append(ImportRow::idOf(given));
    // Commit happens only after the last row. A throw from any row skips commit, so the import's
    // writes are not committed.
    Transaction transaction(connection);
    QHash<QString, Row> kept;
    // For suppliers, kept stays empty because nothing stored is preserved.
    if (kind == ImportKind::Products)
        kept = storedRows(connection, QStringLiteral("products"), QStringLiteral("stock, image_path"), ids);
    else if (kind == ImportKind::Customers)
        kept = storedRows(connection, QStringLiteral("customers"), QStringLiteral("points"), ids);
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const ImportRow row(rows.at(index));
        const QString& id = ids.at(index);
        switch (kind) {
            case ImportKind::Products:
                importProduct(connection, clock, branchId, id, row, kept);
                break;
            case ImportKind::Customers:
                importCustomer(connection, clock, id, row, kept);
                break;
            case ImportKind::Suppliers:
                importSupplier(connection, clock, id, row);
                break;
        }
        // Each row gets its own audit entry whose after-value is the whole import row as JSON,
        // including columns the store ignores.
        writeAudit(connection, {.occurredAt = occurredAt,
                                .actorId = actorId,
                                .branchId = branchId,
                                .action = QStringLiteral("IMPORT_") + entityType,
                                .entityType = entityType,
                                .entityId = id,
                                .description = QStringLiteral("Impor lokal ") + importedThing(kind),
                                .afterValue = toJsonText(row.json()),
                                .reason = QStringLiteral("Impor Excel offline")});
    }
    transaction.commit();
}

// The server's key of an imported customer: the same scope and id always give the same UUID.
QString serverCustomerId(const QString& scopeKey, const QString& customerId)
{
    static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    const QString name = QStringLiteral("tessaly-pos/customer/%1/%2").arg(scopeKey, customerId);
    return QUuid::createUuidV5(urlNamespace, name.toUtf8()).toString(QUuid::WithoutBraces);
}

// The nil or the all-f UUID, or the RFC 4122 form (either case) of version 0 to 8 and variant 8, 9, a or b.
bool isServerUuid(const QString& text)
{
    static const QRegularExpression special(QStringLiteral("^(0{8}-0{4}-0{4}-0{4}-0{12}|f{8}-f{4}-f{4}-f{4}-f{12})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rfc4122(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    // An id matching neither pattern, e.g. "CUST-001", gets re-keyed. An upper-case UUID stays as
    // it is, since both patterns ignore case.
    return special.match(text).hasMatch() || rfc4122.match(text).hasMatch();
}

QStringList customersToRekey(Connection& connection)
{
    QStringList ids;
    // Only customers whose customer upload is still pending qualify, so one whose upload has any
    // other status keeps its id. Ordering by rowid makes the processing order stable.
    for (const Row& row : connection.query(
             QStringLiteral("SELECT c.id FROM customers c WHERE EXISTS (SELECT 1 FROM sync_queue q "
                            "WHERE q.transaction_id = ? || c.id AND q.status = 'pending' AND q.endpoint = ?) "
                            "ORDER BY c.rowid"),
             {kCustomerUploadPrefix, kCustomerEndpoint})) {
        const QString id = row.text(QStringLiteral("id"));
        if (!isServerUuid(id))
            ids.append(id);
    }
    return ids;
}

Json objectPayload(const QString& text)
{
    // A queued payload that is not a JSON object throws here. That aborts the re-keying before its
    // commit.
    Json payload = parseJson(text);
    if (!payload.is_object())
        throw FormatError(QStringLiteral("Isi antrean bukan objek JSON: %1").arg(text));
    return payload;
}

// A waiting sale upload, decoded once for all customers of a re-keying.
struct SaleUpload {
    QString transactionId;
    Json payload;
};

QList<SaleUpload> waitingSaleUploads(Connection& connection)
{
    QList<SaleUpload> uploads;
    // Each pending sale upload is parsed once. Every customer's pass edits these copies in memory,
    // so a later customer sees the payloads already rewritten by earlier ones.
    for (const Row& row : connection.query(QStringLiteral("SELECT transaction_id, payload FROM sync_queue "
                                                          "WHERE status = 'pending' AND endpoint = ?"),
                                           {QStringLiteral("/api/v1/sync/sales")}))
        uploads.append(
            {row.text(QStringLiteral("transaction_id")), objectPayload(row.text(QStringLiteral("payload")))});
    return uploads;
}

void rekeySaleUploads(Connection& connection, QList<SaleUpload>& uploads, const QString& oldId, const QString& newId)
{
    for (SaleUpload& upload : uploads) {
        Json& payload = upload.payload;
        // A sale is read under either key spelling, and only the keys it already has are
        // rewritten. A sale naming another customer, or none, is skipped and gains no key.
        if (jsonTextOrEmpty(jsonMemberOr(payload, "customerId", "customer_id")) != oldId)
            continue;
        for (const char* key : {"customerId", "customer_id"}) {
            if (payload.contains(key))
                payload[key] = toStdString(newId);
        }
        // Each matching sale is stored at once, while the in-memory copy keeps the change for
        // later customers.
        connection.execute(QStringLiteral("UPDATE sync_queue SET payload = ? WHERE transaction_id = ?"),
                           {toJsonText(payload), upload.transactionId});
    }
}

// Re-keys one customer; one whose upload row is gone stays as it is.
void rekeyCustomer(Connection& connection, QList<SaleUpload>& saleUploads, const QString& oldId, const QString& newId)
{
    const QString oldUpload = kCustomerUploadPrefix + oldId;
    const QList<Row> uploads = connection.query(
        QStringLiteral("SELECT payload FROM sync_queue WHERE transaction_id = ? LIMIT 1"), {oldUpload});
    // Returning here, before any write, leaves every table of this customer unchanged.
    if (uploads.isEmpty())
        return;
    Json payload = objectPayload(uploads.first().text(QStringLiteral("payload")));
    payload["id"] = toStdString(newId);

    // A customer imported again after an earlier re-keying replaces the row and the upload under the new id, as
    // an import replaces a stored customer of the same id.
    connection.execute(QStringLiteral("UPDATE OR REPLACE customers SET id = ? WHERE id = ?"), {newId, oldId});
    connection.execute(QStringLiteral("UPDATE sales_history SET customer_id = ? WHERE customer_id = ?"),
                       {newId, oldId});
    connection.execute(QStringLiteral("UPDATE loyalty_local_state SET customer_id = ? WHERE customer_id = ?"),
                       {newId, oldId});
    // 'CUSTOMERS' is the entity type that importRows writes for customer imports, so this matches
    // their audit rows.
    connection.execute(
        QStringLiteral("UPDATE audit_log SET entity_id = ? WHERE entity_type = 'CUSTOMERS' AND entity_id = ?"),
        {newId, oldId});
    // The upload moves to the new prefix key with its payload id replaced. Its attempts return to
    // 0 and last_error is cleared.
    connection.execute(QStringLiteral("UPDATE OR REPLACE sync_queue SET transaction_id = ?, payload = ?, "
                                      "last_error = NULL, attempts = 0 WHERE transaction_id = ?"),
                       {kCustomerUploadPrefix + newId, toJsonText(payload), oldUpload});
    rekeySaleUploads(connection, saleUploads, oldId, newId);
}

int rekeyImportedCustomers(Connection& connection, const QString& scopeKey)
{
    // The selection runs outside the transaction. If no ids are found, the function returns 0
    // without opening one.
    const QStringList ids = customersToRekey(connection);
    if (ids.isEmpty())
        return 0;
    Transaction transaction(connection);
    QList<SaleUpload> saleUploads = waitingSaleUploads(connection);
    for (const QString& id : ids)
        rekeyCustomer(connection, saleUploads, id, serverCustomerId(scopeKey, id));
    transaction.commit();
    // Counts the customers selected, including any that rekeyCustomer skipped because their upload
    // was gone.
    return int(ids.size());
}

}  // namespace

MasterDataImport::MasterDataImport(LocalDatabase& database) : m_database(database) {}

QCoro::Task<int> MasterDataImport::importMasterRowsOffline(QString actorId, QString branchId, QList<Row> rows,
                                                           QString type)
{
    const std::optional<ImportKind> kind = importKind(type);
    if (!kind)
        throw ArgumentError(QStringLiteral("Jenis data tidak didukung: ") + type);
    // actorId, branchId, rows and type are captured by value, so the lambda owns them while it
    // waits for the database thread. The clock is held by reference, tied to the LocalDatabase.
    auto importing = m_database.run([&clock = m_database.clock(), actorId, branchId, rows, type, kind = *kind](
                                        Connection& c) { importRows(c, clock, actorId, branchId, rows, type, kind); });
    co_await std::move(importing);
    // Counts the rows given, not the rows changed, so a duplicated id counts once per occurrence.
    co_return int(rows.size());
}

QCoro::Task<int> MasterDataImport::normalizeImportedCustomerIds(QString scopeKey)
{
    auto rekeying =
        m_database.run([scopeKey](Connection& connection) { return rekeyImportedCustomers(connection, scopeKey); });
    co_return co_await std::move(rekeying);
}

}  // namespace tessaly
