#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace tessaly {

// The server's three-way comparison of one order as the matching view shows it. Missing or non-numeric values count
// 0; amounts are rounded to whole rupiah, quantities written as 5.0.
struct PurchaseOrderMatchingView {
    struct Card {
        QString label;
        QString value;
        QString icon;
    };
    struct Line {
        // Product (name and unit), ordered, received, difference (received - ordered), PO price, received value.
        QStringList cells;
        // Ordered and received quantities differ: the row is tinted.
        bool differs = false;
    };
    // "Nilai PO", "Diterima", "Ditagih" or "Ditagih (estimasi)", "Selisih" (verified or warning icon).
    QList<Card> cards;
    // One per item object, in the server's order; other elements are skipped.
    QList<Line> lines;
};

PurchaseOrderMatchingView purchaseOrderMatchingView(const Json& result);

// Reads the order's comparison and shows it, "Pencocokan Tiga Arah". A failed read is a notice with the advice.
QCoro::Task<> showPurchaseOrderMatching(SellingContext context, Json order);

}  // namespace tessaly
