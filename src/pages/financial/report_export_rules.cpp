/*
 * Two rules for financial report exports: the date range an export carries, and a check of
 * downloaded bytes against the requested format. The range is taken from the first of these that
 * applies: the party's rows, an explicit export period, the yearly closing report, or the page
 * period.
 */
#include "pages/financial/report_export_rules.h"

#include "domain/json_reading.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// The row's invoice or bill date: the first of its date keys that is present, when it holds a date.
std::optional<QDate> partyRowDate(const Json& row)
{
    // Camel-case keys are tried before snake-case ones, and the first non-null key decides, even
    // when its value is not a readable date.
    for (const char* key : {"invoiceDate", "billDate", "invoice_date", "bill_date"}) {
        const Json& value = jsonMember(row, key);
        if (value.is_null())
            continue;
        if (!value.is_string())
            return std::nullopt;
        const QString text = jsonText(value);
        // A ten-character value is read as a bare date such as 2024-03-05, and anything longer as
        // an ISO timestamp whose date part is kept.
        const QDate date = text.size() == 10 ? QDate::fromString(text, Qt::ISODate)
                                             : QDateTime::fromString(text, Qt::ISODateWithMs).date();
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

ReportPeriod reportExportDates(const ReportExportDating& dating)
{
    if (dating.partyExport) {
        std::optional<QDate> earliest;
        for (const Json& row : dating.partyRows) {
            const std::optional<QDate> date = partyRowDate(row);
            if (date && (!earliest || *date < *earliest))
                earliest = date;
        }
        // Rows without a readable date are skipped, and when no row has one the start falls back
        // to 1 January 1900.
        return {earliest.value_or(QDate(1900, 1, 1)), dating.today};
    }
    if (dating.exportPeriod)
        return *dating.exportPeriod;
    if (dating.report == QLatin1String("closing-yearly")) {
        const int year = dating.periodStart.year();
        return {QDate(year, 1, 1), QDate(year, 12, 31)};
    }
    return {dating.periodStart, dating.periodEnd};
}

bool reportBytesMatchFormat(const QByteArray& bytes, const QString& format)
{
    if (format == QLatin1String("pdf"))
        return bytes.startsWith("%PDF-");
    if (format == QLatin1String("xlsx"))
        return bytes.startsWith(QByteArray("PK\x03\x04", 4));
    // Formats other than pdf and xlsx are passed without a check.
    return true;
}

}  // namespace tessaly
