#pragma once

#include "domain/master_data.h"
#include "domain/purchase.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// The two uses of the purchase dialog: goods that have arrived, or an order to a supplier.
enum class PurchaseDialogUse { DirectPurchase, PurchaseOrder };

// One signer of an order document.
struct PurchaseOrderSignatory {
    QString name;
    QString title;
};

// What the order form holds when the user saves it; the amounts as typed.
struct PurchaseOrderEntries {
    Supplier supplier;
    QList<PurchaseDraft> lines;
    QString discount;
    QString tax;
    QString shipping;
    QString otherCost;
    QString paymentTerms;
    QString terms;
    QDateTime expectedArrival;
    QDateTime dueDate;
    // Prepared by, reviewed by, approved by and the supplier's signer, in that order.
    QList<PurchaseOrderSignatory> signatories;
    QString approvalLimit;
    bool showSignatoryNames = true;
    QString note;
};

// What the dialog asks of others; each has a default.
struct PurchaseDialogHooks {
    // A product for a barcode that no local product has, through the public catalogue and the product form;
    // nothing when the user saved none. Default: productFromBarcode.
    std::function<QCoro::Task<std::optional<Product>>(QString)> lookUpBarcode;
    // Saves a new order; true when it was saved and the dialog may close. Default: savePurchaseOrder, which
    // checks and stores the order and sends it in the background.
    std::function<QCoro::Task<bool>(PurchaseOrderEntries)> saveOrder;
};

// The purchase dialog of the purchases page, after the checks of who may open it and whether suppliers and
// products exist. A direct purchase is checked and stored before the dialog closes: a refusal or failure is a
// notice and every entry stays; then the workspace is reloaded and the saving confirmed. Returns when the dialog
// has closed.
QCoro::Task<> runPurchaseDialog(Workspace& workspace, ShellActions& actions, QWidget* anchor, PurchaseDialogUse use,
                                PurchaseDialogHooks hooks = {});

}  // namespace tessaly
