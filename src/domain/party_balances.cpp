#include "domain/party_balances.h"

#include "core/app_error.h"
#include "domain/json_reading.h"

#include <QSet>

#include <cmath>
#include <variant>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

const QString kCustomerPrefix = QStringLiteral("CUSTOMER:");
const QString kSupplierPrefix = QStringLiteral("SUPPLIER:");

// A server amount truncated to whole rupiah; a missing or null amount counts as 0.
qint64 serverAmount(const Json& row, std::string_view key)
{
    const Json& value = jsonMember(row, key);
    if (value.is_null())
        return 0;
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number())
        return qint64(std::trunc(value.get<double>()));
    throw FormatError(QStringLiteral("Jumlah tagihan dari server bukan angka"));
}

void addServerRows(PartyBalances& balances, const QList<Json>& rows, std::string_view partyKey, const QString& prefix)
{
    for (const Json& row : rows) {
        const QString status = jsonTextOrEmpty(jsonMember(row, "status")).toUpper();
        if (status == QLatin1String("VOID") || status == QLatin1String("CANCELLED"))
            continue;
        const QString partyId = jsonTextOrEmpty(jsonMember(row, partyKey));
        if (partyId.isEmpty())
            continue;
        const qint64 open = serverAmount(row, "amount") - serverAmount(row, "paidAmount");
        if (open < 1)
            continue;
        balances[prefix + partyId] += open;
    }
}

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

// A local amount truncated to whole rupiah; anything but a number counts as 0.
qint64 cellAmount(const SqlValue& value)
{
    if (const auto* whole = std::get_if<qint64>(&value))
        return *whole;
    if (const auto* real = std::get_if<double>(&value))
        return std::isfinite(*real) ? qint64(std::trunc(*real)) : 0;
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
    QSet<QString> purchasesWithReceivable;
    for (const Row& receivable : openReceivables) {
        if (cellText(receivable.value(sourceTypeColumn)) == QLatin1String("PURCHASE"))
            purchasesWithReceivable.insert(cellText(receivable.value(sourceIdColumn)));
    }
    for (const Row& receivable : openReceivables) {
        const QString type = cellText(receivable.value(partyTypeColumn)).toUpper();
        const QString id = cellText(receivable.value(partyIdColumn));
        if (id.isEmpty() || (type != QLatin1String("CUSTOMER") && type != QLatin1String("SUPPLIER")))
            continue;
        const qint64 open = cellAmount(receivable.value(amountColumn)) - cellAmount(receivable.value(paidColumn));
        if (open < 1)
            continue;
        balances[type + QLatin1Char(':') + id] += open;
    }
    for (const Purchase& purchase : purchases) {
        const qint64 open = purchase.total - purchase.paid;
        if (open < 1 || purchasesWithReceivable.contains(purchase.id))
            continue;
        balances[kSupplierPrefix + purchase.supplierId] += open;
    }
    return balances;
}

QString shortPartyId(const QString& id)
{
    if (id.size() <= 14)
        return id;
    return id.left(8) + QStringLiteral("…") + id.right(4);
}

}  // namespace tessaly
