/*
 * Checks runBulkAction, which applies archive, activate, deactivate or delete to the ids selected
 * on a master page after a confirmation dialog. Each test seeds rows, opens a session for a user
 * and role, selects ids, then runs the action and answers its MasterWorkDialog. Afterwards it
 * checks the tables, the audit log, the sync queue and the fake server's requests. The shell's
 * notices give the processed and skipped-or-failed counts, followed by failure detail when some
 * item failed. A confirmed run clears the page's selection and reloads once; a cancelled one
 * changes nothing.
 */
#include "pages/master_data/bulk_action.h"

#include "master_page_fixture.h"
#include "pages/master_data/master_work_dialog.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Adds account seeding and a confirm-or-cancel runner to the shared master page fixture.
struct BulkFixture : MasterPageFixture {
    void addAccount(const QString& id, const QString& role, bool active = true)
    {
        // Names follow "Akun <id>" so the audit descriptions can be matched exactly. The PIN is
        // empty and active is stored as 0 or 1.
        sql(QStringLiteral("INSERT OR REPLACE INTO cashiers (id, name, pin, role, active) VALUES (?, ?, '', ?, ?)"),
            {id, QStringLiteral("Akun ") + id, role, qint64(active ? 1 : 0)});
    }

    // Starts the action, answers its question and waits for the end.
    void run(const QString& page, const QString& action, bool confirm = true)
    {
        // The dialog is looked up right after the call, so it must already be shown before the
        // coroutine first suspends.
        QCoro::Task<> task = runBulkAction(*workspace, *shell, &window, page, action);
        auto* dialog = window.findChild<MasterWorkDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        awaitTask(std::move(task));
    }

    bool accountActive(const QString& id)
    {
        // Reads the account's active column, which is true only when it is 1.
        return count(QStringLiteral("SELECT active FROM cashiers WHERE id = ?"), {id}) == 1;
    }
};

}  // namespace

class BulkActionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cancellingChangesNothingAndKeepsTheSelection()
    {
        BulkFixture f;
        f.open(QStringLiteral("USR-ADM"), QStringLiteral("Admin"));
        f.select(QStringLiteral("products"), {QStringLiteral("SKU-001")});
        QCoro::Task<> task = runBulkAction(*f.workspace, *f.shell, &f.window, "products", "archive");
        auto* dialog = f.window.findChild<MasterWorkDialog*>();
        QVERIFY(dialog);
        // The dialog's title counts the selected items, here one.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Arsipkan 1 data?"));
        dialog->cancelButton()->click();
        awaitTask(std::move(task));
        QCOMPARE(f.count("SELECT active FROM products WHERE id = 'SKU-001'"), 1);
        QCOMPARE(f.workspace->data().selections.value("products"), QSet<QString>{"SKU-001"});
        QVERIFY(f.shell->notices.isEmpty());
    }

    void deactivatingSkipsSelfAndOwners()
    {
        BulkFixture f;
        f.addAccount("USR-OWN", "Pemilik");
        f.addAccount("USR-K1", "Kasir");
        f.open("USR-ADM", "Admin");
        f.select("users", {"USR-ADM", "USR-OWN", "USR-K1"});
        // The signed-in admin and the owner are both passed over, and only the cashier is
        // deactivated. That gives one processed and two skipped, one audit entry, a cleared
        // selection and one reload.
        f.run("users", "deactivate");
        QVERIFY(f.accountActive("USR-ADM"));
        QVERIFY(f.accountActive("USR-OWN"));
        QVERIFY(!f.accountActive("USR-K1"));
        QCOMPARE(f.shell->notices, QStringList{"1 data berhasil diproses · 2 dilewati/gagal"});
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'CASHIER_DEACTIVATE' AND entity_id = "
                         "'USR-K1' AND description = 'Menonaktifkan pengguna Akun USR-K1'"),
                 1);
        QVERIFY(f.workspace->data().selections.value("users").isEmpty());
        QCOMPARE(f.shell->reloads, 1);
    }

    void oneManagingAccountAlwaysStays_data()
    {
        QTest::addColumn<bool>("activeOwner");
        QTest::addColumn<bool>("secondDeactivated");
        QTest::newRow("no active owner") << false << false;
        QTest::newRow("an active owner") << true << true;
    }
    void oneManagingAccountAlwaysStays()
    {
        QFETCH(bool, activeOwner);
        QFETCH(bool, secondDeactivated);
        BulkFixture f;
        f.addAccount("USR-OWN", "Pemilik", activeOwner);
        f.addAccount("USR-A1", "Admin");
        // The role is written with spaces and capitals. This account is kept as the last managing
        // account when no active owner remains, so it still counts as an admin.
        f.addAccount("USR-A2", " ADMIN ");
        // USR-001 is deactivated so it is not counted as a managing account.
        f.sql("UPDATE cashiers SET active = 0 WHERE id = 'USR-001'");
        f.open("USR-SUP", "Admin");
        // The signed-in user's own account was deactivated meanwhile: it counts no more.
        f.sql("UPDATE cashiers SET active = 0 WHERE id = 'USR-SUP'");
        // Reloads so the workspace sees the signed-in account as inactive before the action runs.
        awaitTask(f.workspace->load());
        f.select("users", {"USR-A1", "USR-A2"});
        f.run("users", "deactivate");
        QVERIFY(!f.accountActive("USR-A1"));
        QCOMPARE(!f.accountActive("USR-A2"), secondDeactivated);
    }

    void activatingAnActiveAccountCountsAsSkipped()
    {
        BulkFixture f;
        f.addAccount("USR-K1", "Kasir");
        f.addAccount("USR-K2", "Kasir", false);
        f.open("USR-ADM", "Admin");
        f.select("users", {"USR-K1", "USR-K2"});
        f.run("users", "activate");
        // USR-K1 was already active, so it counts as skipped while USR-K2 is activated.
        QVERIFY(f.accountActive("USR-K2"));
        QCOMPARE(f.shell->notices, QStringList{"1 data berhasil diproses · 1 dilewati/gagal"});
    }

    void theMainBranchIsPassedOver()
    {
        BulkFixture f;
        f.sql("INSERT INTO branches (id, name, active) VALUES ('BRANCH-002', 'Cabang Dua', 1)");
        // Only BRANCH-002 has a scripted DELETE. The main branch is skipped before any request, as
        // the zero count for its path shows.
        f.server.script("DELETE", "/api/v1/admin/branches/BRANCH-002", FakeAnswer::json(200, "{}"));
        f.open("USR-ADM", "Admin", true, true);
        f.select("branches", {"BRANCH-001", "BRANCH-002"});
        f.run("branches", "archive");
        QCOMPARE(f.count("SELECT active FROM branches WHERE id = 'BRANCH-001'"), 1);
        QCOMPARE(f.count("SELECT active FROM branches WHERE id = 'BRANCH-002'"), 0);
        QCOMPARE(f.server.requestsTo("/api/v1/admin/branches/BRANCH-001").size(), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'BRANCH_ARCHIVE' AND entity_type = 'BRANCH' "
                         "AND entity_id = 'BRANCH-002'"),
                 1);
        QCOMPARE(f.shell->notices, QStringList{"1 data berhasil diproses · 1 dilewati/gagal"});
    }

    void suppliersArchivedOfflineStayActive()
    {
        BulkFixture f;
        f.sql("INSERT INTO suppliers (id, name, active) VALUES ('SUP-1', 'Alfa', 1), ('SUP-2', 'Beta', 1)");
        f.open("USR-ADM", "Admin");
        // Both archives fail here. The first notice is the summary, and the second gives the
        // failure detail beginning with SUP-1, although SUP-2 was selected first. No audit entry
        // is written.
        f.select("suppliers", {"SUP-2", "SUP-1"});
        f.run("suppliers", "archive");
        QCOMPARE(f.count("SELECT COUNT(*) FROM suppliers WHERE active = 1 AND id LIKE 'SUP-%'"), 2);
        QCOMPARE(f.shell->notices.size(), 2);
        QCOMPARE(f.shell->notices[0], QStringLiteral("0 data berhasil diproses · 2 dilewati/gagal"));
        QVERIFY2(f.shell->notices[1].startsWith("Sebagian data gagal: SUP-1: "), qPrintable(f.shell->notices[1]));
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'SUPPLIER_ARCHIVE'"), 0);
    }

    void productsArchivedOfflineAreQueued()
    {
        BulkFixture f;
        f.open("USR-ADM", "Admin");
        // NO-SUCH matches no product, so it counts as skipped. SKU-001 is archived locally and
        // queued under "DELETE-PRODUCT-" plus its id.
        f.select("products", {"SKU-001", "NO-SUCH"});
        f.run("products", "archive");
        QCOMPARE(f.count("SELECT active FROM products WHERE id = 'SKU-001'"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM sync_queue WHERE transaction_id = 'DELETE-PRODUCT-SKU-001'"), 1);
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'PRODUCT_ARCHIVE' AND entity_type = "
                         "'PRODUCT' AND entity_id = 'SKU-001' AND actor_id = 'USR-ADM'"),
                 1);
        QCOMPARE(f.shell->notices, QStringList{"1 data berhasil diproses · 1 dilewati/gagal"});
    }

    void theBarsRightIsCheckedOnEveryPage()
    {
        BulkFixture f;
        // A cashier lacks the right to archive products, so the only item is skipped and stays
        // active.
        f.open("USR-K", "Kasir");
        f.select("products", {"SKU-001"});
        f.run("products", "archive");
        QCOMPARE(f.count("SELECT active FROM products WHERE id = 'SKU-001'"), 1);
        QCOMPARE(f.shell->notices, QStringList{"0 data berhasil diproses · 1 dilewati/gagal"});
    }

    void anAccountWithALocalSaleIsKeptWithoutAskingTheServer()
    {
        BulkFixture f;
        f.addAccount("USR-K1", "Kasir");
        // A local sale by this cashier keeps the account, and the eligibility endpoint is never
        // asked.
        f.sql(
            "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, payment_method) "
            "VALUES ('S-1', '2024-01-01T00:00:00.000', 'BRANCH-001', 'USR-K1', 1000, 1, 'Tunai')");
        f.open("USR-ADM", "Admin", true, true);
        f.select("users", {"USR-K1"});
        f.run("users", "delete");
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE id = 'USR-K1'"), 1);
        QVERIFY(f.server.requestsTo("/api/v1/admin/cashiers/USR-K1/eligibility").isEmpty());
        QCOMPARE(f.shell->notices, QStringList{"0 data berhasil diproses · 1 dilewati/gagal"});
    }

    void aDeletedAccountIsAudited()
    {
        BulkFixture f;
        f.addAccount("USR-K1", "Kasir");
        // The server reports no history, so the DELETE is sent, the row is removed and audited.
        // With nothing skipped, the notice carries no skipped part.
        f.server.script("GET", "/api/v1/admin/cashiers/USR-K1/eligibility",
                        FakeAnswer::json(200, R"({"hasHistory":false})"));
        f.server.script("DELETE", "/api/v1/admin/cashiers/USR-K1", FakeAnswer::json(200, "{}"));
        f.open("USR-ADM", "Admin", true, true);
        f.select("users", {"USR-K1"});
        f.run("users", "delete");
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE id = 'USR-K1'"), 0);
        QCOMPARE(f.server.requestsTo("/api/v1/admin/cashiers/USR-K1").size(), 1);
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'CASHIER_DELETE' AND entity_id = 'USR-K1'"), 1);
        QCOMPARE(f.shell->notices, QStringList{"1 data berhasil diproses"});
    }
};

TESSALY_TEST(BulkActionTest)

#include "bulk_action_test.moc"
