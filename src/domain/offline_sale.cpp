/*
 * Turns a finished sale into its upload form and works out its rupiah figures. Each line's amount
 * is rounded on its own, total() adds those rounded amounts, and checkoutTotal() builds on
 * total(). Every sum goes through the checked rupiah helpers, so a figure beyond the limit throws
 * rather than overflowing. toJson() writes both totals as freshly computed values.
 */
#include "domain/offline_sale.h"

#include "domain/rupiah_amount.h"

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

Json textOrNull(const std::optional<QString>& text)
{
    // An absent value becomes JSON null, so the key is still written.
    return text ? Json(toStdString(*text)) : Json(nullptr);
}

}  // namespace

qint64 SaleLine::amount() const
{
    // Example: quantity 1.5 at 3333 gives 4999.5, which rounds to 5000.
    return checkedRupiah(quantity * double(unitPrice));
}

Json SaleLine::toJson() const
{
    Json line = Json::object();
    line["productId"] = toStdString(productId);
    line["quantity"] = quantity;
    line["unitPrice"] = unitPrice;
    return line;
}

qint64 OfflineSale::total() const
{
    qint64 sum = 0;
    for (const SaleLine& line : items)
        sum = checkedRupiahSum({double(sum), double(line.amount())});
    return sum;
}

qint64 OfflineSale::checkoutTotal() const
{
    // The discount is negated so it is checked and subtracted like the other parts. Example: total
    // 10000, tax 1100 and discount 500 give 10600.
    return checkedRupiahSum({double(total()), double(tax), -double(discount)});
}

Json OfflineSale::toJson() const
{
    Json lines = Json::array();
    for (const SaleLine& line : items)
        lines.push_back(line.toJson());

    Json form = Json::object();
    form["transactionId"] = toStdString(transactionId);
    form["branchId"] = toStdString(branchId);
    // Every sale of this program is made on the one terminal the server knows it by.
    form["terminalId"] = "POS-001";
    form["occurredAt"] = toStdString(toIsoUtc(occurredAt));
    form["total"] = total();
    form["discount"] = discount;
    form["discountApprovalId"] = textOrNull(discountApprovalId);
    form["promotionId"] = textOrNull(promotionId);
    form["promotionDiscount"] = promotionDiscount;
    // The voucher keys appear only when a code is set, while the promotion keys are always
    // written.
    if (voucherCode) {
        form["voucherCode"] = toStdString(*voucherCode);
        form["voucherDiscount"] = voucherDiscount;
    }
    form["tax"] = tax;
    form["checkoutTotal"] = checkoutTotal();
    form["paid"] = paid;
    form["changeAmount"] = changeAmount;
    form["paymentMethod"] = toStdString(paymentMethod);
    form["paymentDetail"] = toStdString(paymentDetail);
    form["customerId"] = textOrNull(customerId);
    // The due date is a calendar day in local time; converting it to UTC could move it to the day before.
    form["dueDate"] = dueDate ? Json(toStdString(toIsoLocal(*dueDate).left(10))) : Json(nullptr);
    form["note"] = toStdString(note);
    form["items"] = std::move(lines);
    // Nothing fills in split payments here, so this key is always an empty array.
    form["paymentSplits"] = Json::array();
    return form;
}

}  // namespace tessaly
