#pragma once

#include "core/row.h"
#include "core/timestamp.h"
#include "domain/purchase.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// "Periksa jumlah dan harga modal barang.": a line's quantity or unit cost cannot be taken.
QString purchaseLineRefusal();

// A typed quantity, "," read as "."; nothing when the text is no number.
std::optional<double> typedQuantity(const QString& text);

// The lines of a purchase being composed: at most one per product, in the order each product was first added. Every
// change keeps each line's amount and the lines' sum within a rupiah amount, so no total of the lines can overflow.
class PurchaseLines {
public:
    const QList<PurchaseDraft>& lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The sum of the lines' subtotals.
    qint64 total() const { return m_total; }

    // Adds the typed quantity of the product at the typed unit cost: a line of the product gets the quantity on top
    // and the new cost. The refusal text when the quantity is not above 0, the cost is no amount or an amount would
    // pass a rupiah amount; nothing is changed then.
    std::optional<QString> add(const Product& product, const QString& quantityText, const QString& costText);
    // One unit of a scanned product: a line of the product grows by 1 at its own cost, else a line at the product's
    // cost. The refusal text when an amount would pass a rupiah amount.
    std::optional<QString> addScanned(const Product& product);
    void remove(qsizetype position);

private:
    QList<PurchaseDraft> m_lines;
    qint64 m_total = 0;

    // Puts the line at the position (appended when it is the size) when its amount and the new sum stay amounts.
    std::optional<QString> place(qsizetype position, PurchaseDraft line);
    qsizetype positionOf(const QString& productId) const;
};

// A direct purchase as it will be stored: its total, the paid part and its payment status.
struct DirectPurchaseSettlement {
    qint64 total = 0;
    qint64 paid = 0;
    QString status;
};

// The paid text read as an amount (as the unit costs are) and limited to 0..total; "Lunas" when it covers the
// total (also both 0), "Tempo" when nothing is paid, else "Sebagian". Nothing when the text is no amount.
std::optional<DirectPurchaseSettlement> settleDirectPurchase(qint64 total, const QString& paidText);
// "Periksa jumlah dibayar.": the paid text is no amount.
QString paidAmountRefusal();

// The direct purchase of the lines: id "PO-" + epoch milliseconds of now, dated now, the note trimmed.
Purchase directPurchase(const DirectPurchaseSettlement& settlement, const QString& supplierId, const QString& branchId,
                        Timestamp now, const QString& note);
// The lines as the purchase store takes them: product_id, quantity, unit_cost.
QList<Row> purchaseLineRows(const QList<PurchaseDraft>& lines);

// The order's shown total: the lines' sum + tax + shipping + other costs − discount, each amount text read as an
// amount and counted as 0 when it is none or beyond a rupiah amount.
qint64 purchaseOrderTotal(qint64 linesTotal, const QString& discount, const QString& tax, const QString& shipping,
                          const QString& otherCost);

// The refund of returning the quantity of a line bought at the unit cost, rounded to whole rupiah; nothing when it
// would pass a rupiah amount.
std::optional<qint64> purchaseReturnRefund(double quantity, qint64 unitCost);

}  // namespace tessaly
