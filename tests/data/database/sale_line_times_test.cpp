#include "data/database/sqlite/connection.h"
#include "sales_test_fixture.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kLater = QStringLiteral("2023-11-15T06:00:00.000");

void header(SalesFixture& f, const QString& id, const QString& occurredAt)
{
    f.exec(
        "INSERT OR REPLACE INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, "
        "payment_method) VALUES (?, ?, 'BRANCH-001', 'USR-001', 1000, 1, 'Tunai')",
        {id, occurredAt});
}

void line(SalesFixture& f, const QString& saleId)
{
    f.exec("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES (?, 'SKU-001', 1, 100)",
           {saleId});
}

// The lines whose time is not their sale's (a line without a sale has none), as "line id: sale".
QStringList linesOffTheirSaleTime(SalesFixture& f)
{
    QStringList off;
    for (const Row& row : f.rows("SELECT i.id, i.sale_id FROM sale_items i LEFT JOIN sales_history s "
                                 "ON s.id = i.sale_id WHERE i.sold_at IS NOT s.occurred_at ORDER BY i.id"))
        off.append(QStringLiteral("%1: %2").arg(row.integer("id")).arg(row.text("sale_id")));
    return off;
}

}  // namespace

class SaleLineTimesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each line carries its sale's time however the two were written: a recorded sale, a line before its header, a
    // sale given another time or replaced, a line moved to another sale or written with another time.
    void eachLineCarriesItsSaleTime()
    {
        SalesFixture f;
        f.book("A", {{"SKU-001", 2, 12500}, {"SKU-002", 1, 20000}});
        line(f, "B");
        header(f, "B", "2023-11-14T23:59:00.000");
        header(f, "C", "2023-11-01T08:00:00.000");
        line(f, "C");
        f.exec("UPDATE sales_history SET occurred_at = ? WHERE id = 'C'", {kLater});
        header(f, "D", "2023-10-01T08:00:00.000");
        line(f, "D");
        header(f, "D", "2023-11-02T08:00:00.000");
        f.exec("UPDATE sale_items SET sale_id = 'B' WHERE sale_id = 'A' AND product_id = 'SKU-002'");
        f.exec("UPDATE sale_items SET sold_at = '2000-01-01T00:00:00.000' WHERE sale_id = 'C'");
        line(f, "NO-SALE");
        QCOMPARE(linesOffTheirSaleTime(f), QStringList());
        QCOMPARE(f.rows("SELECT sold_at FROM sale_items WHERE sale_id = 'C'").first().text("sold_at"), kLater);
        QVERIFY(f.rows("SELECT sold_at FROM sale_items WHERE sale_id = 'NO-SALE'").first().isNull("sold_at"));
    }

    // A file written before lines kept their sale's time gets it at the next open, in steps over the lines (here far
    // apart in the file) that say how far it has come; an open of an updated file says nothing.
    void anOlderFileGetsTheLineTimesFilledIn()
    {
        SalesFixture f;
        f.book("A", {{"SKU-001", 2, 12500}});
        header(f, "B", kLater);
        line(f, "B");
        line(f, "NO-SALE");
        f.exec("UPDATE sale_items SET id = 190000 WHERE sale_id = 'B'");
        for (const char* trigger : {"sale_items_sold_at_insert", "sale_items_sold_at_update",
                                    "sales_history_sold_at_insert", "sales_history_sold_at_update"})
            f.exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
        f.exec("DROP INDEX idx_sale_items_period_lines");
        f.exec("ALTER TABLE sale_items DROP COLUMN sold_at");

        QVERIFY(SalesFixture::toldAStepwiseUpdate(f.runOpenStepAgain()));
        QCOMPARE(linesOffTheirSaleTime(f), QStringList());
        QCOMPARE(f.count("sale_items"), 3);
        f.exec("UPDATE sales_history SET occurred_at = '2023-11-15T07:00:00.000' WHERE id = 'B'");
        QCOMPARE(linesOffTheirSaleTime(f), QStringList());

        QVERIFY(f.runOpenStepAgain().isEmpty());
    }
};

TESSALY_TEST(SaleLineTimesTest)

#include "sale_line_times_test.moc"
