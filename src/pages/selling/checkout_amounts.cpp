#include "pages/selling/checkout_amounts.h"

#include <algorithm>
#include <limits>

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

// a − b, held at the ends of qint64 instead of overflowing (a cash field may hold any 64-bit number).
qint64 difference(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (!__builtin_sub_overflow(a, b, &result))
        return result;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 roundedUpTo(qint64 amount, qint64 step)
{
    const qint64 rest = amount % step;
    return rest <= 0 ? amount : amount - rest + step;
}

}  // namespace

std::optional<qint64> wholeNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype digitsFrom = trimmed.startsWith(u'-') || trimmed.startsWith(u'+') ? 1 : 0;
    if (trimmed.size() == digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < trimmed.size(); ++i) {
        if (trimmed[i] < u'0' || trimmed[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

qint64 manualDiscountOf(const QString& input, const QString& mode, qint64 subtotal)
{
    const qint64 typed = wholeNumber(input).value_or(0);
    if (mode == kDiscountPercent) {
        // p × s ÷ 100 without forming p × s: s = 100q + r gives p·q + p·r ÷ 100.
        const qint64 percent = std::clamp<qint64>(typed, 0, 100);
        return percent * (subtotal / 100) + percent * (subtotal % 100) / 100;
    }
    return std::clamp<qint64>(typed, 0, std::max<qint64>(subtotal, 0));
}

CheckoutAmounts checkoutAmounts(const CheckoutState& state, qint64 subtotal, qint64 manualDiscount,
                                std::optional<CommercialPromotionQuote> promotion)
{
    CheckoutAmounts amounts;
    amounts.subtotal = subtotal;
    amounts.manualDiscount = manualDiscount;
    amounts.promotion = std::move(promotion);
    amounts.voucherDiscount = state.voucherCode ? state.voucherDiscount : 0;
    amounts.totalDiscount =
        manualDiscount + amounts.voucherDiscount + (amounts.promotion ? amounts.promotion->discount : 0);
    const qint64 taxable = subtotal - amounts.totalDiscount;
    amounts.tax = state.vat ? taxable * 11 / 100 : 0;
    amounts.total = taxable + amounts.tax;

    const QString& method = state.paymentMethod;
    if (method == payment_method::kCash)
        amounts.paid = wholeNumber(state.inputs.cashReceived).value_or(0);
    else if (method == payment_method::kCredit)
        amounts.paid = 0;
    else
        amounts.paid = amounts.total;
    amounts.change = method == payment_method::kCredit ? 0 : difference(amounts.paid, amounts.total);
    amounts.mdrFee = payment_method::isCard(method) ? wholeNumber(state.inputs.mdrFee) : std::optional<qint64>(0);
    amounts.pointsEarned = std::clamp<qint64>(taxable, 0, std::max<qint64>(subtotal, 0)) / 10'000;
    return amounts;
}

QString paymentDetail(const CheckoutState& state, const QString& qrisMerchantName)
{
    const QString& method = state.paymentMethod;
    const CheckoutInputs& in = state.inputs;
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
    for (const qint64 amount : {total, roundedUpTo(total, 10'000), roundedUpTo(total, 50'000)}) {
        if (amount >= total && !amounts.contains(amount))
            amounts.append(amount);
    }
    return amounts;
}

bool canConfirmPayment(const CheckoutState& state, const CheckoutAmounts& amounts, const QString& qrisImagePath)
{
    if (state.customerPricesLoading || state.voucherChecking)
        return false;
    const QString& method = state.paymentMethod;
    const CheckoutInputs& in = state.inputs;
    if (method == payment_method::kCash)
        return amounts.paid >= amounts.total;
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
    return false;
}

}  // namespace tessaly
