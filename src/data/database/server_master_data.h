#pragma once

#include "core/json.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;

// The six master-data lists of the central server, each element a JSON object as the server sent it.
struct ServerMasterDataLists {
    QList<Json> branches;
    QList<Json> cashiers;
    QList<Json> customers;
    QList<Json> inventory;
    QList<Json> products;
    QList<Json> suppliers;
};

// Makes the local master data mirror the server's: products, customers, branches, suppliers, user accounts and
// branch stock.
class ServerMasterData {
public:
    explicit ServerMasterData(LocalDatabase& database);

    // Archives every local record, then writes the server's rows over them and replaces the branch stock, in one
    // transaction. Local PINs survive; stock and minimum stock are real numbers. A row without a usable id (or
    // branch and product id), with a value that is not of its column's kind (a price that is no whole number, a
    // name that is a list), or a product whose price or cost is beyond a rupiah amount, is logged and left out: the
    // local record or branch stock it names stays as it was. An account's role that is no text reads as "Kasir".
    // A server list without a storable row over a table that still has active rows fails with a StateError and
    // changes nothing. A record whose MASTER- upload is still pending keeps its local row: the server does not know
    // that change yet.
    QCoro::Task<> applyRemoteMasterData(ServerMasterDataLists lists);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
