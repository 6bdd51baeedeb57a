#pragma once

#include "core/json.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// The stock transfers between branches; they live on the central server, so each needs it to be reachable
// ("Transfer stok membutuhkan koneksi ke server" otherwise). Each returns when all it started is done.

// "Transfer Stok Antar-Cabang": the transfers that the active branch sends or receives, loaded at the opening,
// after every step and on "Coba lagi". Each row prints its document and offers the steps of its status; a row's
// buttons are disabled while its step runs. "Ajukan" closes the list and opens the request.
QCoro::Task<> showStockTransfers(Workspace& workspace, ShellActions& actions, QWidget* window);

// "Ajukan Transfer Stok": a quantity of one product from the active branch to another active branch. Incomplete
// entries or a quantity not above 0 send nothing, without a notice.
QCoro::Task<> stockTransferDialog(Workspace& workspace, ShellActions& actions, QWidget* window);

// "Penerimaan Transfer": what physically arrived of a transfer on its way, as a last receipt (any shortfall
// recorded as a variance, which needs a note of 5 characters) or a partial one.
QCoro::Task<> receiveStockTransferDialog(Workspace& workspace, ShellActions& actions, QWidget* window, Json transfer);

// Prints the transfer's document on the receipt printer (58 mm for a 58 mm printer, else 80 mm) under the job
// "Transfer Stok " + its id; the outcome is a notice.
QCoro::Task<> printStockTransfer(Workspace& workspace, ShellActions& actions, Json transfer);

}  // namespace tessaly
