/*
 * Tests manual sync and retry-all. A manual sync is skipped while busy, asks a local-only user to
 * sign in, and otherwise pushes the queue, pulls the lists and checks health, reporting rows sent,
 * any backlog left and voids awaiting Authenticator verification. retryAllSync clears row errors
 * and sends, only prompts for sign-in without a session, and does nothing during a sync.
 * scriptServer scripts a successful pull and the health answer, queueRow and failRow shape the
 * outbox, ManualSyncRun bundles the fixture, the workspace and a notice spy, and PromptCounter
 * counts sign-in prompts.
 */
#include "data/database/outbox_writer.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "workspace/shell_actions.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

const QString kProducts = QStringLiteral("/api/v1/products");
const QString kSuppliers = QStringLiteral("/api/v1/purchasing/suppliers");
const QString kHealth = QStringLiteral("/actuator/health");

// The lists of a successful pull and, unless told otherwise, a healthy server.
void scriptServer(WorkspaceFixture& f, bool healthy = true)
{
    f.server.script("GET", kProducts, FakeAnswer::json(200, R"([{"id":"SKU-001","name":"Teh","price":5000}])"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/customers"), FakeAnswer::json(200, "[]"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/branches"),
                    FakeAnswer::json(200, R"([{"id":"BRANCH-001","name":"Pusat","active":true}])"));
    f.server.script("GET", kSuppliers, FakeAnswer::json(200, "[]"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/inventory"), FakeAnswer::json(200, "[]"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/cashiers"),
                    FakeAnswer::json(200, R"([{"id":"USR-001","name":"Admin","role":"Admin","active":true}])"));
    f.server.script("GET", QStringLiteral("/api/v1/audit"), FakeAnswer::json(200, "[]"));
    // With healthy false the health check answers 503, which leaves the server marked unreachable.
    f.server.script("GET", kHealth, healthy ? FakeAnswer::json(200, R"({"status":"UP"})") : FakeAnswer::reply(503));
}

// Inserts a pending POST row whose created_at is offset by the given seconds from the fake clock,
// which gives the rows a distinct order.
void queueRow(WorkspaceFixture& f, const QString& id, const QString& endpoint, int second)
{
    f.sql(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, method, status, created_at) "
                         "VALUES (?, ?, ?, 'POST', 'pending', ?)"),
          {id, QStringLiteral(R"({"id":"%1","name":"Lokal","price":1})").arg(id), endpoint,
           outboxCreatedAt(f.clock.now() + std::chrono::seconds(second))});
}

// Tests queue rows and script the server before calling open, so the workspace sees them from its
// start; run and texts need open first.
struct ManualSyncRun {
    WorkspaceFixture f;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<QSignalSpy> notices;

    // Passing false leaves no cloud session, which makes the sync and retry paths refuse.
    explicit ManualSyncRun(bool onServer = true)
    {
        if (onServer)
            f.signInOnServer();
    }
    void open()
    {
        workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"), true);
        notices = std::make_unique<QSignalSpy>(workspace.get(), &Workspace::noticeRequested);
    }
    // Awaits the sync and returns its outcome for comparison.
    Workspace::ManualSync run() { return awaitTask(workspace->manualSync()); }
    // Operational alert notices are left out, so only the sync's own messages are compared.
    QStringList texts() const { return noticesBesidesAlerts(*notices); }
};

void failRow(WorkspaceFixture& f, const QString& id)
{
    // Marks the row with an error and two attempts while leaving its status pending.
    f.sql(QStringLiteral("UPDATE sync_queue SET last_error = 'HTTP 500', attempts = 2 WHERE transaction_id = ?"), {id});
}

// Counts the sign-in prompts it was asked for.
class PromptCounter final : public ShellActions {
public:
    int prompts = 0;
    void notify(const QString&) override {}
    void openPage(int) override {}
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
    // Only this action is counted; the others do nothing, and formDialog always declines.
    QCoro::Task<> promptCloudSignIn() override
    {
        ++prompts;
        co_return;
    }
};

}  // namespace

class WorkspaceSyncTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aManualSyncDuringAnotherDoesNothing()
    {
        ManualSyncRun s;
        s.open();
        s.workspace->update([](WorkspaceData& data) { data.busy = true; });
        // A busy workspace returns Skipped without any request or notice and leaves the busy flag
        // set.
        QCOMPARE(s.run(), Workspace::ManualSync::Skipped);
        QVERIFY(s.f.server.requests().isEmpty());
        QVERIFY(s.texts().isEmpty());
        QVERIFY(s.workspace->data().busy);
    }

    void aLocalOnlyUserIsAskedToSignIn()
    {
        ManualSyncRun s(false);
        s.open();
        // A local-only user gets NeedsCloudSignIn before any request, and busy is never set.
        QCOMPARE(s.run(), Workspace::ManualSync::NeedsCloudSignIn);
        QVERIFY(s.f.server.requests().isEmpty());
        QVERIFY(!s.workspace->data().busy);
    }

    void aRefusedRowLeavesABacklog()
    {
        ManualSyncRun s;
        scriptServer(s.f);
        s.f.server.script("POST", kProducts, FakeAnswer::json(200, "{}"));
        // The three product rows are accepted and the supplier row is refused with 400, so three
        // rows are sent and one stays queued.
        s.f.server.script("POST", kSuppliers, FakeAnswer::reply(400, "nama wajib"));
        for (int i = 0; i < 3; ++i)
            queueRow(s.f, QStringLiteral("P%1").arg(i), kProducts, i);
        queueRow(s.f, QStringLiteral("S1"), kSuppliers, 3);
        s.open();

        QCOMPARE(s.run(), Workspace::ManualSync::Ran);

        QCOMPARE(s.texts(), QStringList{QStringLiteral(
                                "3 perubahan terkirim; 1 antrean tersisa. Sinkronisasi akan dilanjutkan otomatis.")});
        QVERIFY(s.workspace->data().serverReachable);
        QVERIFY(!s.workspace->data().busy);
        // A leftover backlog keeps the last successful sync unrecorded, even though the server was
        // reachable.
        QCOMPARE(s.f.setting(QStringLiteral("last_successful_sync_at")), std::nullopt);
    }

    void aWaitingVoidIsNamed()
    {
        ManualSyncRun s;
        scriptServer(s.f);
        s.f.server.script("POST", kProducts, FakeAnswer::json(200, "{}"));
        queueRow(s.f, QStringLiteral("P1"), kProducts, 0);
        // A VOIDED sale counts as one void waiting for Authenticator verification, which the
        // notice names.
        s.f.addSale(QStringLiteral("SALE-1"), QStringLiteral("BRANCH-001"), {}, QStringLiteral("VOIDED"));
        s.open();

        QCOMPARE(s.run(), Workspace::ManualSync::Ran);

        QCOMPARE(s.texts(), QStringList{QStringLiteral("1 data antrean terkirim; katalog dan stok cabang diperbarui; 1 "
                                                       "pembatalan perlu verifikasi Authenticator")});
        QVERIFY(s.workspace->data().serverReachable);
        QCOMPARE(s.workspace->data().lastSuccessfulSync, s.f.clock.now());
        // A full success with no backlog records the sync time in memory and in settings.
        QCOMPARE(s.f.setting(QStringLiteral("last_successful_sync_at")), toIsoUtc(s.f.clock.now()));
        QVERIFY(!s.workspace->data().busy);
    }

    void aFailedHealthCheckKeepsTheLastSync()
    {
        ManualSyncRun s;
        scriptServer(s.f, false);
        s.open();
        s.workspace->update([](WorkspaceData& data) { data.serverReachable = true; });

        // The health check fails, yet the push and pull still report "0 data antrean terkirim"
        // while reachability is cleared and no sync time is stored.
        QCOMPARE(s.run(), Workspace::ManualSync::Ran);

        QCOMPARE(s.texts(), QStringList{QStringLiteral("0 data antrean terkirim; katalog dan stok cabang diperbarui")});
        QVERIFY(!s.workspace->data().serverReachable);
        QCOMPARE(s.f.setting(QStringLiteral("last_successful_sync_at")), std::nullopt);
        QCOMPARE(s.workspace->data().lastSuccessfulSync, std::nullopt);
        QVERIFY(!s.workspace->data().busy);
    }

    void aFailedSyncGivesTheAdvice()
    {
        ManualSyncRun s;
        scriptServer(s.f);
        // A 422 on customers fails the pull; the notice starts with "Sinkronisasi gagal: " and the
        // server stays reachable.
        s.f.server.script("GET", QStringLiteral("/api/v1/admin/customers"), FakeAnswer::reply(422, "total"));
        s.open();

        QCOMPARE(s.run(), Workspace::ManualSync::Ran);

        QCOMPARE(s.texts().size(), 1);
        QVERIFY(s.texts().first().startsWith(QStringLiteral("Sinkronisasi gagal: ")));
        QVERIFY(s.workspace->data().serverReachable);
        QCOMPARE(s.f.setting(QStringLiteral("last_successful_sync_at")), std::nullopt);
        QVERIFY(!s.workspace->data().busy);
    }

    void retryingAllClearsTheErrorsAndSends()
    {
        ManualSyncRun s;
        scriptServer(s.f);
        s.f.server.script("POST", kProducts, FakeAnswer::json(200, "{}"));
        queueRow(s.f, QStringLiteral("P1"), kProducts, 0);
        failRow(s.f, QStringLiteral("P1"));
        s.open();
        PromptCounter actions;

        // With a session the retry clears the error, sends the row and never prompts.
        awaitTask(s.workspace->retryAllSync(actions));

        QCOMPARE(actions.prompts, 0);
        // The retried row ends with status synced.
        QCOMPARE(s.f.rows(QStringLiteral("SELECT status FROM sync_queue")).first().text(QStringLiteral("status")),
                 QStringLiteral("synced"));
        QCOMPARE(s.texts(), QStringList{QStringLiteral("1 data antrean terkirim; katalog dan stok cabang diperbarui")});
        QVERIFY(!s.workspace->data().busy);
    }

    void retryingAllWithoutASessionOnlyPrompts()
    {
        ManualSyncRun s(false);
        queueRow(s.f, QStringLiteral("P1"), kProducts, 0);
        failRow(s.f, QStringLiteral("P1"));
        s.open();
        PromptCounter actions;

        // Without a session the retry prompts once and touches neither the queue nor the server.
        awaitTask(s.workspace->retryAllSync(actions));

        QCOMPARE(actions.prompts, 1);
        QCOMPARE(
            s.f.rows(QStringLiteral("SELECT last_error FROM sync_queue")).first().text(QStringLiteral("last_error")),
            QStringLiteral("HTTP 500"));
        QVERIFY(s.f.server.requests().isEmpty());
    }

    void retryingAllDuringASyncDoesNothing()
    {
        ManualSyncRun s;
        queueRow(s.f, QStringLiteral("P1"), kProducts, 0);
        failRow(s.f, QStringLiteral("P1"));
        s.open();
        s.workspace->update([](WorkspaceData& data) { data.busy = true; });
        PromptCounter actions;

        // With busy set the retry does nothing at all: no prompt, no request, no notice, and the
        // error stays.
        awaitTask(s.workspace->retryAllSync(actions));

        QCOMPARE(actions.prompts, 0);
        QCOMPARE(
            s.f.rows(QStringLiteral("SELECT last_error FROM sync_queue")).first().text(QStringLiteral("last_error")),
            QStringLiteral("HTTP 500"));
        QVERIFY(s.f.server.requests().isEmpty());
        QVERIFY(s.texts().isEmpty());
    }
};

// Registers the test class with the test runner.
TESSALY_TEST(WorkspaceSyncTest)
#include "workspace_sync_test.moc"
