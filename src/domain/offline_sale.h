#pragma once

#include "core/json.h"
#include "core/timestamp.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// One line of a finished sale.
struct SaleLine {
    QString productId;
    double quantity = 0;
    qint64 unitPrice = 0;  // after price resolution, before the sale's discount

    // quantity × unit price rounded half away from zero. This and the sale's sums below refuse a figure beyond
    // what a rupiah amount can be with an ArgumentError (rupiah_amount.h).
    qint64 amount() const;
    // {"productId", "quantity" (always a real: 2.0), "unitPrice"}.
    Json toJson() const;

    friend bool operator==(const SaleLine&, const SaleLine&) = default;
};

// A finished sale as the checkout hands it to the local database. Its JSON form is the sale upload form that the
// central server receives and that the promotion and voucher reservations send.
struct OfflineSale {
    QString transactionId;
    QString branchId;
    QString terminalId = QStringLiteral("POS-001");
    Timestamp occurredAt;
    QList<SaleLine> items;
    qint64 discount = 0;  // the whole discount: manual, promotion and voucher together
    qint64 tax = 0;
    qint64 paid = 0;
    qint64 changeAmount = 0;
    QString paymentMethod;
    QString paymentDetail;
    std::optional<QString> customerId;
    std::optional<Timestamp> dueDate;
    QString note;
    std::optional<QString> discountApprovalId;
    std::optional<QString> promotionId;
    qint64 promotionDiscount = 0;
    std::optional<QString> voucherCode;
    qint64 voucherDiscount = 0;

    // The sum of the rounded line amounts.
    qint64 total() const;
    // total + tax − discount; the promotion and voucher discounts are already part of discount.
    qint64 checkoutTotal() const;
    // The upload form, keys in the order the server expects. Callers append "cashierId" after them.
    Json toJson() const;

    friend bool operator==(const OfflineSale&, const OfflineSale&) = default;
};

}  // namespace tessaly
