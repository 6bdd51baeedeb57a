#pragma once

#include "core/json.h"
#include "data/database/sales_store.h"
#include "pages/reports/history_entry.h"
#include "pages/reports/report_filters.h"
#include "workspace/workspace_data.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tessaly {

// The transaction history before filtering: the local sales and, for roles that may view central reports, the
// central rows, merged and newest first. A sale both know is shown as the server sees it unless the local row is
// still pending or further along (voided, more refunded or more returned). Entries refer to the rows held here.
struct MergedHistory {
    QList<SaleHistoryRow> localRows;
    // The central rows normalised (local times, "synced", remote only), one per id.
    QList<Json> centralRows;
    QHash<QString, qsizetype> centralById;
    QList<HistoryEntry> entries;
    // Tells merges apart; a merge made from an earlier one names that one's serial and, per entry, the index of
    // the earlier entry it carries over (-1 for an entry worked out anew).
    quint64 serial = 0;
    quint64 derivedFrom = 0;
    std::vector<qsizetype> origins;

    MergedHistory() = default;
    MergedHistory(const MergedHistory&) = delete;
    MergedHistory& operator=(const MergedHistory&) = delete;

    // The central row of the id, or null.
    const Json* centralRow(const QString& id) const;
};

std::shared_ptr<const MergedHistory> mergeHistory(QList<SaleHistoryRow> localRows, const QList<Json>& centralRows,
                                                  bool includeCentral);

// The merge of new local rows with the central rows of an earlier merge, made from that merge: a reload keeps the
// rows of unchanged sales (shared, not copied), so only the sales whose rows were replaced, added or dropped are
// worked out again. Gives what mergeHistory would; nothing when too many rows changed for this to be quicker, or
// when where a changed sale goes cannot be told without merging anew.
std::shared_ptr<const MergedHistory> remergeHistory(std::shared_ptr<const MergedHistory> previous,
                                                    QList<SaleHistoryRow> localRows);

// What the filters read besides the rows: the names.
struct ReportLookups {
    ReportDirectory directory;
};

// The page's result: the rows that pass the filters (newest first, referring into `merged`) and their summary.
struct ReportResult {
    std::shared_ptr<const MergedHistory> merged;
    QList<HistoryEntry> rows;
    SalesSummary summary;
    // What the rows were filtered with.
    ReportFilters filters;
    std::shared_ptr<const ReportLookups> lookups;
    QDate today;
};

// A row's own item list normalised to item maps (product_id, name, unit, quantity, unit_price,
// returned_quantity); an empty list when `items` is no list.
Json remoteSaleItems(const Json& row);

// [item names, item quantities] of a row as the history shows them: those the window worked out for a local sale
// (also when its central row stands for it), else those of the row.
QStringList visibleItemColumns(const HistoryEntry& entry);

// Whether the row passes every applied filter.
bool matchesReportFilters(const HistoryEntry& entry, const ReportFilters& filters, const ReportLookups& lookups);

// Over the rows that are not voided: their number, Σ net total, Σ each row's net item quantity rounded, and Σ net
// total of those on `today` (local calendar day).
SalesSummary summariseHistory(const QList<HistoryEntry>& rows, QDate today);

// The filtered rows and their summary, worked out on the thread pool in slices. Given the result of the merge this
// one was made from (remergeHistory), with the same filters, day and, when searching, the same lookups, only the
// entries worked out anew are filtered and the summary is corrected by what changed.
QCoro::Task<ReportResult> filterHistory(std::shared_ptr<const MergedHistory> merged, ReportFilters filters,
                                        std::shared_ptr<const ReportLookups> lookups, QDate today,
                                        std::optional<ReportResult> earlier = std::nullopt);

}  // namespace tessaly
