#pragma once

#include "core/row.h"

#include <QList>
#include <QString>

#include <exception>

#include <qcoro/qcorotask.h>

namespace tessaly {

class Connection;

// A backup is valid when, in this order: its user_version is 4 to 37 ("Versi backup Tessaly POS tidak
// didukung"); the tables products, settings, sales_history, cashiers, branches and sync_queue have their required
// columns ("File bukan backup Tessaly POS yang valid"); and PRAGMA integrity_check says ok ("Integritas database
// backup gagal"). A file that is no SQLite database fails with SQLite's own error.
void validateBackupDatabase(Connection& connection);

// Fails with "File bukan backup Tessaly POS yang valid" unless the database, brought to the current schema version,
// holds every table of this version with every column. Runs outside a transaction.
void requireCurrentLayout(Connection& connection);
// The same failure for an error of the open of a backup that passed validation: its schema disagreed with its
// version, so that the upgrade or the open step met a table or column that is not there. Any other error is
// passed on as it is.
[[noreturn]] void refuseMismatchedBackup(const std::exception_ptr& failure);

// True when the rows of PRAGMA integrity_check are exactly one row with a text value that reads "ok" (trimmed, in
// any letter case).
bool sqliteIntegrityCheckOk(const QList<Row>& rows);

// Opens the file read-only on a connection of its own (no version check, no upgrade), validates it off the
// window's and the database's threads, and closes it again, also when it fails.
QCoro::Task<> validateBackupFile(QString path);

}  // namespace tessaly
