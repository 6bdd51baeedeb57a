/*
 * Turns the time of the last successful sync into a local-time label, or a never-synced text when
 * no time is given.
 */
#include "workspace/last_sync_label.h"

#include <QDateTime>

namespace tessaly {

QString lastSyncLabel(std::optional<Timestamp> lastSuccessfulSync)
{
    if (!lastSuccessfulSync)
        return QStringLiteral("Belum pernah berhasil disinkronkan");
    // The timestamp is turned into epoch milliseconds first, then into the machine's local time
    // zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMillis(*lastSuccessfulSync)).toLocalTime();
    return QStringLiteral("Sinkron terakhir ") + local.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

}  // namespace tessaly
