#pragma once

#include "core/json.h"
#include "core/row.h"
#include "domain/purchase.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tessaly {

// Open amounts by "CUSTOMER:" + customer id (what the customer owes the shop) and "SUPPLIER:" + supplier id (what
// the shop owes the supplier); only amounts of at least 1 are entered. A map made from the central finance lists
// also holds kServerBalancesKey = 1.
using PartyBalances = QHash<QString, qint64>;

inline const QString kServerBalancesKey = QStringLiteral("#server");

inline bool isServerBalances(const PartyBalances& balances)
{
    return balances.value(kServerBalancesKey) == 1;
}

// Adds the open amounts of the central customer invoices and supplier bills, skipping void and cancelled rows.
// Throws FormatError for an amount that is not a number; what was added before stays in the map.
void addServerPartyBalances(PartyBalances& balances, const QList<Json>& customerInvoices,
                            const QList<Json>& supplierBills);

// The open amounts worked out from the local books: the open receivables (of every branch), then the unpaid
// purchases that no receivable names as its source.
PartyBalances localPartyBalances(const QList<Row>& openReceivables, const QList<Purchase>& purchases);

// An id of at most 14 characters as it is; a longer one as its first 8 characters, "…" and its last 4.
QString shortPartyId(const QString& id);

}  // namespace tessaly
