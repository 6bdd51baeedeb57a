#include "workspace/workspace_sale_history.h"

#include "core/async.h"
#include "data/database/sale_history_read.h"
#include "domain/json_reading.h"
#include "workspace/workspace.h"
#include "workspace/workspace_support.h"

#include <QPointer>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace tessaly {

struct SaleHistorySnapshot {
    QString branchId;
    SaleChangeMark mark;
    ProductLabels labels;
    ChangeMark labelsMark;
    QList<Json> centralRows;
    QList<SaleHistoryRow> history;
    // The rowid of each sale of the history, at the same index.
    QList<qint64> rowIds;
};

namespace {

const QString kId = QStringLiteral("id");
const QString kOccurredAt = QStringLiteral("occurred_at");
const QString kDash = QStringLiteral("-");

using CentralRowsById = QHash<QString, const Json*>;

CentralRowsById centralRowsById(const QList<Json>& centralRows)
{
    CentralRowsById byId;
    for (const Json& central : centralRows)
        byId.insert(jsonTextOrEmpty(jsonMember(central, "id")), &central);
    return byId;
}

SaleItemColumns columnsOf(const Row& sale, const SaleLinesSummary& lines, const CentralRowsById& centralById)
{
    static const Json none;
    // Only a sale without lines reads its central row.
    const Json* central =
        lines.totals.lines > 0 || centralById.isEmpty() ? &none : centralById.value(sale.text(kId), &none);
    return saleItemColumns(lines, isVoidedSale(sale), *central);
}

// The order of the sales history: newest first, the last stored first at the same time.
bool listedBefore(const Row& a, qint64 rowIdA, const Row& b, qint64 rowIdB)
{
    const int byTime = compareSqlValues(a.value(kOccurredAt), b.value(kOccurredAt));
    return byTime != 0 ? byTime > 0 : rowIdA > rowIdB;
}

// The earlier history with the sales written since taken out and their new rows put in their places (the sales
// with lines of relabelled products are among them); a sale without lines takes its columns from the new central
// rows.
void mergeInto(SaleHistorySnapshot& merged, const SaleHistorySnapshot& previous, const SaleHistoryRead& read,
               const QList<SaleHistoryRow>& written)
{
    const bool centralChanged = merged.centralRows != previous.centralRows;
    const CentralRowsById centralById = centralRowsById(merged.centralRows);
    const QSet<QString>& changedIds = *read.changedIds;

    QList<SaleHistoryRow>& history = merged.history;
    const qsizetype most = previous.history.size() + written.size();
    history.reserve(most);
    merged.rowIds.reserve(most);
    qsizetype next = 0;
    const auto takeWrittenBefore = [&](const Row* kept, qint64 keptRowId) {
        while (next < written.size() &&
               (!kept || listedBefore(written.at(next).sale, read.rowIds.at(next), *kept, keptRowId))) {
            history.append(written.at(next));
            merged.rowIds.append(read.rowIds.at(next));
            ++next;
        }
    };
    for (qsizetype i = 0; i < previous.history.size(); ++i) {
        const SaleHistoryRow& kept = previous.history.at(i);
        if (changedIds.contains(kept.sale.text(kId)))
            continue;
        takeWrittenBefore(&kept.sale, previous.rowIds.at(i));
        history.append(kept);
        merged.rowIds.append(previous.rowIds.at(i));
        if (centralChanged && kept.lineTotals.lines == 0)
            history.last().itemColumns = columnsOf(kept.sale, SaleLinesSummary(), centralById);
    }
    takeWrittenBefore(nullptr, 0);
}

// For sales changed in place (a void, a return: no sale added, none gone, no label or central row changed): the
// index of the earlier row of each written sale, found by its place in the order. Nothing otherwise.
std::optional<QList<qsizetype>> placesInPlace(const SaleHistorySnapshot& previous, const SaleHistoryRead& read,
                                              const QList<SaleHistoryRow>& written, const QList<Json>& centralRows)
{
    if (read.changedIds->size() != written.size() || previous.labels != read.labels ||
        previous.centralRows != centralRows)
        return std::nullopt;
    const QList<SaleHistoryRow>& rows = previous.history;
    QList<qsizetype> places;
    for (qsizetype k = 0; k < written.size(); ++k) {
        const Row& sale = written.at(k).sale;
        const qint64 rowId = read.rowIds.at(k);
        qsizetype low = 0;
        qsizetype high = rows.size();
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (listedBefore(rows.at(middle).sale, previous.rowIds.at(middle), sale, rowId))
                low = middle + 1;
            else
                high = middle;
        }
        if (low == rows.size() || previous.rowIds.at(low) != rowId)
            return std::nullopt;
        places.append(low);
    }
    return places;
}

// The earlier history with the written sales in the places of their earlier rows. The rows are made on the pool and
// copied on every core: nothing of a whole history is made, copied or let go on the window's thread.
QCoro::Task<> replaceInPlace(SaleHistorySnapshot& merged, SaleHistorySnapshot previous, QList<SaleHistoryRow> written,
                             QList<qsizetype> places)
{
    const QList<SaleHistoryRow>& earlier = previous.history;
    auto making = runOffThread([count = earlier.size()] { return QList<SaleHistoryRow>(count); });
    QList<SaleHistoryRow> rows = co_await std::move(making);
    SaleHistoryRow* copies = rows.data();
    auto copying = inParallelSlices(earlier.size(), [copies, &earlier](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            copies[i] = earlier.at(i);
    });
    co_await std::move(copying);
    for (qsizetype k = 0; k < places.size(); ++k)
        copies[places.at(k)] = written.at(k);
    merged.history = std::move(rows);
    merged.rowIds = previous.rowIds;
}

}  // namespace

SaleItemColumns saleItemColumns(const SaleLinesSummary& lines, bool voided, const Json& centralRow)
{
    if (lines.totals.lines > 0)
        return lines.columns;
    const QString names = jsonTextOrEmpty(jsonMember(centralRow, "item_names")).trimmed();
    if (names.isEmpty() || names == kDash)
        return {};
    const QString quantity = jsonTextOrEmpty(jsonMember(centralRow, "item_quantity")).trimmed();
    return {names.toUtf8(), voided ? QByteArrayLiteral("0.0") : (quantity.isEmpty() ? kDash : quantity).toUtf8()};
}

QCoro::Task<QList<SaleHistoryRow>> buildSaleHistory(QList<Row> sales, QList<SaleLinesSummary> lines,
                                                    QList<Json> centralRows)
{
    // Every list of a whole history is made and let go on the pool: on the window's thread even that would pause it.
    const CentralRowsById centralById = centralRowsById(centralRows);
    auto making = runOffThread([count = sales.size()] { return QList<SaleHistoryRow>(count); });
    QList<SaleHistoryRow> rows = co_await std::move(making);
    SaleHistoryRow* made = rows.data();
    auto filling = inParallelSlices(sales.size(), [made, &sales, &lines, &centralById](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            made[i] = {sales.at(i), lines.at(i).totals, columnsOf(sales.at(i), lines.at(i), centralById)};
    });
    co_await std::move(filling);
    releaseOffThread(std::pair(std::move(sales), std::move(lines)));
    co_return rows;
}

QCoro::Task<SaleHistoryLoad> loadSaleHistory(LocalDatabase& database, QString branchId, QList<Json> centralRows,
                                             std::shared_ptr<const SaleHistorySnapshot> previous)
{
    const bool sameBranch = previous && previous->branchId == branchId;
    auto reading =
        readSaleHistory(database, branchId, sameBranch ? std::optional(previous->mark) : std::nullopt,
                        sameBranch ? previous->history.size() : 0, previous ? previous->labels : ProductLabels(),
                        previous ? std::optional(previous->labelsMark) : std::nullopt);
    SaleHistoryRead read = co_await std::move(reading);
    // Every sale when the whole history was read, else the few written since.
    auto building = buildSaleHistory(read.sales, read.lines, centralRows);
    QList<SaleHistoryRow> built = co_await std::move(building);

    auto snapshot = std::make_shared<SaleHistorySnapshot>();
    snapshot->branchId = branchId;
    snapshot->mark = read.mark;
    snapshot->centralRows = centralRows;
    std::optional<QList<qsizetype>> places;
    if (read.changedIds) {
        auto placing = runOffThread([&] { return placesInPlace(*previous, read, built, centralRows); });
        places = co_await std::move(placing);
    }
    if (places && places->isEmpty()) {
        // Nothing written since: the lists stay the ones the window holds.
        snapshot->history = previous->history;
        snapshot->rowIds = previous->rowIds;
    } else if (places) {
        auto replacing = replaceInPlace(*snapshot, *previous, built, *places);
        co_await std::move(replacing);
    } else if (read.changedIds) {
        auto merging = runOffThread([&] { mergeInto(*snapshot, *previous, read, built); });
        co_await std::move(merging);
    } else {
        snapshot->history = std::move(built);
        snapshot->rowIds = read.rowIds;
    }
    snapshot->labels = std::move(read.labels);
    snapshot->labelsMark = read.labelsMark;
    releaseOffThread(std::move(read));
    QList<SaleHistoryRow> history = snapshot->history;
    co_return SaleHistoryLoad{std::move(history), std::move(snapshot)};
}

QCoro::Task<> Workspace::refreshSaleHistory()
{
    QPointer<Workspace> self(this);
    const QString branchId = m_data.activeBranchId;
    if (!m_historySnapshot || m_historySnapshot->branchId != branchId)
        co_return;
    auto loading = guardedRead(QStringLiteral("the sales written since the last load"),
                               loadSaleHistory(database(), branchId, serverHistoryForReports(), m_historySnapshot));
    std::optional<SaleHistoryLoad> read = co_await std::move(loading);
    if (!self || !read || m_data.activeBranchId != branchId)
        co_return;
    SaleHistoryLoad& load = *read;
    releaseOffThread(std::exchange(m_historySnapshot, std::move(load.snapshot)));
    QList<SaleHistoryRow> replaced;
    update([&](WorkspaceData& data) { replaced = std::exchange(data.historyRows, std::move(load.history)); });
    // A large history takes long enough to free to stall the window.
    releaseOffThread(std::move(replaced));
}

}  // namespace tessaly
