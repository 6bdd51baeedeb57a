/*
 * Tests for external backups, covering four areas: finding a provider's sync-folder root from
 * environment variables, activating a provider, the provider-choice dialog, and the backup test.
 * ExternalRun wraps a SettingsFixture for "pemilik", builds the SellingContext handed to each
 * flow, and snapshots the four external-backup settings so a case can show that a flow left them
 * untouched. Platform fakes such as secure storage and the file selector are seeded before a flow
 * starts with f.start. The case then waits for f.done and checks the notices, settings, backup
 * files and audit rows it left behind. Without a stored automatic password, both activation and
 * the backup test report the same minimum-length error.
 */
#include "settings_fixture.h"

#include "core/app_locale.h"
#include "pages/settings/external_backup.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QDir>
#include <QHash>
#include <QPushButton>
#include <QTest>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// Secure-storage key for the automatic backup password; only the activation case stores a value
// under it, which lets activation go ahead.
const QString kAutomaticPasswordKey = QStringLiteral("tessaly_pos_automatic_backup_password");
// The four settings an external backup writes, snapshotted together by externalSettings.
const QStringList kExternalKeys{QStringLiteral("external_backup_directory"), QStringLiteral("external_backup_provider"),
                                QStringLiteral("last_external_backup_at"),
                                QStringLiteral("last_external_backup_error")};

struct ExternalRun {
    SettingsFixture f{QStringLiteral("pemilik")};

    // The alerts' health check is refused at once instead of waiting for a name look-up.
    ExternalRun() { f.setting(QStringLiteral("server_url"), QStringLiteral("https://127.0.0.1:9")); }

    // Every path lives under the fixture's temporary folder; made creates the folder and any
    // missing parents before returning the same path.
    QString pathOf(const QString& name) const { return QDir(f.folder.path()).filePath(name); }
    QString made(const QString& name) const
    {
        QDir().mkpath(pathOf(name));
        return pathOf(name);
    }
    SellingContext context() { return SellingContext{f.workspace.get(), &f.actions, f.page.get()}; }
    // value() with index -1 when there are no notices yields an empty QString instead of failing.
    QString lastNotice() const { return f.actions.notices.value(f.actions.notices.size() - 1); }
    // Absent settings stay nullopt, so a comparison tells "never written" apart from "written
    // empty".
    QHash<QString, std::optional<QString>> externalSettings()
    {
        QHash<QString, std::optional<QString>> values;
        for (const QString& key : kExternalKeys)
            values.insert(key, f.storedSetting(key));
        return values;
    }
};

}  // namespace

class ExternalBackupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void theFirstExistingCandidateIsTheRoot_data()
    {
        QTest::addColumn<QString>("code");
        // Paths are relative to the test's folder and are joined with pathOf before comparing.
        QTest::addColumn<QStringList>("existing");  // folders made below the test's folder
        QTest::addColumn<QString>("expected");      // empty: none
        QTest::newRow("commercial before personal")
            << QStringLiteral("onedrive") << QStringList{QStringLiteral("commercial"), QStringLiteral("personal")}
            << QStringLiteral("commercial");
        QTest::newRow("missing commercial skipped")
            << QStringLiteral("onedrive") << QStringList{QStringLiteral("personal")} << QStringLiteral("personal");
        QTest::newRow("google drive") << QStringLiteral("google_drive") << QStringList{QStringLiteral("home/My Drive")}
                                      << QStringLiteral("home/My Drive");
        QTest::newRow("dropbox absent") << QStringLiteral("dropbox") << QStringList{QStringLiteral("home")}
                                        << QString();
        QTest::newRow("network folder never detected")
            << QStringLiteral("folder") << QStringList{QStringLiteral("commercial")} << QString();
    }
    void theFirstExistingCandidateIsTheRoot()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        ExternalRun run;
        for (const QString& folder : existing)
            run.made(folder);
        // OneDriveConsumer holds only spaces; the rows expect commercial first and, when it is
        // missing, the OneDrive folder, so that blank value never becomes a root.
        const QHash<QString, QString> variables{
            {QStringLiteral("OneDriveCommercial"), run.pathOf(QStringLiteral("commercial"))},
            {QStringLiteral("OneDriveConsumer"), QStringLiteral("   ")},
            {QStringLiteral("OneDrive"), run.pathOf(QStringLiteral("personal"))},
            {QStringLiteral("USERPROFILE"), run.pathOf(QStringLiteral("home"))}};
        // Unknown names yield nullopt, and known ones yield their value unchanged, spaces
        // included.
        const auto environment = [&variables](const QString& name) -> std::optional<QString> {
            if (!variables.contains(name))
                return std::nullopt;
            return variables.value(name);
        };
        // For example, google_drive with home/My Drive created gives USERPROFILE joined with "My
        // Drive", dropbox with only home created gives nullopt, and "folder" gives nullopt even
        // though the commercial folder exists.
        const std::optional<QString> root = detectedBackupProviderRoot(code, environment);
        // An empty expected column stands for nullopt.
        QCOMPARE(root, expected.isEmpty() ? std::nullopt : std::optional<QString>(run.pathOf(expected)));
    }

    // Secure storage is left empty, so activation fails on the 8-character minimum and all four
    // settings must match the snapshot taken before it started.
    void withoutAnAutomaticPasswordActivationChangesNothing()
    {
        ExternalRun run;
        const QString previous = run.made(QStringLiteral("old"));
        run.f.setting(QStringLiteral("external_backup_directory"), previous);
        run.f.setting(QStringLiteral("external_backup_provider"), QStringLiteral("dropbox"));
        const auto before = run.externalSettings();
        run.f.start(activateExternalBackup(run.context(), QStringLiteral("onedrive"), QStringLiteral("OneDrive"),
                                           run.made(QStringLiteral("onedrive"))));
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.lastNotice(),
                 QStringLiteral("OneDrive tidak dapat digunakan: Kata sandi backup minimal 8 karakter"));
        QCOMPARE(run.externalSettings(), before);
    }

    void activationWritesOneVerifiedCopyAndTheFourSettings()
    {
        ExternalRun run;
        // "rahasia-toko" has 12 characters, above the 8-character minimum that fails in the other
        // cases.
        run.f.folder.platform().secureStorage.values[kAutomaticPasswordKey] = QStringLiteral("rahasia-toko");
        const QString root = run.made(QStringLiteral("usb"));
        run.f.folder.platform().fileSelector.answers << root;
        // The environment lookup returns nullopt for every name, so no root is detected and the
        // folder must come from the selector's queued answer.
        run.f.start(configureCloudBackup(run.context(), [](const QString&) { return std::nullopt; }));
        run.f.shownDialog(QStringLiteral("backupProviderDialog"))
            ->findChild<QPushButton*>(QStringLiteral("backupProviderDialog_external"))
            ->click();
        EVENTUALLY_VERIFY(run.f.done);

        // Backups go into a fixed subfolder of the chosen root; that subfolder, not the root, is
        // stored as the directory and recorded as the audit entity.
        const QString folder = QDir(root).filePath(QStringLiteral("Tessaly POS Backups"));
        const QStringList copies = QDir(folder).entryList(QDir::Files);
        // Activation leaves exactly one file, the encrypted test copy, named with the backup
        // prefix and the .tslybak extension.
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.first().startsWith(QStringLiteral("tessaly-pos-backup-")));
        QVERIFY(copies.first().endsWith(QStringLiteral(".tslybak")));
        // The first notice asks for a folder because none was detected, and the last confirms that
        // the verified copy was made.
        QCOMPARE(run.f.actions.notices.first(),
                 QStringLiteral("Media Eksternal belum terdeteksi. Pilih folder sinkronisasinya."));
        QCOMPARE(run.lastNotice(),
                 QStringLiteral("Backup Media Eksternal aktif. Salinan uji terenkripsi dan tervalidasi."));
        QCOMPARE(run.f.storedSetting(QStringLiteral("external_backup_directory")), folder);
        QCOMPARE(run.f.storedSetting(QStringLiteral("external_backup_provider")), QStringLiteral("external"));
        // After success the error setting is written as an empty string, not left absent.
        QCOMPARE(run.f.storedSetting(QStringLiteral("last_external_backup_error")), QString());
        // The last-backup time is stored as text ending in 'Z'.
        QVERIFY(run.f.storedSetting(QStringLiteral("last_external_backup_at")).value_or(QString()).endsWith('Z'));
        // Activation writes exactly one audit row for the configuration.
        const QList<Row> audit = run.f.rows(
            QStringLiteral("SELECT description, entity_id FROM audit_log WHERE action = 'EXTERNAL_BACKUP_CONFIGURED'"));
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.first().text(QStringLiteral("entity_id")), folder);
        QCOMPARE(audit.first().text(QStringLiteral("description")),
                 QStringLiteral("Backup terenkripsi otomatis dikonfigurasi ke Media Eksternal"));
    }

    void aCancelledFolderChoiceChangesNothing()
    {
        ExternalRun run;
        // nullopt stands for the user cancelling the folder dialog for the network-folder
        // provider.
        run.f.folder.platform().fileSelector.answers << std::nullopt;
        run.f.start(configureCloudBackup(run.context(), [](const QString&) { return std::nullopt; }));
        run.f.shownDialog(QStringLiteral("backupProviderDialog"))
            ->findChild<QPushButton*>(QStringLiteral("backupProviderDialog_folder"))
            ->click();
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.lastNotice(), QStringLiteral("Folder NAS / Folder Jaringan belum dipilih"));
        QCOMPARE(run.f.folder.platform().fileSelector.calls.first().title,
                 QStringLiteral("Pilih folder NAS / Folder Jaringan"));
        // The directory setting stays absent rather than being cleared to an empty value.
        QCOMPARE(run.f.storedSetting(QStringLiteral("external_backup_directory")), std::nullopt);
    }

    // With no directory stored, the test first notices that a provider must be chosen and then
    // opens the provider dialog; cancelling it adds a second notice, in that order.
    void aTestWithoutAFolderOffersTheProviders()
    {
        ExternalRun run;
        run.f.start(testExternalBackup(run.context()));
        run.f.shownDialog(QStringLiteral("backupProviderDialog"))
            ->findChild<QPushButton*>(QStringLiteral("backupProviderDialogCancel"))
            ->click();
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.f.actions.notices, (QStringList{QStringLiteral("Pilih penyedia backup terlebih dahulu"),
                                                     QStringLiteral("Pemilihan penyedia backup dibatalkan")}));
    }

    // A folder and provider are stored but no password is, so the test fails. The notice shows the
    // bare message, the stored error carries a "Bad state: " prefix, and the workspace's backup
    // status switches to the failure text.
    void aFailedTestIsStoredForTheAlerts()
    {
        ExternalRun run;
        run.f.setting(QStringLiteral("external_backup_directory"), run.made(QStringLiteral("nas")));
        run.f.setting(QStringLiteral("external_backup_provider"), QStringLiteral("folder"));
        run.f.start(testExternalBackup(run.context()));
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.lastNotice(), QStringLiteral("Uji backup gagal: Kata sandi backup minimal 8 karakter"));
        QCOMPARE(run.f.storedSetting(QStringLiteral("last_external_backup_error")),
                 QStringLiteral("Bad state: Kata sandi backup minimal 8 karakter"));
        QCOMPARE(run.f.workspace->data().backupStatusText, QStringLiteral("Gagal menyalin backup terakhir"));
    }
};

TESSALY_TEST(ExternalBackupTest)

}  // namespace tessaly

#include "external_backup_test.moc"
