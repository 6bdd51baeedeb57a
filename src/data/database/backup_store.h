#pragma once

#include "data/database/backup_progress.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;

// What holds back a restore or a reset: local work that has not reached the server or is still open.
struct ResetBlockers {
    qint64 pendingSync = 0;  // outbox rows, pending closings and sales, audit rows not uploaded, pending receipts
    qint64 openShifts = 0;
    qint64 pendingPayments = 0;  // PENDING sales and non-blank pending_payment_ settings
    qint64 pendingPurchaseOrderRevisions = 0;
    qint64 pendingServiceRequests = 0;
    qint64 pendingPurchaseOrderDrafts = 0;

    friend bool operator==(const ResetBlockers&, const ResetBlockers&) = default;
};

// Backups, restore and resets of the local database.
//
// Backups: a plain copy is a complete SQLite file written by VACUUM INTO; an encrypted backup (".tslybak") is that
// copy inside an AES-256-GCM envelope (backup_envelope.h). The copy reads through a read-only connection of its
// own, a snapshot of the write-ahead-logged file, so sales go on being recorded while it runs; key derivation,
// encryption and base64 run on the thread pool. Long operations report their steps to an optional reporter.
// Failures are StateErrors with the user's text unless said otherwise.
//
// Restore and factory reset close the shared connection for every holder; the next call opens the file again.
//
// A store is a handle that may go before its operations end: every operation holds only the database.
class BackupStore {
public:
    explicit BackupStore(LocalDatabase& database);

    // Writes a plain copy into the folder (created with its parents) and returns its path. A failure is "Backup
    // konsisten gagal dibuat: " and the cause; it deletes the partial file, never an existing file of that name.
    QCoro::Task<QString> backupTo(QString folder, BackupProgressReporter progress = {});
    // Writes an encrypted backup into the folder. A password shorter than 8 characters fails before anything is
    // written; a failure leaves no envelope and no temporary folder behind.
    QCoro::Task<QString> encryptedBackupTo(QString folder, QString password, BackupProgressReporter progress = {});
    // Succeeds only when the file is a readable, valid backup; the password is needed for a ".tslybak". Works on
    // a copy in a temporary folder; changes nothing. A wrong password is "Kata sandi salah atau file backup rusak".
    QCoro::Task<> verifyBackup(QString path, std::optional<QString> password, BackupProgressReporter progress = {});
    // The daily backup into "tessaly-pos-backups" in the documents folder: none when today's exists. Encrypted
    // when the password has at least 8 characters after trimming, else plain; verified; the 14 newest backups of
    // the folder are kept. A configured external folder receives a verified copy of an encrypted backup; its
    // failure is stored in last_external_backup_error, not raised. A plain backup never leaves the PC: the external
    // copy is skipped and last_external_backup_error says that it needs the automatic password.
    QCoro::Task<std::optional<QString>> automaticBackup(std::optional<QString> password,
                                                        BackupProgressReporter progress = {});

    QCoro::Task<ResetBlockers> resetBlockers();
    // Fails with "<operation> ditahan: <items>. Selesaikan dahulu agar data aktif tidak hilang." when anything
    // blocks.
    QCoro::Task<> requireSafeRestoreState(QString operation = QStringLiteral("Pemulihan"));
    // Replaces the live database by the plain backup after validating a staging copy; keeps the previous file
    // beside it and returns that path (which names no file when there was no live file). The restored file is
    // upgraded, keeps this terminal's device record and gets a DATABASE_RESTORE audit row; any failure after the
    // swap puts the previous database back.
    QCoro::Task<QString> restoreFrom(QString path, QString actorId, QString branchId,
                                     BackupProgressReporter progress = {});
    // Decrypts the envelope into a temporary folder and restores it as restoreFrom does; the audit row names the
    // ".tslybak" file.
    QCoro::Task<QString> restoreEncryptedBackup(QString path, QString password, QString actorId, QString branchId,
                                                BackupProgressReporter progress = {});

    // Deletes every setting but server_url, the pending payments, pending purchase-order revisions, saved carts
    // and the device record, with a SETTINGS_RESET audit row, in one transaction.
    QCoro::Task<> resetPreferences(QString actorId, QString branchId);
    // Empties every table but settings, company_profile, cashiers and branches (tables unknown to the schema too),
    // restarts the AUTOINCREMENT counters and drops the server caches of the settings, in one transaction.
    QCoro::Task<> resetTerminalData();
    // Closes the database and deletes its file with its -wal, -shm and -journal companions, and the picture
    // folders of the data folder; the next open makes a fresh, seeded file.
    QCoro::Task<> factoryResetLocalState();
    // Fails as the factory reset would ("Folder reset berada di luar data aplikasi: <folder>"); deletes nothing.
    QCoro::Task<> checkFactoryResetPaths();

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
