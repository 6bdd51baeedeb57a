#pragma once

#include "domain/master_data.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// The users page's own actions on one account. Each checks the signed-in user's right first and shows its refusals
// and failures as notices (a failure's first "Bad state: " taken out). On a linked installation the server is asked
// first and the account is written locally only after it accepted; window is where the dialogs open, and nothing
// more happens once it is gone.

// The add dialog (no account) or the edit dialog; after "Simpan": the last-manager and PIN rules, the first owner's
// authorisation (OWNER_BOOTSTRAP), the server, the local save, the chosen photo, then the audit entry
// CASHIER_CHANGE and a reload. A failure from the server on leaves what was done before it, writes no audit entry
// and reloads nothing.
QCoro::Task<> cashierDialog(Workspace& workspace, ShellActions& shell, QWidget* window,
                            std::optional<Cashier> existing = std::nullopt);

// Reactivates or deactivates the account after a confirmation, then reloads and tells "<name> berhasil
// diaktifkan/dinonaktifkan". Never one's own account or an owner's, and never the last active owner or admin.
QCoro::Task<> toggleCashierStatus(Workspace& workspace, ShellActions& shell, QWidget* window, Cashier account);

// Deletes an account that neither this installation nor the server knows any history of, after a confirmation;
// audited as CASHIER_DELETE. Never one's own account or an owner's.
QCoro::Task<> deleteUnusedCashier(Workspace& workspace, ShellActions& shell, QWidget* window, Cashier account);

}  // namespace tessaly
