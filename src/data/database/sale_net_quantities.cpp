#include "data/database/sale_net_quantities.h"

#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/transaction.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace tessaly {

namespace {

// Counts the matching sales' quantities again from their lines.
QString recount(const QString& sales)
{
    return QStringLiteral(
               "UPDATE sales_history SET net_item_quantity = COALESCE((SELECT SUM(i.quantity - "
               "i.returned_quantity) FROM sale_items i WHERE i.sale_id = sales_history.id), item_count) "
               "WHERE %1;")
        .arg(sales);
}

QString trigger(const QString& name, const QString& event, const QString& sales)
{
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 BEGIN %3 END;").arg(name, event, recount(sales));
}

// The filling of a new column goes through the sales this many rowids at a time, saying how far it has come.
constexpr qint64 kRowIdsPerFillStep = 20'000;

// Fills the column of every sale, a range of rowids at a time (nothing to say of a file without sales: a new one).
void fillNetQuantities(Connection& connection, const std::function<void(double)>& filled)
{
    const Row bounds = connection
                           .query(QStringLiteral("SELECT MIN(rowid) AS first, MAX(rowid) AS last FROM "
                                                 "sales_history"))
                           .first();
    const std::optional<qint64> first = bounds.optionalInteger(QStringLiteral("first"));
    const std::optional<qint64> last = bounds.optionalInteger(QStringLiteral("last"));
    if (!first || !last)
        return;
    for (qint64 from = *first; from <= *last; from += kRowIdsPerFillStep) {
        const qint64 to = std::min(*last, from + kRowIdsPerFillStep - 1);
        connection.execute(recount(QStringLiteral("rowid BETWEEN ? AND ?")), {from, to});
        if (filled)
            filled(double(to - *first + 1) / double(*last - *first + 1));
    }
}

// The column has no declared type, so each value keeps the type the sum gives (an integer stays an integer).
const QString kColumn = QStringLiteral("net_item_quantity");

}  // namespace

void keepSaleNetQuantities(Connection& connection, const std::function<void(double)>& filled)
{
    Transaction transaction(connection);
    if (!connection.tableColumns(QStringLiteral("sales_history")).contains(kColumn)) {
        connection.executeScript(QStringLiteral("ALTER TABLE sales_history ADD COLUMN %1;").arg(kColumn));
        fillNetQuantities(connection, filled);
    }
    connection.executeScript(trigger(QStringLiteral("sales_history_net_quantity_insert"),
                                     QStringLiteral("INSERT ON sales_history"), QStringLiteral("rowid = NEW.rowid")) +
                             trigger(QStringLiteral("sales_history_net_quantity_update"),
                                     QStringLiteral("UPDATE OF id, item_count ON sales_history"),
                                     QStringLiteral("rowid = NEW.rowid")) +
                             trigger(QStringLiteral("sale_items_net_quantity_insert"),
                                     QStringLiteral("INSERT ON sale_items"), QStringLiteral("id = NEW.sale_id")) +
                             trigger(QStringLiteral("sale_items_net_quantity_update"),
                                     QStringLiteral("UPDATE OF sale_id, quantity, returned_quantity ON sale_items"),
                                     QStringLiteral("id IN (OLD.sale_id, NEW.sale_id)")) +
                             trigger(QStringLiteral("sale_items_net_quantity_delete"),
                                     QStringLiteral("DELETE ON sale_items"), QStringLiteral("id = OLD.sale_id")));
    transaction.commit();
}

}  // namespace tessaly
