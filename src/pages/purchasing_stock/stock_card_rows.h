#pragma once

#include "core/json.h"
#include "pages/purchasing_stock/stock_list_view.h"

#include <QString>

namespace tessaly {

// The stock card's row of a movement, local or central. A quantity of 0 or more comes in (green plus, "+5.0"),
// below 0 goes out (red minus, "-2.0"); a quantity that cannot be read shows no badge and no figure. The subtitle:
// movement_type, " · ", the time in local time, then "Ref: " + reference_id, " · Pelaku: " + actor_id when there
// is one and " · " + note when not empty; "Stok " + balance_after at the end when present.
StockListRow stockCardRow(const Json& movement);

// occurred_at as local "yyyy-MM-dd HH:mm:ss"; the text unchanged when it cannot be read as a date-time.
QString stockMovementTime(const QString& occurredAt);

}  // namespace tessaly
