#pragma once

#include "data/database/step_watcher.h"

#include <QString>

namespace tessaly {

class PlatformServices;

// The files of a restore beside the live database, and the one step that commits it.
//
// The restore prepares a staged copy ("<live>.restore-<stamp>": validated, upgraded, with this terminal's device
// record and the audit row of the restore) while the live file stays in place. The swap then keeps the live file
// aside ("<live>.before-restore-<stamp>") and renames the staged copy to the live name. A stop between those two
// renames leaves no live file beside a staged copy and a kept file of one stamp: the next open puts the kept file
// back. Only a file without changes in a log beside it is ever moved, so each move carries a whole database.

QString stagedPathOf(const QString& livePath, const QString& stamp);
QString keptPathOf(const QString& livePath, const QString& stamp);

// For a database file whose connections are all closed: fails when a log beside it still holds changes that are
// not in the file (another connection kept it open); otherwise removes the empty log and its index.
void requireWholeFile(const QString& path);
// Removes the log, the log's index and a rollback journal beside a database file; what is missing is no error.
void removeDatabaseLogs(const QString& path);
// Removes the file and then its logs.
void removeDatabaseFiles(const QString& path);

// Keeps the live file aside (when there is one) and moves the staged copy in. The steps "live-kept-aside" and
// "restored-moved-in" are reported.
void swapInStagedCopy(const QString& livePath, const QString& stagedPath, const QString& keptPath,
                      const StepWatcher& steps);
// Puts the kept file back after a failed swap: the restored file goes back to the staged name first, so that a
// stop in between again leaves the state that the next open repairs. Steps "restored-moved-out" and
// "previous-moved-back".
void putKeptFileBack(const QString& livePath, const QString& stagedPath, const QString& keptPath,
                     const StepWatcher& steps);

// Before the live file is opened: finishes what a stopped restore, roll-back or factory reset left. Without a live
// file, a log beside it belongs to no database and goes, and the kept file of an unfinished swap is put back. The
// first time in the process for a data folder, the staged copies of stopped restores, the working copies and the
// partial automatic backups go too.
void recoverDatabaseFolder(const PlatformServices& platform, const QString& livePath);

}  // namespace tessaly
