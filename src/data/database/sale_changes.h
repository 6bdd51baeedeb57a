#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

class Connection;

// Where a reader of the sales history stands in the connection's record of written sales: which record (`epoch`,
// new with every opening of the file) and the last change of it already seen.
struct SaleChangeMark {
    QString epoch;
    qint64 revision = 0;

    friend bool operator==(const SaleChangeMark&, const SaleChangeMark&) = default;
};

// Starts the connection's record of written sales when it does not run yet, and returns the mark of its newest
// change. From then on every write through the connection to a sale's row, its lines or its returns records the
// sale's id. The record lives in the connection's temporary schema, so it is never part of the file.
SaleChangeMark trackSaleChanges(Connection& connection);

// The ids of the sales written after the given revision of the running record, deleted ones included.
QStringList salesChangedAfter(Connection& connection, qint64 revision);

}  // namespace tessaly
