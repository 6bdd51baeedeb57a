#pragma once

#include "pages/reports/history_entry.h"

#include <QList>
#include <QString>

namespace tessaly {

// The corrections a history row offers, in the order the row shows them.
enum class HistoryAction { Details, Return, Void, FinishVoid };

// Details always; return, void and finish-void (a local void not yet synced) only for those who may approve
// returns, each when the sale allows it.
QList<HistoryAction> historyActions(const HistoryEntry& entry, bool canApproveReturns);

// The sync chip of the table: "Pembatalan tertunda", "Server pusat", "Tersinkron" or "Tertunda".
QString historyTableSyncLabel(const HistoryEntry& entry);
// The sync tag of the card: "Pembatalan menunggu sinkronisasi", "Dari server", "Tersinkron" or
// "Menunggu sinkronisasi".
QString historyCardSyncLabel(const HistoryEntry& entry);

// `occurred_at` with its first "T" as a blank, cut to date and time to the second; `missing` when empty.
QString historyTimeText(const HistoryEntry& entry, const QString& missing = {});

}  // namespace tessaly
