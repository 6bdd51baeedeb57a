#pragma once

#include "core/json.h"
#include "core/timestamp.h"
#include "data/files/report_export_service.h"
#include "pages/reports/history_entry.h"
#include "pages/reports/report_history.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaly {

// The rows that an export of the transaction history writes: the filtered rows, the merge they refer into and
// what their item columns and names are looked up in.
struct HistoryExportRows {
    std::shared_ptr<const MergedHistory> merged;
    QList<HistoryEntry> rows;
    std::shared_ptr<const ReportLookups> lookups;
    ReportFilters filters;
};

// The row's cashier_name trimmed when it is neither empty nor "-"; else the name of its cashier_id when that is not
// empty; else "-".
QString reportCashierName(const HistoryEntry& entry, const ReportDirectory& directory);

// A sync status in words: "synced" → "Tersinkron"/"Synced", "pending" → "Tertunda"/"Pending", any other text as it
// is (lower-cased), a missing value "-".
QString reportSyncStatus(const Json& value, bool english);

// The time in local time as "DD/MM/YYYY", a line break and "HH:MM"; a text that does not parse comes back with its
// first "T" as a blank.
QString compactReportDate(const QString& text);

// "laporan-penjualan-YYYY-MM-DD.<extension>" (Indonesian interface) or "sales-report-…" (English).
QString historyExportFileName(const QString& extension, Timestamp now, bool english);

// The CSV header line, written literally, in the interface's language.
QByteArray historyCsvHeader(bool english);
// The lines of rows [begin, end), each preceded by its CR LF: 15 cells encoded with csvCell.
QByteArray historyCsvLines(const HistoryExportRows& rows, qint64 begin, qint64 end, bool english);
// The CR LF and the TOTAL line over the rows that are not voided.
QByteArray historyCsvTotalLine(const QList<HistoryEntry>& rows);
// The whole file: byte-order mark, header, lines and TOTAL line.
QByteArray historyCsv(const HistoryExportRows& rows, bool english);

// Rows encoded per block of the history CSV, between which progress is told and a cancel is seen.
inline constexpr qint64 kHistoryCsvBlockRows = 4096;

// The same file written to the path in blocks through a save file, complete or not at all (meant for the thread
// pool): false when cancelled through `progress`, a StateError when the file cannot be written.
bool writeHistoryCsv(const QString& path, const HistoryExportRows& rows, bool english, ExportProgress& progress);

}  // namespace tessaly
