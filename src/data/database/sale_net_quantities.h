#pragma once

#include <functional>

namespace tessaly {

class Connection;

// Keeps sales_history.net_item_quantity: what a sale's lines sold less what came back, or the header's item count
// for a sale without lines. The sales summary adds it up over a million sales from one index instead of walking
// every line. Triggers keep it on every write to either table; a file without the column gets it, filled in, in one
// transaction (once: on a terminal with a million sales that takes some seconds), telling `filled` the share of the
// sales done (0 to 1) after each step of the filling.
void keepSaleNetQuantities(Connection& connection, const std::function<void(double)>& filled = {});

}  // namespace tessaly
