#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;
class SecureStorage;

// The password of the automatic backups is a secret of the installation: it lives in the platform's secure
// storage under one key, never in the settings table.

// The password is kept and used trimmed everywhere: the automatic backups, the external test copies and the
// empty-field shortcut of opening a backup all use the same form.

// The stored password, trimmed; none when it is not set, when there is no secure storage or when the keyring cannot
// be reached.
QCoro::Task<std::optional<QString>> readAutomaticBackupPassword(SecureStorage* storage);
// Stores the password trimmed, or removes it when none is given. A keyring that cannot be reached fails.
QCoro::Task<> saveAutomaticBackupPassword(SecureStorage& storage, std::optional<QString> password);

// The day's automatic backup as the window makes it once its first full load is done: automaticBackup with the
// stored password. The path of the new backup, or none when today's exists. Failures pass on.
QCoro::Task<std::optional<QString>> makeAutomaticSafetyBackup(LocalDatabase& database, SecureStorage* storage);

}  // namespace tessaly
