/*
 * Tests Cart, which keeps one line per product id in the order the products first arrived. add and
 * decrease step the quantity by one, and setQuantity sets it outright. Every change stores the
 * product passed in, so the line's price follows the latest call. A line whose quantity falls to
 * zero or below is removed, and adding its product again puts it last. Line subtotals are rounded
 * before they are summed, and sums stop one past kRupiahAmountLimit in either sign. items()
 * returns a snapshot of CartLine handles that compare by identity, so an earlier snapshot can tell
 * when lines were replaced.
 */
#include "domain/cart.h"
#include "domain/rupiah_amount.h"
#include "support/test_registry.h"

#include <QTest>

#include <limits>

using namespace tessaly;

namespace {

// Builds a product with only the id, the name and the price set.
Product product(const QString& id, qint64 price)
{
    Product made;
    made.id = id;
    made.name = QStringLiteral("Produk ") + id;
    made.price = price;
    return made;
}

// Lists ids in cart order, so comparisons check both membership and position.
QStringList productIdsOf(const QList<CartLine>& lines)
{
    QStringList ids;
    for (const CartLine& line : lines)
        ids << line->product.id;
    return ids;
}

}  // namespace

class CartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyCart()
    {
        const Cart cart;
        QVERIFY(cart.isEmpty());
        // An empty cart totals 0 rupiah and 0.0 items.
        QCOMPARE(cart.total(), 0);
        QCOMPARE(cart.totalItems(), 0.0);
        QVERIFY(cart.items().isEmpty());
    }

    void addingRaisesTheLineInPlace()
    {
        Cart cart;
        cart.add(product("A", 1000));
        QCOMPARE(cart.items().first()->quantity, 1.0);
        cart.add(product("B", 500));
        // Adding A again raises its first line in place: A stays ahead of B, and 2 × 1000 + 500 =
        // 2500 over 3 items.
        cart.add(product("A", 1000));
        QCOMPARE(productIdsOf(cart.items()), QStringList({"A", "B"}));
        QCOMPARE(cart.items().first()->quantity, 2.0);
        QCOMPARE(cart.total(), 2500);
        QCOMPARE(cart.totalItems(), 3.0);
    }

    void everyChangeCarriesTheProductPassedIn()
    {
        Cart cart;
        cart.add(product("A", 1000));
        // The second add stores the 1,200 price, so both units are charged at it: 2400.
        cart.add(product("A", 1200));
        QCOMPARE(cart.items().first()->product.price, 1200);
        QCOMPARE(cart.total(), 2400);
        // One unit is left and priced at the 900 passed here, then setQuantity charges 2 × 800 =
        // 1600.
        cart.decrease(product("A", 900));
        QCOMPARE(cart.total(), 900);
        cart.setQuantity(product("A", 800), 2);
        QCOMPARE(cart.total(), 1600);
    }

    void decreasing()
    {
        Cart cart;
        cart.add(product("A", 1000));
        const QList<CartLine> before = cart.items();
        // Decreasing a product that is not in the cart changes nothing.
        cart.decrease(product("Z", 1));
        QCOMPARE(cart.items(), before);

        cart.decrease(product("A", 1000));
        QVERIFY(cart.isEmpty());

        cart.setQuantity(product("B", 1000), 1.5);
        // Decreasing subtracts one even from a fractional quantity: 1.5 becomes 0.5, then −0.5
        // removes the line.
        cart.decrease(product("B", 1000));
        QCOMPARE(cart.items().first()->quantity, 0.5);
        cart.decrease(product("B", 1000));
        QVERIFY(cart.isEmpty());
    }

    void settingAQuantity_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<double>("quantityOfB");
        QTest::newRow("zero removes") << 0.0 << QStringList({"A", "C"}) << 0.0;
        QTest::newRow("negative removes") << -2.0 << QStringList({"A", "C"}) << 0.0;
        // A fractional quantity is stored as given, and B keeps its place between A and C.
        QTest::newRow("fraction kept exactly, in place") << 2.75 << QStringList({"A", "B", "C"}) << 2.75;
    }
    void settingAQuantity()
    {
        QFETCH(double, quantity);
        QFETCH(QStringList, ids);
        QFETCH(double, quantityOfB);
        Cart cart;
        cart.add(product("A", 1));
        cart.add(product("B", 1));
        cart.add(product("C", 1));
        cart.setQuantity(product("B", 1), quantity);
        QCOMPARE(productIdsOf(cart.items()), ids);
        QCOMPARE(cart.totalItems(), 2.0 + quantityOfB);
    }

    void settingAQuantityOfANewProduct()
    {
        Cart cart;
        cart.add(product("A", 1));
        // A zero quantity for a product not yet in the cart adds no line; a positive one appends
        // it.
        cart.setQuantity(product("B", 1), 0);
        QCOMPARE(productIdsOf(cart.items()), QStringList({"A"}));
        cart.setQuantity(product("B", 1), 3);
        QCOMPARE(productIdsOf(cart.items()), QStringList({"A", "B"}));
    }

    void removedAndAddedAgainGoesLast()
    {
        Cart cart;
        cart.add(product("A", 1));
        cart.add(product("B", 1));
        cart.decrease(product("A", 1));
        cart.add(product("A", 1));
        // A was removed, so adding it again places it after B.
        QCOMPARE(productIdsOf(cart.items()), QStringList({"B", "A"}));
        cart.clear();
        QVERIFY(cart.isEmpty());
    }

    void sumsStopOnePastTheRupiahLimit_data()
    {
        QTest::addColumn<qint64>("priceOfA");
        QTest::addColumn<double>("quantityOfB");
        QTest::addColumn<qint64>("total");
        // 9,999,999,999,000 for A plus 1,000 for B lands exactly on kRupiahAmountLimit.
        QTest::newRow("at the limit") << qint64(9'999'999'999'000) << 1.0 << kRupiahAmountLimit;
        // Two lines of 9,999,999,999,001 pass the limit, so the sum stops at kRupiahAmountLimit +
        // 1.
        QTest::newRow("two lines past it") << qint64(9'999'999'999'001) << 1.0 << kRupiahAmountLimit + 1;
        QTest::newRow("two lines of the largest qint64")
            << std::numeric_limits<qint64>::max() << 1.0 << kRupiahAmountLimit + 1;
        // Negative sums stop one past the limit on the negative side.
        QTest::newRow("two lines of the smallest qint64")
            << std::numeric_limits<qint64>::min() << 1.0 << -(kRupiahAmountLimit + 1);
        // A 1e300 quantity at 1 rupiah overflows any integer subtotal, and the total is still held
        // at limit + 1.
        QTest::newRow("a quantity of 1e300") << qint64(1) << 1e300 << kRupiahAmountLimit + 1;
    }
    void sumsStopOnePastTheRupiahLimit()
    {
        QFETCH(qint64, priceOfA);
        QFETCH(double, quantityOfB);
        QFETCH(qint64, total);
        Cart cart;
        cart.add(product("A", priceOfA));
        // B costs 1,000 only in the at-the-limit row; otherwise both lines cost priceOfA.
        cart.setQuantity(product("B", priceOfA == 9'999'999'999'000 ? 1000 : priceOfA), quantityOfB);
        QCOMPARE(cart.total(), total);
        QList<CartItem> lines;
        for (const CartLine& line : cart.items())
            lines.append(*line);
        // linesTotal over copies of the lines must give the same capped sum as the cart.
        QCOMPARE(linesTotal(lines), total);
    }

    void linesRoundBeforeTheyAreAdded_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("subtotal");
        QTest::newRow("0.333 x 1,000") << 0.333 << qint64(1000) << qint64(333);
        // 0.3335 × 1000 = 333.5 rounds up to 334.
        QTest::newRow("0.3335 x 1,000 rounds up") << 0.3335 << qint64(1000) << qint64(334);
        // 0.5 × 3 = 1.5 rounds to 2 per line.
        QTest::newRow("0.5 x 3") << 0.5 << qint64(3) << qint64(2);
    }
    void linesRoundBeforeTheyAreAdded()
    {
        QFETCH(double, quantity);
        QFETCH(qint64, price);
        QFETCH(qint64, subtotal);
        Cart cart;
        cart.setQuantity(product("A", price), quantity);
        QCOMPARE(cart.items().first()->subtotal(), subtotal);

        cart.setQuantity(product("B", price), quantity);
        // Two equal lines total twice the rounded subtotal: for 0.5 × 3 that is 4, where summing
        // before rounding would give 3.
        QCOMPARE(cart.total(), 2 * subtotal);
    }

    void itemsIsASnapshotWhoseLinesCompareByIdentity()
    {
        Cart cart;
        cart.add(product("A", 1000));
        cart.add(product("B", 2000));
        const QList<CartLine> snapshot = cart.items();
        QCOMPARE(cart.items(), snapshot);

        // Same quantities again, but new lines: a checkout holding the snapshot sees that the cart changed.
        cart.add(product("A", 1000));
        // Adding and then decreasing A leaves the same quantity but a new line.
        cart.decrease(product("A", 1000));
        // The snapshot's own line still reads 1.0, so changes replace lines rather than alter the
        // ones already handed out.
        QCOMPARE(snapshot.first()->quantity, 1.0);
        QVERIFY(cart.items() != snapshot);
        QVERIFY(cart.items().first() != snapshot.first());
        // B's line was not touched, so it is still the same object as in the snapshot.
        QVERIFY(cart.items().last() == snapshot.last());

        cart.clear();
        // Clearing the cart does not shrink a snapshot taken earlier.
        QCOMPARE(snapshot.size(), 2);
    }
};

TESSALY_TEST(CartTest)
#include "cart_test.moc"
