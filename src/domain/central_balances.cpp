/*
 * Converts central invoice and bill documents into balance rows. appendOpenDocuments filters each
 * document by its status and unpaid amount, then reads the party, the source and the amounts using
 * the keys that a DocumentKind supplies. centralBalanceRows runs it once for invoices and once for
 * bills, with name lookups built from the party lists.
 */
#include "domain/central_balances.h"

#include "core/app_error.h"
#include "core/text_format.h"
#include "domain/json_reading.h"

#include <QHash>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

bool isOpenDocumentStatus(const Json& document)
{
    // Upper-cased, so "partial" counts as PARTIAL.
    const QString status = jsonMemberText(document, "status").toUpper();
    return status == QLatin1String("PENDING") || status == QLatin1String("PARTIAL") ||
           status == QLatin1String("OVERDUE");
}

qint64 balanceAmountReading(const Json& value)
{
    const qint64 amount = wholeNumberReading(value);
    // Bounded on both sides, from -kRupiahAmountLimit to kRupiahAmountLimit.
    if (amount > kRupiahAmountLimit || amount < -kRupiahAmountLimit)
        throw FormatError(QStringLiteral("Nilai tagihan server di luar batas"));
    return amount;
}

template <typename Party>
QHash<QString, QString> partyNamesById(const QList<Party>& parties)
{
    // When two parties share an id, the later one's name replaces the earlier.
    QHash<QString, QString> names;
    for (const Party& party : parties)
        names.insert(party.id, party.name);
    return names;
}

// The two texts written into every row of one kind, and the camelCase and snake_case keys of the
// party id.
struct DocumentKind {
    const char* partyType;
    const char* sourceType;
    const char* partyKey;
    const char* partyFallbackKey;
};

void appendOpenDocuments(QList<Json>& rows, const QList<Json>& documents, const DocumentKind& kind,
                         const QHash<QString, QString>& names, bool invoices)
{
    for (const Json& document : documents) {
        if (!isOpenDocumentStatus(document))
            continue;
        // Only open documents reach this bounds check, so an out-of-range amount on a closed
        // document is never read.
        const qint64 amount = balanceAmountReading(jsonMember(document, "amount"));
        const qint64 paid = balanceAmountReading(jsonMemberOr(document, "paidAmount", "paid_amount"));
        // Skips fully paid and overpaid documents. A negative amount with nothing paid is skipped
        // too, since 0 is not less than it.
        if (paid >= amount)
            continue;
        const QString partyId = jsonTextOrEmpty(jsonMemberOr(document, kind.partyKey, kind.partyFallbackKey));
        QString sourceId;
        if (invoices) {
            // For invoices the source id is the description with its first "Penjualan kredit "
            // removed wherever it stands: "Penjualan kredit TRX-9" gives "TRX-9". A description
            // without it is kept whole.
            static const QString creditSale = QStringLiteral("Penjualan kredit ");
            sourceId = jsonMemberText(document, "description");
            const qsizetype found = sourceId.indexOf(creditSale);
            if (found >= 0)
                sourceId.remove(found, creditSale.size());
        } else {
            sourceId = jsonTextOrEmpty(jsonMemberOr(document, "billNumber", "bill_number"));
        }
        rows.append(Json{{"id", toStdString(jsonMemberText(document, "id"))},
                         {"party_type", kind.partyType},
                         {"party_id", toStdString(partyId)},
                         {"party_name", toStdString(names.value(partyId, partyId))},
                         {"source_type", kind.sourceType},
                         {"source_id", toStdString(sourceId)},
                         {"amount", amount},
                         {"paid", paid},
                         {"remote_only", true}});
    }
}

}  // namespace

QList<Json> centralBalanceRows(const QList<Json>& invoices, const QList<Json>& bills, const QList<Customer>& customers,
                               const QList<Supplier>& suppliers)
{
    QList<Json> rows;
    // Invoices come first, so every customer row precedes every supplier row.
    appendOpenDocuments(rows, invoices, {"CUSTOMER", "SALE", "customerId", "customer_id"}, partyNamesById(customers),
                        true);
    appendOpenDocuments(rows, bills, {"SUPPLIER", "BILL", "supplierId", "supplier_id"}, partyNamesById(suppliers),
                        false);
    return rows;
}

}  // namespace tessaly
