#pragma once

#include "core/timestamp.h"
#include "data/database/sales_store.h"
#include "data/documents/receipt_data.h"
#include "domain/offline_sale.h"

#include <QString>

#include <optional>

namespace tessaly {

struct CheckoutAmounts;
struct CheckoutState;

// What a confirmed checkout settled besides its working values and amounts.
struct SettledCheckout {
    QString transactionId;
    QString branchId;
    // When the payment dialog was confirmed.
    Timestamp saleTime;
    QString paymentDetail;
    std::optional<QString> discountApprovalId;
};

// The typed note (trimmed) when not blank, then, with a voucher, "Voucher <code> (-<money>)", one per line.
QString saleNote(const QString& typedNote, const std::optional<QString>& voucherCode, qint64 voucherDiscount);

// The sale of a confirmed checkout: one line per priced line at the server's price, terminal "POS-001".
OfflineSale checkoutSale(const CheckoutState& state, const CheckoutAmounts& amounts, const SettledCheckout& settled);

// The recording's details of the sale: the bank as acquirer, the card's fee and the signed-in cashier.
SaleCheckoutDetails saleCheckoutDetails(const OfflineSale& sale, const CheckoutState& state,
                                        const CheckoutAmounts& amounts, const QString& cashierId);

// The names a receipt prints beside the sale.
struct ReceiptHeading {
    CompanyProfile company;
    QString branchName;
    QString cashierName;
    QString language;
};

// The receipt of the recorded sale: the priced lines, and the customer's points only with a customer.
ReceiptData saleReceipt(const OfflineSale& sale, const CheckoutState& state, const CheckoutAmounts& amounts,
                        ReceiptHeading heading);

}  // namespace tessaly
