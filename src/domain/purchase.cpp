/*
 * Reads a row of the purchases table into a Purchase and prices one draft line of a purchase being
 * composed.
 */
#include "domain/purchase.h"

#include "domain/line_amount.h"
#include "domain/row_fields.h"

namespace tessaly {

Purchase Purchase::fromMap(const Row& row)
{
    Purchase purchase;
    purchase.id = row.text(QStringLiteral("id"));
    purchase.supplierId = row.text(QStringLiteral("supplier_id"));
    purchase.branchId = row.text(QStringLiteral("branch_id"));
    purchase.date = tryParseIso(row.text(QStringLiteral("date")));
    purchase.total = row.integer(QStringLiteral("total"));
    purchase.paid = row.integer(QStringLiteral("paid"));
    purchase.status = row.text(QStringLiteral("status"));
    // Only the note falls back to an empty text when missing or null.
    purchase.note = textOr(row, QStringLiteral("note"));
    return purchase;
}

qint64 PurchaseDraft::subtotal() const
{
    // Computed on each call from quantity and unitCost, so a replaced line never carries an old
    // subtotal.
    return lineAmount(quantity, unitCost);
}

}  // namespace tessaly
