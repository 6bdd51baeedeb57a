#pragma once

#include "domain/master_data.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class ShellActions;
class Workspace;

// The add ("Tambah Pemasok") or edit ("Edit Pemasok") form of a supplier: name, phone, email, tax number,
// address and a photo; an empty name is refused before the form closes. Operation managers may add and edit; a
// cashier may only add. A save (id "SUP-" + the last six digits of the epoch milliseconds for a new one) is
// written locally and queued, stores the chosen photo, records SUPPLIER_CHANGE and reloads.
QCoro::Task<> runSupplierDialog(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                                std::optional<Supplier> existing = std::nullopt);

// Archives the supplier after asking, on the server first. The page offers it to operation managers only.
QCoro::Task<> archiveSupplier(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page, Supplier supplier);

}  // namespace tessaly
