#pragma once

#include "core/json.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class FinancialManagementPage;

// What the expense and budget tabs do. Each ends with a notice or a reload; nothing further happens once the page
// is gone.

// The form "Catat Biaya" with its receipt upload, then the expense stored on this till with its upload.
QCoro::Task<> createExpense(QPointer<FinancialManagementPage> page);
// approve, reject or mark-paid (after choosing the source and, for cash, the open register) on the server, then
// the decision copied onto this till's row.
QCoro::Task<> runExpenseAction(QPointer<FinancialManagementPage> page, Json expense, QString action);
// Downloads the stored receipt and saves it where the user chooses.
QCoro::Task<> saveExpenseReceipt(QPointer<FinancialManagementPage> page, QString path);

// The form "Ajukan Anggaran", then the budget request stored on this till with its upload.
QCoro::Task<> createBudget(QPointer<FinancialManagementPage> page);
// APPROVED or REJECTED on the server.
QCoro::Task<> decideBudget(QPointer<FinancialManagementPage> page, Json budget, QString status);

}  // namespace tessaly
