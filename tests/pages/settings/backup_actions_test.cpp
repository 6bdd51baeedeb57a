/*
 * Drives the settings page's backup, backup test, restore and automatic-password flows end to end
 * against a SettingsFixture that holds a real database, a fake platform and recorded actions. Each
 * test builds a BackupRun and queues the answers the fake file selector will give. It then starts
 * one flow as a coroutine, answers each dialog the flow shows by its object name, and waits until
 * the fixture reports the flow done. Results are read back from the recorded notices and reloads,
 * the settings, audit_log and sync_queue tables, the backup folder and the fake secure storage. A
 * 'marker' setting set to 'live' at the start shows afterwards whether a restore replaced the
 * data.
 */
#include "settings_fixture.h"

#include "core/app_locale.h"
#include "data/database/backup_store.h"
#include "data/database/sqlite/connection.h"
#include "pages/settings/backup_actions.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTest>

namespace tessaly {

using namespace tessaly::testing;

namespace {

using Flow = QCoro::Task<> (*)(SellingContext);
// Key under which the fake secure storage keeps the automatic backup password. Tests read and seed
// it directly to check what a flow stored, or to supply a saved password.
const QString kPasswordKey = QStringLiteral("tessaly_pos_automatic_backup_password");

// An owner (or the given role) on the settings page with the backup flows and a marker setting in the live data.
struct BackupRun {
    // Owns the page, workspace, database and temporary folder; every helper below reaches them
    // through this member.
    SettingsFixture f;

    // The role defaults to 'pemilik'. The marker is written after the fixture is built, so it is
    // in the live database that any backup copies.
    explicit BackupRun(const QString& role = QStringLiteral("pemilik")) : f(role)
    {
        f.setting(QStringLiteral("marker"), QStringLiteral("live"));
    }
    FakePlatform& platform() { return f.folder.platform(); }
    // Builds paths inside the fixture's temporary folder, so backup folders and files go away with
    // it; nothing is created here.
    QString pathOf(const QString& name) const { return QDir(f.folder.path()).filePath(name); }
    // Bundles the workspace, the recorded actions and the page, which is the parent for dialogs;
    // the pointers are valid only while this BackupRun lives.
    SellingContext context() { return SellingContext{f.workspace.get(), &f.actions, f.page.get()}; }
    // Starts the flow through the fixture, which reports its end in f.done. File selector answers
    // must be queued before this call, because the flow may ask for a file at once.
    void run(Flow flow) { f.start(flow(context())); }
    // Nothing of the new file holds back a restore.
    void clearBlockers()
    {
        // Both updates touch only the rows that exist now, so anything written after this call can
        // still hold a restore back.
        f.execute(QStringLiteral("UPDATE audit_log SET synced_at = '2023-11-14T22:00:00.000Z'"));
        f.execute(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));
    }
    // Answers the password dialog with the texts and its confirming button.
    void answerPassword(const QString& password, const QString& repeat = {})
    {
        // Waits for the dialog by object name. The repeat field exists only when the dialog asks
        // to create a password, so when it is missing, repeat is ignored.
        QDialog* dialog = f.shownDialog(QStringLiteral("backupPasswordDialog"));
        dialog->findChild<QLineEdit*>(QStringLiteral("backupPasswordField"))->setText(password);
        if (auto* second = dialog->findChild<QLineEdit*>(QStringLiteral("backupPasswordRepeat")))
            second->setText(repeat);
        QPushButton* confirm = dialog->findChild<QPushButton*>(QStringLiteral("backupPasswordConfirm"));
        // If the typed texts break the dialog's rules, the button is disabled; QVERIFY then
        // records the failure and returns from this helper without clicking.
        QVERIFY(confirm->isEnabled());
        confirm->click();
    }
    void confirmRestore()
    {
        // Presses the explicit confirm button rather than Enter, because the restore button is not
        // the dialog's default.
        f.shownDialog(QStringLiteral("restoreConfirm"))
            ->findChild<QPushButton*>(QStringLiteral("restoreConfirmConfirm"))
            ->click();
    }
    // QStringList::value returns an empty string for index -1, so with no notices this yields an
    // empty string instead of failing.
    QString lastNotice() const { return f.actions.notices.value(f.actions.notices.size() - 1); }
    QString encryptedBackup(const QString& password)
    {
        // Writes an encrypted backup straight through the store to the folder's 'arsip' path,
        // without the page's dialogs, and returns the path of the written file.
        BackupStore backups(f.database);
        return awaitTask(backups.encryptedBackupTo(pathOf(QStringLiteral("arsip")), password));
    }
};

// The marker setting of a database file opened on its own.
QString markerOf(const QString& path)
{
    // Opened read-only and closed again, so a database file kept aside by a restore can be
    // inspected without changing it.
    const std::shared_ptr<Connection> file = Connection::openReadOnly(path);
    const QList<Row> rows = awaitTask(file->run([](Connection& connection) {
        return connection.query(QStringLiteral("SELECT value FROM settings WHERE key = 'marker'"));
    }));
    file->close();
    // An empty string means the file has no marker row.
    return rows.isEmpty() ? QString() : rows.first().text(QStringLiteral("value"));
}

}  // namespace

class BackupActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Notices are compared with their Indonesian texts, so each test starts with language code
    // 'id'.
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void aCashierGetsOnlyTheRoleNotice_data()
    {
        // The flow column indexes the flows array in the test below, so the rows must keep the
        // order backup, test, restore, automatic password.
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("notice");
        QTest::newRow("backup") << 0 << QStringLiteral("Hanya Pemilik/Admin yang dapat membuat backup data");
        QTest::newRow("test") << 1 << QStringLiteral("Hanya Pemilik/Admin yang dapat menguji backup");
        QTest::newRow("restore") << 2 << QStringLiteral("Hanya Pemilik/Admin yang dapat memulihkan data");
        QTest::newRow("automatic password")
            << 3 << QStringLiteral("Hanya Pemilik/Admin yang dapat mengatur kata sandi backup otomatis");
    }
    void aCashierGetsOnlyTheRoleNotice()
    {
        QFETCH(int, flow);
        QFETCH(QString, notice);
        const Flow flows[] = {backupDatabase, verifyBackupFile, restoreDatabase, configureAutomaticBackupPassword};
        // Every flow refuses the 'kasir' role.
        BackupRun run(QStringLiteral("kasir"));
        run.run(flows[flow]);
        EVENTUALLY_VERIFY(run.f.done);
        // Exactly one notice, because the role refusal ends the flow before any other message.
        QCOMPARE(run.f.actions.notices, QStringList{notice});
        // The role check comes before any file or folder is asked for.
        QVERIFY(run.platform().fileSelector.calls.isEmpty());
    }

    void aBackupIsEncryptedVerifiedAndAuditedByItsName()
    {
        BackupRun run;
        const QString folder = run.pathOf(QStringLiteral("flashdisk"));
        // Queued before the flow starts; this is the folder the selector returns when the backup
        // asks where to save.
        run.platform().fileSelector.answers << folder;
        run.run(backupDatabase);
        // Eight spaces pass the creating rules: length is counted on the text as typed, and the
        // repeat matches.
        run.answerPassword(QStringLiteral("        "), QStringLiteral("        "));
        EVENTUALLY_VERIFY(run.f.done);

        const QStringList written = QDir(folder).entryList(QDir::Files);
        // Exactly one file lands in the chosen folder.
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().endsWith(QStringLiteral(".tslybak")));
        const QString path = QDir(folder).filePath(written.first());
        // The notice names the full path, while the audit row below keeps only the file name.
        QCOMPARE(run.lastNotice(), QStringLiteral("Backup terenkripsi berhasil disimpan dan diverifikasi: ") + path);
        QCOMPARE(run.platform().fileSelector.calls.first().title, QStringLiteral("Pilih folder penyimpanan backup"));
        // The eight blanks are the password as typed.
        BackupStore backups(run.f.database);
        awaitTask(backups.verifyBackup(path, QStringLiteral("        ")));
        const QList<Row> audit = run.f.rows(QStringLiteral(
            "SELECT description, entity_id, entity_type FROM audit_log WHERE action = 'DATABASE_BACKUP'"));
        QCOMPARE(audit.size(), 1);
        // entity_id holds the bare file name as listed in the folder, not the full path.
        QCOMPARE(audit.first().text(QStringLiteral("entity_id")), written.first());
        QCOMPARE(audit.first().text(QStringLiteral("entity_type")), QStringLiteral("SYSTEM"));
        QCOMPARE(audit.first().text(QStringLiteral("description")),
                 QStringLiteral("Backup terenkripsi dibuat dan diverifikasi"));
    }

    // A backup that failed its check keeps no backup's name that could later pass for a good one.
    void aBackupFailingItsCheckIsDeleted()
    {
        BackupRun run;
        const QString folder = run.pathOf(QStringLiteral("flashdisk"));
        run.platform().fileSelector.answers << folder;
        // Hook run at named steps of the backup. Right after the encrypted file is saved, it cuts
        // every file in the folder to half its size, so the check that follows the save fails.
        run.f.database.watchSteps([folder](const QString& step) {
            if (step != QLatin1String("encrypted-backup-saved"))
                return;
            for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
                QFile damaged(file.filePath());
                if (damaged.open(QIODevice::ReadWrite))
                    damaged.resize(damaged.size() / 2);
            }
        });
        run.run(backupDatabase);
        // A valid password typed twice, so the failure can only come from the damaged file.
        run.answerPassword(QStringLiteral("rahasia-toko"), QStringLiteral("rahasia-toko"));
        EVENTUALLY_VERIFY(run.f.done);

        // The damaged file is gone from the folder.
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        QVERIFY(run.lastNotice().startsWith(QStringLiteral("Backup gagal: ")));
        QVERIFY(run.lastNotice().endsWith(QStringLiteral(" File backup yang gagal diverifikasi telah dihapus.")));
        // A failed backup writes no backup audit row.
        QVERIFY(run.f.rows(QStringLiteral("SELECT 1 FROM audit_log WHERE action = 'DATABASE_BACKUP'")).isEmpty());
    }

    // The empty field stands for the automatic password in the form the automatic backups use, even when it was
    // stored with blanks around it.
    void aTestOpensWithTheAutomaticPasswordAndLeavesTheLiveDataAlone()
    {
        BackupRun run;
        const QString path = run.encryptedBackup(QStringLiteral("rahasia-toko"));
        // chopped(8) drops the eight characters of '.tslybak' and the suffix is put back in
        // capitals, so the file must also be accepted with its extension in upper case.
        const QString renamed = path.chopped(8) + QStringLiteral(".TSLYBAK");
        QVERIFY(QFile::rename(path, renamed));
        // Stored with blanks on both sides, while the backup was made with the trimmed text.
        run.platform().secureStorage.values[kPasswordKey] = QStringLiteral("  rahasia-toko ");
        // Changed after the backup, so a test that wrote the backup into the live data would show
        // up here.
        run.f.setting(QStringLiteral("marker"), QStringLiteral("changed after the backup"));
        run.platform().fileSelector.answers << renamed;
        run.run(verifyBackupFile);
        // In opening mode an empty field is accepted and stands for the stored automatic password.
        run.answerPassword({});
        EVENTUALLY_VERIFY(run.f.done);

        QCOMPARE(run.lastNotice(), QStringLiteral("Backup valid dan dapat dibuka. Data aktif tidak diubah."));
        QCOMPARE(run.f.storedSetting(QStringLiteral("marker")), QStringLiteral("changed after the backup"));
        const QList<Row> audit =
            run.f.rows(QStringLiteral("SELECT entity_id FROM audit_log WHERE action = 'BACKUP_VERIFIED'"));
        QCOMPARE(audit.size(), 1);
        // The verification audit records the full path of the tested file.
        QCOMPARE(audit.first().text(QStringLiteral("entity_id")), renamed);
    }

    void aRestoreFromAFileThatFailsKeepsTheLiveDatabase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("password");
        // kind picks how the good backup is spoilt: 'pdf' overwrites it, 'truncated' cuts it to a
        // third, and 'good' leaves it whole so only the password can fail. An empty password asks
        // for the automatic one, and none is stored.
        QTest::newRow("renamed PDF") << QStringLiteral("pdf") << QStringLiteral("rahasia-toko");
        QTest::newRow("truncated") << QStringLiteral("truncated") << QStringLiteral("rahasia-toko");
        QTest::newRow("wrong password") << QStringLiteral("good") << QStringLiteral("salah-sandi");
        QTest::newRow("no automatic password") << QStringLiteral("good") << QString();
    }
    void aRestoreFromAFileThatFailsKeepsTheLiveDatabase()
    {
        QFETCH(QString, kind);
        QFETCH(QString, password);
        BackupRun run;
        QString path = run.encryptedBackup(QStringLiteral("rahasia-toko"));
        QFile file(path);
        if (kind == QLatin1String("pdf")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Truncate empties the file first, so only these PDF lines remain under the backup's
            // name.
            file.write("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n");
        } else if (kind == QLatin1String("truncated")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.resize(file.size() / 3);
        }
        file.close();
        // Cleared so the restore gets as far as reading the file instead of stopping on unsynced
        // work.
        run.clearBlockers();
        run.platform().fileSelector.answers << path;
        run.run(restoreDatabase);
        // Only one text is passed: restoring opens a backup, so the dialog has no repeat field.
        run.answerPassword(password);
        // The file is tried only after the confirmation, so the confirmation must be answered
        // before the failure appears.
        run.confirmRestore();
        EVENTUALLY_VERIFY(run.f.done);

        QVERIFY2(run.lastNotice().startsWith(QStringLiteral("Pemulihan gagal: ")), qPrintable(run.lastNotice()));
        // The failure notice must not carry that raw error text.
        QVERIFY(!run.lastNotice().contains(QStringLiteral("Bad state")));
        if (password.isEmpty())
            QCOMPARE(run.lastNotice(), QStringLiteral("Pemulihan gagal: Kata sandi backup minimal 8 karakter"));
        // An unchanged live marker, a cleared busy flag and no reload together show the failed
        // restore left the running data as it was.
        QCOMPARE(run.f.storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
        QVERIFY(!run.f.workspace->data().busy);
        QCOMPARE(run.f.actions.reloads, 0);
    }

    void aGoodRestoreKeepsTheOldDatabaseWhereTheNoticeSays()
    {
        BackupRun run;
        // The marker is 'backed up' inside the backup and 'replaced' in the live data when the
        // restore runs, so each side can be told apart afterwards.
        run.f.setting(QStringLiteral("marker"), QStringLiteral("backed up"));
        const QString path = run.encryptedBackup(QStringLiteral("rahasia-toko"));
        run.f.setting(QStringLiteral("marker"), QStringLiteral("replaced"));
        run.clearBlockers();
        run.platform().fileSelector.answers << path;
        run.run(restoreDatabase);
        run.answerPassword(QStringLiteral("rahasia-toko"));
        QDialog* confirmation = run.f.shownDialog(QStringLiteral("restoreConfirm"));
        // A stray Enter never restores, and the button that replaces the data is deep orange.
        const auto* restore = confirmation->findChild<QPushButton*>(QStringLiteral("restoreConfirmConfirm"));
        // The restore button is not the default, so Enter in the confirmation does not restore.
        QVERIFY(!restore->isDefault());
        QCOMPARE(restore->palette().color(QPalette::Button), theme::kDeepOrange);
        run.confirmRestore();
        EVENTUALLY_VERIFY(run.f.done);

        const QString prefix = QStringLiteral("Data dipulihkan. Salinan lama: ");
        QVERIFY2(run.lastNotice().startsWith(prefix), qPrintable(run.lastNotice()));
        // The text after the prefix is the path of the old database kept aside; markerOf opens
        // that file to show it holds the data from before the restore.
        const QString kept = run.lastNotice().mid(prefix.size());
        QCOMPARE(markerOf(kept), QStringLiteral("replaced"));
        // The live database now holds the backup's marker.
        QCOMPARE(run.f.storedSetting(QStringLiteral("marker")), QStringLiteral("backed up"));
        // Exactly one reload follows the swap, so the page shows the restored data.
        QCOMPARE(run.f.actions.reloads, 1);
        QVERIFY(!run.f.workspace->data().busy);
    }

    // A push ending after the swap could mark rows of the restored file as sent.
    void aRestoreWaitsForTheRunningSync()
    {
        BackupRun run;
        const QString path = run.encryptedBackup(QStringLiteral("rahasia-toko"));
        run.clearBlockers();
        // busy marks a running sync; the restore is refused before any file is asked for.
        run.f.edit([](WorkspaceData& data) { data.busy = true; });
        run.run(restoreDatabase);
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.f.actions.notices,
                 QStringList{QStringLiteral("Tunggu sinkronisasi selesai sebelum memulihkan data.")});
        QVERIFY(run.platform().fileSelector.calls.isEmpty());

        // A sync that starts while the dialogs are open holds the restore back at the confirmation.
        run.f.edit([](WorkspaceData& data) { data.busy = false; });
        run.platform().fileSelector.answers << path;
        run.run(restoreDatabase);
        run.answerPassword(QStringLiteral("rahasia-toko"));
        run.f.shownDialog(QStringLiteral("restoreConfirm"));
        // Set only after the confirmation is on screen, so the refusal comes from the check at
        // confirmation, not the first one.
        run.f.edit([](WorkspaceData& data) { data.busy = true; });
        run.confirmRestore();
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.lastNotice(), QStringLiteral("Tunggu sinkronisasi selesai sebelum memulihkan data."));
        // The refusal after confirmation left the live data in place.
        QCOMPARE(run.f.storedSetting(QStringLiteral("marker")), QStringLiteral("live"));
    }

    void aRestoreWithWorkWaitingIsRefusedBeforeAFileIsChosen()
    {
        BackupRun run;
        // A setting with the 'pending_payment_' prefix counts as waiting work.
        run.f.setting(QStringLiteral("pending_payment_S-1"), QStringLiteral(R"({"amount":5000})"));
        run.run(restoreDatabase);
        EVENTUALLY_VERIFY(run.f.done);
        QVERIFY2(run.lastNotice().startsWith(QStringLiteral("Pemulihan ditahan: ")), qPrintable(run.lastNotice()));
        // The refusal comes before the file selector is asked.
        QVERIFY(run.platform().fileSelector.calls.isEmpty());
    }

    void theAutomaticPasswordIsSetTrimmedAndCleared()
    {
        BackupRun run;
        FakeSecureStorage& storage = run.platform().secureStorage;
        run.run(configureAutomaticBackupPassword);
        QDialog* dialog = run.f.shownDialog(QStringLiteral("backupPasswordDialog"));
        // With nothing stored yet, the dialog offers no clear button.
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("backupPasswordClear")));
        run.answerPassword(QStringLiteral(" rahasia-toko "), QStringLiteral(" rahasia-toko "));
        EVENTUALLY_VERIFY(run.f.done);
        // Stored trimmed: ' rahasia-toko ' becomes 'rahasia-toko'.
        QCOMPARE(storage.values.value(kPasswordKey), QStringLiteral("rahasia-toko"));
        QCOMPARE(run.lastNotice(), QStringLiteral("Kata sandi backup otomatis disimpan"));

        // Eight characters only with the blanks: refused, the stored one stays.
        run.run(configureAutomaticBackupPassword);
        // '  abcdef  ' is ten characters as typed but six once trimmed, so the button is enabled
        // yet the save is refused.
        run.answerPassword(QStringLiteral("  abcdef  "), QStringLiteral("  abcdef  "));
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.lastNotice(), QStringLiteral("Kata sandi backup minimal 8 karakter"));
        QCOMPARE(storage.values.value(kPasswordKey), QStringLiteral("rahasia-toko"));

        // Clearing it while an external folder is set says what it stops first.
        run.f.setting(QStringLiteral("external_backup_directory"), run.pathOf(QStringLiteral("onedrive")));
        run.run(configureAutomaticBackupPassword);
        run.f.shownDialog(QStringLiteral("backupPasswordDialog"))
            ->findChild<QPushButton*>(QStringLiteral("backupPasswordClear"))
            ->click();
        QDialog* warning = run.f.shownDialog(QStringLiteral("clearAutomaticPassword"));
        // Cancelling the warning keeps the stored password.
        warning->findChild<QPushButton*>(QStringLiteral("clearAutomaticPasswordCancel"))->click();
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(storage.values.value(kPasswordKey), QStringLiteral("rahasia-toko"));

        run.run(configureAutomaticBackupPassword);
        run.f.shownDialog(QStringLiteral("backupPasswordDialog"))
            ->findChild<QPushButton*>(QStringLiteral("backupPasswordClear"))
            ->click();
        run.f.shownDialog(QStringLiteral("clearAutomaticPassword"))
            ->findChild<QPushButton*>(QStringLiteral("clearAutomaticPasswordConfirm"))
            ->click();
        EVENTUALLY_VERIFY(run.f.done);
        // Confirming removes the key entirely rather than storing an empty value.
        QVERIFY(!storage.values.contains(kPasswordKey));
        QCOMPARE(run.lastNotice(), QStringLiteral("Kata sandi backup otomatis dihapus"));
    }
};

TESSALY_TEST(BackupActionsTest)

}  // namespace tessaly

#include "backup_actions_test.moc"
