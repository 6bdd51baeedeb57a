#include "data/database/sale_history_items.h"
#include "data/database/sale_changes.h"
#include "data/database/sales_history_query.h"
#include "sales_test_fixture.h"
#include "support/test_registry.h"

#include <QTest>

#include <algorithm>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The lines of one sale read alone, in the order they were written.
QList<Row> linesOf(SalesFixture& f, const QString& saleId)
{
    QList<Row> lines = awaitTask(f.sales.saleItems(saleId));
    std::sort(lines.begin(), lines.end(), [](const Row& a, const Row& b) { return a.integer("id") < b.integer("id"); });
    return lines;
}

QStringList saleIdsOf(const QList<Row>& lines)
{
    QStringList ids;
    for (const Row& line : lines)
        ids.append(line.text("sale_id"));
    return ids;
}

}  // namespace

class SaleHistoryItemsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The lines read together carry the same columns, in the same order and with the same values, as the lines of
    // each sale read alone: a renamed product shows its new name, a removed one its id and no unit.
    void linesMatchTheLinesOfEachSale()
    {
        SalesFixture f;
        f.book("A", {{"SKU-001", 2, 12500}, {"SKU-002", 1.5, 20000}});
        f.book("B", {{"SKU-003", 1, 8500}, {"SKU-001", 1, 12500}});
        f.book("C", {{"SKU-002", 1, 20000}});
        f.exec("UPDATE sales_history SET branch_id = 'BRANCH-002' WHERE id = 'C'");
        f.exec("UPDATE products SET name = 'Teh Botol', unit = 'btl' WHERE id = 'SKU-001'");
        f.exec("DELETE FROM products WHERE id = 'SKU-003'");

        const SaleItemsBySale branch = awaitTask(saleItemsOfBranch(f.database, "BRANCH-001"));
        QCOMPARE(branch.size(), 2);
        for (const QString& sale : {QStringLiteral("A"), QStringLiteral("B")})
            QCOMPARE(branch.value(sale), linesOf(f, sale));
        const Row gone = branch.value("B").first();
        QCOMPARE(gone.text("name"), QStringLiteral("SKU-003"));
        QCOMPARE(gone.text("unit"), QString());
        QCOMPARE(branch.value("B").last().text("name"), QStringLiteral("Teh Botol"));

        QList<Row> chosen = f.sql([](Connection& c) {
            return readSaleLines(c, saleHistoryFilter("BRANCH-002", QStringList{"C", "A", "MISSING"}));
        });
        const ProductLabels labels = f.sql([](Connection& c) { return readProductLabels(c); });
        for (Row& line : chosen)
            labelSaleLine(line, labels);
        QCOMPARE(chosen, linesOf(f, "C"));
    }

    // Lines come in the order of the history rows (newest first, the last stored first at the same time), so each
    // sale's lines follow those of the sale listed before it.
    void linesFollowTheOrderOfTheHistory()
    {
        SalesFixture f;
        f.book("OLD", {{"SKU-001", 1, 12500}});
        f.clock.advance(std::chrono::minutes(5));
        f.book("SAME-2", {{"SKU-002", 1, 20000}, {"SKU-001", 1, 12500}});
        f.book("SAME-1", {{"SKU-003", 1, 8500}});
        const auto [sales, lines] = f.sql([](Connection& c) {
            const SaleHistoryFilter filter = saleHistoryFilter("BRANCH-001", std::nullopt);
            return std::pair(querySalesHistory(c, filter).rows, readSaleLines(c, filter));
        });
        QStringList saleOrder;
        for (const Row& sale : sales)
            saleOrder.append(sale.text("id"));
        QCOMPARE(saleOrder, (QStringList{"SAME-1", "SAME-2", "OLD"}));
        QCOMPARE(saleIdsOf(lines), (QStringList{"SAME-1", "SAME-2", "SAME-2", "OLD"}));
    }

    // Labels read earlier are brought up to date from the products written since: what a whole read gives, and the
    // same shared labels when no name or unit changed.
    void labelsFollowTheProductsWrittenSince_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("relabelled");
        QTest::newRow("renamed") << "UPDATE products SET name = 'Teh Botol' WHERE id = 'SKU-001'" << true;
        QTest::newRow("new unit") << "UPDATE products SET unit = 'btl' WHERE id = 'SKU-002'" << true;
        QTest::newRow("price only") << "UPDATE products SET price = 13000 WHERE id = 'SKU-001'" << false;
        QTest::newRow("same name saved again") << "UPDATE products SET name = name" << false;
        QTest::newRow("added") << "INSERT INTO products (id, name, price) VALUES ('SKU-NEW', 'Kopi', 5000)" << true;
        QTest::newRow("saved through an upsert")
            << "INSERT INTO products (id, name, price) VALUES ('SKU-001', 'Teh Tarik', 12500) "
               "ON CONFLICT(id) DO UPDATE SET name = excluded.name"
            << true;
        QTest::newRow("deleted") << "DELETE FROM products WHERE id = 'SKU-003'" << true;
        QTest::newRow("id changed") << "UPDATE products SET id = 'SKU-009' WHERE id = 'SKU-003'" << true;
    }

    void labelsFollowTheProductsWrittenSince()
    {
        QFETCH(QString, write);
        QFETCH(bool, relabelled);
        SalesFixture f;
        ProductLabels labels;
        const ChangeMark first = f.sql([&labels](Connection& c) { return refreshProductLabels(c, labels, {}); });
        QCOMPARE(labels, f.sql([](Connection& c) { return readProductLabels(c); }));
        const ProductLabels earlier = labels;

        f.exec(write);
        const ChangeMark next =
            f.sql([&labels, first](Connection& c) { return refreshProductLabels(c, labels, first); });

        QCOMPARE(labels, f.sql([](Connection& c) { return readProductLabels(c); }));
        QCOMPARE(!labels.isSharedWith(earlier), relabelled);
        QCOMPARE(next.epoch, first.epoch);
    }

    // Every write to a sale's row, its lines or its returns records the sale once more; the record belongs to the
    // connection and is not part of the file.
    void writesToASaleAreRecorded()
    {
        SalesFixture f;
        f.book("A", {{"SKU-001", 2, 12500}});
        f.book("B", {{"SKU-002", 1, 20000}});
        const SaleChangeMark start = f.sql([](Connection& c) { return trackSaleChanges(c); });
        QVERIFY(!start.epoch.isEmpty());
        QCOMPARE(f.sql([](Connection& c) { return trackSaleChanges(c); }), start);

        const auto changedSince = [&f](qint64 revision) {
            QStringList ids = f.sql([revision](Connection& c) { return salesChangedAfter(c, revision); });
            ids.sort();
            return ids;
        };
        struct Write {
            const char* statement;
            QStringList changed;
        };
        const Write writes[] = {
            {"UPDATE sales_history SET sync_status = 'synced' WHERE id = 'A'", {"A"}},
            {"UPDATE sale_items SET returned_quantity = 1 WHERE sale_id = 'B'", {"B"}},
            {"INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, quantity, refund_amount, reason, "
             "actor_id, branch_id) VALUES ('R-1', '2023-11-15T05:13:20', 'A', 'SKU-001', 1, 12500, 'rusak', "
             "'USR-001', 'BRANCH-001')",
             {"A"}},
            {"UPDATE sales_history SET id = 'A2' WHERE id = 'A'", {"A", "A2"}},
            {"DELETE FROM sale_items WHERE sale_id = 'B'", {"B"}},
            {"DELETE FROM sales_history WHERE id = 'B'", {"B"}},
        };
        for (const Write& write : writes) {
            const SaleChangeMark before = f.sql([](Connection& c) { return trackSaleChanges(c); });
            f.exec(QString::fromLatin1(write.statement));
            QCOMPARE(changedSince(before.revision), write.changed);
        }
        QCOMPARE(changedSince(start.revision), (QStringList{"A", "A2", "B"}));
        QCOMPARE(f.count("sqlite_master WHERE name LIKE '%sale_change%'"), 0);

        // A trigger gone with its table: writes may have gone unrecorded, so readers must read everything anew.
        f.exec("DROP TRIGGER temp.sale_changes_sale_items_insert");
        const SaleChangeMark restarted = f.sql([](Connection& c) { return trackSaleChanges(c); });
        QVERIFY(restarted.epoch != start.epoch);
        f.exec("UPDATE sale_items SET quantity = 3 WHERE sale_id = 'A'");
        QCOMPARE(changedSince(restarted.revision), QStringList{"A"});
    }
};

TESSALY_TEST(SaleHistoryItemsTest)
#include "sale_history_items_test.moc"
