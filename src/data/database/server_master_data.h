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
    // branch and product id), or a product whose price or cost is beyond a rupiah amount, is logged and left out.
    // A server list without a storable row over a table that still has active rows fails with a StateError and
    // changes nothing. A record whose MASTER- upload is still pending keeps its local row: the server does not know
    // that change yet.
    QCoro::Task<> applyRemoteMasterData(ServerMasterDataLists lists);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
