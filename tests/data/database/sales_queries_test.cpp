/*
 * Checks what the SalesStore reads back from the local database: branch summaries, sales history,
 * sale lines, upload state, card fees and open receivables. bookLedger writes a small mixed ledger
 * partly through the fixture and partly straight into the tables. makeOlderFile strips the stored
 * net quantities, so reopening has to rebuild them in steps. The expected numbers follow from the
 * booked lines and the fixture clock, which places sales booked through the fixture on the same
 * day as kToday.
 */
#include "core/app_error.h"
#include "data/database/sales_store.h"
#include "database_test_support.h"
#include "sales_test_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The clock stands at 2023-11-15 05:13:20 local time.
const QString kToday = QStringLiteral("2023-11-15T00:00:00.000");
// One minute before midnight, so B counts toward the branch totals but not toward today's revenue.
const QString kYesterdayLate = QStringLiteral("2023-11-14T23:59:00.000");

// A: today, lines 2 and 1.5 (50,000), one unit returned for 20,000 → net 2.5, revenue 30,000.
// B: yesterday 23:59, 1.5 units (12,750). C: today, voided. D: today 00:00, no lines, item_count 4, total 1,000.
// E: another branch.
void bookLedger(SalesFixture& f)
{
    f.book("A", {{"SKU-001", 2, 10000}, {"SKU-002", 1.5, 20000}});
    // The returned quantity and the return row are both written by hand, so the summary sees a
    // return without going through returnSaleItem.
    f.exec("UPDATE sale_items SET returned_quantity = 1 WHERE sale_id = 'A' AND product_id = 'SKU-001'");
    f.exec(
        "INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, quantity, refund_amount, reason, "
        "actor_id, branch_id) VALUES ('R1', 'x', 'A', 'SKU-001', 1, 20000, 'rusak', 'U', 'BRANCH-001')");
    f.book("B", {{"SKU-003", 1.5, 8500}});
    f.exec("UPDATE sales_history SET occurred_at = ? WHERE id = 'B'", {kYesterdayLate});
    f.book("C", {{"SKU-001", 1, 12500}});
    // C is moved to a time earlier today, so it would add to today's revenue if voided sales were
    // not left out.
    f.exec("UPDATE sales_history SET status = 'VOIDED', occurred_at = '2023-11-15T01:00:00.000' WHERE id = 'C'");
    // D has no lines, so its header's item_count of 4 is what the summary counts for it.
    f.exec(
        "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, payment_method) "
        "VALUES ('D', ?, 'BRANCH-001', 'USR-001', 1000, 4, 'Tunai')",
        {kToday});
    f.exec(
        "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, payment_method) "
        "VALUES ('E', ?, 'BRANCH-002', 'USR-001', 7000, 1, 'Tunai')",
        {kToday});
}

// The file as the release before the stored sale quantities left it.
void makeOlderFile(SalesFixture& f)
{
    // The index and the triggers go before the column, since SQLite refuses to drop a column that
    // other schema entries still name.
    f.exec("DROP INDEX idx_sales_history_branch_totals");
    for (const char* trigger :
         {"sales_history_net_quantity_insert", "sales_history_net_quantity_update", "sale_items_net_quantity_insert",
          "sale_items_net_quantity_update", "sale_items_net_quantity_delete"})
        f.exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
    f.exec("ALTER TABLE sales_history DROP COLUMN net_item_quantity");
    // Returned quantities are zeroed as well, so the rebuilt totals count A's full 3.5 units: 3.5
    // + 1.5 + 4 = 9.
    f.exec("UPDATE sale_items SET returned_quantity = 0");
}

}  // namespace

class SalesQueriesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void branchWithoutSales()
    {
        SalesFixture f;
        // A branch with no sales gives an all-default summary and an empty history, not an error.
        QCOMPARE(awaitTask(f.sales.salesSummary("BRANCH-001")), SalesSummary{});
        QVERIFY(awaitTask(f.sales.salesHistory("BRANCH-001")).isEmpty());
    }

    void summaryLeavesVoidedSalesOutAndTakesRefundsOff()
    {
        SalesFixture f;
        bookLedger(f);
        // Items: 2.5 + 1.5 + 4 = 8 for the branch (rounding each sale would give 9).
        QCOMPARE(awaitTask(f.sales.salesSummary("BRANCH-001")),
                 (SalesSummary{.transactions = 3, .revenue = 43'750, .itemsSold = 8, .todayRevenue = 31'000}));
        // Only E belongs to this branch. Its total of 7,000 is also today's revenue, because it
        // was written at midnight today.
        QCOMPARE(awaitTask(f.sales.salesSummary("BRANCH-002")),
                 (SalesSummary{.transactions = 1, .revenue = 7'000, .itemsSold = 1, .todayRevenue = 7'000}));
    }

    // Each sale counts its own lines however they were written: before or after the header, returned, moved to
    // another sale or deleted; a sale without lines counts its header's item count, also when that changes.
    void summaryCountsEachSaleWithItsOwnLines()
    {
        SalesFixture f;
        const auto header = [&f](const QString& id, const QString& status, const QString& branch, int itemCount) {
            // INSERT OR REPLACE lets a later call for the same id replace the header, which is how
            // B is rewritten after its line exists.
            f.exec(
                "INSERT OR REPLACE INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, "
                "payment_method, status) VALUES (?, ?, ?, 'USR-001', 1000, ?, 'Tunai', ?)",
                {id, kToday, branch, itemCount, status});
        };
        const auto line = [&f](const QString& saleId, double quantity, double returned) {
            f.exec(
                "INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, returned_quantity) "
                "VALUES (?, 'SKU-001', ?, 100, ?)",
                {saleId, quantity, returned});
        };
        // B's line is written before any header exists and still counts once the header arrives.
        line("B", 2, 0);
        header("B", "COMPLETED", "BRANCH-001", 9);
        header("AA", "COMPLETED", "BRANCH-001", 1);
        // AA has no lines, so the changed item_count of 4 is what it counts.
        f.exec("UPDATE sales_history SET item_count = 4 WHERE id = 'AA'");
        header("AB", "COMPLETED", "BRANCH-001", 3);
        line("AB", 3, 0);
        // Returning all 3 units leaves AB at 0, even though its header says 3.
        f.exec("UPDATE sale_items SET returned_quantity = 3 WHERE sale_id = 'AB'");
        // A is PENDING, not COMPLETED, and still counts as one of the 5 transactions.
        header("A", "PENDING", "BRANCH-001", 5);
        line("A", 1, 0);
        line("A", 0.25, 0);
        line("A", 8, 0);
        // The deleted line no longer counts, leaving 1 + 0.25 = 1.25.
        f.exec("DELETE FROM sale_items WHERE sale_id = 'A' AND quantity = 8");
        header("AA0", "VOIDED", "BRANCH-001", 1);
        line("AA0", 6, 0);
        header("BA", "COMPLETED", "BRANCH-002", 1);
        line("BA", 7, 0);
        header("C", "COMPLETED", "BRANCH-001", 2);
        line("C", 5, 0);
        // C loses its only line to BA, so C falls back to its item_count of 2, and BA counts 7 + 5
        // = 12.
        f.exec("UPDATE sale_items SET sale_id = 'BA' WHERE sale_id = 'C'");
        // Replacing B's header keeps counting its line of 2, not the header's 9. The branch sum of
        // 9.25 is reported as 9.
        header("B", "COMPLETED", "BRANCH-001", 9);
        // 1.25 + 4 (no lines) + 0 (all returned) + 2 + 2 (its line moved away).
        QCOMPARE(awaitTask(f.sales.salesSummary("BRANCH-001")),
                 (SalesSummary{.transactions = 5, .revenue = 5'000, .itemsSold = 9, .todayRevenue = 5'000}));
        QCOMPARE(awaitTask(f.sales.salesSummary("BRANCH-002")),
                 (SalesSummary{.transactions = 1, .revenue = 1'000, .itemsSold = 12, .todayRevenue = 1'000}));
    }

    // A file written before sales kept their net quantity gets it at the next open, counted from the lines.
    // The update of an older file fills the quantities in steps over the sales (here far apart in the file), saying
    // how far it has come after each; an open of an updated file says nothing.
    void anOlderFileGetsTheNetQuantitiesFilledIn()
    {
        SalesFixture f;
        bookLedger(f);
        // Moving B to a distant rowid spreads the sales across the file, so the fill cannot finish
        // in a single step.
        f.exec("UPDATE sales_history SET rowid = 90000 WHERE id = 'B'");
        makeOlderFile(f);
        QVERIFY(SalesFixture::toldAStepwiseUpdate(f.runOpenStepAgain()));
        // 9 rather than 8, because makeOlderFile zeroed A's returned unit.
        QCOMPARE(awaitTask(f.sales.salesSummary("BRANCH-001")).itemsSold, 9);
        // The restored triggers keep the stored quantity current: one unit returned again takes 9
        // down to 8.
        f.exec("UPDATE sale_items SET returned_quantity = 1 WHERE sale_id = 'A' AND product_id = 'SKU-001'");
        QCOMPARE(awaitTask(f.sales.salesSummary("BRANCH-001")).itemsSold, 8);
        // A second open finds nothing to update and reports nothing.
        QVERIFY(f.runOpenStepAgain().isEmpty());
    }

    // What the update of an older file has done reaches the main thread while the file opens.
    void theUpdateOfAnOlderFileIsReportedWhileItOpens()
    {
        // Declared outside the block so the callback's reference stays valid for as long as
        // reopened exists.
        QList<double> shares;
        {
            SalesFixture f;
            bookLedger(f);
            makeOlderFile(f);
            // The fixture's connection is closed first, so the reopened database finds the older
            // file and runs its update.
            f.database.close();
            LocalDatabase reopened(f.folder.platform().services, f.clock);
            reopened.setUpdateProgress([&shares](double share) {
                // Each progress report must arrive on the main thread, even though the update runs
                // elsewhere.
                QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
                shares.append(share);
            });
            awaitTask(reopened.database());
            // The last share reaching 1.0 marks the update as finished.
            EVENTUALLY_VERIFY(!shares.isEmpty() && shares.last() == 1.0);
            QCOMPARE(awaitTask(SalesStore(reopened).salesSummary("BRANCH-001")).itemsSold, 9);
        }
    }

    void historyListsEverySaleWithRefundsAndNetQuantities()
    {
        SalesFixture f;
        bookLedger(f);
        const QList<Row> history = awaitTask(f.sales.salesHistory("BRANCH-001"));
        QStringList ids;
        for (const Row& sale : history)
            ids.append(sale.text("id"));
        // Newest first: A at the clock's time, C at 01:00, D at midnight, and B yesterday. The
        // voided C is still listed.
        QCOMPARE(ids, (QStringList{"A", "C", "D", "B"}));
        const Row& a = history.first();
        QCOMPARE(a.columns().mid(0, 2), (QStringList{"id", "occurred_at"}));
        // The three derived columns come last, after the stored sale columns.
        QCOMPARE(a.columns().mid(a.size() - 3), (QStringList{"void_reason", "net_item_quantity", "refund_amount"}));
        QCOMPARE(a.integer("refund_amount"), 20000);
        QCOMPARE(a.real("net_item_quantity"), 2.5);
        QCOMPARE(history[1].text("status"), QStringLiteral("VOIDED"));
        QCOMPARE(history[2].integer("refund_amount"), 0);
        // D has no lines, so its net quantity is its item_count of 4, and with no returns its
        // refund is 0.
        QCOMPARE(history[2].integer("net_item_quantity"), 4);
    }

    void saleItemsNameTheirProducts()
    {
        SalesFixture f;
        f.book("A", {{"SKU-001", 2, 12500}, {"SKU-002", 1, 20000}});
        f.exec("DELETE FROM products WHERE id = 'SKU-002'");
        const QList<Row> items = awaitTask(f.sales.saleItems("A"));
        QCOMPARE(items.size(), 2);
        for (const Row& item : items) {
            const bool gone = item.text("product_id") == QLatin1String("SKU-002");
            // A deleted product's line falls back to the product id as its name and has no unit.
            // The other line takes its name and unit from the fixture's product.
            QCOMPARE(item.text("name"), gone ? QStringLiteral("SKU-002") : QStringLiteral("Produk Contoh A"));
            QCOMPARE(item.text("unit"), gone ? QString() : QStringLiteral("pcs"));
            // Only the presence of the cost column is checked, not its value.
            QVERIFY(item.contains("unit_cost_at_sale"));
        }
    }

    void saleItemsComeInTheOrderTheyWereStored()
    {
        SalesFixture f;
        f.book("A", {{"SKU-002", 3, 20000}, {"SKU-001", 1, 12500}, {"SKU-003", 2, 8500}});
        QStringList products;
        for (const Row& item : awaitTask(f.sales.saleItems("A")))
            products.append(item.text("product_id"));
        // Lines keep the order they were stored in, not the order of their product ids.
        QCOMPARE(products, QStringList({"SKU-002", "SKU-001", "SKU-003"}));
    }

    void uploadStateOfOneSale()
    {
        SalesFixture f;
        f.book("A", {{"SKU-001", 1, 12500}});
        QCOMPARE(awaitTask(f.sales.saleSyncStatus("A")), QStringLiteral("pending"));
        // An unknown sale gives an empty string rather than an error.
        QCOMPARE(awaitTask(f.sales.saleSyncStatus("X")), QString());
        QCOMPARE(awaitTask(f.sales.pendingSale("A")).size(), 1);
        QCOMPARE(awaitTask(f.sales.pendingSale("A")).first().text("endpoint"), QStringLiteral("/api/v1/sync/sales"));
        f.exec("UPDATE sync_queue SET status = 'synced'");
        // pendingSale needs the queue entry to be pending and to target the sales sync endpoint.
        // Failing either one gives an empty list.
        QVERIFY(awaitTask(f.sales.pendingSale("A")).isEmpty());
        f.exec("UPDATE sync_queue SET status = 'pending', endpoint = '/api/v1/other'");
        QVERIFY(awaitTask(f.sales.pendingSale("A")).isEmpty());
    }

    void cardFeesOfAPeriodIncludeTheWholeLastDay()
    {
        SalesFixture f;
        const auto fee = [&f](const QString& id, const QString& at, const QString& branch) {
            f.exec(
                "INSERT INTO merchant_card_fees (id, sale_id, branch_id, occurred_at, gross_amount, fee_amount, "
                "actor_id) VALUES (?, ?, ?, ?, 100, 1, 'U')",
                {id, QString("S-" + id), branch, at});
        };
        // Entries sit just before, at the start of, at the end of and just after the period, plus
        // one in another branch.
        fee("before", "2024-04-30T23:59:59.999", "BRANCH-001");
        fee("first", "2024-05-01T00:00:00.000", "BRANCH-001");
        fee("last", "2024-05-31T23:59:00.000", "BRANCH-001");
        fee("after", "2024-06-01T00:00:00.000", "BRANCH-001");
        fee("elsewhere", "2024-05-10T10:00:00.000", "BRANCH-002");

        // The end date comes before the start date. The whole last day is included, the following
        // midnight is not, and results come newest first.
        const QList<Row> fees = awaitTask(f.sales.merchantCardFees("BRANCH-001", "2024-05-31", "2024-05-01"));
        QCOMPARE(fees.size(), 2);
        QCOMPARE(fees[0].text("id"), QStringLiteral("last"));
        QCOMPARE(fees[1].text("id"), QStringLiteral("first"));
        // Text that is not a date is refused with a FormatError.
        QVERIFY_THROWS_EXCEPTION(FormatError,
                                 awaitTask(f.sales.merchantCardFees("BRANCH-001", "akhir bulan", "2024-05-01")));

        awaitTask(f.sales.markMerchantCardFeeSynced("last"));
        // An unknown id raises no error and changes no row, so 4 of the 5 fees stay pending.
        awaitTask(f.sales.markMerchantCardFeeSynced("unknown"));
        QCOMPARE(f.rows("SELECT sync_status FROM merchant_card_fees WHERE id = 'last'").first().text("sync_status"),
                 QStringLiteral("synced"));
        QCOMPARE(
            f.rows("SELECT COUNT(*) AS n FROM merchant_card_fees WHERE sync_status = 'pending'").first().integer("n"),
            4);
    }

    void openReceivablesNameTheirParty()
    {
        SalesFixture f;
        f.addCustomer("C1", "Budi");
        // A supplier with the customer's id checks that names are looked up by party type, not by
        // id alone.
        f.exec("INSERT INTO suppliers (id, name) VALUES ('C1', 'Pemasok Sama Id')");
        const auto receivable = [&f](const QString& id, const QString& type, const QString& party,
                                     const QString& status, const QString& createdAt) {
            f.exec(
                "INSERT INTO receivables (id, party_type, party_id, source_type, source_id, amount, status, "
                "created_at) VALUES (?, ?, ?, 'SALE', 'S', 100, ?, ?)",
                {id, type, party, status, createdAt});
        };
        receivable("customer", "CUSTOMER", "C1", "open", "2024-05-02");
        receivable("supplier", "SUPPLIER", "C1", "open", "2024-05-03");
        receivable("unknown", "CUSTOMER", "C9", "open", "2024-05-01");
        // The partial receivable is left out, so only rows with status open are listed.
        receivable("partial", "CUSTOMER", "C1", "partial", "2024-05-04");

        QList<QStringList> seen;
        for (const Row& open : awaitTask(f.sales.openReceivables()))
            seen.append({open.text("id"), open.text("party_name")});
        // The newest created come first, and a party missing from its table is named by its id.
        QCOMPARE(seen, (QList<QStringList>{{"supplier", "Pemasok Sama Id"}, {"customer", "Budi"}, {"unknown", "C9"}}));
    }
};

TESSALY_TEST(SalesQueriesTest)
#include "sales_queries_test.moc"
