#pragma once

#include "core/json.h"

#include <QDate>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace tessaly {

// One line of an order's items as the receipt reads it. A quantity or cost that is missing, not a number or beyond
// reason (a rupiah amount, a billion units) reads as 0.
struct ReceiptOrderLine {
    QString productId;
    QString productName;
    double ordered = 0;
    double received = 0;
    double unitCost = 0;
};
ReceiptOrderLine receiptOrderLine(const Json& item);

// What the receipt dialog presets: the quantity still open (it may be 0 or negative) and the cost rounded to whole
// rupiah.
QString presetReceivedQuantity(const ReceiptOrderLine& line);
QString presetInvoicePrice(const ReceiptOrderLine& line);

// What was typed for one line of the order.
struct ReceiptLineEntry {
    QString quantity;
    QString price;
    QString batchNumber;
    std::optional<QDate> expiresAt;
};

// The whole receipt as typed: one entry per line of the order, in its order.
struct ReceiptEntries {
    QList<ReceiptLineEntry> lines;
    QString paid;
    QString supplierInvoice;
    // Empty: the total of the goods received at the invoice prices.
    QString invoiceTotal;
    QDate dueDate;
    QString note;
};

// A received quantity as typed: "," read as the decimal point; 0 for a text that is no finite number.
double typedReceivedQuantity(const QString& text);

// Why the typed amounts cannot be taken while the dialog is open, or nothing: an invoice price, the paid amount
// or the invoice total that is no whole rupiah amount, or a line or total beyond a rupiah amount.
std::optional<QString> receiptEntriesRefusal(const QList<ReceiptOrderLine>& lines, const ReceiptEntries& entries);

// Whether a line was received (a quantity above 0).
bool anyReceivedLine(const ReceiptEntries& entries);

// The order's value of what was received, each line at its cost rounded as the invoice price was preset, and the
// invoice total (typed, or the received lines at their invoice prices). Only for entries that were not refused.
struct ReceiptTotals {
    qint64 orderValue = 0;
    qint64 invoiceTotal = 0;
};
ReceiptTotals receiptTotals(const QList<ReceiptOrderLine>& lines, const ReceiptEntries& entries);

// The request of the receipt, its keys in the order the server reads them: one item per received line, then paid,
// invoiceAmount, dueDate, supplierInvoice, note, approveVariance and requestId.
Json receiptRequest(const QList<ReceiptOrderLine>& lines, const ReceiptEntries& entries, bool approveVariance,
                    const QString& requestId);

// Whether a failed sending is the server's final refusal (HTTP 400, 403, 409 or 422): a waiting receipt or
// revision goes then, since sending it again can only be refused again.
bool isFinalPurchaseOrderRefusal(const std::exception& error);

}  // namespace tessaly
