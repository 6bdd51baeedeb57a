/*
 * Merges the local sale ledger with the server's sale history into one newest-first list of
 * entries, then filters it into the rows and totals the history shows. mergeHistory builds a full
 * merge: it twins local rows with central rows by id and keeps whichever copy knows more.
 * remergeHistory reuses an earlier merge when only some local rows changed, and returns null when
 * it cannot place the changes exactly, which leaves a full merge to the caller. filterHistory
 * either corrects an earlier result through the merge's origins or filters every entry in parallel
 * slices. Each merge gets a serial, so a result can tell which merge it came from.
 */
#include "pages/reports/report_history.h"

#include "core/async.h"
#include "core/row_json.h"
#include "core/text_format.h"
#include "data/database/sale_line_summary.h"
#include "domain/json_reading.h"
#include "domain/sale_history_merge.h"
#include "domain/sale_history_rules.h"

#include <QMutex>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <vector>

namespace tessaly {

namespace {

const QString kDash = QStringLiteral("-");
const QString kVoidedQuantity = QStringLiteral("0.0");

// Both an empty text and a lone dash count as having no names.
bool isNamed(const QString& text)
{
    return !text.isEmpty() && text != kDash;
}

// Whether this installation knows more of the sale than the server's copy: a pending upload, a void, a refund or
// a return that has not reached the server yet.
bool localRowIsAhead(const HistoryEntry& local, const HistoryEntry& central)
{
    // Any sync status but "synced" means the local copy has not been uploaded, so the local copy
    // wins.
    if (local.text(HistoryKey::SyncStatus) != QLatin1String("synced"))
        return true;
    if (local.isVoided() && !central.isVoided())
        return true;
    // Refund amounts are compared as numbers, so a larger local refund means a refund not yet
    // sent.
    if (realReading(local.value(HistoryKey::RefundAmount)) > realReading(central.value(HistoryKey::RefundAmount)))
        return true;
    return local.returnedQuantity() > central.returnedQuantity();
}

// Orders the entries by `occurred_at`, newest first, keeping the order of equal times. The first `sortedPart`
// entries (the local ledger's order, twins in place) are usually in order already; then only the rest is sorted
// and merged in.
void sortNewestFirst(QList<HistoryEntry>& entries, qsizetype firstPart)
{
    // Times are read once into a vector, so the comparisons do not read entries again. They
    // compare as strings, newest first.
    std::vector<QString> times;
    times.reserve(std::size_t(entries.size()));
    for (const HistoryEntry& entry : entries)
        times.push_back(entry.text(HistoryKey::OccurredAt));
    // Sorts indexes rather than entries, then copies the entries once in the new order.
    std::vector<qsizetype> order(std::size_t(entries.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    const auto newer = [&times](qsizetype a, qsizetype b) { return times[std::size_t(a)] > times[std::size_t(b)]; };
    const auto middle = order.begin() + firstPart;
    // When the local part is already in order, only the central tail is sorted and then merged in.
    // inplace_merge takes equal elements from the first range first, so at equal times
    // local-derived entries stay ahead of central-only ones.
    if (std::is_sorted(order.begin(), middle, newer)) {
        // With no central-only entries, the list is already in order and is left as it is.
        if (middle == order.end())
            return;
        std::stable_sort(middle, order.end(), newer);
        std::inplace_merge(order.begin(), middle, order.end(), newer);
    } else {
        // A stable sort of everything keeps the existing order among equal times.
        std::stable_sort(order.begin(), order.end(), newer);
    }
    QList<HistoryEntry> sorted;
    sorted.reserve(entries.size());
    for (qsizetype index : order)
        sorted.append(entries.at(index));
    entries = std::move(sorted);
}

QString searchText(const HistoryEntry& entry, const ReportLookups& lookups)
{
    const QString branchId = entry.text(HistoryKey::BranchId);
    // Holds the item names, then the quantities, and both are searched.
    const QStringList columns = visibleItemColumns(entry);
    const QChar blank = QLatin1Char(' ');
    QString joined;
    joined.reserve(256);
    joined += entry.text(HistoryKey::Id);
    joined += blank;
    joined += entry.text(HistoryKey::DocumentNumber);
    joined += blank;
    joined += branchId;
    joined += blank;
    joined += lookups.directory.branchName(branchId);
    joined += blank;
    joined += lookups.directory.cashierName(entry.text(HistoryKey::CashierId));
    joined += blank;
    joined += entry.text(HistoryKey::PaymentMethod);
    joined += blank;
    joined += entry.text(HistoryKey::ItemNames);
    joined += blank;
    joined += entry.text(HistoryKey::ItemDetail);
    joined += blank;
    joined += columns.at(0);
    joined += blank;
    joined += columns.at(1);
    // Lower-cased once, so matchesLowered can compare it with a query that is also lower-cased.
    return joined.toLower();
}

// Adds the entry to the summary (or, with -1, takes it out).
void addToSummary(SalesSummary& summary, const HistoryEntry& entry, QDate today, int sign = 1)
{
    // Voided sales count in no total, whether adding or removing, so the two directions stay
    // symmetric.
    if (entry.isVoided())
        return;
    const qint64 net = entry.netTotal();
    summary.transactions += sign;
    summary.revenue += sign * net;
    // Each entry's quantity is rounded before it is signed. Example: 2.5 items add 3, and removing
    // the same entry later subtracts exactly 3.
    summary.itemsSold += sign * roundHalfAwayFromZero(entry.netItemQuantity());
    // localDay may hold no day. Then it never equals today, and the entry adds nothing to today's
    // revenue.
    if (entry.localDay() == today)
        summary.todayRevenue += sign * net;
}

const Json& firstPresent(const Json& row, std::initializer_list<const char*> keys)
{
    // The first key whose value is not null wins, so a camelCase spelling is read only when the
    // snake_case key is absent or null.
    for (const char* key : keys) {
        const Json& value = jsonMember(row, key);
        if (!value.is_null())
            return value;
    }
    return jsonMember(Json(), "");
}

quint64 nextMergeSerial()
{
    // One counter for all merges, atomic so merges on different threads get distinct serials.
    // Serials start at 1, so a derivedFrom of 0 means the merge was not derived.
    static std::atomic<quint64> serial{0};
    return ++serial;
}

// The entry a local row gives: the row itself, or its central twin unless this installation knows more.
HistoryEntry entryOfLocal(const SaleHistoryRow& row, const MergedHistory& merged)
{
    // Decides local against central in the same way as the loop in mergeHistory, so a remerge
    // picks the copy a full merge would pick.
    const HistoryEntry local(row);
    if (merged.centralRows.isEmpty())
        return local;
    const auto twin = merged.centralById.constFind(local.id());
    if (twin == merged.centralById.cend())
        return local;
    const HistoryEntry central(merged.centralRows.at(*twin), &row);
    return localRowIsAhead(local, central) ? local : central;
}

bool isSameRow(const SaleHistoryRow& a, const SaleHistoryRow& b)
{
    // Rows count as the same only when they share the same sale data, not just equal content, and
    // their totals and item columns are equal.
    return a.sale.isSharedWith(b.sale) && a.lineTotals == b.lineTotals && a.itemColumns == b.itemColumns;
}

const QString& occurredAtColumn()
{
    static const QString column = QStringLiteral("occurred_at");
    return column;
}

// How the rows of the earlier local list map onto the new one. Both are in the ledger's order (newest first), and
// the rows of unchanged sales are the same shared rows in both.
struct LocalRowChanges {
    // Per earlier row, its index in the new list; -1 when it was replaced or dropped.
    std::vector<qsizetype> newIndexOfOld;
    // The new rows that are not an earlier row, by index.
    QList<qsizetype> fresh;
    // The ids of every replaced, added or dropped sale.
    QSet<QString> ids;
};

std::optional<LocalRowChanges> localRowChanges(const QList<SaleHistoryRow>& before, const QList<SaleHistoryRow>& now)
{
    // Gives up past max(64, one eighth of the new list) changed ids. Examples: 64 for 400 rows,
    // 125 for 1000. The null result leaves the caller to merge in full.
    const qsizetype most = std::max<qsizetype>(64, now.size() / 8);
    LocalRowChanges changes;
    changes.newIndexOfOld.assign(std::size_t(before.size()), -1);
    const QString id = QStringLiteral("id");
    qsizetype i = 0;
    qsizetype j = 0;
    // Walks both newest-first lists together, like a merge. Equal rows pair up; otherwise the side
    // with the newer time holds the change.
    while (i < before.size() || j < now.size()) {
        if (i < before.size() && j < now.size() && isSameRow(before.at(i), now.at(j))) {
            changes.newIndexOfOld[std::size_t(i++)] = j++;
            continue;
        }
        if (changes.ids.size() >= most)
            return std::nullopt;
        // The new list is exhausted, so every remaining earlier row was dropped.
        if (j == now.size()) {
            changes.ids.insert(before.at(i++).sale.text(id));
            continue;
        }
        if (i == before.size()) {
            changes.ids.insert(now.at(j).sale.text(id));
            changes.fresh.append(j++);
            continue;
        }
        const QString oldId = before.at(i).sale.text(id);
        const QString newId = now.at(j).sale.text(id);
        // The same sale id at the same spot but not the same row means the sale was replaced. The
        // new row is fresh and the old one stays unmatched.
        if (oldId == newId) {
            changes.ids.insert(newId);
            changes.fresh.append(j++);
            ++i;
            continue;
        }
        // Positive when the new row is newer. Example: before [A 10:00, B 09:00], now [C 10:30, A
        // 10:00, B 09:00]. C is newer than A, so C is taken as fresh, and then A and B pair.
        int order =
            compareSqlValues(now.at(j).sale.value(occurredAtColumn()), before.at(i).sale.value(occurredAtColumn()));
        if (order == 0) {
            // At the same time the next rows tell a sale added from one dropped.
            if (j + 1 < now.size() && isSameRow(before.at(i), now.at(j + 1)))
                order = 1;
            else if (i + 1 < before.size() && isSameRow(before.at(i + 1), now.at(j)))
                order = -1;
            else
                return std::nullopt;
        }
        if (order > 0) {
            changes.ids.insert(newId);
            changes.fresh.append(j++);
        } else {
            changes.ids.insert(oldId);
            ++i;
        }
    }
    return changes;
}

// Where an entry stands in a merge: newest first, then the local rows' entries in the ledger's order, then the
// central rows that no local row twins, in their order (what the stable sort of mergeHistory gives).
struct EntryPlace {
    QString time;
    // True for a central entry with no local twin. At equal times these come after the
    // local-derived entries.
    bool centralOnly = false;
    // An index into the new local rows, or into the central rows when centralOnly is set.
    qsizetype index = 0;
};

// Whether an entry at place `a` is listed before one at `b`.
bool placedBefore(const EntryPlace& a, const EntryPlace& b)
{
    // Times compare as text, newest first, matching sortNewestFirst.
    if (a.time != b.time)
        return a.time > b.time;
    if (a.centralOnly != b.centralOnly)
        return !a.centralOnly;
    return a.index < b.index;
}

}  // namespace

const Json* MergedHistory::centralRow(const QString& id) const
{
    // Null when no central row has the id.
    const auto found = centralById.constFind(id);
    return found == centralById.cend() ? nullptr : &centralRows.at(*found);
}

std::shared_ptr<const MergedHistory> mergeHistory(QList<SaleHistoryRow> localRows, const QList<Json>& centralRows,
                                                  bool includeCentral)
{
    auto merged = std::make_shared<MergedHistory>();
    merged->serial = nextMergeSerial();
    merged->localRows = std::move(localRows);
    if (includeCentral && !centralRows.isEmpty())
        merged->centralRows = mergeSaleHistory(centralRows, true, {});
    const QList<SaleHistoryRow>& locals = merged->localRows;
    const QList<Json>& centrals = merged->centralRows;
    for (qsizetype i = 0; i < centrals.size(); ++i)
        merged->centralById.insert(jsonText(jsonMember(centrals.at(i), "id")), i);

    QList<HistoryEntry>& entries = merged->entries;
    entries.reserve(locals.size() + centrals.size());
    // Marks central rows used as twins, so they are not listed a second time below.
    std::vector<bool> twinned(std::size_t(centrals.size()), false);
    for (const SaleHistoryRow& row : locals) {
        const HistoryEntry local(row);
        const auto twin = centrals.isEmpty() ? merged->centralById.cend() : merged->centralById.constFind(local.id());
        if (twin == merged->centralById.cend()) {
            entries.append(local);
            continue;
        }
        twinned[std::size_t(*twin)] = true;
        // The entry keeps pointers into this merge's own lists. Those lists must not change once
        // the merge is built, and remergeHistory relies on pointer differences into them.
        const HistoryEntry central(centrals.at(*twin), &row);
        entries.append(localRowIsAhead(local, central) ? local : central);
    }
    // Everything before this index is in ledger order, and sortNewestFirst uses it to sort only
    // the central tail.
    const qsizetype firstPart = entries.size();
    for (qsizetype i = 0; i < centrals.size(); ++i) {
        if (!twinned[std::size_t(i)])
            entries.append(HistoryEntry(centrals.at(i)));
    }
    sortNewestFirst(entries, firstPart);
    return merged;
}

std::shared_ptr<const MergedHistory> remergeHistory(std::shared_ptr<const MergedHistory> previous,
                                                    QList<SaleHistoryRow> localRows)
{
    // Null when the local changes are too many, or ambiguous at equal times.
    const std::optional<LocalRowChanges> changes = localRowChanges(previous->localRows, localRows);
    if (!changes)
        return nullptr;
    auto merged = std::make_shared<MergedHistory>();
    merged->serial = nextMergeSerial();
    merged->derivedFrom = previous->serial;
    merged->localRows = std::move(localRows);
    // A remerge changes only local rows, so the central rows and their id index come from the
    // earlier merge.
    merged->centralRows = previous->centralRows;
    merged->centralById = previous->centralById;
    const QList<SaleHistoryRow>& locals = merged->localRows;
    const QList<Json>& centrals = merged->centralRows;

    // The entries of the changed sales, with their places.
    QList<std::pair<EntryPlace, HistoryEntry>> worked;
    // Ids still listed through a local row. Their central twin must not also be added as a
    // central-only entry.
    QSet<QString> stillLocal;
    for (qsizetype j : changes->fresh) {
        const HistoryEntry entry = entryOfLocal(locals.at(j), *merged);
        stillLocal.insert(entry.id());
        worked.append({EntryPlace{entry.text(HistoryKey::OccurredAt), false, j}, entry});
    }
    // A changed sale whose local row is gone, but which the server still has, falls back to its
    // central entry.
    for (const QString& id : changes->ids) {
        const auto twin = merged->centralById.constFind(id);
        if (stillLocal.contains(id) || twin == merged->centralById.cend())
            continue;
        const HistoryEntry central(centrals.at(*twin));
        worked.append({EntryPlace{central.text(HistoryKey::OccurredAt), true, *twin}, central});
    }
    // Sorted by the same rule as the whole list, so the changed entries can be merged into the
    // earlier order in one pass.
    std::sort(worked.begin(), worked.end(),
              [](const auto& a, const auto& b) { return placedBefore(a.first, b.first); });

    QList<HistoryEntry>& entries = merged->entries;
    std::vector<qsizetype>& origins = merged->origins;
    entries.reserve(previous->entries.size() + worked.size());
    origins.reserve(std::size_t(previous->entries.size() + worked.size()));
    qsizetype next = 0;
    const SaleHistoryRow* oldLocals = previous->localRows.constData();
    const Json* oldCentrals = previous->centralRows.constData();
    // Walks the earlier entries in order. It carries over each entry whose row survived, and
    // inserts changed entries before it where they belong.
    for (qsizetype e = 0; e < previous->entries.size(); ++e) {
        const HistoryEntry& earlier = previous->entries.at(e);
        std::optional<HistoryEntry> kept;
        EntryPlace place;
        if (const SaleHistoryRow* local = earlier.localRow()) {
            // The pointer difference gives the earlier local row's index, which newIndexOfOld maps
            // into the new list.
            place.index = changes->newIndexOfOld[std::size_t(local - oldLocals)];
            if (place.index < 0)
                continue;
            // Rebuilt on the new row, so the entry points into this merge's lists rather than the
            // earlier ones.
            kept = HistoryEntry(locals.at(place.index));
        } else {
            // Central entries of changed sales are skipped here. The worked list adds them back
            // when they still apply.
            if (!changes->ids.isEmpty() && changes->ids.contains(earlier.id()))
                continue;
            place.index = earlier.centralRow() - oldCentrals;
            place.centralOnly = true;
            const SaleHistoryRow* twin = nullptr;
            if (const SaleHistoryRow* earlierTwin = earlier.localTwin()) {
                const qsizetype twinIndex = changes->newIndexOfOld[std::size_t(earlierTwin - oldLocals)];
                // The twin's local row was replaced or dropped, so the winning copy must be chosen
                // again, which needs a full merge.
                if (twinIndex < 0)
                    return nullptr;
                twin = &locals.at(twinIndex);
            }
            kept = HistoryEntry(centrals.at(place.index), twin);
        }
        // Times are read only while changed entries wait for their places.
        if (next < worked.size())
            place.time = kept->text(HistoryKey::OccurredAt);
        while (next < worked.size() && worked.at(next).first.time >= place.time) {
            // A central entry that stands for a local row sits in that row's place, which is not known here:
            // at the same time only the whole merge can tell the order.
            if (worked.at(next).first.time == place.time && earlier.centralRow())
                return nullptr;
            // Equal times defer to placedBefore: local-derived entries first, then by index.
            if (!placedBefore(worked.at(next).first, place))
                break;
            entries.append(worked.at(next).second);
            origins.push_back(-1);
            ++next;
        }
        entries.append(*kept);
        // Records, for each new entry, its index in the earlier entries, or -1 for a changed one.
        // refilter depends on this.
        origins.push_back(e);
    }
    // Changed entries older than every carried-over entry go at the end.
    for (; next < worked.size(); ++next) {
        entries.append(worked.at(next).second);
        origins.push_back(-1);
    }
    return merged;
}

// Rewrites each item of a server row under the local column names, accepting snake_case and
// camelCase keys. A missing items array gives an empty array, and lines that are not objects are
// skipped.
Json remoteSaleItems(const Json& row)
{
    Json items = Json::array();
    const Json& own = jsonMember(row, "items");
    if (!own.is_array())
        return items;
    const auto textOf = [](const Json& value) {
        // Nulls become an empty string or zero, so every item has all six fields.
        return value.is_null() ? std::string() : toStdString(jsonText(value));
    };
    const auto numberOf = [](const Json& value) { return value.is_null() ? Json(0) : value; };
    for (const Json& line : own) {
        if (!line.is_object())
            continue;
        Json item = Json::object();
        item["product_id"] = textOf(firstPresent(line, {"product_id", "productId"}));
        // The name falls back to the product id when no name key has a value.
        item["name"] = textOf(firstPresent(line, {"product_name", "productName", "name", "product_id"}));
        item["unit"] = textOf(jsonMember(line, "unit"));
        item["quantity"] = numberOf(jsonMember(line, "quantity"));
        item["unit_price"] = numberOf(firstPresent(line, {"unit_price", "unitPrice"}));
        item["returned_quantity"] = numberOf(firstPresent(line, {"returned_quantity", "returnedQuantity"}));
        items.push_back(std::move(item));
    }
    return items;
}

QStringList visibleItemColumns(const HistoryEntry& entry)
{
    const auto heldColumns = [](const SaleHistoryRow& local) {
        return QStringList{QString::fromUtf8(local.itemColumns.names), QString::fromUtf8(local.itemColumns.quantities)};
    };
    // A central entry's columns come from its items, together with the local twin's held columns
    // when a twin exists.
    if (const Json* central = entry.centralRow()) {
        const SaleHistoryRow* twin = entry.localTwin();
        return saleHistoryItemColumns(*central, remoteSaleItems(*central),
                                      twin ? std::optional(heldColumns(*twin)) : std::nullopt);
    }

    // A local row: the window worked out the columns of its lines, "0.0" each when voided, when it read the sale.
    const SaleHistoryRow& local = *entry.localRow();
    const QStringList held = heldColumns(local);
    // Held columns that carry real names are used as they are.
    if (isNamed(held.at(0)))
        return held;
    const bool voided = entry.isVoided();
    const QString names = entry.text(HistoryKey::ItemNames).trimmed();
    if (isNamed(names)) {
        // A voided sale shows "0.0" as its quantity.
        if (voided)
            return {names, kVoidedQuantity};
        // Prefers the net quantity over the gross one, and the first non-null column wins.
        for (const char* column : {"net_item_quantity", "item_quantity"}) {
            const SqlValue quantity = local.sale.value(QLatin1String(column));
            if (!std::holds_alternative<std::nullptr_t>(quantity))
                return {names, jsonText(sqlValueJson(quantity))};
        }
        // Names but no quantity in either column give a dash.
        return {names, kDash};
    }
    return held;
}

namespace {

// As matchesReportFilters, with the search text already lower-cased.
bool matchesLowered(const HistoryEntry& entry, const ReportFilters& filters, const QString& loweredQuery,
                    const ReportLookups& lookups)
{
    if (filters.range) {
        const auto day = entry.localDay();
        // An entry without a local day fails any range. The range includes both of its end days.
        if (!day || *day < filters.range->start || *day > filters.range->end)
            return false;
    }
    if (!filters.branch.isEmpty() && entry.text(HistoryKey::BranchId) != filters.branch)
        return false;
    if (!filters.status.isEmpty() && entry.text(HistoryKey::Status) != filters.status)
        return false;
    if (!filters.cashier.isEmpty() && entry.text(HistoryKey::CashierId) != filters.cashier)
        return false;
    // The cheap field checks run first, so the search text is built only for entries that pass
    // them.
    return loweredQuery.isEmpty() || searchText(entry, lookups).contains(loweredQuery);
}

}  // namespace

bool matchesReportFilters(const HistoryEntry& entry, const ReportFilters& filters, const ReportLookups& lookups)
{
    // Lower-cases the query on every call, whereas filterHistory lowers it once for all entries.
    return matchesLowered(entry, filters, filters.query.toLower(), lookups);
}

SalesSummary summariseHistory(const QList<HistoryEntry>& rows, QDate today)
{
    SalesSummary summary;
    for (const HistoryEntry& entry : rows)
        addToSummary(summary, entry, today);
    return summary;
}

namespace {

bool isSameEntry(const HistoryEntry& a, const HistoryEntry& b)
{
    // The same entry means the same pointers into the merge's lists, not equal content.
    return a.localRow() == b.localRow() && a.centralRow() == b.centralRow() && a.localTwin() == b.localTwin();
}

// Whether the earlier result's choices hold for the entries `merged` carried over from the earlier merge.
bool carriesOver(const MergedHistory& merged, const ReportFilters& filters, const ReportLookups* lookups, QDate today,
                 const ReportResult& earlier)
{
    // This merge must derive from the merge the earlier result filtered, with equal filters and
    // day. The lookups matter only when there is a query, since only the search text reads names.
    return merged.derivedFrom != 0 && earlier.merged && earlier.merged->serial == merged.derivedFrom &&
           earlier.filters == filters && earlier.today == today &&
           (filters.query.isEmpty() || earlier.lookups.get() == lookups);
}

// The earlier result corrected by what the merge changed: the carried-over entries keep the earlier choice, the
// dropped ones leave the summary, the new ones are filtered.
ReportResult refilter(std::shared_ptr<const MergedHistory> merged, const ReportFilters& filters,
                      const ReportLookups& lookups, QDate today, const ReportResult& earlier)
{
    const QList<HistoryEntry>& before = earlier.merged->entries;
    std::vector<char> passed(std::size_t(before.size()), 0);
    std::vector<char> carried(std::size_t(before.size()), 0);
    qsizetype shown = 0;
    // Earlier entries and earlier rows share one order, so a single forward scan marks which
    // earlier entries passed.
    for (qsizetype i = 0; i < before.size() && shown < earlier.rows.size(); ++i) {
        if (isSameEntry(before.at(i), earlier.rows.at(shown))) {
            passed[std::size_t(i)] = 1;
            ++shown;
        }
    }
    for (qsizetype origin : merged->origins) {
        if (origin >= 0)
            carried[std::size_t(origin)] = 1;
    }
    ReportResult result;
    result.summary = earlier.summary;
    for (std::size_t i = 0; i < passed.size(); ++i) {
        // Entries that passed but were not carried over leave the summary.
        if (passed[i] && !carried[i])
            addToSummary(result.summary, before.at(qsizetype(i)), today, -1);
    }
    const QString loweredQuery = filters.query.toLower();
    const QList<HistoryEntry>& entries = merged->entries;
    // A capacity estimate, clamped at zero.
    result.rows.reserve(std::max<qsizetype>(0, earlier.rows.size() + entries.size() - before.size()));
    for (qsizetype j = 0; j < entries.size(); ++j) {
        const qsizetype origin = merged->origins[std::size_t(j)];
        const HistoryEntry& entry = entries.at(j);
        if (origin >= 0) {
            // A carried-over entry rests on the same rows, so it keeps the earlier decision
            // without being filtered again.
            if (passed[std::size_t(origin)])
                result.rows.append(entry);
        } else if (matchesLowered(entry, filters, loweredQuery, lookups)) {
            result.rows.append(entry);
            addToSummary(result.summary, entry, today);
        }
    }
    result.merged = std::move(merged);
    return result;
}

}  // namespace

QCoro::Task<ReportResult> filterHistory(std::shared_ptr<const MergedHistory> merged, ReportFilters filters,
                                        std::shared_ptr<const ReportLookups> lookups, QDate today,
                                        std::optional<ReportResult> earlier)
{
    if (earlier && carriesOver(*merged, filters, lookups.get(), today, *earlier)) {
        // The lambda captures by reference. The coroutine awaits it at once, so the captured
        // values stay alive until it finishes.
        auto refiltering = runOffThread([&] { return refilter(merged, filters, *lookups, today, *earlier); });
        ReportResult result = co_await std::move(refiltering);
        result.filters = std::move(filters);
        result.lookups = std::move(lookups);
        result.today = today;
        co_return result;
    }
    const QList<HistoryEntry>& entries = merged->entries;
    const qsizetype count = entries.size();
    // One flag per entry. Each slice writes only its own range of flags, so the lock guards only
    // the shared list of partial sums.
    std::vector<char> kept(std::size_t(count), 0);
    QList<SalesSummary> partials;
    QMutex partialsLock;
    const QString loweredQuery = filters.query.toLower();
    auto slices = inParallelSlices(count, [&](qsizetype begin, qsizetype end) {
        SalesSummary partial;
        for (qsizetype i = begin; i < end; ++i) {
            const HistoryEntry& entry = entries.at(i);
            if (!matchesLowered(entry, filters, loweredQuery, *lookups))
                continue;
            kept[std::size_t(i)] = 1;
            addToSummary(partial, entry, today);
        }
        // Partial sums are added in whatever order the slices finish, which the totals do not
        // depend on.
        const QMutexLocker locker(&partialsLock);
        partials.append(partial);
    });
    co_await std::move(slices);

    ReportResult result;
    result.merged = merged;
    for (const SalesSummary& partial : partials) {
        result.summary.transactions += partial.transactions;
        result.summary.revenue += partial.revenue;
        result.summary.itemsSold += partial.itemsSold;
        result.summary.todayRevenue += partial.todayRevenue;
    }
    // Collects the kept entries by index, so the rows stay newest first.
    auto collecting = runOffThread([&entries, &kept] {
        QList<HistoryEntry> rows;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (kept[i])
                rows.append(entries.at(qsizetype(i)));
        }
        return rows;
    });
    result.rows = co_await std::move(collecting);
    result.filters = std::move(filters);
    result.lookups = std::move(lookups);
    result.today = today;
    co_return result;
}

}  // namespace tessaly
