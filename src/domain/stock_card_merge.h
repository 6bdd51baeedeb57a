#pragma once

#include "core/json.h"

#include <QList>

namespace tessaly {

// The stock card of a branch and product from the server's movements and the terminal's own, newest first and
// at most 200 rows. A local movement that the server already lists is shown once, in the server's form; local
// movements that have not reached the server are always kept, and central ones fill the rest. Rows are JSON
// objects as the server sends them; local rows come through rowToJson.
QList<Json> mergeStockCardMovements(const QList<Json>& centralRows, const QList<Json>& localRows);

}  // namespace tessaly
