#include "data/database/sale_history_items.h"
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
        const ProductLabels labels = awaitTask(productLabels(f.database));

        const SaleItemsBySale branch = awaitTask(saleItemsOfBranch(f.database, "BRANCH-001", labels));
        QCOMPARE(branch.size(), 2);
        for (const QString& sale : {QStringLiteral("A"), QStringLiteral("B")})
            QCOMPARE(branch.value(sale), linesOf(f, sale));
        const Row gone = branch.value("B").first();
        QCOMPARE(gone.text("name"), QStringLiteral("SKU-003"));
        QCOMPARE(gone.text("unit"), QString());
        QCOMPARE(branch.value("B").last().text("name"), QStringLiteral("Teh Botol"));

        const SaleItemsBySale chosen = awaitTask(saleItemsOfSales(f.database, {"C", "MISSING"}, labels));
        QCOMPARE(QStringList(chosen.keys()), QStringList{"C"});
        QCOMPARE(chosen.value("C"), linesOf(f, "C"));
        QVERIFY(awaitTask(saleItemsOfSales(f.database, {}, labels)).isEmpty());
    }
};

TESSALY_TEST(SaleHistoryItemsTest)
#include "sale_history_items_test.moc"
