#pragma once

#include "domain/purchase.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// One stored line of a purchase as the detail and return dialogs show it.
struct StoredPurchaseLine {
    QString productId;
    // The product's name, or its id when the name is missing.
    QString name;
    QString unit;
    double quantity = 0;
    double unitCost = 0;
    double stock = 0;
    double returnedQuantity = 0;
};

// The purchase's lines as stored; read once per opening of a dialog.
QCoro::Task<QList<StoredPurchaseLine>> readPurchaseLines(Workspace& workspace, QString purchaseId);

// "Detail Pembelian · " + id: each line's name, quantity, unit cost and value; "Retur" (only for operation
// managers) closes it and opens the return dialog. A failing read is a notice. Returns when the dialogs have closed.
QCoro::Task<> runPurchaseDetailDialog(Workspace& workspace, ShellActions& actions, QWidget* anchor, Purchase purchase);

// "Retur Pembelian · " + id: each line with what was received and returned and the stock now, and "Retur" while
// something is left to return. A return's refund is the returned quantity × the line's unit cost; a refusal is a
// notice and the dialog stays open, a stored return closes it, reloads the workspace and confirms it. A failing
// read is a notice. Returns when the dialog has closed.
QCoro::Task<> runPurchaseReturnDialog(Workspace& workspace, ShellActions& actions, QWidget* anchor, Purchase purchase);

}  // namespace tessaly
