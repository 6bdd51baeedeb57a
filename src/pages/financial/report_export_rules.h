#pragma once

#include "core/json.h"
#include "domain/report_period.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The rules of the financial page's report exports, apart from the page.

// What the dates of an export are worked out from.
struct ReportExportDating {
    QString report;
    // An export of one party's ledger: its rows decide the start.
    bool partyExport = false;
    QList<Json> partyRows;
    std::optional<ReportPeriod> exportPeriod;
    QDate periodStart;
    QDate periodEnd;
    QDate today;
};

// A party export runs from its earliest invoice or bill date (1 January 1900 without one) to today; else the chosen
// period, or without one the page's period ("closing-yearly": 1 January to 31 December of the period start's year).
ReportPeriod reportExportDates(const ReportExportDating& dating);

// Whether the bytes are a document of the format: "pdf" starts "%PDF-", "xlsx" is a zip archive.
bool reportBytesMatchFormat(const QByteArray& bytes, const QString& format);

}  // namespace tessaly
