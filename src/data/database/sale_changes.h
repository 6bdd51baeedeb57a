#pragma once

#include "data/database/row_changes.h"

#include <QStringList>

namespace tessaly {

// Where a reader of the sales history stands in the connection's record of written sales.
using SaleChangeMark = ChangeMark;

// Starts the connection's record of written sales when it does not run yet, and returns the mark of its newest
// change. From then on every write through the connection to a sale's row, its lines or its returns records the
// sale's id.
SaleChangeMark trackSaleChanges(Connection& connection);

// The ids of the sales written after the given revision of the running record, deleted ones included.
QStringList salesChangedAfter(Connection& connection, qint64 revision);

}  // namespace tessaly
