#pragma once

#include "pages/selling/selling_context.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tessaly {

// A second home for the automatic backups outside the PC's own disk: a folder that a cloud storage client keeps
// in step, a network folder or an external drive. The flows run over the context's window, report through its
// notices and end quietly once the window has gone.

struct BackupProvider {
    QString code;
    QString icon;
    QString title;
    QString subtitle;
};
// The six choices in the order the dialog lists them; the last turns the external copy off.
const QList<BackupProvider>& backupProviders();
// The provider's title, "Folder eksternal" for a code that is none of them.
QString backupProviderTitle(const QString& code);

// A variable of the environment; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<QString>(const QString& name)>;
// The process's own environment.
std::optional<QString> systemEnvironment(const QString& name);

// The first candidate folder of the provider that exists, as written; nothing for the hand-chosen providers and
// when none exists. Unset and blank candidates are skipped.
std::optional<QString> detectedBackupProviderRoot(const QString& code, const EnvironmentLookup& environment);

// The provider choice and what follows it: turning the external copy off, or a folder (detected or chosen) that
// is activated.
QCoro::Task<> configureCloudBackup(SellingContext context, EnvironmentLookup environment = systemEnvironment);
// Proves "<root>/Tessaly POS Backups" with an encrypted, verified test copy, then stores the four settings,
// refreshes the alerts and audits EXTERNAL_BACKUP_CONFIGURED. A failure before the settings changes none.
QCoro::Task<> activateExternalBackup(SellingContext context, QString code, QString label, QString root);
// A test copy into the stored folder; its outcome is stored for the operational alerts.
QCoro::Task<> testExternalBackup(SellingContext context);

}  // namespace tessaly
