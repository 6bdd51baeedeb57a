/*
 * Turns the payment dialog's typed fields and the checkout state into a sale's amounts, its stored
 * payment detail, the quick cash buttons and the confirm rule. Every typed number goes through
 * typedAmount, so a blank field reads as 0 and an unparsable one as none. manualDiscountOf feeds
 * checkoutAmounts, and canConfirmPayment reads that result together with the raw inputs. All
 * amounts are whole rupiah in qint64, and none of these functions keeps state of its own.
 */
#include "pages/selling/checkout_amounts.h"

#include "core/app_locale.h"
#include "core/text_format.h"

#include <algorithm>

namespace tessaly {

namespace payment_method {

QStringList all()
{
    return {kCash, kQris, kDebitCard, kCreditCard, kTransfer, kCredit};
}

bool isCard(const QString& method)
{
    return method == kDebitCard || method == kCreditCard;
}

}  // namespace payment_method

namespace {

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Rounds up to the next multiple of step and leaves exact multiples alone: 123,400 to 10,000 has
// rest 3,400 and gives 130,000, while 120,000 stays. A negative amount has a rest of zero or below
// and comes back unchanged.
qint64 roundedUpTo(qint64 amount, qint64 step)
{
    const qint64 rest = amount % step;
    return rest <= 0 ? amount : amount - rest + step;
}

}  // namespace

// A blank field is 0 rather than none, so clearing a field never blocks the payment.
std::optional<qint64> typedAmount(const QString& text)
{
    return isBlank(text) ? std::optional<qint64>(0) : parseTypedRupiah(text);
}

QString notAnAmountMessage()
{
    return tx(QStringLiteral("Bukan nominal rupiah; contoh 100.000"),
              QStringLiteral("Not a rupiah amount; e.g. 100.000"));
}

qint64 manualDiscountOf(const QString& input, const QString& mode, qint64 subtotal)
{
    // Input that is no amount counts as 0 here; canConfirmPayment blocks it on its own.
    const qint64 typed = typedAmount(input).value_or(0);
    if (mode == kDiscountPercent) {
        // p × s ÷ 100 without forming p × s: s = 100q + r gives p·q + p·r ÷ 100.
        const qint64 percent = std::clamp<qint64>(typed, 0, 100);
        // Example: p = 15, s = 123,456 gives 15 × 1,234 + 15 × 56 ÷ 100 = 18,510 + 8 = 18,518, the
        // same as 1,851,840 ÷ 100 truncated.
        return percent * (subtotal / 100) + percent * (subtotal % 100) / 100;
    }
    // Nominal mode caps the discount at the subtotal, and a negative subtotal caps it at 0.
    return std::clamp<qint64>(typed, 0, std::max<qint64>(subtotal, 0));
}

CheckoutAmounts checkoutAmounts(const CheckoutState& state, qint64 subtotal, qint64 manualDiscount,
                                std::optional<CommercialPromotionQuote> promotion)
{
    CheckoutAmounts amounts;
    amounts.subtotal = subtotal;
    amounts.manualDiscount = manualDiscount;
    amounts.promotion = std::move(promotion);
    // A quoted voucher discount counts only while a voucher code is applied, so a leftover quote
    // after removal adds nothing.
    amounts.voucherDiscount = state.voucherCode ? state.voucherDiscount : 0;
    amounts.totalDiscount =
        manualDiscount + amounts.voucherDiscount + (amounts.promotion ? amounts.promotion->discount : 0);
    const qint64 taxable = subtotal - amounts.totalDiscount;
    // VAT is 11 percent of the amount after all discounts, truncated: taxable 100,005 gives
    // 11,000.
    amounts.tax = state.vat ? taxable * 11 / 100 : 0;
    amounts.total = taxable + amounts.tax;

    const QString& method = state.paymentMethod;
    // Cash pays what was typed (an unparsable field as 0), credit pays nothing now, and every
    // other method pays exactly the total, so its change is 0.
    if (method == payment_method::kCash)
        amounts.paid = typedAmount(state.inputs.cashReceived).value_or(0);
    else if (method == payment_method::kCredit)
        amounts.paid = 0;
    else
        amounts.paid = amounts.total;
    // Cash change goes negative while the cash received is short; canConfirmPayment refuses that
    // case.
    amounts.change = method == payment_method::kCredit ? 0 : amounts.paid - amounts.total;
    // An unparsable card fee stays none so the confirm rule can block it; every non-card method
    // carries 0.
    amounts.mdrFee = payment_method::isCard(method) ? typedAmount(state.inputs.mdrFee) : std::optional<qint64>(0);
    // One point per full 10,000 of the discounted pre-tax amount, clamped to 0..subtotal: taxable
    // 95,000 earns 9 points.
    amounts.pointsEarned = std::clamp<qint64>(taxable, 0, std::max<qint64>(subtotal, 0)) / 10'000;
    return amounts;
}

QString paymentDetail(const CheckoutState& state, const QString& qrisMerchantName)
{
    const QString& method = state.paymentMethod;
    const CheckoutInputs& in = state.inputs;
    // Text fields are trimmed before storing, except the card's last four digits. Cash and any
    // unknown method store an empty detail.
    if (method == payment_method::kQris)
        return QStringLiteral("Ref QRIS: ") + in.reference.trimmed() + QStringLiteral(" · ") + qrisMerchantName;
    if (payment_method::isCard(method)) {
        return QStringLiteral("Bank: ") + in.bank.trimmed() + QStringLiteral(" · Kartu ****") + in.cardLastFour +
               QStringLiteral(" · Approval: ") + in.approvalCode.trimmed() + QStringLiteral(" · Ref EDC: ") +
               in.reference.trimmed();
    }
    if (method == payment_method::kTransfer)
        return QStringLiteral("Ref transfer: ") + in.reference.trimmed();
    if (method == payment_method::kCredit)
        return QStringLiteral("Jatuh tempo ") + toIsoLocal(state.dueDate).left(10);
    return {};
}

QList<qint64> quickCashAmounts(qint64 total)
{
    QList<qint64> amounts;
    // Example: total 123,400 offers 123,400, 130,000 and 150,000; total 150,000 offers only
    // 150,000, because both roundings repeat it.
    for (const qint64 amount : {total, roundedUpTo(total, 10'000), roundedUpTo(total, 50'000)}) {
        if (amount >= total && !amounts.contains(amount))
            amounts.append(amount);
    }
    return amounts;
}

bool canConfirmPayment(const CheckoutState& state, const CheckoutAmounts& amounts, const QString& qrisImagePath)
{
    // Pending customer prices or a voucher check may still change the amounts, so they block
    // confirmation.
    if (state.customerPricesLoading || state.voucherChecking)
        return false;
    const QString& method = state.paymentMethod;
    const CheckoutInputs& in = state.inputs;
    // The discount field must hold an amount for every method.
    if (!typedAmount(in.discount))
        return false;
    if (method == payment_method::kCash)
        return typedAmount(in.cashReceived) && amounts.paid >= amounts.total;
    if (method == payment_method::kQris)
        return state.qrisReceived && !isBlank(in.reference) && !qrisImagePath.isEmpty();
    if (payment_method::isCard(method)) {
        return !isBlank(in.bank) && in.cardLastFour.size() == 4 && !isBlank(in.approvalCode) &&
               !isBlank(in.reference) && amounts.mdrFee && *amounts.mdrFee >= 0 && *amounts.mdrFee <= amounts.total;
    }
    if (method == payment_method::kTransfer)
        return !isBlank(in.reference);
    if (method == payment_method::kCredit)
        return state.customer.has_value();
    // A method not listed above can never be confirmed.
    return false;
}

}  // namespace tessaly
