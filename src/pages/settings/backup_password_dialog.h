#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

// What the backup password is asked for: a new backup (typed twice, at least 8 characters) or opening an
// encrypted one (empty, standing for the automatic-backup password, or at least 8 characters).
enum class BackupPasswordMode { Creating, Opening };

// Asks for a backup password over the window; only the buttons and Escape answer it. The password as typed
// (never trimmed), or nothing when cancelled. The first field has the focus; Enter confirms only while the
// confirming button is enabled. Object names: backupPasswordDialog, backupPasswordField, backupPasswordRepeat,
// backupPasswordReveal, backupPasswordMismatch, backupPasswordCancel, backupPasswordConfirm.
QCoro::Task<std::optional<QString>> askBackupPassword(QWidget* window, BackupPasswordMode mode);

// The answer of the automatic password's dialog: a new password as typed, or clearing the stored one.
struct AutomaticPasswordAnswer {
    bool clear = false;
    QString password;
};
// The creating dialog for the automatic-backup password, with the text button "Hapus kata sandi" (object name
// backupPasswordClear) when one is set. Nothing when cancelled.
QCoro::Task<std::optional<AutomaticPasswordAnswer>> askAutomaticBackupPassword(QWidget* window, bool passwordSet);

// Whether the dialog's confirming button takes these entries (the repeat is ignored when opening).
bool backupPasswordAccepted(BackupPasswordMode mode, const QString& password, const QString& repeat);

}  // namespace tessaly
