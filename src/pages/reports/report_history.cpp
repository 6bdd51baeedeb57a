#include "pages/reports/report_history.h"

#include "core/async.h"
#include "core/text_format.h"
#include "domain/json_reading.h"
#include "domain/sale_history_merge.h"
#include "domain/sale_history_rules.h"
#include "workspace/workspace_sale_history.h"

#include <QMutex>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace tessaly {

namespace {

const QString kDash = QStringLiteral("-");
const QString kVoidedQuantity = QStringLiteral("0.0");

bool isNamed(const QString& text)
{
    return !text.isEmpty() && text != kDash;
}

// Whether this installation knows more of the sale than the server's copy: a pending upload, a void, a refund or
// a return that has not reached the server yet.
bool localRowIsAhead(const HistoryEntry& local, const HistoryEntry& central)
{
    if (local.text(HistoryKey::SyncStatus) != QLatin1String("synced"))
        return true;
    if (local.isVoided() && !central.isVoided())
        return true;
    if (realReading(local.value(HistoryKey::RefundAmount)) > realReading(central.value(HistoryKey::RefundAmount)))
        return true;
    return local.returnedQuantity() > central.returnedQuantity();
}

// Orders the entries by `occurred_at`, newest first, keeping the order of equal times. The first `sortedPart`
// entries (the local ledger's order, twins in place) are usually in order already; then only the rest is sorted
// and merged in.
void sortNewestFirst(QList<HistoryEntry>& entries, qsizetype firstPart)
{
    std::vector<QString> times;
    times.reserve(std::size_t(entries.size()));
    for (const HistoryEntry& entry : entries)
        times.push_back(entry.text(HistoryKey::OccurredAt));
    std::vector<qsizetype> order(std::size_t(entries.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    const auto newer = [&times](qsizetype a, qsizetype b) { return times[std::size_t(a)] > times[std::size_t(b)]; };
    const auto middle = order.begin() + firstPart;
    if (std::is_sorted(order.begin(), middle, newer)) {
        if (middle == order.end())
            return;
        std::stable_sort(middle, order.end(), newer);
        std::inplace_merge(order.begin(), middle, order.end(), newer);
    } else {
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
    const QStringList columns = visibleItemColumns(entry, lookups.itemColumns);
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
    return joined.toLower();
}

void addToSummary(SalesSummary& summary, const HistoryEntry& entry, QDate today)
{
    if (entry.isVoided())
        return;
    const qint64 net = entry.netTotal();
    summary.transactions += 1;
    summary.revenue += net;
    summary.itemsSold += roundHalfAwayFromZero(entry.netItemQuantity());
    if (entry.localDay() == today)
        summary.todayRevenue += net;
}

const Json& firstPresent(const Json& row, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const Json& value = jsonMember(row, key);
        if (!value.is_null())
            return value;
    }
    return jsonMember(Json(), "");
}

}  // namespace

const Json* MergedHistory::centralRow(const QString& id) const
{
    const auto found = centralById.constFind(id);
    return found == centralById.cend() ? nullptr : &centralRows.at(*found);
}

std::shared_ptr<const MergedHistory> mergeHistory(QList<SaleHistoryRow> localRows, const QList<Json>& centralRows,
                                                  bool includeCentral)
{
    auto merged = std::make_shared<MergedHistory>();
    merged->localRows = std::move(localRows);
    if (includeCentral && !centralRows.isEmpty())
        merged->centralRows = mergeSaleHistory(centralRows, true, {});
    const QList<SaleHistoryRow>& locals = merged->localRows;
    const QList<Json>& centrals = merged->centralRows;
    for (qsizetype i = 0; i < centrals.size(); ++i)
        merged->centralById.insert(jsonText(jsonMember(centrals.at(i), "id")), i);

    QList<HistoryEntry>& entries = merged->entries;
    entries.reserve(locals.size() + centrals.size());
    std::vector<bool> twinned(std::size_t(centrals.size()), false);
    for (const SaleHistoryRow& row : locals) {
        const HistoryEntry local(row);
        const auto twin = centrals.isEmpty() ? merged->centralById.cend() : merged->centralById.constFind(local.id());
        if (twin == merged->centralById.cend()) {
            entries.append(local);
            continue;
        }
        twinned[std::size_t(*twin)] = true;
        const HistoryEntry central(centrals.at(*twin));
        entries.append(localRowIsAhead(local, central) ? local : central);
    }
    const qsizetype firstPart = entries.size();
    for (qsizetype i = 0; i < centrals.size(); ++i) {
        if (!twinned[std::size_t(i)])
            entries.append(HistoryEntry(centrals.at(i)));
    }
    sortNewestFirst(entries, firstPart);
    return merged;
}

Json remoteSaleItems(const Json& row)
{
    Json items = Json::array();
    const Json& own = jsonMember(row, "items");
    if (!own.is_array())
        return items;
    const auto textOf = [](const Json& value) {
        return value.is_null() ? std::string() : toStdString(jsonText(value));
    };
    const auto numberOf = [](const Json& value) { return value.is_null() ? Json(0) : value; };
    for (const Json& line : own) {
        if (!line.is_object())
            continue;
        Json item = Json::object();
        item["product_id"] = textOf(firstPresent(line, {"product_id", "productId"}));
        item["name"] = textOf(firstPresent(line, {"product_name", "productName", "name", "product_id"}));
        item["unit"] = textOf(jsonMember(line, "unit"));
        item["quantity"] = numberOf(jsonMember(line, "quantity"));
        item["unit_price"] = numberOf(firstPresent(line, {"unit_price", "unitPrice"}));
        item["returned_quantity"] = numberOf(firstPresent(line, {"returned_quantity", "returnedQuantity"}));
        items.push_back(std::move(item));
    }
    return items;
}

QStringList visibleItemColumns(const HistoryEntry& entry, const QHash<QString, SaleItemColumns>& itemColumns)
{
    const auto cachedFound = itemColumns.constFind(entry.id());
    std::optional<QStringList> cached;
    if (cachedFound != itemColumns.cend())
        cached = QStringList{cachedFound->names, cachedFound->quantities};
    if (const Json* central = entry.centralRow())
        return saleHistoryItemColumns(*central, remoteSaleItems(*central), cached);

    // A local row: the window cached the columns of its lines when it loaded them; they are worked out from the
    // lines only for a row loaded without them.
    const SaleHistoryRow& local = *entry.localRow();
    const bool voided = entry.isVoided();
    if (!cached && !local.items.isEmpty()) {
        const SaleItemColumns columns = saleItemColumns(local.items, voided, Json());
        return {columns.names, columns.quantities};
    }
    if (cached && isNamed(cached->at(0)))
        return {cached->at(0), voided ? kVoidedQuantity : cached->at(1)};
    const QString names = entry.text(HistoryKey::ItemNames).trimmed();
    if (isNamed(names)) {
        if (voided)
            return {names, kVoidedQuantity};
        for (const char* column : {"net_item_quantity", "item_quantity"}) {
            const SqlValue& quantity = local.sale.value(QLatin1String(column));
            if (!std::holds_alternative<std::nullptr_t>(quantity))
                return {names, jsonText(sqlValueJson(quantity))};
        }
        return {names, kDash};
    }
    if (cached)
        return *cached;
    return {kDash, kDash};
}

namespace {

// As matchesReportFilters, with the search text already lower-cased.
bool matchesLowered(const HistoryEntry& entry, const ReportFilters& filters, const QString& loweredQuery,
                    const ReportLookups& lookups)
{
    if (filters.range) {
        const auto day = entry.localDay();
        if (!day || *day < filters.range->start || *day > filters.range->end)
            return false;
    }
    if (!filters.branch.isEmpty() && entry.text(HistoryKey::BranchId) != filters.branch)
        return false;
    if (!filters.status.isEmpty() && entry.text(HistoryKey::Status) != filters.status)
        return false;
    if (!filters.cashier.isEmpty() && entry.text(HistoryKey::CashierId) != filters.cashier)
        return false;
    return loweredQuery.isEmpty() || searchText(entry, lookups).contains(loweredQuery);
}

}  // namespace

bool matchesReportFilters(const HistoryEntry& entry, const ReportFilters& filters, const ReportLookups& lookups)
{
    return matchesLowered(entry, filters, filters.query.toLower(), lookups);
}

SalesSummary summariseHistory(const QList<HistoryEntry>& rows, QDate today)
{
    SalesSummary summary;
    for (const HistoryEntry& entry : rows)
        addToSummary(summary, entry, today);
    return summary;
}

QCoro::Task<ReportResult> filterHistory(std::shared_ptr<const MergedHistory> merged, ReportFilters filters,
                                        std::shared_ptr<const ReportLookups> lookups, QDate today)
{
    const QList<HistoryEntry>& entries = merged->entries;
    const qsizetype count = entries.size();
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
    auto collecting = runOffThread([&entries, &kept] {
        QList<HistoryEntry> rows;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (kept[i])
                rows.append(entries.at(qsizetype(i)));
        }
        return rows;
    });
    result.rows = co_await std::move(collecting);
    co_return result;
}

}  // namespace tessaly
