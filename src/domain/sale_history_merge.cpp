#include "domain/sale_history_merge.h"

#include "core/timestamp.h"
#include "domain/json_reading.h"
#include "domain/sale_history_rules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <vector>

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
// not reached the server yet. The central row as the server sent it: normalising leaves the keys read here as they
// are, apart from the status's text form.
bool localRowIsAhead(const Json& local, const Json& central)
{
    if (jsonMember(local, "sync_status") != "synced")
        return true;
    if (jsonMember(local, "status") == "VOIDED" &&
        jsonTextOrEmpty(jsonMember(central, "status")) != QLatin1String("VOIDED"))
        return true;
    if (realReading(jsonMember(local, "refund_amount")) > realReading(jsonMember(central, "refund_amount")))
        return true;
    return saleReturnedQuantity(local) > saleReturnedQuantity(central);
}

}  // namespace

QList<Json> mergeSaleHistory(const QList<Json>& centralRows, bool includeCentral, const QList<Json>& localRows)
{
    // The central rows by id, in the order of their first appearance; a later row of the same id wins. Each is
    // normalised once, and only when it is shown: the rows are large objects.
    QList<const Json*> central;
    QStringList centralIds;
    QHash<QString, qsizetype> centralIndex;
    if (includeCentral) {
        for (const Json& row : centralRows) {
            const QString id = jsonTextOrEmpty(jsonMember(row, "id"));
            if (const auto found = centralIndex.constFind(id); found != centralIndex.cend()) {
                central[*found] = &row;
            } else {
                centralIndex.insert(id, central.size());
                central.append(&row);
                centralIds.append(id);
            }
        }
    }
    std::vector<std::optional<Json>> normalised(size_t(central.size()));
    QList<int> uses(central.size(), 0);

    // The rows are chosen and ordered by reference, then copied once (a central copy shown once is moved).
    struct Chosen {
        const Json* row;
        // The central row it is, or -1 for a local row.
        qsizetype central;
        QString occurredAt;
    };
    std::vector<Chosen> chosen;
    chosen.reserve(size_t(localRows.size() + central.size()));
    const auto chooseCentral = [&](qsizetype i) {
        std::optional<Json>& copy = normalised[size_t(i)];
        if (!copy)
            copy = normalisedCentralRow(*central[i]);
        chosen.push_back({&*copy, i, {}});
        ++uses[i];
    };
    QSet<QString> localIds;
    localIds.reserve(localRows.size());
    for (const Json& local : localRows) {
        const QString id = idOf(local);
        localIds.insert(id);
        const auto found = centralIndex.constFind(id);
        if (found == centralIndex.cend() || localRowIsAhead(local, *central[*found]))
            chosen.push_back({&local, -1, {}});
        else
            chooseCentral(*found);
    }
    for (qsizetype i = 0; i < central.size(); ++i) {
        if (!localIds.contains(centralIds.at(i)))
            chooseCentral(i);
    }
    for (Chosen& entry : chosen)
        entry.occurredAt = jsonTextOrEmpty(jsonMember(*entry.row, "occurred_at"));

    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const Chosen& a, const Chosen& b) { return a.occurredAt > b.occurredAt; });
    QList<Json> merged;
    merged.reserve(qsizetype(chosen.size()));
    for (const Chosen& entry : chosen) {
        if (entry.central >= 0 && --uses[entry.central] == 0)
            merged.append(std::move(*normalised[size_t(entry.central)]));
        else
            merged.append(*entry.row);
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
