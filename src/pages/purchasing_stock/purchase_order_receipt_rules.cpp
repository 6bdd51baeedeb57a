/*
 * Checks and converts what the user types on a purchase-order receipt form against the order's
 * lines, then builds the receive request. Order lines come from server items via receiptOrderLine,
 * which also gives the form its presets: the remaining quantity and the unit cost rounded to whole
 * rupiah. Entries pair with lines by position, only as far as the shorter list reaches, and a line
 * without a positive typed quantity is skipped everywhere. receiptTotals and receiptRequest read
 * prices with value_or(0), so they expect receiptEntriesRefusal to have accepted the entries.
 * isFinalPurchaseOrderRefusal tells which server errors are final.
 */
#include "pages/purchasing_stock/purchase_order_receipt_rules.h"

#include "core/app_error.h"
#include "core/text_format.h"
#include "domain/json_reading.h"
#include "domain/purchase_order_amount.h"
#include "domain/rupiah_amount.h"
#include "domain/stock_quantity.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <cmath>

namespace tessaly {

namespace {

// A non-finite quantity, or one beyond the stock limit either way, reads as 0 rather than failing
// the line.
double receiptQuantityOf(const Json& item, std::string_view key)
{
    const Json& value = jsonMember(item, key);
    if (!value.is_number())
        return 0;
    const double quantity = value.get<double>();
    return std::isfinite(quantity) && std::abs(quantity) <= kStockQuantityLimit ? quantity : 0;
}

// The invoice price of a line; only for prices receiptEntriesRefusal accepted.
qint64 typedInvoicePrice(const ReceiptLineEntry& entry)
{
    return parsePurchaseOrderAmount(entry.price).value_or(0);
}

// Rounded the same way as the preset price, so the order value uses exactly the cost the form
// showed: 1250.5 becomes 1251.
qint64 costAsPreset(const ReceiptOrderLine& line)
{
    return roundHalfAwayFromZero(line.unitCost);
}

QString amountRefusal(const QString& label)
{
    return label + QStringLiteral(" harus berupa nominal rupiah utuh, misalnya 150000 atau 150.000");
}

}  // namespace

ReceiptOrderLine receiptOrderLine(const Json& item)
{
    return {jsonTextOrEmpty(jsonMember(item, "product_id")), jsonTextOrEmpty(jsonMember(item, "product_name")),
            receiptQuantityOf(item, "quantity"), receiptQuantityOf(item, "received_quantity"),
            rupiahNumber(jsonMember(item, "unit_cost")).value_or(0.0)};
}

QString presetReceivedQuantity(const ReceiptOrderLine& line)
{
    // Preset is what remains to receive: ordered 10 with 4 already received gives 6; an
    // over-received line gives a zero or negative preset.
    return quantityText(line.ordered - line.received);
}

QString presetInvoicePrice(const ReceiptOrderLine& line)
{
    return QString::number(costAsPreset(line));
}

double typedReceivedQuantity(const QString& text)
{
    bool readable = false;
    // A comma counts as the decimal point, so "2,5" reads as 2.5; unreadable or infinite text
    // reads as 0, which means not received.
    const double quantity = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&readable);
    return readable && std::isfinite(quantity) ? quantity : 0;
}

std::optional<QString> receiptEntriesRefusal(const QList<ReceiptOrderLine>& lines, const ReceiptEntries& entries)
{
    double orderValue = 0;
    double invoiceValue = 0;
    // The price is checked before the quantity, so even a line left at 0 needs a readable price;
    // sums are range-checked after each line, so the first line pushing a total out of range is
    // refused.
    for (qsizetype position = 0; position < lines.size() && position < entries.lines.size(); ++position) {
        const ReceiptLineEntry& entry = entries.lines.at(position);
        const std::optional<qint64> price = parsePurchaseOrderAmount(entry.price);
        if (!price)
            return amountRefusal(QStringLiteral("Harga faktur ") + lines.at(position).productName);
        const double quantity = typedReceivedQuantity(entry.quantity);
        if (quantity <= 0)
            continue;
        // Example: 2.5 received at an invoice price of 150000 adds 375000 to the invoice value.
        const double atInvoice = quantity * double(*price);
        const double atCost = quantity * double(costAsPreset(lines.at(position)));
        orderValue += atCost;
        invoiceValue += atInvoice;
        if (!isRupiahAmount(atInvoice) || !isRupiahAmount(atCost) || !isRupiahAmount(orderValue) ||
            !isRupiahAmount(invoiceValue))
            return rupiahAmountRefusal();
    }
    const std::optional<qint64> paid = parsePurchaseOrderAmount(entries.paid);
    if (!paid)
        return amountRefusal(QStringLiteral("Dibayar saat penerimaan"));
    const std::optional<qint64> invoiceTotal = parsePurchaseOrderAmount(entries.invoiceTotal);
    if (!invoiceTotal)
        return amountRefusal(QStringLiteral("Total faktur pemasok"));
    if (!isRupiahAmount(double(*paid)) || !isRupiahAmount(double(*invoiceTotal)))
        return rupiahAmountRefusal();
    return std::nullopt;
}

bool anyReceivedLine(const ReceiptEntries& entries)
{
    for (const ReceiptLineEntry& entry : entries.lines) {
        if (typedReceivedQuantity(entry.quantity) > 0)
            return true;
    }
    return false;
}

ReceiptTotals receiptTotals(const QList<ReceiptOrderLine>& lines, const ReceiptEntries& entries)
{
    ReceiptTotals totals;
    qint64 atInvoice = 0;
    for (qsizetype position = 0; position < lines.size() && position < entries.lines.size(); ++position) {
        const ReceiptLineEntry& entry = entries.lines.at(position);
        const double quantity = typedReceivedQuantity(entry.quantity);
        if (quantity <= 0)
            continue;
        // Each line is rounded before it is summed: 0.5 × 3 = 1.5 adds 2.
        totals.orderValue += roundHalfAwayFromZero(quantity * double(costAsPreset(lines.at(position))));
        atInvoice += roundHalfAwayFromZero(quantity * double(typedInvoicePrice(entry)));
    }
    // A blank supplier total falls back to the sum at invoice prices; a typed one wins, and an
    // unparseable one gives 0.
    totals.invoiceTotal = entries.invoiceTotal.trimmed().isEmpty()
                              ? atInvoice
                              : parsePurchaseOrderAmount(entries.invoiceTotal).value_or(0);
    return totals;
}

Json receiptRequest(const QList<ReceiptOrderLine>& lines, const ReceiptEntries& entries, bool approveVariance,
                    const QString& requestId)
{
    Json items = Json::array();
    for (qsizetype position = 0; position < lines.size() && position < entries.lines.size(); ++position) {
        const ReceiptLineEntry& entry = entries.lines.at(position);
        const double quantity = typedReceivedQuantity(entry.quantity);
        if (quantity <= 0)
            continue;
        Json item;
        item["productId"] = toStdString(lines.at(position).productId);
        item["quantity"] = quantity;
        item["unitCost"] = typedInvoicePrice(entry);
        item["batchNumber"] = toStdString(entry.batchNumber.trimmed());
        // A missing expiry date is sent as JSON null, not an empty string.
        item["expiresAt"] = entry.expiresAt ? Json(toStdString(entry.expiresAt->toString(Qt::ISODate))) : Json(nullptr);
        items.push_back(std::move(item));
    }
    Json request;
    request["items"] = std::move(items);
    request["paid"] = parsePurchaseOrderAmount(entries.paid).value_or(0);
    // Taken from receiptTotals, so a blank invoice total field sends the computed sum.
    request["invoiceAmount"] = receiptTotals(lines, entries).invoiceTotal;
    request["dueDate"] = toStdString(entries.dueDate.toString(Qt::ISODate));
    request["supplierInvoice"] = toStdString(entries.supplierInvoice.trimmed());
    request["note"] = toStdString(entries.note.trimmed());
    request["approveVariance"] = approveVariance;
    request["requestId"] = toStdString(requestId);
    return request;
}

bool isFinalPurchaseOrderRefusal(const std::exception& error)
{
    // Only a StateError whose message carries HTTP 400, 403, 409 or 422 as a whole number is
    // final; any other status or error type is not.
    static const QRegularExpression finalStatus(QStringLiteral("HTTP (400|403|409|422)\\b"));
    const auto* refusal = dynamic_cast<const StateError*>(&error);
    return refusal && finalStatus.match(refusal->message()).hasMatch();
}

}  // namespace tessaly
