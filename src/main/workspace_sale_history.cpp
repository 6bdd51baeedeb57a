/*
 * Builds the sales history the window shows from local sales rows. loadSaleHistory takes product
 * labels or reads them, and gets sale lines either for the whole branch or, when a snapshot of the
 * same branch can be reused, only for the sales that salesToRead picks. It then builds each sale's
 * JSON row and item columns in parallel slices on the thread pool. When labels were passed in, it
 * also returns a new snapshot, so the next load can compare against it.
 */
#include "main/workspace_sale_history.h"

#include "core/async.h"
#include "core/row_json.h"
#include "core/text_format.h"
#include "domain/json_reading.h"

#include <QSet>
#include <QStringList>
#include <QThread>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

namespace tessaly {

// Kept only between loads, and reused only when its branchId matches; labels are the ones the load
// was given, so relabelled products can be found next time.
struct SaleHistorySnapshot {
    QString branchId;
    ProductLabels labels;
    // By sale id: the sales row as read and its lines.
    QHash<QString, std::pair<Row, QList<Row>>> sales;
};

namespace {

const QString kId = QStringLiteral("id");
const QString kStatus = QStringLiteral("status");
const QString kProductId = QStringLiteral("product_id");
const QString kSeparator = QStringLiteral("; ");
const QString kDash = QStringLiteral("-");
const QString kVoidedQuantity = QStringLiteral("0.0");

// Runs work(begin, end) over [0, count) in slices on the thread pool and returns when every slice is done.
QCoro::Task<> inParallelSlices(qsizetype count, std::function<void(qsizetype, qsizetype)> work)
{
    // Between 1 and 16 slices of equal size, rounded up: with 100 sales and 8 threads, the size is
    // 13, so there are 8 slices and the last covers 91 to 100. A count of 0 starts no slice.
    const qsizetype slices = std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 16);
    const qsizetype size = std::max<qsizetype>(1, (count + slices - 1) / slices);
    std::vector<QCoro::Task<>> running;
    for (qsizetype begin = 0; begin < count; begin += size) {
        const qsizetype end = std::min(count, begin + size);
        running.push_back(runOffThread([work, begin, end] { work(begin, end); }));
    }
    // Every slice works on this frame's data: wait for all of them before passing a failure on.
    std::exception_ptr failure;
    for (QCoro::Task<>& slice : running) {
        try {
            co_await std::move(slice);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QSet<QString> productsRelabelled(const ProductLabels& before, const ProductLabels& after)
{
    QSet<QString> changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        // A product counts as changed when it is new, when its label differs, or, in the next
        // loop, when it is gone.
        if (old == before.cend() || old.value() != it.value())
            changed.insert(it.key());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changed.insert(it.key());
    }
    return changed;
}

bool mentionsAny(const QList<Row>& lines, const QSet<QString>& productIds)
{
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&productIds](const Row& line) { return productIds.contains(line.text(kProductId)); });
}

// The ids of the sales whose lines cannot be taken from the snapshot.
QStringList salesToRead(const QList<Row>& salesRows, const SaleHistorySnapshot& previous, const ProductLabels& labels)
{
    const QSet<QString> relabelled = productsRelabelled(previous.labels, labels);
    QStringList ids;
    for (const Row& row : salesRows) {
        const QString id = row.text(kId);
        const auto cached = previous.sales.constFind(id);
        // The snapshot is used only when the sale is cached, its row compares equal and none of
        // its lines names a product whose label changed; any other case reads the sale again.
        if (cached == previous.sales.cend() || !(cached->first == row) || mentionsAny(cached->second, relabelled))
            ids.append(id);
    }
    return ids;
}

Json withItems(const Row& row, const QList<Row>& lines)
{
    Json json = rowToJson(row);
    Json items = Json::array();
    for (const Row& line : lines)
        items.push_back(rowToJson(line));
    json["items"] = std::move(items);
    return json;
}

}  // namespace

SaleItemColumns saleItemColumns(const QList<Row>& lines, bool voided, const Json& centralRow)
{
    if (!lines.isEmpty()) {
        QStringList names;
        QStringList quantities;
        for (const Row& line : lines) {
            names.append(line.optionalText(QStringLiteral("name")).value_or(line.text(kProductId)));
            // Returned quantity is taken as 0 when absent, and the result is floored at 0:
            // quantity 3 with 5 returned shows 0, not -2.
            const double remaining = line.real(QStringLiteral("quantity")) -
                                     line.optionalReal(QStringLiteral("returned_quantity")).value_or(0);
            quantities.append(voided ? kVoidedQuantity : shortestDecimal(std::max(0.0, remaining)));
        }
        return {names.join(kSeparator), quantities.join(kSeparator)};
    }
    const QString names = jsonTextOrEmpty(jsonMember(centralRow, "item_names")).trimmed();
    // "-" in the central row counts as no names; without names, the central quantity is ignored as
    // well.
    if (!names.isEmpty() && names != kDash) {
        const QString quantity = jsonTextOrEmpty(jsonMember(centralRow, "item_quantity")).trimmed();
        return {names, voided ? kVoidedQuantity : (quantity.isEmpty() ? kDash : quantity)};
    }
    return {kDash, kDash};
}

QCoro::Task<SaleHistoryLoad> loadSaleHistory(LocalDatabase& database, QString branchId, QList<Row> salesRows,
                                             QList<Json> centralRows, std::optional<ProductLabels> labels,
                                             std::shared_ptr<const SaleHistorySnapshot> previous)
{
    // Reuse needs labels from the caller, because a snapshot is only made from given labels, and
    // it needs the same branch; otherwise every line of the branch is read.
    const bool reuse = labels && previous && previous->branchId == branchId;
    ProductLabels current;
    if (labels) {
        current = *labels;
    } else {
        auto labelling = productLabels(database);
        current = co_await std::move(labelling);
    }
    SaleItemsBySale read;
    QSet<QString> readIds;
    if (reuse) {
        auto deciding =
            runOffThread([&salesRows, &previous, &current] { return salesToRead(salesRows, *previous, current); });
        const QStringList ids = co_await std::move(deciding);
        // Held as a set so that each slice can test in constant time whether a sale was read
        // fresh.
        readIds = QSet<QString>(ids.cbegin(), ids.cend());
        auto reading = saleItemsOfSales(database, ids, current);
        read = co_await std::move(reading);
    } else {
        auto reading = saleItemsOfBranch(database, branchId, current);
        read = co_await std::move(reading);
    }

    QHash<QString, const Json*> centralById;
    for (const Json& central : centralRows)
        centralById.insert(jsonTextOrEmpty(jsonMember(central, "id")), &central);
    const Json none;

    const qsizetype count = salesRows.size();
    std::vector<QList<Row>> lines(static_cast<size_t>(count));
    std::vector<Json> rows(static_cast<size_t>(count));
    std::vector<SaleItemColumns> columns(static_cast<size_t>(count));
    // Each slice writes only its own indices in vectors sized in advance, and only reads the
    // shared data, so the slices need no lock.
    auto building = inParallelSlices(count, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const Row& row = salesRows.at(i);
            const QString id = row.text(kId);
            // A cached sale is always found here, because salesToRead listed every id missing from
            // the snapshot; a sale read fresh but with no lines gets an empty list.
            lines[i] = reuse && !readIds.contains(id) ? previous->sales.constFind(id)->second : read.value(id);
            rows[i] = withItems(row, lines[i]);
            const Json* central = centralById.value(id, &none);
            columns[i] = saleItemColumns(lines[i], row.optionalText(kStatus) == QStringLiteral("VOIDED"), *central);
        }
    });
    co_await std::move(building);

    auto assembling = runOffThread([&] {
        SaleHistoryLoad load;
        load.history.rows.reserve(count);
        for (Json& row : rows)
            load.history.rows.append(std::move(row));
        load.history.itemColumns.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            load.history.itemColumns.insert(salesRows.at(i).text(kId), columns[i]);
        // The snapshot keeps each row with the lines it was built from, so that the next load can
        // compare rows and reuse those lines.
        if (labels) {
            auto snapshot = std::make_shared<SaleHistorySnapshot>();
            snapshot->branchId = branchId;
            snapshot->labels = *labels;
            snapshot->sales.reserve(count);
            for (qsizetype i = 0; i < count; ++i)
                snapshot->sales.insert(salesRows.at(i).text(kId), {salesRows.at(i), lines[i]});
            load.snapshot = std::move(snapshot);
        }
        return load;
    });
    co_return co_await std::move(assembling);
}

}  // namespace tessaly
