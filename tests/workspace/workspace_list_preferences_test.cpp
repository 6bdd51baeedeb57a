/*
 * Tests per-user list preferences for each page: card or list view and a sort key, both read from
 * and written to settings under keys that combine the user id and the page name. It also tests
 * selection toggling and which roles enable the bulk archive action. store plants setting rows
 * before the workspace opens, and the stored values reach the workspace asynchronously after
 * initializeWorkspace.
 */
#include "ui/lists/bulk_selection.h"
#include "ui/lists/list_pages.h"

#include "support/await_task.h"
#include "support/test_registry.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Writes a setting directly, replacing any earlier row with the same key.
void store(WorkspaceFixture& f, const QString& key, const QString& value)
{
    f.sql(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"), {key, value});
}

}  // namespace

class WorkspaceListPreferencesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With nothing stored, pages show cards and sort by name ascending.
    void aNewWindowShowsCardsByName()
    {
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-007"), QStringLiteral("Admin"));
        QVERIFY(!workspace->showsListView(listPage::kProducts));
        QCOMPARE(workspace->listSort(listPage::kProducts), QStringLiteral("name_asc"));
    }

    // Only keys of the signed-in user USR-007 count, and view values match exactly. "list" turns
    // the list view on, while "LIST" and "card" leave cards. USR-001's rows are ignored, and
    // price_asc for customers falls back to name_asc. So only the users and branches sorts are
    // kept, two entries in listSorts.
    void theSignedInUsersStoredValuesAreReadExactly()
    {
        WorkspaceFixture f;
        store(f, QStringLiteral("list_view_USR-007_products"), QStringLiteral("list"));
        store(f, QStringLiteral("list_view_USR-007_customers"), QStringLiteral("LIST"));
        store(f, QStringLiteral("list_view_USR-007_pos"), QStringLiteral("card"));
        store(f, QStringLiteral("list_view_USR-001_suppliers"), QStringLiteral("list"));
        store(f, QStringLiteral("list_sort_USR-007_customers"), QStringLiteral("price_asc"));
        store(f, QStringLiteral("list_sort_USR-007_users"), QStringLiteral("id_asc"));
        store(f, QStringLiteral("list_sort_USR-001_products"), QStringLiteral("name_desc"));
        store(f, QStringLiteral("list_sort_USR-007_branches"), QStringLiteral("id_desc"));
        const auto workspace = f.open(QStringLiteral("USR-007"), QStringLiteral("Admin"));

        awaitTask(workspace->initializeWorkspace());
        // The preferences arrive after the workspace's first loads, without being awaited by them.
        QTRY_COMPARE(workspace->listSort(listPage::kBranches), QStringLiteral("id_desc"));

        QCOMPARE(workspace->data().listViewPages, QSet<QString>{listPage::kProducts});
        QCOMPARE(workspace->listSort(listPage::kUsers), QStringLiteral("id_asc"));
        QCOMPARE(workspace->listSort(listPage::kCustomers), QStringLiteral("name_asc"));
        QCOMPARE(workspace->listSort(listPage::kProducts), QStringLiteral("name_asc"));
        QCOMPARE(workspace->data().listSorts.size(), 2);
    }

    void choicesTakeEffectAtOnceAndAreSavedUnderTheUsersKeys()
    {
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-007"), QStringLiteral("Kasir"));
        QSignalSpy changed(workspace.get(), &Workspace::changed);

        // Each setter updates the data at once and emits changed exactly once.
        workspace->setListView(listPage::kCustomers, true);
        QVERIFY(workspace->showsListView(listPage::kCustomers));
        QCOMPARE(changed.size(), 1);
        workspace->setListSort(listPage::kCustomers, QStringLiteral("id_desc"));
        QCOMPARE(workspace->listSort(listPage::kCustomers), QStringLiteral("id_desc"));
        QCOMPARE(changed.size(), 2);

        // A read queued after the saves finds them written.
        QCOMPARE(f.setting(QStringLiteral("list_view_USR-007_customers")), QStringLiteral("list"));
        QCOMPARE(f.setting(QStringLiteral("list_sort_USR-007_customers")), QStringLiteral("id_desc"));
        workspace->setListView(listPage::kCustomers, false);
        QVERIFY(!workspace->showsListView(listPage::kCustomers));
        // Turning the list view off stores "card" rather than removing the key.
        QCOMPARE(f.setting(QStringLiteral("list_view_USR-007_customers")), QStringLiteral("card"));
    }

    // Each toggle is one change: three toggles give three emissions, leaving only C-2 selected.
    void aRowsBoxChangesTheSelectionInOneStateChange()
    {
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        QSignalSpy changed(workspace.get(), &Workspace::changed);
        workspace->toggleSelection(listPage::kCustomers, QStringLiteral("C-1"), true);
        workspace->toggleSelection(listPage::kCustomers, QStringLiteral("C-2"), true);
        workspace->toggleSelection(listPage::kCustomers, QStringLiteral("C-1"), false);
        QCOMPARE(workspace->data().selections.value(listPage::kCustomers), QSet<QString>{"C-2"});
        QCOMPARE(changed.size(), 3);
    }

    // Expected archive state per role and page, including Owner and Manager; note that Supervisor
    // may archive products but not customers.
    void archiveIsEnabledByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("products, supervisor") << "Supervisor"
                                              << "products" << true;
        QTest::newRow("products, gudang") << "Gudang"
                                          << "products" << true;
        QTest::newRow("products, kasir") << "Kasir"
                                         << "products" << false;
        QTest::newRow("customers, supervisor") << "Supervisor"
                                               << "customers" << false;
        QTest::newRow("customers, admin") << "Admin"
                                          << "customers" << true;
        QTest::newRow("customers, owner") << "Owner"
                                          << "customers" << true;
        QTest::newRow("suppliers, gudang") << "Gudang"
                                           << "suppliers" << true;
        QTest::newRow("branches, manager") << "Manager"
                                           << "branches" << false;
    }

    void archiveIsEnabledByRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, page);
        QFETCH(bool, enabled);
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-005"), role);
        // The page name and the two permission results of the opened workspace decide the actions.
        const QList<BulkAction> actions =
            bulkActions(page, workspace->canManageUsers(), workspace->canManageOperations());
        // Every row yields exactly one action, archive, differing only in whether it is enabled.
        QCOMPARE(actions, (QList<BulkAction>{{QStringLiteral("archive"), enabled}}));
    }
};

TESSALY_TEST(WorkspaceListPreferencesTest)

#include "workspace_list_preferences_test.moc"
