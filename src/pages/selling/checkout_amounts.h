#pragma once

#include "core/timestamp.h"
#include "domain/cart.h"
#include "domain/commercial_promotion_pricing.h"
#include "domain/master_data.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// The payment methods of a sale, as they are stored and shown, in the order the payment dialog offers them.
namespace payment_method {
inline const QString kCash = QStringLiteral("Tunai");
inline const QString kQris = QStringLiteral("QRIS");
inline const QString kDebitCard = QStringLiteral("Kartu Debit");
inline const QString kCreditCard = QStringLiteral("Kartu Kredit");
inline const QString kTransfer = QStringLiteral("Transfer");
inline const QString kCredit = QStringLiteral("Kredit");
QStringList all();
bool isCard(const QString& method);
}  // namespace payment_method

inline const QString kDiscountNominal = QStringLiteral("Nominal");
inline const QString kDiscountPercent = QStringLiteral("Persen");

// What the cashier types in the payment dialog, kept as typed: the rules below read the numbers.
struct CheckoutInputs {
    QString discount = QStringLiteral("0");
    QString voucherCode;
    QString cashReceived;
    QString note;
    // One reference shared by the QRIS, card (EDC) and transfer fields.
    QString reference;
    QString bank;
    QString cardLastFour;
    QString approvalCode;
    QString mdrFee = QStringLiteral("0");
};

// The working values of one checkout that the payment dialog and the review read and change.
struct CheckoutState {
    // The lines with the server's prices; every amount of the sale comes from them.
    QList<CartItem> pricedLines;
    // The last price resolution failed or timed out, so the cart's own prices stand.
    bool pricesUnavailable = false;
    bool customerPricesLoading = false;
    bool promotionsAvailable = false;
    std::optional<Customer> customer;
    // Raised at every change of customer; answers begun under an older one are dropped.
    int customerGeneration = 0;
    // The applied voucher, upper case, and its quoted discount.
    std::optional<QString> voucherCode;
    qint64 voucherDiscount = 0;
    bool voucherChecking = false;
    std::optional<QString> voucherError;
    QString paymentMethod = payment_method::kCash;
    QString discountMode = kDiscountNominal;
    bool vat = false;
    Timestamp dueDate;
    bool qrisReceived = false;
    CheckoutInputs inputs;
};

// The amounts of a checkout at one moment.
struct CheckoutAmounts {
    qint64 subtotal = 0;
    qint64 manualDiscount = 0;
    std::optional<CommercialPromotionQuote> promotion;
    qint64 voucherDiscount = 0;
    qint64 totalDiscount = 0;
    qint64 tax = 0;
    qint64 total = 0;
    qint64 paid = 0;
    qint64 change = 0;
    // The card's fee as typed; none when the fee field holds no whole number. 0 for other methods.
    std::optional<qint64> mdrFee;
    // Loyalty points the sale earns a customer; tax does not count.
    qint64 pointsEarned = 0;
};

// What an amount field of the payment dialog holds: 0 while it is blank, else the typed rupiah
// (parseTypedRupiah); none when it holds no amount. Such a field is never read as 0: it blocks the payment.
std::optional<qint64> typedAmount(const QString& text);
// The line under an amount field that holds no amount.
QString notAnAmountMessage();

// The manual discount of the typed input: a percentage of the subtotal ("Persen", 0..100, truncated) or an
// amount up to the subtotal ("Nominal"). Negative input counts as 0; input that is no amount as well, and it
// blocks the payment.
qint64 manualDiscountOf(const QString& input, const QString& mode, qint64 subtotal);

// Everything that follows from the subtotal, the manual discount and the promotion granted with them.
CheckoutAmounts checkoutAmounts(const CheckoutState& state, qint64 subtotal, qint64 manualDiscount,
                                std::optional<CommercialPromotionQuote> promotion);

// The payment detail stored with the sale, shown by the review and printed on the receipt.
QString paymentDetail(const CheckoutState& state, const QString& qrisMerchantName);

// The cash amounts offered for one press: the total, the total rounded up to 10,000 and to 50,000, without
// repeats.
QList<qint64> quickCashAmounts(qint64 total);

// Whether the payment dialog may be confirmed. A QRIS image path that names no file does not block; an empty one
// does, as does an amount field that holds no amount.
bool canConfirmPayment(const CheckoutState& state, const CheckoutAmounts& amounts, const QString& qrisImagePath);

}  // namespace tessaly
