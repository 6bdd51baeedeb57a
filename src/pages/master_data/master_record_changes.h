#pragma once

#include "domain/master_data.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class Workspace;

// The archives and account deletions of the master-data pages, each ending in its audit entry; the single
// actions of the pages and their bulk actions both go through here.
namespace master_changes {

// Archives the record of the list page ("products", "customers", "suppliers" or "branches"): a product locally
// with its deletion queued; the others on the server first, then locally. Then the audit entry
// <KIND>_ARCHIVE of entity type <KIND> (PRODUCT, CUSTOMER, SUPPLIER, BRANCH). Fails with the failing step's
// error; steps already done stay done.
QCoro::Task<> archiveRecord(Workspace& workspace, QString page, QString id, QString name);

// Deletes an account without history: false (and nothing changed) when this installation's or the server's
// history names it; else deactivated on the server (linked installations only), removed locally and audited as
// CASHIER_DELETE.
QCoro::Task<bool> deleteAccount(Workspace& workspace, Cashier account);

}  // namespace master_changes

}  // namespace tessaly
