#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// "Selisih Stok Belum Diselesaikan": the open stock variances that the central server holds for the active branch,
// each closed with a note of what the check found ("Selesaikan"). Needs the server ("Pemeriksaan selisih stok
// membutuhkan koneksi ke server" otherwise). The list is loaded at the opening and after every resolved variance; a
// refused resolve leaves the variance listed. Returns when the dialog is closed.
QCoro::Task<> showInventoryVariances(Workspace& workspace, ShellActions& actions, QWidget* window);

}  // namespace tessaly
