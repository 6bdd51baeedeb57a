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
    // transaction. Local PINs survive. An empty server list over a table that still has active rows fails with a
    // StateError and changes nothing. A record whose MASTER- upload is still pending keeps its local row: the
    // server does not know that change yet.
    QCoro::Task<> applyRemoteMasterData(ServerMasterDataLists lists);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
