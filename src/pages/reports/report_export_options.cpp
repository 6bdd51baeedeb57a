/*
 * Builds the export dialog's filter name lists from master data, and the file name under which an
 * exported report is saved. Products, customers and suppliers pass through one template that takes
 * each record's id and name. Expense categories arrive as JSON and are read member by member. The
 * file name gains a party part made by partyPart.
 */
#include "pages/reports/report_export_options.h"

#include "domain/json_reading.h"
#include "domain/master_data.h"

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

template <typename Record>
QList<std::pair<QString, QString>> filterNames(const QList<Record>& records)
{
    QList<std::pair<QString, QString>> names;
    names.reserve(records.size());
    for (const Record& record : records)
        names.append({record.id, record.name});
    return names;
}

// Keeps ASCII letters, digits, underscore and hyphen only. Any other character, non-ASCII letters
// included, is replaced.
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
    // Several ids give only their count. Example: "a,b,c" splits into 3 parts and becomes
    // "-3-pihak".
    if (partyId.contains(QLatin1Char(',')))
        return QStringLiteral("-%1-pihak").arg(partyId.split(QLatin1Char(',')).size());
    QString kept = partyId;
    // Example: "cv mitra/1" becomes "cv-mitra-1", returned as "-cv-mitra-1".
    for (QChar& character : kept) {
        if (!partyIdCharacterKept(character))
            character = QLatin1Char('-');
    }
    return QLatin1Char('-') + kept;
}

}  // namespace

ReportFilterOptions reportFilterOptions(const QList<Product>& products, const QList<Customer>& customers,
                                        const QList<Supplier>& suppliers, const QList<Json>& expenseCategories)
{
    ReportFilterOptions options;
    options.insert(QStringLiteral("productIds"), filterNames(products));
    options.insert(QStringLiteral("customerIds"), filterNames(customers));
    options.insert(QStringLiteral("supplierIds"), filterNames(suppliers));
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
    // The dates are in YYYY-MM-DD form. The multi-argument arg fills %1 to %5 in one pass, so a
    // "%" inside the report id or party part is not expanded again.
    return QStringLiteral("tessaly-pos-%1%2-%3-sampai-%4.%5")
        .arg(report, partyPart(partyId), from.toString(Qt::ISODate), to.toString(Qt::ISODate), format);
}

}  // namespace tessaly
