#pragma once

#include "domain/master_data.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class ShellActions;
class Workspace;

// The add ("Tambah Pelanggan") or edit ("Edit Pelanggan") form of a customer: name, phone, email, address and a
// photo; an empty name is refused before the form closes. A save keeps the id and the stored points (a new
// customer gets a UUID and 0 points), is written locally and queued, stores the chosen photo, records
// CUSTOMER_CHANGE and reloads. Anyone who may open the customers page may use it.
QCoro::Task<> runCustomerDialog(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                                std::optional<Customer> existing = std::nullopt);

// Archives the customer after asking, on the server first; owners and administrators only.
QCoro::Task<> archiveCustomer(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page, Customer customer);

}  // namespace tessaly
