/*
 * Tests how a Workspace loads its data from the fixture's SQLite database. Each slot builds a
 * WorkspaceFixture, seeds branches, products, sales and settings through it, and opens a workspace
 * for a user and role. It then awaits one of load(), loadCoreData(), loadComplete(),
 * initializeWorkspace() or refreshSaleHistory() and checks the resulting WorkspaceData. Many
 * checks compare a reloaded history with a freshly opened window's, or with direct SalesStore
 * reads, so an incremental reload must give exactly what a whole read gives. One test traces every
 * SQL statement on the connection to check that sign-in reads each list once.
 */
#include "data/database/audit_store.h"
#include "data/database/sale_history_read.h"
#include "data/database/sale_line_summary.h"
#include "data/database/sales_store.h"
#include "data/database/settings_store.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "workspace_fixture.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <utility>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A product with only an id and a name, which is all the branch-change test needs so that the cart
// holds something the switch must clear.
Product sampleProduct()
{
    Product product;
    product.id = QStringLiteral("SKU-001");
    product.name = QStringLiteral("Produk Contoh A");
    return product;
}

// The two notices a failed full load may raise; the data-driven failure test expects the first
// when the purchases table is gone and the second when the customers table is gone.
const QString kPartialNotice = QStringLiteral("Sebagian data belum dimuat. Data utama tersedia; coba muat ulang.");
const QString kNothingNotice =
    QStringLiteral("Data belum dapat dimuat. Periksa penyimpanan dan coba buka kembali aplikasi.");

}  // namespace

// Qt Test slots, each starting from its own fixture; a slot ending in _data supplies the rows for
// the slot of the same name without the suffix.
class WorkspaceLoadingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The role "Tamu" is not one of the named roles: the core load leaves the page index at 0, and
    // only the full load moves it to 10, a page that canAccessPage still refuses for this role.
    void anUnknownRoleLandsOnTheAboutPageOnlyAfterTheFullLoad()
    {
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-009"), QStringLiteral("Tamu"));
        QVERIFY(awaitTask(workspace->loadCoreData()));
        QCOMPARE(workspace->data().pageIndex, 0);
        awaitTask(workspace->load());
        QCOMPARE(workspace->data().pageIndex, 10);
        QVERIFY(!workspace->canAccessPage(10));
    }

    // Branch BRANCH-003 is added with false, the archived case, and is both stored and set in
    // memory as active. After load() the workspace is on BRANCH-002, the setting is rewritten to
    // it, the cart is emptied, and the archived branch is left out of the two listed.
    void anArchivedStoredBranchGivesWayToTheFirstActiveOne()
    {
        WorkspaceFixture f;
        f.addBranch(QStringLiteral("BRANCH-002"), QStringLiteral("Alpha"));
        f.addBranch(QStringLiteral("BRANCH-003"), QStringLiteral("Lama"), false);
        f.sql(QStringLiteral("INSERT INTO settings (key, value) VALUES ('active_branch_id', 'BRANCH-003')"));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        // The in-memory id is set as well, so the load must correct what the window already holds,
        // not only the stored setting; the cart item then shows that the switch clears it.
        workspace->update([](WorkspaceData& data) { data.activeBranchId = QStringLiteral("BRANCH-003"); });
        workspace->cart().add(sampleProduct());

        awaitTask(workspace->load());

        QCOMPARE(workspace->data().activeBranchId, QStringLiteral("BRANCH-002"));
        QCOMPARE(f.setting(QStringLiteral("active_branch_id")), QStringLiteral("BRANCH-002"));
        QVERIFY(workspace->cart().isEmpty());
        // No draft had been restored, so the old branch's draft was not written; the reload read the new one's.
        QCOMPARE(f.setting(QStringLiteral("cart_draft_BRANCH-003_USR-001")), std::nullopt);
        QVERIFY(workspace->data().cartDraftRestored);
        QCOMPARE(workspace->data().branchList.size(), 2);
    }

    // Every branch is deactivated, so the load finds no active branch: the id is empty and the
    // branch, history and purchase lists stay empty although S-1 exists in BRANCH-001, while the
    // products still come but each with stock 0.
    void withoutAnActiveBranchNothingOfABranchIsShown()
    {
        WorkspaceFixture f;
        f.addProduct(QStringLiteral("P-1"), QStringLiteral("Teh"));
        f.addSale(QStringLiteral("S-1"), QStringLiteral("BRANCH-001"), {{QStringLiteral("P-1")}});
        f.sql(QStringLiteral("UPDATE branches SET active = 0"));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));

        awaitTask(workspace->load());

        const WorkspaceData& data = workspace->data();
        QCOMPARE(data.activeBranchId, QString());
        QVERIFY(data.branchList.isEmpty());
        QVERIFY(data.historyRows.isEmpty());
        QVERIFY(data.purchaseList.isEmpty());
        QVERIFY(std::all_of(data.productList.cbegin(), data.productList.cend(),
                            [](const Product& product) { return product.stock == 0; }));
    }

    // Purchases are read only by the full load, while customers are one of the till's core lists,
    // so the two rows expect different notices.
    void aFailedFullReadKeepsItsResultsAndReloadsTheCoreLists_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("notice");
        QTest::newRow("purchases") << "purchases" << kPartialNotice;
        QTest::newRow("customers") << "customers" << kNothingNotice;
    }

    // A first load sets the baseline with no unsynced audits. Then a product and an audit entry
    // are added and the table is dropped, so the reload fails. Exactly one notice is expected, the
    // product count grows by one because the core reads still ran, and the audit count stays 0
    // because the failed full load's counters are not applied.
    void aFailedFullReadKeepsItsResultsAndReloadsTheCoreLists()
    {
        QFETCH(QString, table);
        QFETCH(QString, notice);
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        awaitTask(workspace->load());
        QCOMPARE(workspace->data().unsyncedAuditCount, 0);
        const qsizetype productsBefore = workspace->data().productList.size();

        f.addProduct(QStringLiteral("P-NEW"), QStringLiteral("Kopi"));
        // A second store on the same database records one audit entry, which a successful full
        // load would count as unsynced.
        AuditStore audit(f.database);
        awaitTask(audit.recordAudit(QStringLiteral("TEST"), QStringLiteral("USR-001"), QStringLiteral("BRANCH-001"),
                                    QStringLiteral("uji"), QStringLiteral("1"), QStringLiteral("TEST")));
        f.sql(QStringLiteral("DROP TABLE ") + table);
        // The spy is made after the first load, so only the failing reload's notices are counted.
        QSignalSpy notices(workspace.get(), &Workspace::noticeRequested);

        awaitTask(workspace->load());

        QCOMPARE(noticesOf(notices), QStringList{notice});
        // The core reads ran: the new product is there; the full load's counters were not applied.
        QCOMPARE(workspace->data().productList.size(), productsBefore + 1);
        QCOMPARE(workspace->data().unsyncedAuditCount, 0);
    }

    // The dropped purchases table would make the load raise a notice, as the previous test shows.
    // Here the workspace is destroyed while its load is pending, so nothing may be applied and no
    // notice sent.
    void aWindowClosedWhileLoadingTakesNothingAndSaysNothing()
    {
        WorkspaceFixture f;
        auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        f.sql(QStringLiteral("DROP TABLE purchases"));
        QSignalSpy notices(workspace.get(), &Workspace::noticeRequested);
        auto loading = workspace->load();
        // The task is kept apart from the workspace and is still awaited to its end after the
        // window is gone.
        workspace.reset();
        awaitTask(std::move(loading));
        QCOMPARE(notices.count(), 0);
    }

    // The third field of each line is the returned quantity, and the shown quantity is what
    // remains. In S-1, Kopi is 2 − 0.5 = 1.5 and Teh is 1 − 0 = 1.0, named in the order the lines
    // were written. A voided sale shows 0.0, and a product no longer on file shows its id. A sale
    // without lines shows dashes, and another branch's sale is absent.
    void theHistoryCarriesEachSalesLinesAndItemColumns()
    {
        WorkspaceFixture f;
        f.addProduct(QStringLiteral("P-1"), QStringLiteral("Teh"));
        f.addProduct(QStringLiteral("P-2"), QStringLiteral("Kopi"));
        f.addSale(QStringLiteral("S-1"), QStringLiteral("BRANCH-001"),
                  {{QStringLiteral("P-2"), 2, 0.5}, {QStringLiteral("P-1"), 1, 0}}, QStringLiteral("COMPLETED"), 3);
        f.addSale(QStringLiteral("S-2"), QStringLiteral("BRANCH-001"), {{QStringLiteral("P-1"), 3, 0}},
                  QStringLiteral("VOIDED"), 2);
        f.addSale(QStringLiteral("S-3"), QStringLiteral("BRANCH-001"), {{QStringLiteral("GONE"), 1, 1}},
                  QStringLiteral("COMPLETED"), 1);
        f.addSale(QStringLiteral("S-4"), QStringLiteral("BRANCH-001"), {}, QStringLiteral("COMPLETED"), 0);
        f.addSale(QStringLiteral("S-OTHER"), QStringLiteral("BRANCH-002"), {{QStringLiteral("P-1")}});
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));

        awaitTask(workspace->load());
        verifyHistoryMatchesPerSaleReads(f, *workspace);
        const auto columns = [&workspace](const char* id) { return itemColumnsOf(workspace->data(), id); };
        QCOMPARE(columns("S-1"), (SaleItemColumns{"Kopi; Teh", "1.5; 1.0"}));
        QCOMPARE(columns("S-2"), (SaleItemColumns{"Teh", "0.0"}));
        QCOMPARE(columns("S-3"), (SaleItemColumns{"GONE", "0.0"}));
        QCOMPARE(columns("S-4"), (SaleItemColumns{"-", "-"}));
        QVERIFY(!historyRowOf(workspace->data(), "S-OTHER"));

        // A reload after changes takes the known lines only where nothing changed.
        f.clock.advance(std::chrono::minutes(1));
        f.addSale(QStringLiteral("S-5"), QStringLiteral("BRANCH-001"), {{QStringLiteral("P-2"), 4, 0}});
        // The rename reaches S-2 although S-2 itself is unchanged, and the return brings S-1's
        // Kopi line to 2 − 1 = 1.0.
        f.sql(QStringLiteral("UPDATE products SET name = 'Teh Manis' WHERE id = 'P-1'"));
        f.sql(
            QStringLiteral("UPDATE sale_items SET returned_quantity = 1 WHERE sale_id = 'S-1' AND product_id = 'P-2'"));
        awaitTask(workspace->load());
        verifyHistoryMatchesPerSaleReads(f, *workspace);
        QCOMPARE(columns("S-2").names, QStringLiteral("Teh Manis"));
        QCOMPARE(columns("S-1"), (SaleItemColumns{"Kopi; Teh Manis", "1.0; 1.0"}));
        QCOMPARE(workspace->data().historyRows.first().sale.text(QStringLiteral("id")), QStringLiteral("S-5"));
    }

    // A reload reads only the sales written since the last one; what it shows is what a whole read shows: new
    // sales among older ones of the same time, voids, returns and refunds, renamed products, sales moved to another
    // branch or deleted, and a sale without lines whose central row changed.
    void aReloadShowsWhatAWholeReadShows()
    {
        // The last addSale argument gives each sale its time; i / 2 puts two sales on each value,
        // so the new S-NEW-A (5) lands among older sales of the same time. The server rows are
        // in-memory data, not stored ones, which give a sale without lines its columns.
        WorkspaceFixture f;
        f.addProduct(QStringLiteral("P-1"), QStringLiteral("Teh"));
        f.addProduct(QStringLiteral("P-2"), QStringLiteral("Kopi"));
        // Enough sales that the few changes below are merged rather than read whole.
        for (int i = 0; i < 40; ++i) {
            // The ids run S-00 to S-39, padded to two digits; every third sale (i % 3 == 0) sells
            // P-1 and the rest sell P-2.
            f.addSale(QStringLiteral("S-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("BRANCH-001"),
                      {{i % 3 == 0 ? QStringLiteral("P-1") : QStringLiteral("P-2"), 2, 0}}, QStringLiteral("COMPLETED"),
                      i / 2);
        }
        f.addSale(QStringLiteral("S-NO-LINES"), QStringLiteral("BRANCH-001"), {}, QStringLiteral("COMPLETED"), 30);
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        workspace->update([](WorkspaceData& data) {
            data.serverHistoryRows = {Json{{"id", "S-NO-LINES"}, {"item_names", "Gula"}, {"item_quantity", "1"}}};
        });
        awaitTask(workspace->load());

        f.addSale(QStringLiteral("S-NEW-A"), QStringLiteral("BRANCH-001"), {{QStringLiteral("P-1"), 1, 0}},
                  QStringLiteral("COMPLETED"), 5);
        f.addSale(QStringLiteral("S-NEW-B"), QStringLiteral("BRANCH-001"), {{QStringLiteral("P-2"), 1, 0}},
                  QStringLiteral("COMPLETED"), 0);
        f.addSale(QStringLiteral("S-ELSEWHERE"), QStringLiteral("BRANCH-002"), {{QStringLiteral("P-2"), 1, 0}});
        // The changes after the first load are a void (S-04), a return with its refund row (S-07),
        // a move to BRANCH-002 (S-11), a deletion (S-12), a rename of P-1, and new server columns
        // for S-NO-LINES.
        f.sql(QStringLiteral("UPDATE sales_history SET status = 'VOIDED' WHERE id = 'S-04'"));
        f.sql(QStringLiteral("UPDATE sale_items SET returned_quantity = 1 WHERE sale_id = 'S-07'"));
        f.sql(
            QStringLiteral("INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, quantity, refund_amount, "
                           "reason, actor_id, branch_id) VALUES ('R-1', '2023-11-15T05:13:20', 'S-07', 'P-2', 1, 500, "
                           "'rusak', 'USR-001', 'BRANCH-001')"));
        f.sql(QStringLiteral("UPDATE sales_history SET branch_id = 'BRANCH-002' WHERE id = 'S-11'"));
        f.sql(QStringLiteral("DELETE FROM sale_items WHERE sale_id = 'S-12'"));
        f.sql(QStringLiteral("DELETE FROM sales_history WHERE id = 'S-12'"));
        f.sql(QStringLiteral("UPDATE products SET name = 'Teh Manis' WHERE id = 'P-1'"));
        workspace->update([](WorkspaceData& data) {
            data.serverHistoryRows = {Json{{"id", "S-NO-LINES"}, {"item_names", "Gula Aren"}, {"item_quantity", "2"}}};
        });
        awaitTask(workspace->load());

        // A second window loads everything whole. It is given the same server rows because those
        // live only in memory, so both windows see "Gula Aren".
        const auto fresh = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        fresh->update(
            [&workspace](WorkspaceData& data) { data.serverHistoryRows = workspace->data().serverHistoryRows; });
        awaitTask(fresh->load());
        const WorkspaceData& reloaded = workspace->data();
        // 40 sales plus S-NO-LINES make 41. The two new ones of this branch bring it to 43, and
        // S-11 moved away and S-12 deleted bring it back to 41.
        QCOMPARE(reloaded.historyRows.size(), 41);
        QCOMPARE(reloaded.historyRows.first().sale.text(QStringLiteral("id")), QStringLiteral("S-NEW-B"));
        QVERIFY(reloaded.historyRows == fresh->data().historyRows);
        QCOMPARE(itemColumnsOf(reloaded, "S-NO-LINES"), (SaleItemColumns{"Gula Aren", "2"}));
        // S-00 is a P-1 sale (0 % 3 == 0), so it must show the product's new name.
        QCOMPARE(itemColumnsOf(reloaded, "S-00").names, QStringLiteral("Teh Manis"));
        verifyHistoryMatchesPerSaleReads(f, *workspace);
    }

    // A renamed product's sales are read anew, and only they: their item columns name it as it is now.
    void aReloadAfterARenameReadsOnlyTheSalesOfTheProduct()
    {
        // P-2 is sold only where i % 10 == 0, that is S-00, S-10, S-20 and S-30. After the rename
        // exactly those four rows are read anew, so 40 − 4 = 36 rows stay the same shared rows in
        // the same places.
        WorkspaceFixture f;
        f.addProduct(QStringLiteral("P-1"), QStringLiteral("Teh"));
        f.addProduct(QStringLiteral("P-2"), QStringLiteral("Kopi"));
        for (int i = 0; i < 40; ++i)
            f.addSale(QStringLiteral("S-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("BRANCH-001"),
                      {{i % 10 == 0 ? QStringLiteral("P-2") : QStringLiteral("P-1"), 2, 0}},
                      QStringLiteral("COMPLETED"), i / 2);
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        awaitTask(workspace->load());
        const QList<SaleHistoryRow> before = workspace->data().historyRows;

        f.sql(QStringLiteral("UPDATE products SET name = 'Kopi Susu' WHERE id = 'P-2'"));
        awaitTask(workspace->load());

        verifyHistoryAsAFreshWindowLoadsIt(f, workspace->data());
        QCOMPARE(itemColumnsOf(workspace->data(), "S-10").names, QStringLiteral("Kopi Susu"));
        QCOMPARE(rowsKept(before, workspace->data().historyRows), before.size() - 4);
    }

    // A correction of a sale in place (a void, a return) is read alone before the full reload.
    void aRefreshPutsCorrectedSalesInPlaceAsAWholeReadShowsThem()
    {
        // Voiding S-04 and a return on S-07 touch two sales. refreshSaleHistory must show them as
        // a whole read would: S-07's quantity becomes 2 − 1 = 1.0, and the other 38 rows stay
        // shared.
        WorkspaceFixture f;
        f.addProduct(QStringLiteral("P-1"), QStringLiteral("Teh"));
        for (int i = 0; i < 40; ++i)
            f.addSale(QStringLiteral("S-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("BRANCH-001"),
                      {{QStringLiteral("P-1"), 2, 0}}, QStringLiteral("COMPLETED"), i / 2);
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        awaitTask(workspace->load());
        const QList<SaleHistoryRow> before = workspace->data().historyRows;

        f.sql(QStringLiteral("UPDATE sales_history SET status = 'VOIDED' WHERE id = 'S-04'"));
        f.sql(QStringLiteral("UPDATE sale_items SET returned_quantity = 1 WHERE sale_id = 'S-07'"));
        awaitTask(workspace->refreshSaleHistory());

        verifyHistoryAsAFreshWindowLoadsIt(f, workspace->data());
        QCOMPARE(itemColumnsOf(workspace->data(), "S-07").quantities, QByteArray("1.0"));
        // The other sales keep their rows, so the reports merge only the two again.
        QCOMPARE(rowsKept(before, workspace->data().historyRows), before.size() - 2);
    }

    // A sign-in shows the till's lists (products, customers, users, branches) while the rest is still read, and the
    // pages see every list as loading until it comes.
    void aSignInShowsTheTillsListsBeforeTheHistory()
    {
        // Each changed signal records whether products and history are present and which lists are
        // still loading. The first record must list all six. The first record with products must
        // have no history yet and only suppliers and the sales history loading, and at the end
        // nothing is loading.
        WorkspaceFixture f;
        f.addProduct(QStringLiteral("P-1"), QStringLiteral("Teh"));
        f.addSale(QStringLiteral("S-1"), QStringLiteral("BRANCH-001"), {{QStringLiteral("P-1"), 1, 0}},
                  QStringLiteral("COMPLETED"), 1);
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        struct Seen {
            bool products;
            bool history;
            QSet<QString> loading;
        };
        QList<Seen> seen;
        // The workspace is the receiver, so the connection ends with it; the lambda fills seen by
        // reference while initializeWorkspace runs.
        connect(workspace.get(), &Workspace::changed, workspace.get(), [&seen, &workspace] {
            const WorkspaceData& data = workspace->data();
            seen.append(Seen{!data.productList.isEmpty(), !data.historyRows.isEmpty(), data.listsLoading});
        });

        awaitTask(workspace->initializeWorkspace());

        const QSet<QString> everyList{QStringLiteral("products"), QStringLiteral("customers"), QStringLiteral("users"),
                                      QStringLiteral("branches"), QStringLiteral("suppliers"), kSalesHistoryList};
        QVERIFY(!seen.isEmpty());
        QVERIFY(seen.first().loading == everyList);
        const auto withProducts = std::find_if(seen.cbegin(), seen.cend(), [](const Seen& s) { return s.products; });
        QVERIFY(withProducts != seen.cend());
        QVERIFY(!withProducts->history);
        QVERIFY(withProducts->loading == (QSet<QString>{QStringLiteral("suppliers"), kSalesHistoryList}));
        QVERIFY(workspace->data().listsLoading.isEmpty());
        QCOMPARE(workspace->data().historyRows.size(), 1);
    }

    // A history longer than the steps it is read in comes whole and in its order, also where sales of one time meet
    // at a step's edge, each sale with its own lines: their totals and item columns as the lines give them, with
    // returns, voids and products no longer on file.
    void aLongHistoryIsReadWholeAcrossItsSteps()
    {
        // kSalesPerHistoryStep is the step size the history is read in. Three sales share each
        // minute (i / 3), and one in five (i % 5 == 4) belongs to BRANCH-002. item_count
        // alternates 1 and 2, and i % 7 == 3 is voided. The statement's ? is bound to 3 ×
        // kSalesPerHistoryStep.
        WorkspaceFixture f;
        f.addProduct(QStringLiteral("P-1"), QStringLiteral("Teh"));
        // Three sales a minute, one in five of another branch; one or two lines each.
        f.sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                             "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, subtotal, total, "
                             "paid, item_count, payment_method, status) "
                             "SELECT 'S-' || i, strftime('%Y-%m-%dT%H:%M:%S', '2025-01-01', '+' || (i / 3) || "
                             "' minutes'), CASE WHEN i % 5 = 4 THEN 'BRANCH-002' ELSE 'BRANCH-001' END, 'USR-001', "
                             "1000, 1000, 1000, 1 + i % 2, 'Tunai', CASE WHEN i % 7 = 3 THEN 'VOIDED' ELSE "
                             "'COMPLETED' END FROM n"),
              {qint64(3 * kSalesPerHistoryStep)});
        // Each sale gets a P-1 line of quantity item_count + 0.5, with one returned where rowid %
        // 3 == 0. Sales with item_count 2 also get a line of P-GONE, a product not on file.
        f.sql(QStringLiteral(
            "INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, returned_quantity) "
            "SELECT id, 'P-1', item_count + 0.5, 1000, CASE WHEN rowid % 3 = 0 THEN 1 ELSE 0 END FROM sales_history "
            "UNION ALL SELECT id, 'P-GONE', 1, 1000, 0 FROM sales_history WHERE item_count = 2"));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));

        awaitTask(workspace->load());

        SalesStore sales(f.database);
        const QList<Row> rows = awaitTask(sales.salesHistory(QStringLiteral("BRANCH-001")));
        const SaleItemsBySale lines = awaitTask(saleItemsOfBranch(f.database, QStringLiteral("BRANCH-001")));
        const QList<SaleHistoryRow>& history = workspace->data().historyRows;
        // About four fifths of 3 × kSalesPerHistoryStep sales are of BRANCH-001, which is more
        // than two steps, so the read must cross at least two step edges.
        QVERIFY(rows.size() > 2 * kSalesPerHistoryStep);
        QCOMPARE(history.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(history.at(i).sale, rows.at(i));
            const QList<Row> saleLines = lines.value(rows.at(i).text(QStringLiteral("id")));
            QCOMPARE(history.at(i).lineTotals, saleLineTotals(saleLines));
            // The expected columns come from the sale's own lines, told whether the sale is
            // voided.
            QVERIFY(history.at(i).itemColumns ==
                    saleLineColumns(saleLines, rows.at(i).text(QStringLiteral("status")) == QStringLiteral("VOIDED")));
        }
    }

    // Neither sale has lines, so the columns come from the matching server row by id, trimmed ("
    // Teh " becomes "Teh", " 2 " becomes "2"). The voided sale keeps the name but shows 0.0.
    void aSaleWithoutLinesTakesItsColumnsFromTheCentralRow()
    {
        WorkspaceFixture f;
        f.addSale(QStringLiteral("S-1"), QStringLiteral("BRANCH-001"), {}, QStringLiteral("COMPLETED"), 1);
        f.addSale(QStringLiteral("S-2"), QStringLiteral("BRANCH-001"), {}, QStringLiteral("VOIDED"), 0);
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        workspace->update([](WorkspaceData& data) {
            data.serverHistoryRows = {Json{{"id", "S-1"}, {"item_names", " Teh "}, {"item_quantity", " 2 "}},
                                      Json{{"id", "S-2"}, {"item_names", "Kopi"}, {"item_quantity", "1"}}};
        });
        awaitTask(workspace->load());
        QCOMPARE(itemColumnsOf(workspace->data(), "S-1"), (SaleItemColumns{"Teh", "2"}));
        QCOMPARE(itemColumnsOf(workspace->data(), "S-2"), (SaleItemColumns{"Kopi", "0.0"}));
    }

    // A sign-in reads every list once: the full load after the core load reads only what the core load did not,
    // and the window ends with what a core load and a full load of their own give.
    void aSignInReadsEachListOnceAndShowsWhatSeparateLoadsShow()
    {
        // The separate window runs the core load and then the completing load on its own. The
        // signed-in window runs initializeWorkspace with every statement traced, and both must end
        // with equal lists and counts.
        WorkspaceFixture f;
        f.addProduct(QStringLiteral("P-1"), QStringLiteral("Teh"));
        f.addProduct(QStringLiteral("P-2"), QStringLiteral("Kopi"));
        f.addSale(QStringLiteral("S-1"), QStringLiteral("BRANCH-001"),
                  {{QStringLiteral("P-2"), 2, 0.5}, {QStringLiteral("P-1"), 1, 0}}, QStringLiteral("COMPLETED"), 3);
        f.addSale(QStringLiteral("S-2"), QStringLiteral("BRANCH-001"), {{QStringLiteral("P-1"), 3, 0}},
                  QStringLiteral("VOIDED"), 2);
        f.addSale(QStringLiteral("S-3"), QStringLiteral("BRANCH-001"), {}, QStringLiteral("COMPLETED"), 1);
        // Both windows first: opening one stores its user anew (a new PIN salt).
        const auto separate = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        const auto signedIn = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        QVERIFY(awaitTask(separate->loadCoreData()));
        awaitTask(separate->loadComplete());

        QStringList reads;
        QMutex readsGuard;
        // The trace callback gets this pair as its context, so the pair must outlive the trace,
        // which is cleared before the test leaves this scope.
        std::pair<QStringList*, QMutex*> tracing{&reads, &readsGuard};
        // The callback may run on the database's thread while the test waits, so each append takes
        // the mutex. sqlite3_sql gives the statement's text.
        const auto traced = [&tracing](Connection& c) {
            sqlite3_trace_v2(
                c.handle(), SQLITE_TRACE_STMT,
                [](unsigned, void* context, void* statement, void*) {
                    auto* traced = static_cast<std::pair<QStringList*, QMutex*>*>(context);
                    const QMutexLocker lock(traced->second);
                    traced->first->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
                    return 0;
                },
                &tracing);
        };
        // The trace is installed and removed through database.run, so it acts on the connection's
        // own handle; a zero mask with a null callback removes it.
        awaitTask(f.database.run(traced));
        awaitTask(signedIn->initializeWorkspace());
        awaitTask(f.database.run([](Connection& c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); }));

        for (const QString& list :
             {QStringLiteral("FROM products"), QStringLiteral("FROM customers"), QStringLiteral("FROM suppliers"),
              QStringLiteral("FROM cashiers"), QStringLiteral("FROM branches"), QStringLiteral("FROM audit_log"),
              QStringLiteral("FROM sales_history s")}) {
            const QMutexLocker lock(&readsGuard);
            QStringList readingIt;
            for (const QString& sql : reads) {
                // Only SELECT statements count. removeDuplicates returns how many identical texts
                // it dropped, so any statement repeated word for word fails the check for that
                // list.
                if (sql.startsWith(QLatin1String("SELECT")) && sql.contains(list))
                    readingIt.append(sql);
            }
            QVERIFY2(readingIt.removeDuplicates() == 0, qPrintable(list + QStringLiteral(" read twice")));
        }
        const WorkspaceData& a = signedIn->data();
        const WorkspaceData& b = separate->data();
        QVERIFY(a.historyRows == b.historyRows);
        QCOMPARE(a.historyRows.size(), 3);
        QVERIFY(a.productList == b.productList);
        QVERIFY(a.customerList == b.customerList);
        QVERIFY(a.userList == b.userList);
        QVERIFY(a.branchList == b.branchList);
        QVERIFY(a.supplierList == b.supplierList);
        QCOMPARE(a.pendingOutboxCount, b.pendingOutboxCount);
        QCOMPARE(a.activeBranchId, b.activeBranchId);
        verifyHistoryMatchesPerSaleReads(f, *signedIn);
    }

private:
    // The history's row of the local sale with the id; null when it has none.
    static const SaleHistoryRow* historyRowOf(const WorkspaceData& data, const char* id)
    {
        // A linear scan by the sale row's id; the pointer points into data.historyRows and stays
        // valid only while that list is unchanged.
        for (const SaleHistoryRow& row : data.historyRows) {
            if (row.sale.text(QStringLiteral("id")) == QLatin1String(id))
                return &row;
        }
        return nullptr;
    }

    // The item columns of the local sale with the id; dashes when there is none.
    static SaleItemColumns itemColumnsOf(const WorkspaceData& data, const char* id)
    {
        const SaleHistoryRow* row = historyRowOf(data, id);
        return row ? row->itemColumns : SaleItemColumns();
    }

    // The history is the one a newly opened window loads.
    static void verifyHistoryAsAFreshWindowLoadsIt(WorkspaceFixture& f, const WorkspaceData& data)
    {
        // A new window through the fixture, loaded whole from the database, is the reference the
        // reloaded history must equal.
        const auto fresh = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        awaitTask(fresh->load());
        QVERIFY(data.historyRows == fresh->data().historyRows);
    }

    // How many rows of the earlier history the later one holds as the same shared rows, in the same places.
    static qsizetype rowsKept(const QList<SaleHistoryRow>& before, const QList<SaleHistoryRow>& after)
    {
        // The count is by position and by identity: isSharedWith is true only when the reload
        // reused the earlier row rather than reading it again. An inserted row would shift every
        // later one, so the callers that use it add no sales.
        qsizetype kept = 0;
        for (qsizetype i = 0; i < before.size() && i < after.size(); ++i)
            kept += before.at(i).sale.isSharedWith(after.at(i).sale) ? 1 : 0;
        return kept;
    }

    // Every row is exactly what the history read gives, with the totals of the lines the per-sale read gives for it.
    static void verifyHistoryMatchesPerSaleReads(WorkspaceFixture& f, const Workspace& workspace)
    {
        // The reference is the store's history read for the workspace's active branch, with each
        // sale's lines read alone.
        SalesStore sales(f.database);
        const QList<Row> rows = awaitTask(sales.salesHistory(workspace.data().activeBranchId));
        QCOMPARE(workspace.data().historyRows.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // The per-sale read has no order of its own; lines are shown in the order they were written.
            QList<Row> lines = awaitTask(sales.saleItems(rows.at(i).text(QStringLiteral("id"))));
            // The lines are sorted by their id column, which follows the order they were written.
            std::sort(lines.begin(), lines.end(), [](const Row& a, const Row& b) {
                return a.integer(QStringLiteral("id")) < b.integer(QStringLiteral("id"));
            });
            QCOMPARE(workspace.data().historyRows.at(i).sale, rows.at(i));
            QCOMPARE(workspace.data().historyRows.at(i).lineTotals, saleLineTotals(lines));
        }
    }
};

TESSALY_TEST(WorkspaceLoadingTest)
#include "workspace_loading_test.moc"
