#pragma once

#include "core/timestamp.h"
#include "domain/master_data.h"
#include "pages/reports/history_export.h"

#include <QByteArray>
#include <QString>

namespace tessaly {

// What the printed sales report shows besides its rows.
struct HistoryReportHeading {
    CompanyProfile company;
    // The applied filters in words (empty when none) and the applied date range, if any.
    QString filterLabel;
    std::optional<ReportPeriod> range;
    Timestamp generatedAt;
    bool english = false;
};

// At most this many of the newest rows are printed.
inline constexpr qsizetype kHistoryReportPdfRows = 500;

// The sales report as an A4 landscape PDF: the company and title header, the band with the period, the count and
// the revenue, the filter line, the note of rows left out, the table of at most kHistoryReportPdfRows rows ending
// with TOTAL, and on every page the footer "Tessaly POS · <company>" and "Halaman n dari m". CPU work: meant for the
// thread pool.
QByteArray historyReportPdf(const HistoryExportRows& rows, const HistoryReportHeading& heading);

}  // namespace tessaly
