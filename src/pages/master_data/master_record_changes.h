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

// Whether neither this installation's history nor the server's names the account; the server is always asked
// unless the local history already answers.
QCoro::Task<bool> accountDeletable(Workspace& workspace, QString accountId);
// The deletion after the check: on the server first (linked installations only), then locally (refused there when
// a history appeared meanwhile), then the audit entry CASHIER_DELETE.
QCoro::Task<> removeAccount(Workspace& workspace, Cashier account);

// Switches the account on or off: on the server first (linked installations only, with an empty PIN), then locally
// keeping its PIN, then the audit entry CASHIER_ACTIVATE or CASHIER_DEACTIVATE.
QCoro::Task<> setAccountActive(Workspace& workspace, Cashier account, bool active);

}  // namespace master_changes

}  // namespace tessaly
