#include "domain/sale_history_merge.h"

#include "core/timestamp.h"
#include "domain/json_reading.h"
#include "domain/sale_history_rules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace tessaly {

namespace {

Json normalisedCentralRow(const Json& row)
{
    Json copy = row.is_object() ? row : Json::object();
    copy["occurred_at"] = toStdString(localCentralSaleTime(jsonMember(row, "occurred_at")));
    for (const char* key : {"id", "branch_id", "cashier_id", "payment_method", "payment_detail", "status"}) {
        // A text is its own text form, and the copy already holds it.
        if (const Json& value = jsonMember(row, key); !value.is_string())
            copy[key] = toStdString(jsonTextOrEmpty(value));
    }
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
        centralCopies.reserve(centralRows.size());
        centralIndex.reserve(centralRows.size());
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

    // What is shown, first in the order of the merge: a local row, or a central copy (with how often it is shown,
    // so that its last showing can take it instead of copying it). Each row's time is read once for the sort.
    struct Shown {
        QString occurredAt;
        const Json* local;
        qsizetype central;
    };
    std::vector<Shown> shown;
    shown.reserve(std::size_t(localRows.size() + centralCopies.size()));
    std::vector<int> showings(std::size_t(centralCopies.size()), 0);
    const auto showCentral = [&](qsizetype index) {
        shown.push_back({jsonTextOrEmpty(jsonMember(centralCopies.at(index), "occurred_at")), nullptr, index});
        ++showings[std::size_t(index)];
    };
    QSet<QString> localIds;
    localIds.reserve(localRows.size());
    for (const Json& local : localRows) {
        const QString id = idOf(local);
        localIds.insert(id);
        const auto found = centralIndex.constFind(id);
        if (found == centralIndex.cend() || localRowIsAhead(local, centralCopies.at(*found)))
            shown.push_back({jsonTextOrEmpty(jsonMember(local, "occurred_at")), &local, -1});
        else
            showCentral(*found);
    }
    for (qsizetype i = 0; i < centralCopies.size(); ++i) {
        if (!localIds.contains(idOf(centralCopies.at(i))))
            showCentral(i);
    }

    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& a, const Shown& b) { return a.occurredAt > b.occurredAt; });
    QList<Json> merged;
    merged.reserve(qsizetype(shown.size()));
    for (const Shown& row : shown) {
        if (row.local)
            merged.append(*row.local);
        else if (--showings[std::size_t(row.central)] == 0)
            merged.append(std::move(centralCopies[row.central]));
        else
            merged.append(centralCopies.at(row.central));
    }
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
