/*
 * Checks the checkout arithmetic without any UI or server: reading typed amounts, manual discounts
 * in percent or nominal mode, tax and totals, paid and change per payment method, the card fee,
 * the payment detail text, the quick cash amounts and the rule that enables confirming. The
 * helpers build a CheckoutState with a single priced line, and amountsOf feeds it through
 * linesTotal, manualDiscountOf and checkoutAmounts in that order. Each data-driven slot pairs a
 * _data table with a slot of the same name that fetches its columns with QFETCH.
 */
#include "pages/selling/checkout_amounts.h"

#include "checkout_test_support.h"
#include "support/test_registry.h"

#include <QTest>

#include <limits>

using namespace tessaly;
using namespace tessaly::testing;

// Declares std::optional<qint64> to Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// A state whose priced lines add up to `subtotal`.
CheckoutState stateOf(qint64 subtotal, const QString& method = payment_method::kCash)
{
    CheckoutState state;
    // One line worth the whole subtotal, so linesTotal returns `subtotal` unchanged.
    state.pricedLines = {cartItem(QStringLiteral("A"), subtotal)};
    state.paymentMethod = method;
    // A fixed due date keeps the credit payment detail in paymentDetails predictable.
    state.dueDate = parseIso(QStringLiteral("2024-06-01T09:30:00"));
    return state;
}

// The manual discount is weighed against the same subtotal that checkoutAmounts receives. With no
// promotion given, the quote is empty.
CheckoutAmounts amountsOf(const CheckoutState& state, std::optional<CommercialPromotionQuote> promotion = {})
{
    const qint64 subtotal = linesTotal(state.pricedLines);
    return checkoutAmounts(state, subtotal, manualDiscountOf(state.inputs.discount, state.discountMode, subtotal),
                           promotion);
}

// A card payment that passes every check.
CheckoutState completeCard(qint64 total)
{
    CheckoutState state = stateOf(total, payment_method::kCreditCard);
    // The padding on bank, approval and reference is deliberate: cardFeeLeavesTheTotal expects
    // paymentDetail to show them trimmed.
    state.inputs.bank = QStringLiteral(" BCA ");
    state.inputs.cardLastFour = QStringLiteral("1234");
    state.inputs.approvalCode = QStringLiteral(" AP77 ");
    state.inputs.reference = QStringLiteral(" EDC-9 ");
    return state;
}

}  // namespace

class CheckoutAmountsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blankAmountFieldsReadZero()
    {
        // A blank field reads as zero, not as missing, so an untouched cash field counts as 0.
        QCOMPARE(typedAmount(QStringLiteral("  ")), std::optional<qint64>(0));
        // The "Rp" prefix, the space and the dot thousands separator are all ignored.
        QCOMPARE(typedAmount(QStringLiteral("Rp 100.000")), std::optional<qint64>(100000));
        // The letter o in place of zeros makes the text unreadable, giving an empty optional
        // rather than 0.
        QCOMPARE(typedAmount(QStringLiteral("5o.ooo")), std::optional<qint64>());
    }

    void manualDiscounts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<qint64>("discount");
        // Every row weighs the discount against a subtotal of 99,999, so 150 % is capped at the
        // subtotal itself.
        QTest::newRow("150 % clamps") << "150" << kDiscountPercent << qint64(99999);
        // 15 % of 99,999 is 14,999.85, and the fraction is dropped rather than rounded.
        QTest::newRow("15 % truncates") << "15" << kDiscountPercent << qint64(14999);
        // A negative input gives no discount, in percent or nominal mode alike.
        QTest::newRow("negative percent") << "-20" << kDiscountPercent << qint64(0);
        QTest::newRow("amount") << "5000" << kDiscountNominal << qint64(5000);
        // A nominal discount larger than the subtotal is capped at the subtotal.
        QTest::newRow("amount above subtotal") << "200000" << kDiscountNominal << qint64(99999);
        QTest::newRow("negative amount") << "-5000" << kDiscountNominal << qint64(0);
        QTest::newRow("thousands dot") << "5.000" << kDiscountNominal << qint64(5000);
        // Unlike typedAmount, an unreadable discount yields 0, not an empty optional.
        QTest::newRow("not an amount") << "5o" << kDiscountNominal << qint64(0);
    }
    void manualDiscounts()
    {
        QFETCH(QString, input);
        QFETCH(QString, mode);
        QFETCH(qint64, discount);
        QCOMPARE(manualDiscountOf(input, mode, 99999), discount);
    }

    void percentOfLargeSubtotalDoesNotOverflow()
    {
        const qint64 large = std::numeric_limits<qint64>::max() - 7;
        // 100 % of a subtotal just below the qint64 maximum must come back exactly, so the
        // percentage cannot be applied by multiplying the subtotal by 100 first.
        QCOMPARE(manualDiscountOf(QStringLiteral("100"), kDiscountPercent, large), large);
        // 50 % of 101 is 50.5, truncated to 50.
        QCOMPARE(manualDiscountOf(QStringLiteral("50"), kDiscountPercent, 101), qint64(50));
    }

    void taxAndTotal()
    {
        CheckoutState state = stateOf(100000);
        state.vat = true;
        // Against 100,000 this leaves 89,999 to tax.
        state.inputs.discount = QStringLiteral("10001");
        const CheckoutAmounts amounts = amountsOf(state);
        QCOMPARE(amounts.totalDiscount, qint64(10001));
        // The tax is taken on the discounted 89,999, not on the 100,000 subtotal.
        QCOMPARE(amounts.tax, qint64(9899));
        // The total is the discounted 89,999 plus the 9,899 tax.
        QCOMPARE(amounts.total, qint64(99898));
        QCOMPARE(amounts.pointsEarned, qint64(8));  // 89,999 before tax
    }

    void discountsAddUp()
    {
        CheckoutState state = stateOf(100000);
        state.voucherCode = QStringLiteral("HEMAT");
        state.voucherDiscount = 5000;
        // The quote's third field carries the promotion discount of 2,000. Without VAT, the
        // voucher and the promotion add up to 7,000 off 100,000.
        const CheckoutAmounts amounts = amountsOf(state, CommercialPromotionQuote{QStringLiteral("P"), {}, 2000});
        QCOMPARE(amounts.voucherDiscount, qint64(5000));
        QCOMPARE(amounts.totalDiscount, qint64(7000));
        QCOMPARE(amounts.total, qint64(93000));
    }

    void paidAndChange_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<qint64>("change");
        // Every row pays against a total of 100,000. For cash, paid is the typed amount and change
        // is paid minus total.
        QTest::newRow("cash") << payment_method::kCash << "150000" << qint64(150000) << qint64(50000);
        // A short payment shows negative change rather than zero.
        QTest::newRow("cash short") << payment_method::kCash << "80000" << qint64(80000) << qint64(-20000);
        QTest::newRow("cash with thousands dots")
            << payment_method::kCash << "150.000" << qint64(150000) << qint64(50000);
        QTest::newRow("cash as shown on a chip") << payment_method::kCash << "Rp100.000" << qint64(100000) << qint64(0);
        // Credit records nothing paid, whatever sits in the cash field.
        QTest::newRow("credit") << payment_method::kCredit << "150000" << qint64(0) << qint64(0);
        // Transfer and QRIS count the total as paid without any cash input.
        QTest::newRow("transfer") << payment_method::kTransfer << "" << qint64(100000) << qint64(0);
        QTest::newRow("qris") << payment_method::kQris << "" << qint64(100000) << qint64(0);
    }
    void paidAndChange()
    {
        QFETCH(QString, method);
        QFETCH(QString, cash);
        QFETCH(qint64, paid);
        QFETCH(qint64, change);
        CheckoutState state = stateOf(100000, method);
        state.inputs.cashReceived = cash;
        const CheckoutAmounts amounts = amountsOf(state);
        QCOMPARE(amounts.paid, paid);
        QCOMPARE(amounts.change, change);
    }

    void cardFeeLeavesTheTotal()
    {
        CheckoutState state = completeCard(100000);
        state.inputs.mdrFee = QStringLiteral("2500");
        const CheckoutAmounts amounts = amountsOf(state);
        // The card fee stays out of the total, paid and change: 100,000 is still paid in full with
        // no change.
        QCOMPARE(amounts.total, qint64(100000));
        QCOMPARE(amounts.paid, qint64(100000));
        QCOMPARE(amounts.change, qint64(0));
        QCOMPARE(amounts.mdrFee, std::optional<qint64>(2500));
        // The card detail trims each input and shows only the last four digits after a mask.
        QCOMPARE(paymentDetail(state, QStringLiteral("Toko")),
                 QStringLiteral("Bank: BCA · Kartu ****1234 · Approval: AP77 · Ref EDC: EDC-9"));
        state.paymentMethod = payment_method::kCash;
        // For cash the fee reads 0 even though the fee input still holds "2500".
        QCOMPARE(amountsOf(state).mdrFee, std::optional<qint64>(0));
    }

    void paymentDetails_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("detail");
        // The reference is trimmed to "R-1", and only QRIS appends the store name given to
        // paymentDetail.
        QTest::newRow("qris") << payment_method::kQris << "Ref QRIS: R-1 · Toko Maju";
        QTest::newRow("transfer") << payment_method::kTransfer << "Ref transfer: R-1";
        QTest::newRow("credit") << payment_method::kCredit << "Jatuh tempo 2024-06-01";
        // Cash carries no payment detail at all.
        QTest::newRow("cash") << payment_method::kCash << "";
    }
    void paymentDetails()
    {
        QFETCH(QString, method);
        QFETCH(QString, detail);
        CheckoutState state = stateOf(100000, method);
        state.inputs.reference = QStringLiteral("  R-1 ");
        QCOMPARE(paymentDetail(state, QStringLiteral("Toko Maju")), detail);
    }

    void quickAmounts_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<qint64>>("amounts");
        // The exact total comes first, then larger round amounts.
        QTest::newRow("three") << qint64(123400) << QList<qint64>{123400, 130000, 150000};
        // Amounts that coincide with the total collapse into one entry, so 150,000 offers only
        // itself.
        QTest::newRow("all coincide") << qint64(150000) << QList<qint64>{150000};
        QTest::newRow("two coincide") << qint64(120000) << QList<qint64>{120000, 150000};
        // Even with nothing to pay, the list holds the total of 0.
        QTest::newRow("nothing to pay") << qint64(0) << QList<qint64>{0};
    }
    void quickAmounts()
    {
        QFETCH(qint64, total);
        QFETCH(QList<qint64>, amounts);
        QCOMPARE(quickCashAmounts(total), amounts);
    }

    void confirmRules_data()
    {
        // Each row's change is a list of key=value edits separated by semicolons, applied to a
        // complete card payment of 100,000. An empty change leaves that state untouched.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("card complete") << "" << true;
        QTest::newRow("card with three digits") << "lastFour=123" << false;
        // The card fee may equal the total but not exceed it.
        QTest::newRow("card fee above total") << "fee=100001" << false;
        QTest::newRow("card fee equal to total") << "fee=100000" << true;
        QTest::newRow("card fee below 0") << "fee=-1" << false;
        QTest::newRow("card fee with a dot") << "fee=2.500" << true;
        QTest::newRow("card fee with letters") << "fee=2.5oo" << false;
        // A fee beyond the qint64 range counts as unreadable and blocks confirming.
        QTest::newRow("card fee beyond the limit") << "fee=99999999999999999999" << false;
        QTest::newRow("discount that is no amount") << "discount=1o" << false;
        QTest::newRow("card without bank") << "bank=  " << false;
        QTest::newRow("card without approval") << "approval= " << false;
        QTest::newRow("card without EDC reference") << "reference= " << false;
        // Loading customer prices and checking a voucher each block confirming, even when every
        // field is complete.
        QTest::newRow("prices loading") << "loading" << false;
        QTest::newRow("voucher checking") << "checking" << false;
        // For cash, the amount received must cover the 100,000 total.
        QTest::newRow("cash enough") << "method=Tunai;cash=100000" << true;
        QTest::newRow("cash short") << "method=Tunai;cash=99999" << false;
        QTest::newRow("cash with thousands dots") << "method=Tunai;cash=100.000" << true;
        QTest::newRow("cash with letters") << "method=Tunai;cash=1oo.ooo" << false;
        QTest::newRow("cash blank") << "method=Tunai;cash=" << false;
        // Credit needs a customer, which the "customer" key sets.
        QTest::newRow("credit without customer") << "method=Kredit" << false;
        QTest::newRow("credit with customer") << "method=Kredit;customer" << true;
        // The transfer row passes only because completeCard already fills in a reference.
        QTest::newRow("transfer with reference") << "method=Transfer" << true;
        QTest::newRow("transfer without reference") << "method=Transfer;reference= " << false;
        // QRIS needs the receipt ticked, a reference and a non-empty image path.
        QTest::newRow("qris unticked") << "method=QRIS" << false;
        QTest::newRow("qris ticked") << "method=QRIS;ticked" << true;
        QTest::newRow("qris ticked without reference") << "method=QRIS;ticked;reference=" << false;
        QTest::newRow("qris without image path") << "method=QRIS;ticked;image=" << false;
        // The image file does not have to exist; only a blank path blocks confirming.
        QTest::newRow("qris image file gone") << "method=QRIS;ticked;image=/tidak/ada.png" << true;
    }
    void confirmRules()
    {
        QFETCH(QString, change);
        QFETCH(bool, enabled);
        CheckoutState state = completeCard(100000);
        // The default QRIS image path is non-empty, so only the "image" key can make it blank.
        QString image = QStringLiteral("/data/qris.png");
        // Bare keys such as "loading" or "ticked" act as flags. section(u'=', 1) takes everything
        // after the first '=', so "cash=" or "reference=" sets an empty value.
        for (const QString& part : change.split(u';', Qt::SkipEmptyParts)) {
            const QString key = part.section(u'=', 0, 0);
            const QString value = part.section(u'=', 1);
            if (key == QLatin1String("lastFour"))
                state.inputs.cardLastFour = value;
            else if (key == QLatin1String("fee"))
                state.inputs.mdrFee = value;
            else if (key == QLatin1String("bank"))
                state.inputs.bank = value;
            else if (key == QLatin1String("approval"))
                state.inputs.approvalCode = value;
            else if (key == QLatin1String("reference"))
                state.inputs.reference = value;
            else if (key == QLatin1String("loading"))
                state.customerPricesLoading = true;
            else if (key == QLatin1String("checking"))
                state.voucherChecking = true;
            else if (key == QLatin1String("method"))
                state.paymentMethod = value;
            else if (key == QLatin1String("cash"))
                state.inputs.cashReceived = value;
            else if (key == QLatin1String("discount"))
                state.inputs.discount = value;
            else if (key == QLatin1String("customer"))
                state.customer = customer(QStringLiteral("C1"));
            else if (key == QLatin1String("ticked"))
                state.qrisReceived = true;
            else if (key == QLatin1String("image"))
                image = value;
        }
        // The amounts are computed after all edits, so a changed discount or cash input reaches
        // canConfirmPayment.
        QCOMPARE(canConfirmPayment(state, amountsOf(state), image), enabled);
    }
};

TESSALY_TEST(CheckoutAmountsTest)

#include "checkout_amounts_test.moc"
