#pragma once

#include "core/json.h"
#include "core/timestamp.h"
#include "domain/master_data.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The age of a past moment in words: "baru saja" under a minute (and for a moment in the future), then whole
// minutes, hours or days cut toward zero ("5 menit lalu", "1 jam lalu", "2 hari lalu").
QString relativeTime(Timestamp moment, Timestamp now);

// The external-backup settings the operational alerts read; a missing setting is nothing.
struct ExternalBackupSettings {
    std::optional<QString> directory;
    std::optional<QString> provider;
    std::optional<QString> lastBackupAt;
    std::optional<QString> lastError;

    // A folder is set.
    bool configured() const;
    // Configured, and the last backup is unknown, unreadable or more than 36 hours old.
    bool isLate(Timestamp now) const;
    bool failed() const;
};

// "OneDrive", "Google Drive", "Dropbox", "NAS / Folder", "Media eksternal", else "Folder eksternal".
QString backupProviderName(const std::optional<QString>& provider);

// The status line of the external backup that the settings page shows.
QString externalBackupStatusText(const ExternalBackupSettings& backup, Timestamp now);

// What the alerts sum up in one notice.
struct OperationalAlertInputs {
    qint64 failedSyncRows = 0;
    // Active products of the branch, with their stock and minimum stock.
    const QList<Product>* products = nullptr;
    ExternalBackupSettings backup;
    // The kind of the waiting program update or rollback, or nothing when none waits.
    std::optional<QString> pendingReleaseKind;
};

// "Peringatan operasional: " and the items joined by " · ", or nothing when nothing needs attention. A backup
// failure counts only while the external backup is configured.
std::optional<QString> operationalAlertNotice(const OperationalAlertInputs& inputs, Timestamp now);

// The notices the device derives from its own data when the server's are out of reach, each a notification
// record: voids the server has not confirmed, the waiting outbox rows (and how many of them failed), the open cash
// shifts of the branch (nothing when they could not be counted). Never empty.
QList<Json> localOperationalNotifications(qint64 pendingVoids, qint64 queuePending, qint64 queueFailed,
                                          std::optional<qint64> openShifts, const QString& createdAt);

}  // namespace tessaly
