#pragma once

#include "core/json.h"
#include "pages/reports/report_export_catalogue.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tessaly {

struct Customer;
struct Product;
struct Supplier;

// The export dialog's filter choices: products, customers, suppliers (id and name) and the expense categories
// (their id and name as texts).
ReportFilterOptions reportFilterOptions(const QList<Product>& products, const QList<Customer>& customers,
                                        const QList<Supplier>& suppliers, const QList<Json>& expenseCategories);

// "tessaly-pos-<report><party part>-<from>-sampai-<to>.<format>": no party part without a party, "-<n>-pihak" for
// n ids joined by ",", else "-" and the id with every character but A–Z, a–z, 0–9, "_" and "-" made a "-".
QString reportExportFileName(const QString& report, const QString& partyId, const QDate& from, const QDate& to,
                             const QString& format);

}  // namespace tessaly
