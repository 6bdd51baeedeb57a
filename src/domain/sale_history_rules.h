#pragma once

#include "core/json.h"

#include <QStringList>

#include <optional>

namespace tessaly {

// Rules over one sale-history row: a JSON object that is either a row of the local sales ledger (made with
// rowToJson) or a row of the central server's sales list as mergeSaleHistory normalises it. Central rows may
// carry an `items` list of line objects; missing keys, nulls and unparsable texts read as the defaults.

// Quantities closer than this count as equal: sums of typed decimal quantities are not exact.
inline constexpr double kSaleQuantityTolerance = 0.000001;

// Quantities of one line object: `quantity`, and `returned_quantity` (or `returnedQuantity`).
double saleLineSoldQuantity(const Json& line);
double saleLineReturnedQuantity(const Json& line);
// The returned quantities of the row's line objects added up; 0 without an `items` list.
double saleReturnedQuantity(const Json& row);

// The two texts of the history table's item columns: the item names and the net quantities, each joined with
// "; ". `lines` are the row's own line objects (an empty list for a local row); `cached` is the pair the history
// page stored for the sale when it loaded its lines.
QStringList saleHistoryItemColumns(const Json& row, const Json& lines, const std::optional<QStringList>& cached);

// "Dibatalkan", "Selesai", "Retur penuh" or "Retur sebagian" (English with `english`).
QString saleHistoryStatus(const Json& row, bool english);

// A sale may be voided unless it is voided, has a void awaiting the server's decision, or has any return.
bool saleCanBeVoided(const Json& row);
// Whether anything of the sale may still be returned (true when its lines are not known yet).
bool saleHasReturnableItems(const Json& row);

double saleNetItemQuantity(const Json& row);
// Total less refunds, and tax and discount shrunk in proportion to the refunded part; 0 for a voided sale.
qint64 saleNetTotal(const Json& row);
qint64 saleNetTax(const Json& row);
qint64 saleNetDiscount(const Json& row);

}  // namespace tessaly
