#include "data/database/product_store.h"

#include "core/async.h"
#include "core/row.h"
#include "core/row_json.h"
#include "core/text_format.h"
#include "data/database/audit_writer.h"
#include "data/database/branch_stock.h"
#include "data/database/local_database.h"
#include "data/database/master_record_rows.h"
#include "data/database/outbox_writer.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <utility>

namespace tessaly {

namespace {

struct CatalogueQuery {
    QString sql;
    QList<SqlValue> arguments;
};

// The catalogue query with the branch quantity as stock; `condition` narrows the active products further, `tail`
// orders (and limits) them.
CatalogueQuery catalogueQuery(const std::optional<QString>& branchId, const QString& condition,
                              QList<SqlValue> arguments, const QString& tail)
{
    if (!branchId)
        return {QStringLiteral("SELECT * FROM products p WHERE p.active = 1%1%2").arg(condition, tail), arguments};
    arguments.prepend(*branchId);
    return {QStringLiteral("SELECT p.id, p.name, p.price, p.barcode, COALESCE(bi.quantity, 0.0) AS stock, p.category, "
                           "p.image_path, p.cost, p.unit, p.min_stock, p.active FROM products p "
                           "LEFT JOIN branch_inventory bi ON bi.product_id = p.id AND bi.branch_id = ? "
                           "WHERE p.active = 1%1%2")
                .arg(condition, tail),
            arguments};
}

// The catalogue is read a step of this many products at a time, so that the database serves other reads (a scan
// at the till) between the steps instead of only after the whole catalogue.
constexpr qint64 kProductsPerCatalogueStep = 4096;

struct CatalogueStep {
    QList<Product> products;
    // The rowid of the step's last product, where the next step starts; none after the last step.
    std::optional<qint64> last;
};

// The next kProductsPerCatalogueStep active products after the rowid `after` (from the first when none), in the
// order they were stored.
CatalogueStep readCatalogueStep(Connection& connection, const std::optional<QString>& branchId,
                                std::optional<qint64> after)
{
    QString condition;
    QList<SqlValue> arguments;
    if (after) {
        condition = QStringLiteral(" AND p.rowid > ?");
        arguments.append(*after);
    }
    const QList<Row> last = connection.query(
        QStringLiteral(
            "SELECT p.rowid AS row_id FROM products p WHERE p.active = 1%1 ORDER BY p.rowid LIMIT 1 OFFSET ?")
            .arg(condition),
        arguments + QList<SqlValue>{kProductsPerCatalogueStep - 1});
    CatalogueStep step;
    if (!last.isEmpty()) {
        step.last = last.first().integer(QStringLiteral("row_id"));
        condition += QStringLiteral(" AND p.rowid <= ?");
        arguments.append(*step.last);
    }
    const CatalogueQuery catalogue =
        catalogueQuery(branchId, condition, arguments, QStringLiteral(" ORDER BY p.rowid"));
    Statement statement(connection, catalogue.sql);
    statement.bindAll(catalogue.arguments);
    // The rows become records on the pool while the database reads on.
    step.products = statement.remainingRecords(&Product::fromMap);
    return step;
}

std::optional<Product> storedProduct(Connection& connection, const QString& productId)
{
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1"), {productId});
    if (rows.isEmpty())
        return std::nullopt;
    return Product::fromMap(rows.first());
}

QString priceAndStockText(const Product& product)
{
    return QStringLiteral("modal=%1; jual=%2; stok=%3")
        .arg(product.cost)
        .arg(product.price)
        .arg(shortestDecimal(product.stock));
}

// The audit row of a save: a creation, a change of price, cost or stock, or nothing for other changes.
std::optional<AuditFields> saveAudit(const std::optional<Product>& stored, const Product& product,
                                     const QString& actorId, const QString& branchId, const QString& reason,
                                     const QString& occurredAt)
{
    AuditFields fields{occurredAt, actorId, branchId, {}, QStringLiteral("PRODUCT"), product.id, {}};
    fields.reason = reason;
    if (!stored) {
        fields.action = QStringLiteral("CREATE_PRODUCT");
        fields.description = QStringLiteral("Menambah produk ") + product.name;
        fields.afterValue = toJsonText(rowToJson(product.toMap()));
        return fields;
    }
    const bool priceChanged = stored->price != product.price || stored->cost != product.cost;
    if (!priceChanged && stored->stock == product.stock)
        return std::nullopt;
    fields.action = priceChanged ? QStringLiteral("PRICE_CHANGE") : QStringLiteral("STOCK_ADJUSTMENT");
    fields.description = QStringLiteral("Mengubah ") + product.name;
    fields.beforeValue = priceAndStockText(*stored);
    fields.afterValue = priceAndStockText(product);
    return fields;
}

Json productUpload(const Product& product)
{
    return Json{
        {"id", toStdString(product.id)},
        {"name", toStdString(product.name)},
        {"price", product.price},
        {"barcode", toStdString(product.barcode)},
        {"category", toStdString(product.category)},
        {"imageUrl", toStdString(product.imagePath)},
        {"cost", product.cost},
        {"unit", toStdString(product.unit)},
        {"minStock", product.minStock},
        {"active", product.active},
    };
}

Json inventoryUpload(const QString& branchId, const Product& product)
{
    return Json{
        {"branchId", toStdString(branchId)},
        {"productId", toStdString(product.id)},
        {"quantity", product.stock},
    };
}

}  // namespace

ProductStore::ProductStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<QList<Product>> ProductStore::products(std::optional<QString> branchId)
{
    // The steps follow the order the products were stored in, where a product's place never changes: each is read
    // once even when it is renamed between two steps. The store may be gone after the first step.
    LocalDatabase& database = m_database;
    QList<QList<Product>> steps;
    std::optional<qint64> after;
    do {
        auto reading = database.run(
            [branchId, after](Connection& connection) { return readCatalogueStep(connection, branchId, after); });
        CatalogueStep step = co_await std::move(reading);
        steps.append(std::move(step.products));
        after = step.last;
    } while (after);
    // By name as SQLite orders texts, then in the order they were stored. The list of a whole catalogue's records
    // is made on the pool, as even that would pause the window.
    auto ordering = runOffThread([&steps] {
        QList<QList<Product>> parts = std::exchange(steps, {});
        qsizetype size = 0;
        for (const QList<Product>& part : std::as_const(parts))
            size += part.size();
        QList<Product> catalogue;
        catalogue.reserve(size);
        for (QList<Product>& part : parts)
            catalogue.append(std::move(part));
        std::stable_sort(catalogue.begin(), catalogue.end(), [](const Product& a, const Product& b) {
            return compareInCodePointOrder(a.name, b.name) < 0;
        });
        return catalogue;
    });
    co_return co_await std::move(ordering);
}

QCoro::Task<std::optional<Product>> ProductStore::productByBarcode(QString barcode, std::optional<QString> branchId)
{
    auto reading = m_database.run([barcode, branchId](Connection& connection) -> std::optional<Product> {
        // An empty barcode is none; the condition on it also lets SQLite look the code up in the barcode index.
        const CatalogueQuery byBarcode =
            catalogueQuery(branchId, QStringLiteral(" AND p.barcode = ? AND p.barcode <> ''"), {barcode},
                           QStringLiteral(" ORDER BY p.name LIMIT 1"));
        const QList<Row> rows = connection.query(byBarcode.sql, byBarcode.arguments);
        if (rows.isEmpty())
            return std::nullopt;
        return Product::fromMap(rows.first());
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> ProductStore::saveProduct(Product product, QString actorId, QString branchId, QString reason)
{
    auto saving =
        m_database.run([&clock = m_database.clock(), product, actorId, branchId, reason](Connection& connection) {
            const std::optional<Product> stored = storedProduct(connection, product.id);

            Transaction transaction(connection);
            if (!product.barcode.isEmpty()) {
                connection.execute(
                    QStringLiteral("UPDATE products SET barcode = '' WHERE barcode = ? AND id <> ? AND active = 0"),
                    {product.barcode, product.id});
            }
            upsertRow(connection, QStringLiteral("products"), product.toMap());
            setBranchStock(connection, clock, branchId, product.id, product.stock);
            const auto audit = saveAudit(stored, product, actorId, branchId, reason, toIsoLocal(clock.now()));
            if (audit)
                writeAudit(connection, *audit);
            queueSync(connection, clock, QStringLiteral("/api/v1/products"),
                      QStringLiteral("MASTER-PRODUCT-") + product.id, productUpload(product));
            queueSync(connection, clock, QStringLiteral("/api/v1/admin/inventory"),
                      QStringLiteral("MASTER-INVENTORY-%1-%2").arg(branchId, product.id),
                      inventoryUpload(branchId, product));
            transaction.commit();
        });
    co_await std::move(saving);
}

QCoro::Task<> ProductStore::deleteProduct(QString productId)
{
    auto archiving = m_database.run([&clock = m_database.clock(), productId](Connection& connection) {
        Transaction transaction(connection);
        connection.execute(QStringLiteral("UPDATE products SET active = 0 WHERE id = ?"), {productId});
        queueSync(connection, clock,
                  QStringLiteral("/api/v1/products/") + QString::fromLatin1(QUrl::toPercentEncoding(productId)),
                  QStringLiteral("DELETE-PRODUCT-") + productId, Json::object(), QStringLiteral("DELETE"));
        transaction.commit();
    });
    co_await std::move(archiving);
}

QCoro::Task<> ProductStore::updateProductImagePath(QString productId, QString path)
{
    auto updating = m_database.run([productId, path](Connection& connection) {
        connection.execute(QStringLiteral("UPDATE products SET image_path = ? WHERE id = ?"), {path, productId});
    });
    co_await std::move(updating);
}

}  // namespace tessaly
