/*
 * Builds the three records a confirmed checkout leaves behind: the offline sale, the details
 * stored alongside it when it is recorded, and the receipt. They come from the working values, the
 * computed amounts and the settled facts. checkoutSale runs first. saleCheckoutDetails and
 * saleReceipt then read the note, payment detail, method and change from the sale it returned, so
 * all three records agree on those values.
 */
#include "pages/selling/checkout_sale.h"

#include "data/documents/receipt_service.h"
#include "pages/selling/checkout_amounts.h"

#include <QStringList>

namespace tessaly {

QString saleNote(const QString& typedNote, const std::optional<QString>& voucherCode, qint64 voucherDiscount)
{
    QStringList parts;
    const QString note = typedNote.trimmed();
    if (!note.isEmpty())
        parts.append(note);
    // The voucher part is appended only when a code is present, and join puts newlines only
    // between present parts. A blank typed note with a voucher therefore yields the voucher line
    // alone, while "  thanks " with a voucher yields "thanks", a newline, then the voucher line.
    if (voucherCode)
        parts.append(QStringLiteral("Voucher ") + *voucherCode + QStringLiteral(" (-") +
                     ReceiptService::money(voucherDiscount) + QLatin1Char(')'));
    return parts.join(QLatin1Char('\n'));
}

OfflineSale checkoutSale(const CheckoutState& state, const CheckoutAmounts& amounts, const SettledCheckout& settled)
{
    OfflineSale sale;
    sale.transactionId = settled.transactionId;
    sale.branchId = settled.branchId;
    sale.terminalId = QStringLiteral("POS-001");
    sale.occurredAt = settled.saleTime;
    for (const CartItem& line : state.pricedLines)
        sale.items.append(SaleLine{line.product.id, line.quantity, line.product.price});
    sale.discount = amounts.totalDiscount;
    sale.tax = amounts.tax;
    sale.paid = amounts.paid;
    sale.changeAmount = amounts.change;
    sale.paymentMethod = state.paymentMethod;
    sale.paymentDetail = settled.paymentDetail;
    if (state.customer)
        sale.customerId = state.customer->id;
    // The state always holds a due date, but only credit sales carry it into the sale.
    if (state.paymentMethod == payment_method::kCredit)
        sale.dueDate = state.dueDate;
    sale.note = saleNote(state.inputs.note, state.voucherCode, state.voucherDiscount);
    sale.discountApprovalId = settled.discountApprovalId;
    if (amounts.promotion) {
        sale.promotionId = amounts.promotion->id;
        sale.promotionDiscount = amounts.promotion->discount;
    }
    sale.voucherCode = state.voucherCode;
    // A voucher discount left in the state without a code is written as 0, so the sale never shows
    // a voucher discount with no voucher.
    sale.voucherDiscount = state.voucherCode ? state.voucherDiscount : 0;
    return sale;
}

SaleCheckoutDetails saleCheckoutDetails(const OfflineSale& sale, const CheckoutState& state,
                                        const CheckoutAmounts& amounts, const QString& cashierId)
{
    SaleCheckoutDetails details;
    details.acquirer = state.inputs.bank.trimmed();
    details.cashierId = cashierId;
    details.changeAmount = sale.changeAmount;
    details.customerId = sale.customerId;
    details.discount = sale.discount;
    details.dueDate = sale.dueDate;
    // When no card fee was computed, the details store 0.
    details.feeAmount = amounts.mdrFee.value_or(0);
    details.note = sale.note;
    details.paid = sale.paid;
    details.paymentDetail = sale.paymentDetail;
    details.paymentMethod = sale.paymentMethod;
    details.tax = sale.tax;
    return details;
}

ReceiptData saleReceipt(const OfflineSale& sale, const CheckoutState& state, const CheckoutAmounts& amounts,
                        ReceiptHeading heading)
{
    ReceiptData receipt;
    receipt.id = sale.transactionId;
    receipt.time = sale.occurredAt;
    // The heading is taken by value, so its company and names are moved into the receipt rather
    // than copied again.
    receipt.company = std::move(heading.company);
    receipt.branchName = std::move(heading.branchName);
    receipt.cashierName = std::move(heading.cashierName);
    receipt.lines = state.pricedLines;
    receipt.subtotal = amounts.subtotal;
    receipt.discount = amounts.totalDiscount;
    receipt.tax = amounts.tax;
    receipt.total = amounts.total;
    receipt.paid = amounts.paid;
    receipt.change = amounts.change;
    receipt.paymentMethod = sale.paymentMethod;
    receipt.paymentDetail = sale.paymentDetail;
    if (state.customer) {
        receipt.customerName = state.customer->name;
        receipt.pointsBefore = state.customer->points;
        receipt.pointsEarned = amounts.pointsEarned;
        // Points after are the customer's points plus those earned; 120 points with 15 earned
        // prints 135. Without a customer, all four point fields keep their defaults.
        receipt.pointsAfter = state.customer->points + amounts.pointsEarned;
    }
    receipt.note = sale.note;
    receipt.language = std::move(heading.language);
    return receipt;
}

}  // namespace tessaly
