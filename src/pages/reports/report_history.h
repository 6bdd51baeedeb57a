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

    MergedHistory() = default;
    MergedHistory(const MergedHistory&) = delete;
    MergedHistory& operator=(const MergedHistory&) = delete;

    // The central row of the id, or null.
    const Json* centralRow(const QString& id) const;
};

std::shared_ptr<const MergedHistory> mergeHistory(QList<SaleHistoryRow> localRows, const QList<Json>& centralRows,
                                                  bool includeCentral);

// What the filters read besides the rows: the item columns the window cached per local sale and the names.
struct ReportLookups {
    QHash<QString, SaleItemColumns> itemColumns;
    ReportDirectory directory;
};

// The page's result: the rows that pass the filters (newest first, referring into `merged`) and their summary.
struct ReportResult {
    std::shared_ptr<const MergedHistory> merged;
    QList<HistoryEntry> rows;
    SalesSummary summary;
};

// A row's own item list normalised to item maps (product_id, name, unit, quantity, unit_price,
// returned_quantity); an empty list when `items` is no list.
Json remoteSaleItems(const Json& row);

// [item names, item quantities] of a row as the history shows them.
QStringList visibleItemColumns(const HistoryEntry& entry, const QHash<QString, SaleItemColumns>& itemColumns);

// Whether the row passes every applied filter.
bool matchesReportFilters(const HistoryEntry& entry, const ReportFilters& filters, const ReportLookups& lookups);

// Over the rows that are not voided: their number, Σ net total, Σ each row's net item quantity rounded, and Σ net
// total of those on `today` (local calendar day).
SalesSummary summariseHistory(const QList<HistoryEntry>& rows, QDate today);

// The filtered rows and their summary, worked out on the thread pool in slices.
QCoro::Task<ReportResult> filterHistory(std::shared_ptr<const MergedHistory> merged, ReportFilters filters,
                                        std::shared_ptr<const ReportLookups> lookups, QDate today);

}  // namespace tessaly
