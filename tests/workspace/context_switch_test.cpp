/*
 * Tests the workspace's branch switch, its record of a user switch, and logout. TwoBranches opens
 * a loaded workspace for USR-001 on a fixture with a second branch. It can query the audit log and
 * can make the settings table refuse writes through SQLite triggers. The branch tests spy on
 * noticeRequested and check together the stored active_branch_id setting, the branch held in
 * memory, the cart and the BRANCH_SWITCHED audit rows. The logout tests use the fixture's fake
 * central server and its controllable clock to check the request sent and the five-second limit on
 * waiting for an answer.
 */
#include "support/await_task.h"
#include "support/test_registry.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

const QString kLogout = QStringLiteral("/api/v1/auth/logout");

// std::get throws std::bad_variant_access if the column holds something other than a string, which
// fails the test.
QString text(const Row& row, const QString& column)
{
    return std::get<QString>(row.value(column));
}

// A workspace of USR-001 on the main branch, with "Cabang Dua" listed as a second active branch.
struct TwoBranches {
    WorkspaceFixture f;
    std::unique_ptr<Workspace> workspace;

    TwoBranches()
    {
        f.addBranch(QStringLiteral("BRANCH-002"), QStringLiteral("Cabang Dua"));
        workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        // Awaited here so every test starts from a workspace that has finished loading.
        awaitTask(workspace->load());
    }

    QList<Row> audit(const QString& action)
    {
        // ORDER BY id keeps the entries in insertion order for the checks on entries.at(0).
        return f.rows(QStringLiteral("SELECT * FROM audit_log WHERE action = ? ORDER BY id"), {action});
    }
    void refuseSettingWrites(const QString& keyPattern)
    {
        for (const char* event : {"INSERT", "UPDATE"}) {
            // Creates refuse_INSERT and refuse_UPDATE. Any write to a key matching the LIKE
            // pattern aborts with the message "disk penuh". The pattern is pasted into the SQL
            // text, so it must contain no quote.
            f.sql(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON settings WHEN NEW.key LIKE '%2' BEGIN "
                                 "SELECT RAISE(ABORT, 'disk penuh'); END")
                      .arg(QLatin1String(event), keyPattern));
        }
    }
};

}  // namespace

class ContextSwitchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theActiveBranchAgainDoesNothing()
    {
        TwoBranches t;
        QSignalSpy notices(t.workspace.get(), &Workspace::noticeRequested);
        // Both the active id and an empty id count as staying, so neither call emits a notice or
        // writes an audit row.
        awaitTask(t.workspace->switchBranch(QStringLiteral("BRANCH-001")));
        awaitTask(t.workspace->switchBranch(QString()));
        QCOMPARE(notices.count(), 0);
        QVERIFY(t.audit(QStringLiteral("BRANCH_SWITCHED")).isEmpty());
    }

    void aRefusedSwitchChangesNothing_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("branchId");
        QTest::addColumn<QString>("notice");
        // Each row gives one reason for refusal and the single notice it must produce.
        QTest::newRow("busy") << true << "BRANCH-002"
                              << "Tunggu proses saat ini selesai sebelum mengganti cabang";
        QTest::newRow("not listed") << false << "BRANCH-404"
                                    << "Cabang tidak tersedia atau sudah nonaktif";
    }

    void aRefusedSwitchChangesNothing()
    {
        QFETCH(bool, busy);
        QFETCH(QString, branchId);
        QFETCH(QString, notice);
        TwoBranches t;
        // busy is set through update, so the refusal comes from the workspace state alone.
        t.workspace->update([busy](WorkspaceData& data) { data.busy = busy; });
        QSignalSpy notices(t.workspace.get(), &Workspace::noticeRequested);

        awaitTask(t.workspace->switchBranch(branchId));

        QCOMPARE(noticesBesidesAlerts(notices), QStringList{notice});
        QCOMPARE(t.workspace->data().activeBranchId, QStringLiteral("BRANCH-001"));
        // The stored setting must not equal the refused id, whatever it held before.
        QVERIFY(t.f.setting(QStringLiteral("active_branch_id")) != branchId);
        QVERIFY(t.audit(QStringLiteral("BRANCH_SWITCHED")).isEmpty());
    }

    void aFailedLocalWriteKeepsTheBranchAndTheCart()
    {
        TwoBranches t;
        const Product product = t.workspace->data().productList.first();
        t.workspace->cart().add(product);
        // Only the exact key active_branch_id is refused, since the pattern has no wildcard; other
        // settings keys can still be written.
        t.refuseSettingWrites(QStringLiteral("active_branch_id"));
        QSignalSpy notices(t.workspace.get(), &Workspace::noticeRequested);

        awaitTask(t.workspace->switchBranch(QStringLiteral("BRANCH-002")));

        // A failed write gives exactly one notice, and its text carries the database error
        // message.
        QCOMPARE(notices.count(), 1);
        QVERIFY(notices.first().first().toString().startsWith(
            QStringLiteral("Cabang tidak diganti; penyimpanan lokal gagal: ")));
        QVERIFY(notices.first().first().toString().contains(QStringLiteral("disk penuh")));
        QCOMPARE(t.workspace->data().activeBranchId, QStringLiteral("BRANCH-001"));
        // The cart still holds the one product added before the failed switch.
        QCOMPARE(t.workspace->cart().items().size(), 1);
        QVERIFY(t.audit(QStringLiteral("BRANCH_SWITCHED")).isEmpty());
    }

    void aSwitchStoresTheBranchAndAudits()
    {
        TwoBranches t;
        // A promotion rule added before the switch must be cleared by it.
        t.workspace->update([](WorkspaceData& data) { data.selling.promotionRules.append(Json::object()); });
        QSignalSpy notices(t.workspace.get(), &Workspace::noticeRequested);

        awaitTask(t.workspace->switchBranch(QStringLiteral("BRANCH-002")));

        QCOMPARE(t.workspace->data().activeBranchId, QStringLiteral("BRANCH-002"));
        QVERIFY(t.workspace->data().selling.promotionRules.isEmpty());
        QCOMPARE(t.f.setting(QStringLiteral("active_branch_id")), QStringLiteral("BRANCH-002"));
        QCOMPARE(noticesBesidesAlerts(notices),
                 QStringList{QStringLiteral("Cabang aktif: Cabang Dua. Draft keranjang tiap cabang tersimpan lokal.")});
        const QList<Row> entries = t.audit(QStringLiteral("BRANCH_SWITCHED"));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(text(entries.at(0), QStringLiteral("actor_id")), QStringLiteral("USR-001"));
        QCOMPARE(text(entries.at(0), QStringLiteral("branch_id")), QStringLiteral("BRANCH-002"));
        QCOMPARE(text(entries.at(0), QStringLiteral("entity_type")), QStringLiteral("BRANCH"));
        // The description names both the old and the new branch id.
        QCOMPARE(text(entries.at(0), QStringLiteral("description")),
                 QStringLiteral("Pindah konteks cabang dari BRANCH-001 ke BRANCH-002"));
        QCOMPARE(text(entries.at(0), QStringLiteral("before_value")), QStringLiteral("BRANCH-001"));
        QCOMPARE(text(entries.at(0), QStringLiteral("after_value")), QStringLiteral("BRANCH-002"));
    }

    void eachBranchKeepsItsOwnCart()
    {
        TwoBranches t;
        const Product product = t.workspace->data().productList.first();
        t.workspace->cart().add(product);

        awaitTask(t.workspace->switchBranch(QStringLiteral("BRANCH-002")));
        // Cart drafts are stored under cart_draft_<branch>_<user>, so leaving BRANCH-001 stores
        // its draft and the new branch starts with an empty cart.
        QVERIFY(t.f.setting(QStringLiteral("cart_draft_BRANCH-001_USR-001")));
        QVERIFY(t.workspace->cart().isEmpty());

        QSignalSpy notices(t.workspace.get(), &Workspace::noticeRequested);
        awaitTask(t.workspace->switchBranch(QStringLiteral("BRANCH-001")));
        // Leaving BRANCH-002 with an empty cart stores "[]" rather than nothing.
        QCOMPARE(t.f.setting(QStringLiteral("cart_draft_BRANCH-002_USR-001")), QStringLiteral("[]"));
        // One restore, one notice of it.
        QCOMPARE(noticesBesidesAlerts(notices).count(QStringLiteral("Keranjang sebelumnya dipulihkan otomatis")), 1);
        QCOMPARE(t.workspace->cart().items().size(), 1);
        QCOMPARE(t.workspace->cart().items().first()->product.id, product.id);
    }

    void aUserSwitchIsAudited()
    {
        TwoBranches t;
        const Cashier chosen{QStringLiteral("USR-002"), QStringLiteral("Dewi"), QString(), QStringLiteral("Kasir"),
                             true};
        // recordUserSwitch reports whether the audit row was written; the trigger below makes it
        // report false.
        QVERIFY(awaitTask(t.workspace->recordUserSwitch(chosen)));
        const QList<Row> entries = t.audit(QStringLiteral("USER_LOGOUT"));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(text(entries.at(0), QStringLiteral("description")), QStringLiteral("Keluar untuk berganti ke Dewi"));
        QCOMPARE(text(entries.at(0), QStringLiteral("entity_type")), QStringLiteral("CASHIER"));
        QCOMPARE(text(entries.at(0), QStringLiteral("entity_id")), QStringLiteral("USR-001"));
        QCOMPARE(text(entries.at(0), QStringLiteral("before_value")), QStringLiteral("USR-001"));
        QCOMPARE(text(entries.at(0), QStringLiteral("after_value")), QStringLiteral("USR-002"));

        t.f.sql(
            QStringLiteral("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_log BEGIN "
                           "SELECT RAISE(ABORT, 'disk penuh'); END"));
        QVERIFY(!awaitTask(t.workspace->recordUserSwitch(chosen)));
    }

    void aLocalSignInSignsOutWithoutARequest()
    {
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        // Without signInOnServer the session exists only locally, so logout signs out and sends no
        // request.
        awaitTask(workspace->logout());
        QCOMPARE(f.signOuts, 1);
        QVERIFY(f.server.requests().isEmpty());
    }

    void theServerIsToldWithTheSessionHeaderOnly()
    {
        WorkspaceFixture f;
        f.signInOnServer();
        // The server answers with 500, and the test checks that the workspace still signs out.
        f.server.script("POST", kLogout, FakeAnswer::reply(500));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        awaitTask(workspace->logout());
        QCOMPARE(f.signOuts, 1);
        const QList<FakeRequest> sent = f.server.requestsTo(kLogout);
        QCOMPARE(sent.size(), 1);
        // The access token from signInOnServer is sent in x-user-session; the device header, the
        // idempotency key and any body are all left off.
        QCOMPARE(sent.at(0).header("x-user-session"), QByteArray("access-1"));
        QVERIFY(!sent.at(0).hasHeader("x-tessaly-device"));
        QVERIFY(!sent.at(0).hasHeader("idempotency-key"));
        QVERIFY(sent.at(0).body.isEmpty());
    }

    void anUnansweredLogoutSignsOutAfterFiveSeconds()
    {
        WorkspaceFixture f;
        f.signInOnServer();
        f.server.script("POST", kLogout, FakeAnswer::stall());
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        QSignalSpy received(&f.server, &FakeCentralServer::requestReceived);
        auto leaving = workspace->logout();
        // Waits until the request reaches the fake server, so the clock moves only once the wait
        // for an answer has begun.
        QVERIFY(received.wait());
        // At 4999 ms nothing has signed out yet. The next millisecond reaches 5000 and lets logout
        // finish with one sign-out.
        f.clock.advance(4999ms);
        // Processing events gives any timer that is already due the chance to fire before signOuts
        // is checked.
        QCoreApplication::processEvents();
        QCOMPARE(f.signOuts, 0);
        f.clock.advance(1ms);
        awaitTask(std::move(leaving));
        QCOMPARE(f.signOuts, 1);
    }
};

TESSALY_TEST(ContextSwitchTest)
#include "context_switch_test.moc"
