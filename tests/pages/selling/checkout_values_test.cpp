/*
 * Tests CheckoutValues, the working state of the checkout dialog, against the scripted server and
 * fake clock. Every fixture starts from the same cart for BRANCH-001: A at 10000 × 2 and B at 5000
 * × 1.5, a subtotal of 27500. Server answers fall due only when a test moves the clock, so each
 * test can check the state while requests are pending. The tests cover batch price resolution, its
 * five-second limit, stale answers after the customer changes or the dialog closes, voucher quotes
 * against the promotion and manual discount, and payment method switching.
 */
#include "pages/selling/checkout_values.h"

#include "checkout_test_support.h"
#include "core/app_error.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

struct Fixture {
    // Members are built in declaration order, so the clock exists before the server, and both
    // exist before the values that hold references to them.
    FakeClock clock;
    FakeCheckoutServer server{clock};
    CheckoutValues values;

    explicit Fixture(QList<Json> promotions = {})
        : values(server, clock,
                 {QStringLiteral("BRANCH-001"),
                  {cartItem(QStringLiteral("A"), 10000, 2), cartItem(QStringLiteral("B"), 5000, 1.5)},
                  std::move(promotions),
                  true})
    {
    }

    // Prices of A and B for a customer id ("" for none).
    void price(const QString& who, qint64 a, qint64 b)
    {
        // The key joins product and customer id, for example "A|C1", or "A|" with no customer.
        server.prices.insert(FakeCheckoutServer::priceKey(QStringLiteral("A"), who), a);
        server.prices.insert(FakeCheckoutServer::priceKey(QStringLiteral("B"), who), b);
    }
    QList<qint64> pricedPrices() const
    {
        QList<qint64> prices;
        for (const CartItem& line : values.state().pricedLines)
            prices << line.product.price;
        return prices;
    }
    // Moves time on and lets the answers that fell due reach the working values.
    void advance(std::chrono::milliseconds interval)
    {
        clock.advance(interval);
        QCoreApplication::processEvents();
    }
    // Picks the customer and lets the server answer.
    void pick(const Customer& who)
    {
        values.selectCustomer(who);
        advance(1s);
    }
};

}  // namespace

class CheckoutValuesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsWithTheCartAndItsInitialValues()
    {
        Fixture f;
        const CheckoutState& s = f.values.state();
        // 10000 × 2 + 5000 × 1.5 = 20000 + 7500 = 27500.
        QCOMPARE(f.values.subtotal(), qint64(27500));
        QCOMPARE(s.paymentMethod, QStringLiteral("Tunai"));
        QCOMPARE(s.discountMode, QStringLiteral("Nominal"));
        QCOMPARE(s.inputs.discount, QStringLiteral("0"));
        QCOMPARE(s.inputs.mdrFee, QStringLiteral("0"));
        // The default due date is 30 days after the fake clock's current time.
        QCOMPARE(s.dueDate, f.clock.now() + std::chrono::days(30));
        QVERIFY(s.promotionsAvailable);
    }

    void resolvesEveryLineAtOnce()
    {
        Fixture f;
        f.price(QStringLiteral("C1"), 9000, 4000);
        auto resolving = f.values.resolvePrices(customer(QStringLiteral("C1")));
        QCOMPARE(f.server.priceCalls.size(), 2);  // both asked before either answered
        // Request 1 is line B, so it carries B's quantity of 1.5 along with the branch and
        // customer.
        QCOMPARE(f.server.priceCalls[1].branchId, QStringLiteral("BRANCH-001"));
        QCOMPARE(f.server.priceCalls[1].customerId, std::optional<QString>(QStringLiteral("C1")));
        QCOMPARE(f.server.priceCalls[1].quantity, 1.5);
        // 100 ms is the server's default delay, so both answers fall due together.
        f.advance(100ms);
        const QList<CartItem> lines = awaitTask(std::move(resolving));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].product.price, qint64(9000));
        // Only the price comes from the server; the line keeps its name and quantity.
        QCOMPARE(lines[0].product.name, QStringLiteral("Produk A"));
        QCOMPARE(lines[1].quantity, 1.5);
        QCOMPARE(lines[1].product.price, qint64(4000));
    }

    void oneFailingLineFailsTheBatch()
    {
        Fixture f;
        // Only A has a no-customer price, so the lookup of "B|" throws and the whole batch fails
        // with that message.
        f.server.prices.insert(FakeCheckoutServer::priceKey(QStringLiteral("A"), {}), 9000);
        auto resolving = f.values.resolvePrices(std::nullopt);
        f.advance(100ms);
        QCOMPARE(failureOf(std::move(resolving)), QStringLiteral("Harga dari server tidak valid"));
    }

    void theBatchHasFiveSeconds()
    {
        Fixture f;
        f.price({}, 9000, 4000);
        // Both answers take 5001 ms, one past the five-second limit.
        f.server.priceDelays.insert({}, 5001ms);
        auto resolving = f.values.resolvePrices(std::nullopt);
        f.advance(4999ms);
        // At 4999 + 1 = 5000 ms the limit is reached before either answer.
        f.advance(1ms);
        QVERIFY(failureOf(std::move(resolving)).contains(QStringLiteral("timeout")));
        f.advance(1ms);  // the late answers change nothing
    }

    // The rows cover both orders in which the two customers' answers can arrive.
    void onlyTheLastChosenCustomersPricesApply_data()
    {
        QTest::addColumn<int>("delayOfA");
        QTest::addColumn<int>("delayOfB");
        QTest::newRow("A answers last") << 3000 << 1000;
        QTest::newRow("B answers last") << 1000 << 3000;
    }
    void onlyTheLastChosenCustomersPricesApply()
    {
        QFETCH(int, delayOfA);
        QFETCH(int, delayOfB);
        Fixture f;
        f.price(QStringLiteral("A1"), 8000, 3000);
        f.price(QStringLiteral("B1"), 7000, 2000);
        f.server.priceDelays.insert(QStringLiteral("A1"), std::chrono::milliseconds(delayOfA));
        f.server.priceDelays.insert(QStringLiteral("B1"), std::chrono::milliseconds(delayOfB));
        f.values.selectCustomer(customer(QStringLiteral("A1")));
        // The second pick comes before A1's prices answer, so A1's request is left pending and
        // only B1's may apply.
        f.values.selectCustomer(customer(QStringLiteral("B1")));
        QVERIFY(f.values.state().customerPricesLoading);
        f.advance(std::chrono::milliseconds(std::min(delayOfA, delayOfB)));
        // If A1 answers first, loading continues because B1 is still pending; if B1 answers first,
        // loading ends even though A1's answer is still due.
        QCOMPARE(f.values.state().customerPricesLoading, delayOfB > delayOfA);
        // Four more seconds covers the longer 3000 ms delay, so the stale A1 answer has arrived by
        // now and must not overwrite B1's prices.
        f.advance(4s);
        QCOMPARE(f.values.state().customer->id, QStringLiteral("B1"));
        QCOMPARE(f.pricedPrices(), (QList<qint64>{7000, 2000}));
        QVERIFY(!f.values.state().customerPricesLoading);
        QVERIFY(!f.values.state().pricesUnavailable);
        // Each of the two selections counts one generation.
        QCOMPARE(f.values.state().customerGeneration, 2);
    }

    void theSameCustomerAgainChangesNothing()
    {
        Fixture f;
        f.price(QStringLiteral("C1"), 8000, 3000);
        f.pick(customer(QStringLiteral("C1")));
        QSignalSpy changes(&f.values, &CheckoutValues::changed);
        f.values.selectCustomer(customer(QStringLiteral("C1")));
        f.values.selectCustomer(std::nullopt);
        f.values.selectCustomer(std::nullopt);
        // Picking C1 counted 1 and the first switch to no customer counted 2; the repeated C1 and
        // the second empty pick change nothing and emit no signal.
        QCOMPARE(f.values.state().customerGeneration, 2);
        QCOMPARE(changes.size(), 1);
        f.advance(1s);
    }

    void failedRepricingKeepsTheCartPrices()
    {
        Fixture f;
        f.price(QStringLiteral("C1"), 8000, 3000);
        f.pick(customer(QStringLiteral("C1")));
        // With no prices for C2 the batch fails, so the lines fall back to the cart prices 10000
        // and 5000 and are flagged unavailable.
        f.pick(customer(QStringLiteral("C2")));  // no prices for C2
        QCOMPARE(f.pricedPrices(), (QList<qint64>{10000, 5000}));
        QVERIFY(f.values.state().pricesUnavailable);
        QVERIFY(!f.values.state().customerPricesLoading);
    }

    void answersAfterTheDialogClosedAreDropped()
    {
        Fixture f;
        f.price(QStringLiteral("C1"), 8000, 3000);
        f.values.selectCustomer(customer(QStringLiteral("C1")));
        // The dialog closes before the 100 ms price answers fall due.
        f.values.closeDialog();
        f.advance(1s);
        QCOMPARE(f.pricedPrices(), (QList<qint64>{10000, 5000}));
    }

    void aVoucherReplacesDiscountAndPromotion()
    {
        // A fixed promotion takes 1500 off the cart.
        Fixture f(QList<Json>{fixedPromotion(QStringLiteral("P1"), 1500)});
        f.price(QStringLiteral("C1"), 10000, 5000);
        f.pick(customer(QStringLiteral("C1")));
        QCOMPARE(f.values.amounts().promotion->discount, qint64(1500));
        f.values.update([](CheckoutState& s) {
            // The padded lower-case code reaches the server trimmed and upper-cased as "HEMAT10".
            s.inputs.voucherCode = QStringLiteral("  hemat10 ");
            s.inputs.discount = QStringLiteral("2000");
            s.paymentMethod = payment_method::kQris;
            s.qrisReceived = true;
        });
        f.server.voucherDiscount = 5000;
        f.values.applyVoucher();
        QVERIFY(f.values.state().voucherChecking);
        f.advance(1s);
        QCOMPARE(f.server.voucherCalls.size(), 1);
        QCOMPARE(f.server.voucherCalls[0].code, QStringLiteral("HEMAT10"));
        QCOMPARE(f.server.voucherCalls[0].customerId, QStringLiteral("C1"));
        // C1's prices equal the cart prices, so the quoted subtotal stays 27500.
        QCOMPARE(f.server.voucherCalls[0].subtotal, qint64(27500));
        const CheckoutState& s = f.values.state();
        QCOMPARE(s.voucherCode, std::optional<QString>(QStringLiteral("HEMAT10")));
        QCOMPARE(s.inputs.discount, QStringLiteral("0"));
        QVERIFY(!s.qrisReceived);
        QVERIFY(!s.voucherChecking);
        CheckoutAmounts amounts = f.values.amounts();
        QVERIFY(!amounts.promotion);
        // 27500 − 5000 = 22500: the voucher drops the 2000 manual discount and the 1500 promotion.
        QCOMPARE(amounts.total, qint64(22500));

        // Release is local only; the promotion of 1500 applies again.
        f.values.releaseVoucher();
        QVERIFY(!f.values.state().voucherCode);
        QCOMPARE(f.values.amounts().promotion->discount, qint64(1500));
        QCOMPARE(f.server.voucherCalls.size(), 1);  // the release sends nothing
    }

    void aManualDiscountSuppressesThePromotion()
    {
        Fixture f(QList<Json>{fixedPromotion(QStringLiteral("P1"), 1500)});
        // With a manual discount of 0 the promotion applies; any discount, even 1, suppresses it.
        QVERIFY(f.values.promotionFor(payment_method::kCash, 0));
        QVERIFY(!f.values.promotionFor(payment_method::kCash, 1));
    }

    void refusedVoucherQuotes_data()
    {
        QTest::addColumn<std::optional<qint64>>("answer");
        QTest::newRow("refused") << std::optional<qint64>();
        // A negative discount or one above the 27500 subtotal is handled like a refusal.
        QTest::newRow("below 0") << std::optional<qint64>(-1);
        QTest::newRow("above the subtotal") << std::optional<qint64>(27501);
    }
    void refusedVoucherQuotes()
    {
        QFETCH(std::optional<qint64>, answer);
        Fixture f;
        f.price(QStringLiteral("C1"), 10000, 5000);
        f.pick(customer(QStringLiteral("C1")));
        f.server.voucherDiscount = answer;
        f.values.applyVoucher();
        f.advance(1s);
        QVERIFY(!f.values.state().voucherCode);
        QCOMPARE(f.values.state().voucherError,
                 std::optional<QString>(
                     QStringLiteral("Voucher belum dapat digunakan. Periksa kode, pelanggan, dan minimum belanja.")));
        // Even a bad quote leaves the total non-negative.
        QVERIFY(f.values.amounts().total >= 0);
    }

    void anotherCustomerDropsTheVoucher()
    {
        Fixture f;
        f.price(QStringLiteral("C1"), 10000, 5000);
        f.pick(customer(QStringLiteral("C1")));
        f.server.voucherDiscount = 5000;
        f.values.applyVoucher();
        f.advance(1s);
        QVERIFY(f.values.state().voucherCode);
        // Changing customer drops the applied voucher and resets its discount to 0.
        f.pick(customer(QStringLiteral("C2")));
        QVERIFY(!f.values.state().voucherCode);
        QCOMPARE(f.values.state().voucherDiscount, qint64(0));

        // A quote that answers after the customer changed is dropped.
        f.values.applyVoucher();
        // The quote is still pending when the customer is cleared, so its answer is dropped with
        // no error and no checking flag left behind.
        f.values.selectCustomer(std::nullopt);
        f.advance(1s);
        QVERIFY(!f.values.state().voucherCode);
        QVERIFY(!f.values.state().voucherError);
        QVERIFY(!f.values.state().voucherChecking);
    }

    void choosingAMethodClearsTheTickAndKeepsTheReference()
    {
        Fixture f;
        f.values.choosePaymentMethod(payment_method::kQris);
        f.values.update([](CheckoutState& s) {
            s.qrisReceived = true;
            s.inputs.reference = QStringLiteral("RQ-77");
        });
        f.values.choosePaymentMethod(payment_method::kCash);
        // Leaving QRIS and coming back clears the received tick, while the typed reference
        // survives.
        f.values.choosePaymentMethod(payment_method::kQris);
        QVERIFY(!f.values.state().qrisReceived);
        QCOMPARE(f.values.state().inputs.reference, QStringLiteral("RQ-77"));
    }
};

TESSALY_TEST(CheckoutValuesTest)

#include "checkout_values_test.moc"
