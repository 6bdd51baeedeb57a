/*
 * Works out how much each customer owes the shop and how much the shop owes each supplier. It does
 * this either from the server's invoice and bill lists or from the local receivables and
 * purchases. Both paths pass every open amount through addOpenAmount, which keeps each entry
 * within the rupiah limit. Server data that is not numeric or breaks the limit throws. Local data
 * that breaks the limit is logged and left out, and the rest is still counted.
 */
#include "domain/party_balances.h"

#include "core/app_error.h"
#include "domain/json_reading.h"
#include "domain/rupiah_amount.h"

#include <QDebug>
#include <QSet>

#include <cmath>
#include <variant>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// The local path builds keys from the upper-cased party type and ":", which gives the same text as
// these prefixes, so both sources share keys.
const QString kCustomerPrefix = QStringLiteral("CUSTOMER:");
const QString kSupplierPrefix = QStringLiteral("SUPPLIER:");

// A server amount truncated to whole rupiah; a missing or null amount counts as 0.
qint64 serverAmount(const Json& row, std::string_view key)
{
    const Json& value = jsonMember(row, key);
    if (value.is_null())
        return 0;
    if (!value.is_number())
        throw FormatError(QStringLiteral("Jumlah tagihan dari server bukan angka"));
    const std::optional<double> amount = rupiahNumber(value);
    if (!amount)
        throw FormatError(QStringLiteral("Jumlah tagihan dari server melebihi batas rupiah"));
    // Truncation goes toward zero: 1999.9 becomes 1999 and -0.5 becomes 0.
    return qint64(std::trunc(*amount));
}

// Adds an open amount (within the rupiah limit) to the party's entry; false, leaving the entry as it was, when the
// entry would pass the limit.
bool addOpenAmount(PartyBalances& balances, const QString& key, qint64 open)
{
    // operator[] inserts a 0 entry for a new key. The removal below undoes that insertion on
    // refusal, so a refused first amount leaves no key behind.
    qint64& entry = balances[key];
    if (entry + open > kRupiahAmountLimit) {
        if (entry == 0)
            balances.remove(key);
        return false;
    }
    entry += open;
    return true;
}

void addServerRows(PartyBalances& balances, const QList<Json>& rows, std::string_view partyKey, const QString& prefix)
{
    for (const Json& row : rows) {
        // Status is compared upper-cased, so "void" and "Cancelled" are skipped too.
        const QString status = jsonTextOrEmpty(jsonMember(row, "status")).toUpper();
        if (status == QLatin1String("VOID") || status == QLatin1String("CANCELLED"))
            continue;
        const QString partyId = jsonTextOrEmpty(jsonMember(row, partyKey));
        if (partyId.isEmpty())
            continue;
        // A fully paid or overpaid row gives less than 1 and adds nothing. Example: amount
        // 150000.9 and paidAmount 50000 give 100000.
        const qint64 open = serverAmount(row, "amount") - serverAmount(row, "paidAmount");
        if (open < 1)
            continue;
        if (!addOpenAmount(balances, prefix + partyId, open))
            throw FormatError(QStringLiteral("Saldo tagihan dari server melebihi batas rupiah"));
    }
}

// A local open amount that no rupiah amount can be (a damaged book) is left out, and so is an amount that would take
// the party's entry past the limit.
void addLocalOpenAmount(PartyBalances& balances, const QString& key, qint64 amount, qint64 paid)
{
    // Each side is checked before subtracting. cellAmount turns an oversized real into one past
    // the limit so that it fails here instead of being truncated into range.
    if (!isRupiahAmount(double(amount)) || !isRupiahAmount(double(paid))) {
        qWarning().noquote() << "Local open amount of" << key << "beyond a rupiah amount left out";
        return;
    }
    const qint64 open = amount - paid;
    if (open >= 1 && !addOpenAmount(balances, key, open))
        qWarning().noquote() << "Local open amounts of" << key << "beyond a rupiah amount left out";
}

// Cells of any stored kind are read as text, so ids and types stored as numbers still match. Other
// kinds give an empty text, which callers skip or treat as no match.
QString cellText(const SqlValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* whole = std::get_if<qint64>(&value))
        return QString::number(*whole);
    if (const auto* real = std::get_if<double>(&value))
        return QString::number(*real);
    return {};
}

// A local amount truncated to whole rupiah; anything but a number counts as 0, a real beyond a rupiah amount as
// one past the limit.
qint64 cellAmount(const SqlValue& value)
{
    if (const auto* whole = std::get_if<qint64>(&value))
        return *whole;
    if (const auto* real = std::get_if<double>(&value)) {
        if (std::isnan(*real))
            return 0;
        // NaN returns 0 before the range test, which it would fail.
        return isRupiahAmount(*real) ? qint64(std::trunc(*real)) : kRupiahAmountLimit + 1;
    }
    return 0;
}

}  // namespace

void addServerPartyBalances(PartyBalances& balances, const QList<Json>& customerInvoices,
                            const QList<Json>& supplierBills)
{
    addServerRows(balances, customerInvoices, "customerId", kCustomerPrefix);
    addServerRows(balances, supplierBills, "supplierId", kSupplierPrefix);
}

PartyBalances localPartyBalances(const QList<Row>& openReceivables, const QList<Purchase>& purchases)
{
    const QString partyTypeColumn = QStringLiteral("party_type");
    const QString partyIdColumn = QStringLiteral("party_id");
    const QString amountColumn = QStringLiteral("amount");
    const QString paidColumn = QStringLiteral("paid");
    const QString sourceTypeColumn = QStringLiteral("source_type");
    const QString sourceIdColumn = QStringLiteral("source_id");

    PartyBalances balances;
    // First pass: collects the ids of purchases that already have a receivable, so the purchase
    // loop below does not count the same debt twice.
    QSet<QString> purchasesWithReceivable;
    for (const Row& receivable : openReceivables) {
        if (cellText(receivable.value(sourceTypeColumn)) == QLatin1String("PURCHASE"))
            purchasesWithReceivable.insert(cellText(receivable.value(sourceIdColumn)));
    }
    for (const Row& receivable : openReceivables) {
        // The party type is upper-cased, so "supplier" rows join the same key as "SUPPLIER" rows.
        // Any other type, or an empty id, is skipped.
        const QString type = cellText(receivable.value(partyTypeColumn)).toUpper();
        const QString id = cellText(receivable.value(partyIdColumn));
        if (id.isEmpty() || (type != QLatin1String("CUSTOMER") && type != QLatin1String("SUPPLIER")))
            continue;
        addLocalOpenAmount(balances, type + QLatin1Char(':') + id, cellAmount(receivable.value(amountColumn)),
                           cellAmount(receivable.value(paidColumn)));
    }
    for (const Purchase& purchase : purchases) {
        // A purchase with no receivable adds total minus paid under its supplier. Example: total
        // 500000 and paid 200000 add 300000.
        if (!purchasesWithReceivable.contains(purchase.id))
            addLocalOpenAmount(balances, kSupplierPrefix + purchase.supplierId, purchase.total, purchase.paid);
    }
    return balances;
}

QString shortPartyId(const QString& id)
{
    // Example: a 20-character id keeps characters 1 to 8 and 17 to 20 around the ellipsis, 13
    // characters in all.
    if (id.size() <= 14)
        return id;
    return id.left(8) + QStringLiteral("…") + id.right(4);
}

}  // namespace tessaly
