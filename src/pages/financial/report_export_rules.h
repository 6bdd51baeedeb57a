#pragma once

#include "core/json.h"
#include "domain/report_period.h"
#include "pages/reports/report_export_catalogue.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

struct Customer;
struct Product;
struct Supplier;

// The rules of the financial page's report exports, apart from the page.

// The export dialog's filter choices: products, customers, suppliers (id and name) and the expense categories
// (their id and name as texts).
ReportFilterOptions financeReportFilterOptions(const QList<Product>& products, const QList<Customer>& customers,
                                               const QList<Supplier>& suppliers, const QList<Json>& expenseCategories);

// "tessaly-pos-<report><party part>-<from>-sampai-<to>.<format>": no party part without a party, "-<n>-pihak" for
// n ids joined by ",", else "-" and the id with every character but A–Z, a–z, 0–9, "_" and "-" made a "-".
QString reportExportFileName(const QString& report, const QString& partyId, const QDate& from, const QDate& to,
                             const QString& format);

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
