#include "domain/sale_history_merge.h"

#include "core/timestamp.h"
#include "domain/json_reading.h"
#include "domain/sale_history_rules.h"

#include <QHash>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace tessaly {

namespace {

constexpr std::array<std::string_view, 4> kOffsetShapes = {"+##:##", "-##:##", "+####", "-####"};

// The members that normalising writes.
constexpr std::array<std::string_view, 15> kNormalisedMembers = {
    "occurred_at",    "id",     "branch_id",     "cashier_id",    "payment_method",
    "payment_detail", "status", "item_count",    "item_quantity", "discount",
    "total",          "paid",   "change_amount", "sync_status",   "remote_only"};

// Room in the row for the members that normalising adds. The members move into a larger object: growing the object
// in place would copy every member with its value (a member's key is constant, so the pair cannot move).
void makeRoomForNormalisedMembers(Json& row)
{
    auto& members = row.get_ref<Json::object_t&>();
    const auto missing = std::count_if(kNormalisedMembers.begin(), kNormalisedMembers.end(),
                                       [&](std::string_view key) { return !row.contains(key); });
    const std::size_t needed = members.size() + std::size_t(missing);
    if (members.capacity() >= needed)
        return;
    Json::object_t larger;
    larger.reserve(needed);
    for (auto& [key, value] : members)
        larger.emplace_back(key, std::move(value));
    members.swap(larger);
}

// Puts a row of the central server's sales list into the form of the local ledger's rows, in place. Each member is
// read before it is written, and none is read after another one was written.
void normaliseCentralRow(Json& row)
{
    if (!row.is_object())
        row = Json::object();
    makeRoomForNormalisedMembers(row);
    row["occurred_at"] = toStdString(localCentralSaleTime(jsonMember(row, "occurred_at")));
    for (const char* key : {"id", "branch_id", "cashier_id", "payment_method", "payment_detail", "status"}) {
        // A text is its own text form, and stays as it is.
        if (const Json& value = jsonMember(row, key); !value.is_string())
            row[key] = toStdString(jsonTextOrEmpty(value));
    }
    // Held apart first: it may be a member of the row that is written next.
    Json itemCount = jsonMemberOr(row, "item_count", "items_count");
    row["item_count"] = std::move(itemCount);
    if (!row.contains("item_quantity"))
        row["item_quantity"] = nullptr;
    for (const char* key : {"discount", "total", "paid", "change_amount"}) {
        const qint64 amount = wholeNumberReading(jsonMember(row, key));
        row[key] = amount;
    }
    row["sync_status"] = "synced";
    row["remote_only"] = true;
}

QString idOf(const Json& row)
{
    return jsonText(jsonMember(row, "id"));
}

QString occurredAtOf(const Json& row)
{
    return jsonTextOrEmpty(jsonMember(row, "occurred_at"));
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

// Normalises the central rows and keeps one row per id, in place: in the order of each id's first appearance,
// holding the id's last copy. Gives where each id's row is.
QHash<QString, qsizetype> keepOneCentralRowPerId(QList<Json>& rows)
{
    QHash<QString, qsizetype> placeOfId;
    placeOfId.reserve(rows.size());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Json& row = rows[i];
        normaliseCentralRow(row);
        const QString id = idOf(row);
        auto place = placeOfId.find(id);
        if (place == placeOfId.end())
            place = placeOfId.insert(id, kept++);
        if (*place != i)
            rows[*place] = std::move(row);
    }
    rows.resize(kept);
    return placeOfId;
}

// Whether the text follows `shape` from `from` on: '#' stands for an ASCII digit, any other character for itself.
bool hasShapeAt(QStringView text, qsizetype from, std::string_view shape)
{
    if (from < 0 || text.size() - from < qsizetype(shape.size()))
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char16_t c = text[from + qsizetype(i)].unicode();
        if (shape[i] == '#' ? c < u'0' || c > u'9' : c != char16_t(shape[i]))
            return false;
    }
    return true;
}

// Whether a stamp ends with its zone: Z, or an offset in hours and minutes (+07:00, -0530).
bool endsWithZone(QStringView text)
{
    if (text.endsWith(u'Z') || text.endsWith(u'z'))
        return true;
    return std::any_of(kOffsetShapes.begin(), kOffsetShapes.end(), [&](std::string_view offset) {
        return hasShapeAt(text, text.size() - qsizetype(offset.size()), offset);
    });
}

bool startsWithDateAndHour(QStringView text)
{
    return hasShapeAt(text, 0, "####-##-##T##") || hasShapeAt(text, 0, "####-##-## ##");
}

}  // namespace

QList<Json> mergeSaleHistory(QList<Json> centralRows, bool includeCentral, QList<Json> localRows)
{
    if (!includeCentral)
        centralRows.clear();
    const QHash<QString, qsizetype> centralPlace = keepOneCentralRowPerId(centralRows);

    // What is shown, first in the order of the merge: a local row, or a central row (with how often it is shown, so
    // that its last showing can take it instead of copying it). Each row's time is read once for the sort.
    struct Shown {
        QString occurredAt;
        bool central;
        qsizetype index;
    };
    std::vector<Shown> shown;
    shown.reserve(std::size_t(localRows.size() + centralRows.size()));
    std::vector<int> showings(std::size_t(centralRows.size()), 0);
    std::vector<bool> knownHere(std::size_t(centralRows.size()), false);
    const auto showCentral = [&](qsizetype index) {
        shown.push_back({occurredAtOf(centralRows.at(index)), true, index});
        ++showings[std::size_t(index)];
    };
    for (qsizetype i = 0; i < localRows.size(); ++i) {
        const Json& local = localRows.at(i);
        const auto found = centralPlace.constFind(idOf(local));
        if (found != centralPlace.cend())
            knownHere[std::size_t(*found)] = true;
        if (found == centralPlace.cend() || localRowIsAhead(local, centralRows.at(*found)))
            shown.push_back({occurredAtOf(local), false, i});
        else
            showCentral(*found);
    }
    for (qsizetype i = 0; i < centralRows.size(); ++i) {
        if (!knownHere[std::size_t(i)])
            showCentral(i);
    }

    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& a, const Shown& b) { return a.occurredAt > b.occurredAt; });
    QList<Json> merged;
    merged.reserve(qsizetype(shown.size()));
    for (const Shown& row : shown) {
        if (!row.central)
            merged.append(std::move(localRows[row.index]));
        else if (--showings[std::size_t(row.index)] == 0)
            merged.append(std::move(centralRows[row.index]));
        else
            merged.append(centralRows.at(row.index));
    }
    return merged;
}

QString localCentralSaleTime(const Json& stamp)
{
    const QString text = jsonTextOrEmpty(stamp).trimmed();
    if (text.isEmpty())
        return text;
    // A date alone is not a time of a sale: it is kept as it came.
    if (!startsWithDateAndHour(text))
        return text;
    const auto instant = tryParseIso(endsWithZone(text) ? text : text + QLatin1Char('Z'));
    return instant ? toIsoLocal(*instant) : text;
}

}  // namespace tessaly
