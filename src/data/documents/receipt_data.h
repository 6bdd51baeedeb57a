#pragma once

#include "core/timestamp.h"
#include "domain/cart.h"
#include "domain/master_data.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// What a printed receipt or sales invoice shows of a finished sale.
struct ReceiptData {
    QString id;  // the sale's transaction id
    Timestamp time;
    CompanyProfile company;
    QString branchName;
    QString cashierName;
    QList<CartItem> lines;  // each with the price charged
    qint64 subtotal = 0;
    qint64 discount = 0;  // printed only when above 0
    qint64 tax = 0;       // printed as "PPN" only when above 0
    qint64 total = 0;
    qint64 paid = 0;
    qint64 change = 0;      // printed only when above 0
    QString paymentMethod;  // the checkout's label, printed as it is
    QString paymentDetail;
    QString customerName;  // empty: a sale without customer
    std::optional<qint64> pointsBefore;
    std::optional<qint64> pointsEarned;
    std::optional<qint64> pointsAfter;  // the loyalty block is printed only with this
    QString note;
    QString language;  // "en" prints the English labels, anything else the Indonesian ones
};

}  // namespace tessaly
