/*
 * Keeps a map from product id to its name and unit and fills the name and unit of sale lines from
 * it. refreshProductLabels brings a held map up to date by reading only the products written since
 * a change mark. It reads the whole table again when there is no mark or the change record has
 * started over. productsRelabelled compares two maps for ids added, altered or removed, and
 * salesWithProducts finds a branch's sales that contain those products. saleItemsOfBranch reads
 * every line of a branch, labels each line and groups the lines by sale.
 */
#include "data/database/sale_history_items.h"

#include "data/database/local_database.h"
#include "data/database/sale_line_times.h"

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

const QString kId = QStringLiteral("id");
const QString kSaleId = QStringLiteral("sale_id");
const QString kProductId = QStringLiteral("product_id");
const QString kName = QStringLiteral("name");
const QString kUnit = QStringLiteral("unit");

// Only updates of id, name or unit are recorded. Updates of other product columns leave the labels
// as they are.
constexpr ChangeSource kProductSources[] = {{"products", "id", "id, name, unit"}};
constexpr ChangeRecord kProductChanges{"product_label_changes", kProductSources};

}  // namespace

ProductLabels readProductLabels(Connection& connection)
{
    ProductLabels labels;
    for (const Row& row : connection.query(QStringLiteral("SELECT id, name, unit FROM products")))
        labels.insert(row.text(kId), {row.text(kName), row.text(kUnit)});
    return labels;
}

ChangeMark refreshProductLabels(Connection& connection, ProductLabels& labels, std::optional<ChangeMark> since)
{
    const ChangeMark mark = trackChanges(connection, kProductChanges);
    // A missing mark or a new epoch means earlier writes may be unrecorded, so the whole table is
    // read again.
    if (!since || since->epoch != mark.epoch) {
        labels = readProductLabels(connection);
        return mark;
    }
    // The LEFT JOIN keeps the keys of deleted products, which come back with a NULL id.
    const QList<Row> written = connection.query(
        QStringLiteral("SELECT c.row_key AS written, p.id, p.name, p.unit FROM product_label_changes c "
                       "LEFT JOIN products p ON p.id = c.row_key WHERE c.revision > ?"),
        {since->revision});
    for (const Row& row : written) {
        const QString id = row.text(QStringLiteral("written"));
        // A written key with no product row is a deleted product, so its label is dropped.
        if (row.isNull(kId)) {
            labels.remove(id);
            continue;
        }
        const std::pair<QString, QString> label{row.text(kName), row.text(kUnit)};
        const auto held = labels.constFind(id);
        // Inserting only when the label differs leaves the map untouched when nothing changed, so
        // it still shares its data with an earlier copy.
        if (held == labels.cend() || *held != label)
            labels.insert(id, label);
    }
    return mark;
}

QSet<QString> productsRelabelled(const ProductLabels& before, const ProductLabels& after)
{
    QSet<QString> changed;
    // Maps that still share their data are equal, so nothing is compared.
    if (before.isSharedWith(after))
        return changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        // New ids and ids whose name or unit changed are added here. For example, before
        // {A:(x,pcs)} and after {A:(y,pcs), B:(z,kg)} give {A, B}.
        if (old == before.cend() || old.value() != it.value())
            changed.insert(it.key());
    }
    // Ids present before but gone after are added as well.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changed.insert(it.key());
    }
    return changed;
}

QStringList salesWithProducts(Connection& connection, const QString& branchId, const QSet<QString>& productIds)
{
    // All ids go to the query as one JSON array, expanded by json_each. An empty set gives "[]"
    // and no sales.
    Json ids = Json::array();
    for (const QString& id : productIds)
        ids.push_back(toStdString(id));
    QStringList sales;
    const QList<Row> rows = connection.query(
        QStringLiteral("SELECT DISTINCT s.id FROM sale_items i JOIN sales_history s ON s.id = i.sale_id "
                       "WHERE i.product_id IN (SELECT value FROM json_each(?)) AND s.branch_id = ?"),
        {toJsonText(ids), branchId});
    for (const Row& row : rows)
        sales.append(row.text(kId));
    return sales;
}

void labelSaleLine(Row& line, const ProductLabels& labels)
{
    const QString productId = line.text(kProductId);
    const auto label = labels.constFind(productId);
    const bool known = label != labels.cend();
    // The lines of a product share its id's text with the labels: a long history holds each id once.
    if (known)
        line.set(kProductId, label.key());
    // A product without a label shows its id as its name and an empty unit.
    line.set(kName, known ? label->first : productId);
    line.set(kUnit, known ? label->second : QString());
}

QList<Row> readSaleLines(Connection& connection, const SaleHistoryFilter& filter)
{
    // The name and unit columns are made room for here, so labelling a line only fills them in.
    return connection.query(QStringLiteral("SELECT %1, i.product_id AS name, '' AS unit FROM sales_history s "
                                           "JOIN sale_items i ON i.sale_id = s.id WHERE %2 ORDER BY %3, i.id")
                                .arg(kSaleLineColumns, filter.condition, kSaleHistoryOrder),
                            filter.arguments);
}

QCoro::Task<SaleItemsBySale> saleItemsOfBranch(LocalDatabase& database, QString branchId)
{
    auto running = database.run([branchId](Connection& connection) {
        // The labels are read whole here, with no change mark.
        const ProductLabels labels = readProductLabels(connection);
        SaleItemsBySale bySale;
        for (Row& line : readSaleLines(connection, saleHistoryFilter(branchId, std::nullopt))) {
            labelSaleLine(line, labels);
            // The first line of a sale creates its list, and each line is moved into it.
            bySale[line.text(kSaleId)].append(std::move(line));
        }
        return bySale;
    });
    co_return co_await std::move(running);
}

}  // namespace tessaly
