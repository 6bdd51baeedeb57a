#pragma once

#include "core/json.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class FinancialManagementPage;

// What the cash tab does with the server's registers. Each runs its dialog over the window, sends its request and
// reloads the page; failures end as notices. Nothing further happens once the page is gone.

// OPEN, IN, OUT and CLOSE run here; SETTINGS, DEACTIVATE and REACTIVATE go to editCashRegister. Opening, closing
// and cash in or out are queued when the server cannot be reached.
QCoro::Task<> runCashRegisterAction(QPointer<FinancialManagementPage> page, Json drawer, QString action);
// Renames (SETTINGS), deactivates or reactivates the register.
QCoro::Task<> editCashRegister(QPointer<FinancialManagementPage> page, Json drawer, QString action);
// A new register of the active branch with balance 0.
QCoro::Task<> createCashRegister(QPointer<FinancialManagementPage> page);
// With direction IN or OUT a custom cash reason; with an empty direction an expense category.
QCoro::Task<> addFinanceCategory(QPointer<FinancialManagementPage> page, QString direction);

}  // namespace tessaly
