/*
 * Tests how the workspace turns a stored role into its active role and permission checks, and
 * which role source wins. It also tests how cashier names are looked up and where a page the role
 * can't open falls back to. Most tests open a workspace through WorkspaceFixture and change its
 * data through update. The fallback test calls the static applyPageFallback directly on a bare
 * WorkspaceData, with roleCanAccessPage as the rule.
 */
#include "domain/menu_access.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "workspace_fixture.h"

#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Builds a Cashier from id, name, role and active flag, defaulting to an active cashier with the
// role Kasir; other fields keep their defaults.
Cashier account(const QString& id, const QString& name, const QString& role = QStringLiteral("Kasir"),
                bool active = true)
{
    Cashier cashier;
    cashier.id = id;
    cashier.name = name;
    cashier.role = role;
    cashier.active = active;
    return cashier;
}

}  // namespace

class WorkspaceAccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Matching ignores case and surrounding spaces and maps English and Indonesian names to one
    // key. Manager and MANAJER both become supervisor, CASHIER becomes kasir and owner becomes
    // pemilik. An unknown role keeps its trimmed, lowercased name and gets no permission.
    void rolesAreNormalisedForEveryCheck_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("operations");
        QTest::addColumn<bool>("users");
        QTest::addColumn<bool>("centralReports");
        QTest::newRow("manager") << "Manager"
                                 << "supervisor" << true << false << true;
        QTest::newRow("manajer") << "MANAJER"
                                 << "supervisor" << true << false << true;
        QTest::newRow("cashier padded") << " CASHIER "
                                        << "kasir" << false << false << false;
        QTest::newRow("owner") << "owner"
                               << "pemilik" << true << true << true;
        QTest::newRow("admin") << "Admin"
                               << "admin" << true << true << true;
        QTest::newRow("warehouse") << "Gudang"
                                   << "gudang" << true << false << false;
        QTest::newRow("accounting") << "Akuntansi"
                                    << "akuntansi" << false << false << true;
        QTest::newRow("unknown") << " Tamu "
                                 << "tamu" << false << false << false;
    }

    void rolesAreNormalisedForEveryCheck()
    {
        QFETCH(QString, stored);
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-007"), stored);
        // QTEST compares each value with the column of the same name in the current row.
        QTEST(workspace->activeRole(), "role");
        QTEST(workspace->canManageOperations(), "operations");
        QTEST(workspace->canManageUsers(), "users");
        QTEST(workspace->canViewCentralReports(), "centralReports");
    }

    // The user list's role for the signed-in id replaces the stored Kasir, and a cloudRole then
    // replaces the user list's role.
    void thePushedRoleWinsOverTheStoredOnes()
    {
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-007"), QStringLiteral("Kasir"));
        workspace->update([](WorkspaceData& data) {
            data.userList = {account(QStringLiteral("USR-007"), QStringLiteral("Sari"), QStringLiteral("Gudang"))};
        });
        QCOMPARE(workspace->activeRole(), QStringLiteral("gudang"));
        workspace->update([](WorkspaceData& data) { data.cloudRole = QStringLiteral("Akuntansi"); });
        QCOMPARE(workspace->activeRole(), QStringLiteral("akuntansi"));
    }

    void onlyCentralReportRolesSeeOpenReceivables_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("visible");
        QTest::newRow("kasir") << "Kasir" << 0;
        QTest::newRow("gudang") << "Gudang" << 0;
        QTest::newRow("akuntansi") << "Akuntansi" << 1;
        QTest::newRow("owner") << "Owner" << 1;
    }

    void onlyCentralReportRolesSeeOpenReceivables()
    {
        QFETCH(QString, role);
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-007"), role);
        // One receivable is pushed, and only roles allowed central reports see it, so the count is
        // 1 or 0.
        workspace->update([](WorkspaceData& data) { data.serverReceivables = {Json::object({{"id", "AR-1"}})}; });
        QTEST(int(workspace->serverOpenReceivables().size()), "visible");
    }

    void cashierNameTakesTheFirstAccountWithTheExactId()
    {
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        workspace->update([](WorkspaceData& data) {
            data.userList = {account(QStringLiteral("USR-002"), QStringLiteral("Budi"), QStringLiteral("Kasir"), false),
                             account(QStringLiteral("USR-002"), QStringLiteral("Budi Kedua"))};
        });
        // The first account with id USR-002 wins even though it is inactive. The id must match
        // exactly, case included, and without a match the id itself is returned.
        QCOMPARE(workspace->cashierName(QStringLiteral("USR-002")), QStringLiteral("Budi"));
        QCOMPARE(workspace->cashierName(QStringLiteral("usr-002")), QStringLiteral("usr-002"));
    }

    void theFallbackChoosesAmongTheFirstSevenPages_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("expected");
        // A page the role may open is kept. Otherwise akuntansi moves from 0 to 2, gudang from 0
        // to 1 and kasir from 9 to 0, and tamu, with none of these pages, lands on 10.
        QTest::newRow("allowed page kept") << "akuntansi" << 7 << 7;
        QTest::newRow("accounting leaves sales") << "akuntansi" << 0 << 2;
        QTest::newRow("warehouse leaves sales") << "gudang" << 0 << 1;
        QTest::newRow("cashier leaves settings") << "kasir" << 9 << 0;
        QTest::newRow("unknown role") << "tamu" << 0 << 10;
    }

    void theFallbackChoosesAmongTheFirstSevenPages()
    {
        QFETCH(QString, role);
        QFETCH(int, current);
        WorkspaceData data;
        data.pageIndex = current;
        data.selling.narrowCartShown = true;
        Workspace::applyPageFallback(data, [&role](int page) { return roleCanAccessPage(role, page); });
        QTEST(data.pageIndex, "expected");
        // narrowCartShown stays true only when the page did not change; a fallback clears it.
        QCOMPARE(data.selling.narrowCartShown, current == data.pageIndex);
    }

    // Showing page 0 while already on it keeps the selling state, and moving to page 3 clears
    // narrowCartShown. Returning to 0 from another page then resets promotionRulesState to Absent.
    void openingPagesDropsTheSellingPageState()
    {
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        workspace->update([](WorkspaceData& data) {
            data.selling.promotionRulesState = SellingPageState::RulesState::Loaded;
            data.selling.narrowCartShown = true;
        });
        workspace->showPage(0);
        QCOMPARE(workspace->data().selling.promotionRulesState, SellingPageState::RulesState::Loaded);
        QVERIFY(workspace->data().selling.narrowCartShown);
        workspace->showPage(3);
        QVERIFY(!workspace->data().selling.narrowCartShown);
        workspace->update(
            [](WorkspaceData& data) { data.selling.promotionRulesState = SellingPageState::RulesState::Loaded; });
        workspace->showPage(0);
        QCOMPARE(workspace->data().pageIndex, 0);
        QCOMPARE(workspace->data().selling.promotionRulesState, SellingPageState::RulesState::Absent);
    }
};

TESSALY_TEST(WorkspaceAccessTest)
#include "workspace_access_test.moc"
