#pragma once

#include "domain/master_data.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// "Hanya Admin/Supervisor yang dapat melakukan stok opname": the refusal of a count to those who do not manage
// operations.
QString stockCountPermissionNotice();

// The count of one product in the active branch, for those who manage operations. The dialog shows the stock and
// checks nothing while open; once saved, the count and its reason are checked against the stock it showed, recorded
// for the server's approval (the device's stock stays as it is), the workspace reloaded, and the notice follows the
// status the count was stored with. A refusal by the store is a notice. Returns when all is done.
QCoro::Task<> runStockCount(Workspace& workspace, ShellActions& actions, QWidget* window, Product product);

// The barcode entry: the trimmed code typed or scanned (Enter or "Lanjut"; empty stops) is looked up among the
// active products with the active branch's stock, and the product found is counted.
QCoro::Task<> runBarcodeStockCount(Workspace& workspace, ShellActions& actions, QWidget* window);

}  // namespace tessaly
