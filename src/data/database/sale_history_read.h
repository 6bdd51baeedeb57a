#pragma once

#include "core/row.h"
#include "data/database/sale_changes.h"
#include "data/database/sale_history_items.h"
#include "data/database/sale_line_summary.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;

// A history is read a step of this many sales at a time, so that the database serves other reads (a scan at the
// till) between the steps instead of only after the whole history.
inline constexpr qsizetype kSalesPerHistoryStep = 16'384;

// A read of a branch's sales history: the rows (as SalesStore::salesHistory gives them, in its order), the lines of
// each and the product labels, with the mark to read the next changes from. The rows are read a step at a time and
// the mark is taken before the first step, so what is written between two steps is among the changes after it.
struct SaleHistoryRead {
    SaleChangeMark mark;
    ProductLabels labels;
    ChangeMark labelsMark;
    // None: `sales` are every sale of the branch. Otherwise the sales written since the earlier mark (and those
    // with lines of relabelled products), and `sales` holds those of them that still are sales of the branch.
    std::optional<QSet<QString>> changedIds;
    QList<Row> sales;
    // The rowid of each of `sales` (what orders sales of the same time) and the summary of its lines, at the same
    // index. The lines themselves are let go step by step.
    QList<qint64> rowIds;
    QList<SaleLinesSummary> lines;
};

// Reads what was written since the mark, and the sales with lines of products relabelled since the earlier labels,
// when the record of changes still holds the mark and at most `knownSales / 4` sales changed (beyond that one pass
// over the branch is quicker); otherwise reads the branch's whole history.
// The labels read earlier (with their mark) are brought up to date (refreshProductLabels). Other reads of the
// database run between the steps.
QCoro::Task<SaleHistoryRead> readSaleHistory(LocalDatabase& database, QString branchId,
                                             std::optional<SaleChangeMark> since, qsizetype knownSales,
                                             ProductLabels earlierLabels = {},
                                             std::optional<ChangeMark> labelsSince = std::nullopt);

}  // namespace tessaly
