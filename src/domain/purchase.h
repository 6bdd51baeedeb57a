#pragma once

#include "core/row.h"
#include "core/timestamp.h"
#include "domain/master_data.h"

#include <QString>

#include <optional>

namespace tessaly {

// A purchase of goods from a supplier, as read from the purchases table.
struct Purchase {
    QString id;
    QString supplierId;
    QString branchId;
    std::optional<Timestamp> date;  // empty when the stored text does not read as a date
    qint64 total = 0;
    qint64 paid = 0;
    QString status;  // payment status as stored: "Lunas", "Sebagian" or "Tempo"
    QString note;

    // A date without a zone is local time, and a malformed one is left empty so that one bad row never hides the
    // others; a value of the wrong kind is a TypeError.
    static Purchase fromMap(const Row& row);

    friend bool operator==(const Purchase&, const Purchase&) = default;
};

// One line of a purchase being composed: the dialog replaces the whole line when its quantity or cost changes.
struct PurchaseDraft {
    Product product;
    double quantity = 0;
    qint64 unitCost = 0;

    qint64 subtotal() const;
};

}  // namespace tessaly
