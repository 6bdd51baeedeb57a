/*
 * Tests the workspace's operational alert check and its local notifications. Each test seeds
 * settings rows with saveSetting and opens a workspace. It then runs checkOperationalAlerts or
 * localOperationalNotifications and checks the server reachability, the backup status text, the
 * cleared settings and the notices or records left behind.
 */
#include "workspace_fixture.h"

#include "data/database/shift_store.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

void saveSetting(WorkspaceFixture& f, const QString& key, const QString& value)
{
    // INSERT OR REPLACE overwrites an existing key, so a test can set a key the fixture may
    // already hold.
    f.sql(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"), {key, value});
}

}  // namespace

class WorkspaceAlertsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theAlertsRefreshTheStatusAndShowOneNotice()
    {
        WorkspaceFixture f;
        // A 200 reply with status UP makes the check mark the server reachable.
        f.server.script("GET", QStringLiteral("/actuator/health"), FakeAnswer::json(200, R"({"status":"UP"})"));
        // With a folder and a provider set, the status reports the OneDrive backup as late and the
        // notice includes a late-backup alert.
        saveSetting(f, QStringLiteral("external_backup_directory"), QStringLiteral("/mnt/nas"));
        saveSetting(f, QStringLiteral("external_backup_provider"), QStringLiteral("onedrive"));
        saveSetting(f, QStringLiteral("pending_release_action"), QStringLiteral(R"({"kind":"UPDATE"})"));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        QSignalSpy spy(workspace.get(), &Workspace::noticeRequested);
        awaitTask(workspace->checkOperationalAlerts());
        QVERIFY(workspace->data().serverReachable);
        QCOMPARE(workspace->data().backupStatusText,
                 QStringLiteral("Backup OneDrive terlambat; periksa folder tujuan"));
        // Both alerts are joined into one notice, separated by " · ".
        QCOMPARE(noticesOf(spy),
                 QStringList{QStringLiteral(
                     "Peringatan operasional: backup eksternal terlambat · pembaruan aplikasi tersedia")});
    }

    void anUnreadableReleaseActionIsClearedAndAddsNothing()
    {
        WorkspaceFixture f;
        // A JSON array is not a readable release action, so the setting is emptied and no update
        // alert is added.
        saveSetting(f, QStringLiteral("pending_release_action"), QStringLiteral("[1,2]"));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        QSignalSpy spy(workspace.get(), &Workspace::noticeRequested);
        awaitTask(workspace->checkOperationalAlerts());
        QCOMPARE(f.setting(QStringLiteral("pending_release_action")), QString(""));
        QVERIFY(spy.isEmpty());
        QVERIFY(!workspace->data().serverReachable);  // the fake server answers the health check with 404
        QCOMPARE(workspace->data().backupStatusText, QStringLiteral("Belum diaktifkan"));
    }

    void aTurnedOffBackupStopsItsAlert()
    {
        WorkspaceFixture f;
        // An empty folder turns the backup off, so a stored backup error raises no alert.
        saveSetting(f, QStringLiteral("external_backup_directory"), QString());
        saveSetting(f, QStringLiteral("last_external_backup_error"), QStringLiteral("Folder tidak ditemukan"));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        QSignalSpy spy(workspace.get(), &Workspace::noticeRequested);
        awaitTask(workspace->checkOperationalAlerts());
        QVERIFY(spy.isEmpty());
        QCOMPARE(workspace->data().backupStatusText, QStringLiteral("Belum diaktifkan"));
    }

    void theLocalNoticesCountTheBranchsOpenShifts()
    {
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Kasir"));
        ShiftStore shifts(f.database);
        awaitTask(shifts.openShift(QStringLiteral("BRANCH-001"), QStringLiteral("USR-001"), 100000));
        awaitTask(shifts.openShift(QStringLiteral("BRANCH-001"), QStringLiteral("USR-002"), 0));
        awaitTask(shifts.openShift(QStringLiteral("BRANCH-002"), QStringLiteral("USR-003"), 0));
        // USR-002's shift status is set to 'OPEN' directly. The count of 2 shows it is counted
        // together with USR-001's shift, while the BRANCH-002 shift is left out.
        f.sql(QStringLiteral("UPDATE cash_shifts SET status = 'OPEN' WHERE cashier_id = 'USR-002'"));
        const QList<Json> records = awaitTask(workspace->localOperationalNotifications());
        // The branch's open shifts are summed into one record rather than one record per shift.
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().value("id", ""), std::string("local-open-shifts"));
        QCOMPARE(records.first().value("message", ""), std::string("2 shift kas masih terbuka pada cabang ini."));
    }
};

TESSALY_TEST(WorkspaceAlertsTest)

#include "workspace_alerts_test.moc"
