/*
 * Keeps a purchase being composed as lines with a running total, and turns a settled purchase into
 * its record and rows. add and addScanned find the product's line with positionOf and hand the new
 * line to place. place is the only method that changes the lines and the total together, and it
 * refuses any line amount or new sum beyond kRupiahAmountLimit. remove takes the subtotal off
 * first, so m_total stays the sum of the subtotals. The free functions read typed text through
 * parsePurchaseOrderAmount to settle payment, total an order and price a return.
 */
#include "pages/purchasing_stock/purchase_entry.h"

#include "domain/line_amount.h"
#include "domain/purchase_order_amount.h"
#include "domain/rupiah_amount.h"

#include <cmath>

namespace tessaly {

namespace {

// The amount of the line when it is a rupiah amount; quantity × cost is checked as a real number first, since the
// product of two large figures does not fit a 64-bit integer.
std::optional<qint64> checkedSubtotal(const PurchaseDraft& line)
{
    // Checked before any multiplication; NaN fails isfinite even though NaN <= 0 is false.
    if (!std::isfinite(line.quantity) || line.quantity <= 0 || line.unitCost < 0 || line.unitCost > kRupiahAmountLimit)
        return std::nullopt;
    // The double product is the overflow check; subtotal() is only called when it stays a rupiah
    // amount.
    if (!isRupiahAmount(line.quantity * double(line.unitCost)))
        return std::nullopt;
    return line.subtotal();
}

// An amount text as the order's total counts it.
qint64 countedAmount(const QString& text)
{
    const std::optional<qint64> amount = parsePurchaseOrderAmount(text);
    // Too large counts as 0, not as the limit: a tax text beyond kRupiahAmountLimit adds nothing.
    return amount && *amount <= kRupiahAmountLimit ? *amount : 0;
}

}  // namespace

QString purchaseLineRefusal()
{
    return QStringLiteral("Periksa jumlah dan harga modal barang.");
}

QString paidAmountRefusal()
{
    return QStringLiteral("Periksa jumlah dibayar.");
}

std::optional<double> typedQuantity(const QString& text)
{
    bool ok = false;
    // Replaces every comma on a copy, so "1,5" reads as 1.5, but "1.234,5" becomes "1.234.5",
    // which is no number.
    const double quantity = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(quantity) : std::nullopt;
}

std::optional<QString> PurchaseLines::add(const Product& product, const QString& quantityText, const QString& costText)
{
    // Unreadable text counts as 0, which is refused.
    const double quantity = typedQuantity(quantityText).value_or(0);
    // Only parsed here; the cost's range is checked later by checkedSubtotal inside place.
    const std::optional<qint64> cost = parsePurchaseOrderAmount(costText);
    if (!std::isfinite(quantity) || quantity <= 0 || !cost)
        return purchaseLineRefusal();
    const qsizetype position = positionOf(product.id);
    // positionOf gives the size when the product has no line, so before is 0 and place appends.
    // The new cost applies to the whole quantity: 2 at 1000 then 3 at 1200 is 5 at 1200.
    const double before = position < m_lines.size() ? m_lines.at(position).quantity : 0;
    return place(position, PurchaseDraft{product, before + quantity, *cost});
}

std::optional<QString> PurchaseLines::addScanned(const Product& product)
{
    const qsizetype position = positionOf(product.id);
    // A new scanned line starts at the product's cost; an existing line keeps its own cost, which
    // add may have typed.
    if (position == m_lines.size())
        return place(position, PurchaseDraft{product, 1, product.cost});
    PurchaseDraft grown = m_lines.at(position);
    grown.quantity += 1;
    return place(position, grown);
}

void PurchaseLines::remove(qsizetype position)
{
    // position must be within the lines.
    m_total -= m_lines.at(position).subtotal();
    m_lines.removeAt(position);
}

std::optional<QString> PurchaseLines::place(qsizetype position, PurchaseDraft line)
{
    const std::optional<qint64> subtotal = checkedSubtotal(line);
    if (!subtotal)
        return purchaseLineRefusal();
    const qint64 replaced = position < m_lines.size() ? m_lines.at(position).subtotal() : 0;
    const qint64 total = m_total - replaced + *subtotal;
    // Refused before anything is written, so a refusal leaves both the lines and m_total as they
    // were.
    if (total > kRupiahAmountLimit)
        return purchaseLineRefusal();
    if (position < m_lines.size())
        m_lines.replace(position, std::move(line));
    else
        m_lines.append(std::move(line));
    m_total = total;
    return std::nullopt;
}

qsizetype PurchaseLines::positionOf(const QString& productId) const
{
    // Returns the first line with the id; with one line per product it is the only one.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).product.id == productId)
            return i;
    }
    return m_lines.size();
}

std::optional<DirectPurchaseSettlement> settleDirectPurchase(qint64 total, const QString& paidText)
{
    const std::optional<qint64> typed = parsePurchaseOrderAmount(paidText);
    if (!typed)
        return std::nullopt;
    DirectPurchaseSettlement settlement;
    settlement.total = total;
    // Overpayment is capped at the total: total 100000, typed 150000 gives paid 100000 and
    // "Lunas". A total of 0 gives paid 0, which matches the first test, so it is "Lunas", not
    // "Tempo".
    settlement.paid = std::min(*typed, total);
    if (settlement.paid == total)
        settlement.status = QStringLiteral("Lunas");
    else if (settlement.paid == 0)
        settlement.status = QStringLiteral("Tempo");
    else
        settlement.status = QStringLiteral("Sebagian");
    return settlement;
}

Purchase directPurchase(const DirectPurchaseSettlement& settlement, const QString& supplierId, const QString& branchId,
                        Timestamp now, const QString& note)
{
    Purchase purchase;
    // The id comes from now alone, the same way as purchaseOrderPayload's.
    purchase.id = QStringLiteral("PO-") + QString::number(epochMillis(now));
    purchase.supplierId = supplierId;
    purchase.branchId = branchId;
    purchase.date = now;
    purchase.total = settlement.total;
    purchase.paid = settlement.paid;
    purchase.status = settlement.status;
    purchase.note = note.trimmed();
    return purchase;
}

QList<Row> purchaseLineRows(const QList<PurchaseDraft>& lines)
{
    QList<Row> rows;
    rows.reserve(lines.size());
    for (const PurchaseDraft& line : lines)
        rows.append(Row{{QStringLiteral("product_id"), line.product.id},
                        {QStringLiteral("quantity"), line.quantity},
                        {QStringLiteral("unit_cost"), line.unitCost}});
    return rows;
}

qint64 purchaseOrderTotal(qint64 linesTotal, const QString& discount, const QString& tax, const QString& shipping,
                          const QString& otherCost)
{
    // Each part is at most a rupiah amount, so the sum stays far inside 64 bits.
    return linesTotal + countedAmount(tax) + countedAmount(shipping) + countedAmount(otherCost) -
           countedAmount(discount);
}

std::optional<qint64> purchaseReturnRefund(double quantity, qint64 unitCost)
{
    // The double product checks the size before lineAmount makes the rounded integer.
    if (!isRupiahAmount(quantity * double(unitCost)))
        return std::nullopt;
    return lineAmount(quantity, unitCost);
}

}  // namespace tessaly
