#pragma once

#include "pages/selling/selling_context.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

// The owner's and administrator's backups of the local database, started from the settings page. Each runs over
// the context's window, reports through its notices and ends quietly once the window has gone. The typed
// passwords live only in the dialogs and these coroutines; they are never stored, logged or audited.

// An encrypted backup into a chosen folder, verified, then audited (DATABASE_BACKUP, the file's name as entity
// id). A backup that fails its verification is deleted.
QCoro::Task<> backupDatabase(SellingContext context);
// An encrypted backup into the folder, opened again and checked, with its progress over the window; its path. A
// backup that fails its check is deleted, and the failure's text ends with a sentence that says so.
QCoro::Task<QString> writeVerifiedBackup(SellingContext context, QString folder, QString password);
// The DATABASE_BACKUP audit row of the written backup; false (after its own notice) when it could not be written.
QCoro::Task<bool> recordBackupCreated(SellingContext context, QString path);
// Checks a chosen backup file without touching the live data; audited as BACKUP_VERIFIED.
QCoro::Task<> verifyBackupFile(SellingContext context);
// Replaces the live database by a chosen backup after the safe-state check and a confirmation; the workspace's
// busy flag is held from the confirmation to the reload, and the restore is refused while it is set.
QCoro::Task<> restoreDatabase(SellingContext context);
// Sets (trimmed, at least 8 characters) or clears the password of the automatic backups.
QCoro::Task<> configureAutomaticBackupPassword(SellingContext context);

// The folder the user picks for a backup; nothing when cancelled, blank, or when the window has gone.
QCoro::Task<std::optional<QString>> chooseBackupFolder(SellingContext context, QString title);

// The password an encrypted backup is opened with: the typed one, or the automatic-backup password (empty when
// none is set) for an empty field.
QCoro::Task<QString> openingPassword(SellingContext context, QString typed);

}  // namespace tessaly
