#include "domain/sale_history_merge.h"

#include "core/timestamp.h"
#include "domain/json_reading.h"
#include "domain/sale_history_rules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

Json normalisedCentralRow(const Json& row)
{
    Json copy = row.is_object() ? row : Json::object();
    copy["occurred_at"] = toStdString(localCentralSaleTime(jsonMember(row, "occurred_at")));
    for (const char* key : {"id", "branch_id", "cashier_id", "payment_method", "payment_detail", "status"})
        copy[key] = toStdString(jsonTextOrEmpty(jsonMember(row, key)));
    copy["item_count"] = jsonMemberOr(row, "item_count", "items_count");
    copy["item_quantity"] = jsonMember(row, "item_quantity");
    for (const char* key : {"discount", "total", "paid", "change_amount"})
        copy[key] = wholeNumberReading(jsonMember(row, key));
    copy["sync_status"] = "synced";
    copy["remote_only"] = true;
    return copy;
}

QString idOf(const Json& row)
{
    return jsonText(jsonMember(row, "id"));
}

// Whether the terminal knows more of the sale than the server's copy: a void, a refund or a return that has
// not reached the server yet.
bool localRowIsAhead(const Json& local, const Json& central)
{
    if (jsonMember(local, "sync_status") != "synced")
        return true;
    if (jsonMember(local, "status") == "VOIDED" && jsonMember(central, "status") != "VOIDED")
        return true;
    if (realReading(jsonMember(local, "refund_amount")) > realReading(jsonMember(central, "refund_amount")))
        return true;
    return saleReturnedQuantity(local) > saleReturnedQuantity(central);
}

}  // namespace

QList<Json> mergeSaleHistory(const QList<Json>& centralRows, bool includeCentral, const QList<Json>& localRows)
{
    // Central copies by id, in the order of their first appearance; a later copy of the same id wins.
    QList<Json> centralCopies;
    QHash<QString, qsizetype> centralIndex;
    if (includeCentral) {
        for (const Json& row : centralRows) {
            Json copy = normalisedCentralRow(row);
            const QString id = idOf(copy);
            if (const auto found = centralIndex.constFind(id); found != centralIndex.cend()) {
                centralCopies[*found] = std::move(copy);
            } else {
                centralIndex.insert(id, centralCopies.size());
                centralCopies.append(std::move(copy));
            }
        }
    }

    QSet<QString> localIds;
    QList<Json> merged;
    for (const Json& local : localRows) {
        const QString id = idOf(local);
        localIds.insert(id);
        const auto found = centralIndex.constFind(id);
        if (found == centralIndex.cend() || localRowIsAhead(local, centralCopies[*found]))
            merged.append(local);
        else
            merged.append(centralCopies[*found]);
    }
    for (const Json& central : centralCopies) {
        if (!localIds.contains(idOf(central)))
            merged.append(central);
    }

    std::stable_sort(merged.begin(), merged.end(), [](const Json& a, const Json& b) {
        return jsonTextOrEmpty(jsonMember(a, "occurred_at")) > jsonTextOrEmpty(jsonMember(b, "occurred_at"));
    });
    return merged;
}

QString localCentralSaleTime(const Json& stamp)
{
    static const QRegularExpression zone(QStringLiteral(R"((?:[Zz]|[+-]\d{2}:?\d{2})$)"));
    // A date alone is not a time of a sale: it is kept as it came.
    static const QRegularExpression dateAndTime(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}[T ]\d{2})"));

    const QString text = jsonTextOrEmpty(stamp).trimmed();
    if (text.isEmpty())
        return text;
    const QString zoned = zone.match(text).hasMatch() ? text : text + QLatin1Char('Z');
    const auto instant = dateAndTime.match(zoned).hasMatch() ? tryParseIso(zoned) : std::nullopt;
    return instant ? toIsoLocal(*instant) : text;
}

}  // namespace tessaly
