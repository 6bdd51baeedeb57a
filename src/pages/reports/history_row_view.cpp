/*
 * Turns one history entry into what its row shows: the correction actions it offers, a sync label
 * in table or card wording, and a readable time. Both sync labels come from one shared order of
 * checks, so a pending void always outranks the synced state.
 */
#include "pages/reports/history_row_view.h"

namespace tessaly {

namespace {

bool isSynced(const HistoryEntry& entry)
{
    return entry.text(HistoryKey::SyncStatus) == QLatin1String("synced");
}

// Checks run in order: a pending void wins over everything; then a synced entry is central when it
// exists only remotely, else "Tersinkron"; anything else counts as pending.
QString syncLabel(const HistoryEntry& entry, const char* voidPending, const char* central, const char* pending)
{
    if (entry.isTrue(HistoryKey::VoidPending))
        return QString::fromUtf8(voidPending);
    if (isSynced(entry))
        return entry.isRemoteOnly() ? QString::fromUtf8(central) : QStringLiteral("Tersinkron");
    return QString::fromUtf8(pending);
}

}  // namespace

QList<HistoryAction> historyActions(const HistoryEntry& entry, bool canApproveReturns)
{
    QList<HistoryAction> actions{HistoryAction::Details};
    if (!canApproveReturns)
        return actions;
    if (entry.hasReturnableItems())
        actions << HistoryAction::Return;
    if (entry.canBeVoided())
        actions << HistoryAction::Void;
    // Finish-void is offered for a sale that is already voided here but whose sync status is not
    // yet "synced".
    if (entry.isVoided() && !isSynced(entry))
        actions << HistoryAction::FinishVoid;
    return actions;
}

QString historyTableSyncLabel(const HistoryEntry& entry)
{
    return syncLabel(entry, "Pembatalan tertunda", "Server pusat", "Tertunda");
}

QString historyCardSyncLabel(const HistoryEntry& entry)
{
    return syncLabel(entry, "Pembatalan menunggu sinkronisasi", "Dari server", "Menunggu sinkronisasi");
}

// Only the first "T" becomes a blank. Then left(19) keeps the "yyyy-MM-dd hh:mm:ss" part, so
// fractional seconds and any zone suffix are dropped.
QString historyTimeText(const HistoryEntry& entry, const QString& missing)
{
    QString time = entry.text(HistoryKey::OccurredAt);
    if (time.isEmpty())
        return missing;
    const qsizetype t = time.indexOf(QLatin1Char('T'));
    if (t >= 0)
        time[t] = QLatin1Char(' ');
    return time.left(19);
}

}  // namespace tessaly
