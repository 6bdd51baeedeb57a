#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class Workspace;

// "Kartu Stok": the active branch's stock movements, newest first, of all products or of the one chosen in the
// selector "Filter produk" (this device's and the server's, through Workspace::loadStockCard). Each choice starts a
// new load and only the answer of the latest choice is shown. Returns when the dialog is closed.
QCoro::Task<> runStockCardDialog(Workspace& workspace, QWidget* window);

}  // namespace tessaly
