/*
 * Merges the server's stock movements with the terminal's own and drops local movements that the
 * server already holds. A return is matched by a server id built from a prefix and its local id.
 * Any other movement is matched by signature, and each central copy can absorb only one local row.
 * The remaining local rows take up to 200 places first, the newest central rows fill what is left,
 * and the result is sorted newest first.
 */
#include "domain/stock_card_merge.h"

#include "core/text_format.h"
#include "domain/json_reading.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

constexpr qsizetype maximumRows = 200;

QString occurredAt(const Json& row)
{
    return jsonTextOrEmpty(jsonMember(row, "occurred_at"));
}

// The sort is stable, so rows with equal `occurred_at` keep their order; times compare as text,
// which orders ISO stamps of one format by time.
void sortNewestFirst(QList<Json>& rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Json& a, const Json& b) { return occurredAt(a) > occurredAt(b); });
}

// Branch, reference, product, type and quantity; a numeric quantity as a real number, so 5 and 5.0 agree.
QString signature(const Json& row)
{
    const Json& quantity = jsonMember(row, "quantity");
    return QStringList{jsonText(jsonMember(row, "branch_id")), jsonText(jsonMember(row, "reference_id")),
                       jsonText(jsonMember(row, "product_id")), jsonText(jsonMember(row, "movement_type")),
                       quantity.is_number() ? shortestDecimal(quantity.get<double>()) : jsonText(quantity)}
        .join(QLatin1Char('|'));
}

bool isReturn(const QString& type)
{
    return type == QLatin1String("SALE_RETURN") || type == QLatin1String("PURCHASE_RETURN");
}

}  // namespace

QList<Json> mergeStockCardMovements(const QList<Json>& centralRows, const QList<Json>& localRows)
{
    QSet<QString> centralIds;
    QHash<QString, int> unmatchedCentral;
    for (const Json& row : centralRows) {
        centralIds.insert(jsonText(jsonMember(row, "id")));
        // Central returns are not counted, because local returns are matched by id instead.
        if (!isReturn(jsonText(jsonMember(row, "movement_type"))))
            ++unmatchedCentral[signature(row)];
    }

    // Oldest first, so that when several local rows share a signature the oldest are the ones the server holds.
    QList<Json> local = localRows;
    std::stable_sort(local.begin(), local.end(),
                     [](const Json& a, const Json& b) { return occurredAt(a) < occurredAt(b); });
    QList<Json> kept;
    for (const Json& row : local) {
        const QString type = jsonText(jsonMember(row, "movement_type"));
        const QString id = jsonText(jsonMember(row, "id"));
        bool onServer = false;
        if (type == QLatin1String("SALE_RETURN")) {
            // E.g. a local sale return with id 17 is on the server when some central row has id
            // "SALE-RETURN-17".
            onServer = centralIds.contains(QStringLiteral("SALE-RETURN-") + id);
        } else if (type == QLatin1String("PURCHASE_RETURN")) {
            onServer = centralIds.contains(QStringLiteral("RETURN-") + id);
        } else if (int& count = unmatchedCentral[signature(row)]; count > 0) {
            --count;
            onServer = true;
        }
        if (!onServer)
            kept.append(row);
    }
    sortNewestFirst(kept);
    // No more than 200 local rows are kept, even when more have not reached the server.
    kept = kept.first(std::min(kept.size(), maximumRows));

    QList<Json> central = centralRows;
    sortNewestFirst(central);
    // Central rows only fill the room that local rows leave; e.g. 150 kept local rows leave room
    // for the 50 newest central rows.
    QList<Json> merged = kept + central.first(std::min(central.size(), maximumRows - kept.size()));
    sortNewestFirst(merged);
    return merged;
}

}  // namespace tessaly
