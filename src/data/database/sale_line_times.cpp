#include "data/database/sale_line_times.h"

#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/transaction.h"

#include <algorithm>
#include <optional>

namespace tessaly {

namespace {

const QString kSoldAtColumn = QStringLiteral("sold_at");

// The time of the header of the line `line` (a row of sale_items named in the trigger).
QString headerTimeOf(const QString& line)
{
    return QStringLiteral("(SELECT occurred_at FROM sales_history WHERE id = %1.sale_id)").arg(line);
}

// A line takes its sale's time when it is written or moved (or its time is written otherwise); the update runs only
// when the time differs, so a line that comes with the right time costs one look-up of its header.
QString lineTrigger(const QString& name, const QString& event)
{
    return QStringLiteral(
               "CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON sale_items WHEN NEW.sold_at IS NOT %3 "
               "BEGIN UPDATE sale_items SET sold_at = %3 WHERE id = NEW.id; END;")
        .arg(name, event, headerTimeOf(QStringLiteral("NEW")));
}

// A header written (also after its lines) or given another time or id hands its time to its lines.
QString headerTrigger(const QString& name, const QString& event)
{
    return QStringLiteral(
               "CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON sales_history BEGIN UPDATE sale_items SET "
               "sold_at = NEW.occurred_at WHERE sale_id = NEW.id AND sold_at IS NOT NEW.occurred_at; END;")
        .arg(name, event);
}

// The filling of the new column goes through the lines this many rowids at a time, saying how far it has come.
constexpr qint64 kLineRowIdsPerFillStep = 50'000;

// Fills the column of every line in the table's order, a range of rowids at a time (nothing to say of a file
// without lines).
void fillSaleLineTimes(Connection& connection, const std::function<void(double)>& filled)
{
    const Row bounds =
        connection.query(QStringLiteral("SELECT MIN(rowid) AS first, MAX(rowid) AS last FROM sale_items")).first();
    const std::optional<qint64> first = bounds.optionalInteger(QStringLiteral("first"));
    const std::optional<qint64> last = bounds.optionalInteger(QStringLiteral("last"));
    if (!first || !last)
        return;
    const QString fill = QStringLiteral("UPDATE sale_items SET %1 = %2 WHERE rowid BETWEEN ? AND ?")
                             .arg(kSoldAtColumn, headerTimeOf(QStringLiteral("sale_items")));
    for (qint64 from = *first; from <= *last; from += kLineRowIdsPerFillStep) {
        const qint64 to = std::min(*last, from + kLineRowIdsPerFillStep - 1);
        connection.execute(fill, {from, to});
        if (filled)
            filled(double(to - *first + 1) / double(*last - *first + 1));
    }
}

}  // namespace

const QString kSaleLineColumns =
    QStringLiteral("i.id, i.sale_id, i.product_id, i.quantity, i.unit_price, i.returned_quantity, i.unit_cost_at_sale");

void keepSaleLineTimes(Connection& connection, const std::function<void(double)>& filled)
{
    Transaction transaction(connection);
    if (!connection.tableColumns(QStringLiteral("sale_items")).contains(kSoldAtColumn)) {
        connection.executeScript(QStringLiteral("ALTER TABLE sale_items ADD COLUMN %1 TEXT;").arg(kSoldAtColumn));
        fillSaleLineTimes(connection, filled);
    }
    connection.executeScript(
        lineTrigger(QStringLiteral("sale_items_sold_at_insert"), QStringLiteral("INSERT")) +
        lineTrigger(QStringLiteral("sale_items_sold_at_update"), QStringLiteral("UPDATE OF sale_id, sold_at")) +
        headerTrigger(QStringLiteral("sales_history_sold_at_insert"), QStringLiteral("INSERT")) +
        headerTrigger(QStringLiteral("sales_history_sold_at_update"), QStringLiteral("UPDATE OF id, occurred_at")));
    transaction.commit();
}

}  // namespace tessaly
