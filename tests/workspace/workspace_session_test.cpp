/*
 * Tests how the workspace behaves within a session: a local sign-in never syncs, a role pushed by
 * a token refresh replaces the account's role and moves the page, and a silent realtime sync skips
 * while busy, signs out when the account is gone from the server, applies the server's role on
 * success and only reloads on failure. scriptPull scripts every master-data list of a successful
 * pull with a cashiers list of one account, so each test chooses whether the signed-in account is
 * on the server. Each test builds its own fixture and workspace.
 */
#include "data/database/account_store.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Emitted once when a sync finds the signed-in account missing from the server.
const QString kGoneNotice = QStringLiteral("Akun ini telah dinonaktifkan di server. Masuk kembali dengan akun aktif.");

// The master-data lists of a successful pull; the accounts list holds only the given account.
void scriptPull(WorkspaceFixture& f, const QString& accountId)
{
    // The server must send products: an empty list never replaces the local catalogue.
    f.server.script("GET", QStringLiteral("/api/v1/products"),
                    FakeAnswer::json(200, R"([{"id":"SKU-001","name":"Teh","price":5000}])"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/customers"), FakeAnswer::json(200, "[]"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/branches"),
                    FakeAnswer::json(200, R"([{"id":"BRANCH-001","name":"Pusat","active":true}])"));
    f.server.script("GET", QStringLiteral("/api/v1/purchasing/suppliers"), FakeAnswer::json(200, "[]"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/inventory"), FakeAnswer::json(200, "[]"));
    // The only listed cashier has the role "Gudang"; the successful sync test expects that
    // cloudRole and page 1.
    f.server.script(
        "GET", QStringLiteral("/api/v1/admin/cashiers"),
        FakeAnswer::json(
            200, toJsonBytes(Json::array(
                     {Json{{"id", toStdString(accountId)}, {"name", "Sari"}, {"role", "Gudang"}, {"active", true}}}))));
    f.server.script("GET", QStringLiteral("/api/v1/audit"), FakeAnswer::json(200, "[]"));
}

}  // namespace

class WorkspaceSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Opens with a local sign-in, even though the third argument of open is true.
    void aLocalSignInNeverReachesTheServer()
    {
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"), true);
        workspace->start();
        EVENTUALLY_VERIFY(!workspace->data().productList.isEmpty());
        // Two five-minute steps of the fake clock give any timer-driven sync a chance to fire, and
        // the short wait lets queued events run before the requests are checked.
        f.clock.advance(300s);
        f.clock.advance(300s);
        QTest::qWait(50);
        // Only the operational alerts' health check goes out: nothing is synced.
        for (const FakeRequest& request : f.server.requests())
            QCOMPARE(request.path(), QStringLiteral("/actuator/health"));
        QVERIFY(!workspace->data().busy);
        // Disposing the workspace closes the session.
        workspace->dispose();
        QVERIFY(f.session->isClosed());
    }

    void thePushedRoleReplacesTheAccountsRoleAndMovesThePage()
    {
        WorkspaceFixture f;
        f.signInOnServer();
        const auto workspace = f.open(QStringLiteral("USR-007"), QStringLiteral("Kasir"));
        // The role is pushed once the window has loaded: a load still running would put back the lists it read.
        QSignalSpy loaded(workspace.get(), &Workspace::loaded);
        workspace->start();
        EVENTUALLY_VERIFY(!loaded.isEmpty());
        // The fixture's database holds two accounts.
        QCOMPARE(workspace->data().userList.size(), 2);
        f.server.script(
            "POST", QStringLiteral("/api/v1/auth/refresh"),
            FakeAnswer::json(200, toJsonBytes(Json{{"token", "access-2"},
                                                   {"refreshToken", "refresh-2"},
                                                   {"expiresAt", toStdString(toIsoUtc(f.clock.now() + 1h))},
                                                   {"refreshExpiresAt", toStdString(toIsoUtc(f.clock.now() + 48h))},
                                                   {"role", "AKUNTANSI"}})));

        // The refresh answer's role reaches the workspace with no sync step in between.
        awaitTask(f.session->refresh(f.server.baseUrl().toString(), QStringLiteral("DEV")));

        // cloudRole keeps the server's spelling, activeRole is lowercased, and the role moves the
        // page to index 2.
        QCOMPARE(workspace->data().cloudRole, QStringLiteral("AKUNTANSI"));
        QCOMPARE(workspace->activeRole(), QStringLiteral("akuntansi"));
        QCOMPARE(workspace->data().pageIndex, 2);
        const auto user = std::find_if(workspace->data().userList.cbegin(), workspace->data().userList.cend(),
                                       [](const Cashier& account) { return account.id == QLatin1String("USR-007"); });
        QCOMPARE(user->role, QStringLiteral("AKUNTANSI"));
        // The new role is also written to the local accounts table, not only to the in-memory
        // list.
        AccountStore accounts(f.database);
        const QList<Cashier> stored = awaitTask(accounts.cashiers());
        QVERIFY(std::any_of(stored.cbegin(), stored.cend(), [](const Cashier& account) {
            return account.id == QLatin1String("USR-007") && account.role == QLatin1String("AKUNTANSI");
        }));
    }

    // With busy already set, realtimeSync returns without any request and leaves the flag
    // untouched.
    void aSilentSyncWhileBusyDoesNothing()
    {
        WorkspaceFixture f;
        f.signInOnServer();
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"), true);
        workspace->update([](WorkspaceData& data) { data.busy = true; });
        awaitTask(workspace->realtimeSync());
        QVERIFY(f.server.requests().isEmpty());
        QVERIFY(workspace->data().busy);
    }

    void anAccountGoneFromTheServerSignsOut()
    {
        WorkspaceFixture f;
        f.signInOnServer();
        scriptPull(f, QStringLiteral("USR-002"));
        // The session belongs to USR-009, while the pull lists only USR-002 and the local row is
        // deleted, so the account exists in neither place.
        const auto workspace = f.open(QStringLiteral("USR-009"), QStringLiteral("Admin"), true);
        f.sql(QStringLiteral("DELETE FROM cashiers WHERE id = 'USR-009'"));
        QSignalSpy notices(workspace.get(), &Workspace::noticeRequested);

        awaitTask(workspace->realtimeSync());

        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), kGoneNotice);
        // One notice and one sign-out, with no sync time recorded and busy cleared again.
        QCOMPARE(f.signOuts, 1);
        QVERIFY(!workspace->data().busy);
        QCOMPARE(f.setting(QStringLiteral("last_successful_sync_at")), std::nullopt);
    }

    void aSuccessfulSilentSyncAppliesTheAccountsRole()
    {
        WorkspaceFixture f;
        f.signInOnServer();
        scriptPull(f, QStringLiteral("USR-007"));
        const auto workspace = f.open(QStringLiteral("USR-007"), QStringLiteral("Kasir"), true);

        awaitTask(workspace->realtimeSync());

        QCOMPARE(workspace->data().cloudRole, QStringLiteral("Gudang"));
        QCOMPARE(workspace->data().pageIndex, 1);
        QVERIFY(workspace->data().serverReachable);
        // A successful silent sync stamps both the in-memory time and the stored setting with the
        // fake clock's now.
        QCOMPARE(workspace->data().lastSuccessfulSync, f.clock.now());
        QCOMPARE(f.setting(QStringLiteral("last_successful_sync_at")), toIsoUtc(f.clock.now()));
        QVERIFY(!workspace->data().busy);
    }

    void aFailedSilentSyncOnlyReloads()
    {
        WorkspaceFixture f;
        f.signInOnServer();
        scriptPull(f, QStringLiteral("USR-001"));
        // Replacing the customers answer with a 500 makes the pull fail partway.
        f.server.script("GET", QStringLiteral("/api/v1/admin/customers"), FakeAnswer::reply(500, "rusak"));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"), true);
        // Reachability is set first, so the failure is seen to reset it.
        workspace->update([](WorkspaceData& data) { data.serverReachable = true; });
        QSignalSpy notices(workspace.get(), &Workspace::noticeRequested);

        awaitTask(workspace->realtimeSync());

        QCOMPARE(notices.count(), 0);
        QVERIFY(!workspace->data().serverReachable);
        QVERIFY(!workspace->data().busy);
        // The reload after the failure still fills products from the local database.
        QVERIFY(!workspace->data().productList.isEmpty());
        QCOMPARE(f.setting(QStringLiteral("last_successful_sync_at")), std::nullopt);
    }
};

TESSALY_TEST(WorkspaceSessionTest)
#include "workspace_session_test.moc"
