#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

namespace tessaly {

// The transaction history of a branch from the terminal's sales ledger and, with `includeCentral`, the central
// server's sales list, newest first. A sale that both know is shown as the server sees it, unless it is still
// pending upload or the terminal knows of a later void, refund or return. Central rows are normalised (local
// time in `occurred_at`, `sync_status` "synced", `remote_only` true). The rows are JSON objects because central
// rows carry line lists and true/false values that a database row cannot hold; local rows come through rowToJson.
// The rows are moved into the result: a caller that hands over lists it no longer needs (std::move) spares a deep
// copy of every row.
QList<Json> mergeSaleHistory(QList<Json> centralRows, bool includeCentral, QList<Json> localRows);

// A central time stamp as the local ledger writes `occurred_at` (local time, no zone); a stamp without a zone
// is UTC. Text that does not parse comes back trimmed.
QString localCentralSaleTime(const Json& stamp);

}  // namespace tessaly
