#pragma once

#include <QString>

#include <functional>

namespace tessaly {

class Connection;

// Keeps sale_items.sold_at: the time of the line's sale (its header's occurred_at), so that the lines of a period's
// sales are read as one range of idx_sale_items_period_lines instead of being looked up sale by sale among millions.
// Triggers keep it on every write to either table: a line written before or after its header, a sale whose time or
// id changes, a line moved to another sale. A line without a header has none. A file without the column gets it,
// filled in, in one transaction (once), telling `filled` the share of the lines done (0 to 1) after each step.
void keepSaleLineTimes(Connection& connection, const std::function<void(double)>& filled = {});

// The columns of a sale line `i` as the program reads it for showing and sending: all but the kept time.
extern const QString kSaleLineColumns;

}  // namespace tessaly
