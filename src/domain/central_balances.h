#pragma once

#include "core/json.h"
#include "domain/master_data.h"

#include <QList>

namespace tessaly {

// The open central documents of one branch as balance rows, shaped like the local open receivables: first the
// customer invoices, then the supplier bills, each in the server's order. A document counts while its status is
// PENDING, PARTIAL or OVERDUE (any case) and less than its amount is paid. Each row holds id, party_type
// ("CUSTOMER" or "SUPPLIER"), party_id, party_name (from the lists, else the party id), source_type ("SALE" or
// "BILL"), source_id, amount, paid and remote_only = true. An amount beyond a rupiah amount's limit is malformed
// data: a FormatError.
QList<Json> centralBalanceRows(const QList<Json>& invoices, const QList<Json>& bills, const QList<Customer>& customers,
                               const QList<Supplier>& suppliers);

}  // namespace tessaly
