#include "pages/financial/report_export_rules.h"

#include "domain/json_reading.h"
#include "domain/master_data.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

template <typename Record>
QList<std::pair<QString, QString>> financeFilterNames(const QList<Record>& records)
{
    QList<std::pair<QString, QString>> names;
    names.reserve(records.size());
    for (const Record& record : records)
        names.append({record.id, record.name});
    return names;
}

bool partyIdCharacterKept(QChar character)
{
    const char16_t code = character.unicode();
    return (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z') || (code >= u'0' && code <= u'9') ||
           code == u'_' || code == u'-';
}

QString partyPart(const QString& partyId)
{
    if (partyId.isEmpty())
        return {};
    if (partyId.contains(QLatin1Char(',')))
        return QStringLiteral("-%1-pihak").arg(partyId.split(QLatin1Char(',')).size());
    QString kept = partyId;
    for (QChar& character : kept) {
        if (!partyIdCharacterKept(character))
            character = QLatin1Char('-');
    }
    return QLatin1Char('-') + kept;
}

// The row's invoice or bill date: the first of its date keys that is present, when it holds a date.
std::optional<QDate> partyRowDate(const Json& row)
{
    for (const char* key : {"invoiceDate", "billDate", "invoice_date", "bill_date"}) {
        const Json& value = jsonMember(row, key);
        if (value.is_null())
            continue;
        if (!value.is_string())
            return std::nullopt;
        const QString text = jsonText(value);
        const QDate date = text.size() == 10 ? QDate::fromString(text, Qt::ISODate)
                                             : QDateTime::fromString(text, Qt::ISODateWithMs).date();
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

ReportFilterOptions financeReportFilterOptions(const QList<Product>& products, const QList<Customer>& customers,
                                               const QList<Supplier>& suppliers, const QList<Json>& expenseCategories)
{
    ReportFilterOptions options;
    options.insert(QStringLiteral("productIds"), financeFilterNames(products));
    options.insert(QStringLiteral("customerIds"), financeFilterNames(customers));
    options.insert(QStringLiteral("supplierIds"), financeFilterNames(suppliers));
    QList<std::pair<QString, QString>> categories;
    categories.reserve(expenseCategories.size());
    for (const Json& category : expenseCategories)
        categories.append({jsonMemberText(category, "id"), jsonMemberText(category, "name")});
    options.insert(QStringLiteral("expenseCategoryIds"), categories);
    return options;
}

QString reportExportFileName(const QString& report, const QString& partyId, const QDate& from, const QDate& to,
                             const QString& format)
{
    return QStringLiteral("tessaly-pos-%1%2-%3-sampai-%4.%5")
        .arg(report, partyPart(partyId), from.toString(Qt::ISODate), to.toString(Qt::ISODate), format);
}

ReportPeriod reportExportDates(const ReportExportDating& dating)
{
    if (dating.partyExport) {
        std::optional<QDate> earliest;
        for (const Json& row : dating.partyRows) {
            const std::optional<QDate> date = partyRowDate(row);
            if (date && (!earliest || *date < *earliest))
                earliest = date;
        }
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
    return true;
}

}  // namespace tessaly
