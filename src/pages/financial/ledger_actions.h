#pragma once

#include "core/json.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class FinancialManagementPage;

// What the receivables and payables tabs do. Each runs its dialogs over the window, sends its request and reloads
// the page; failures end as notices. Nothing further happens once the page is gone.

// A new invoice (receivable) or bill of one of the workspace's customers or suppliers, due in 30 days.
QCoro::Task<> createLedgerBill(QPointer<FinancialManagementPage> page, bool receivable);
// Asks for PDF or Excel and exports the report of one party's rows.
QCoro::Task<> exportLedgerForParty(QPointer<FinancialManagementPage> page, QString report, QString partyId,
                                   QList<Json> partyRows);
// Records a payment of the invoice or bill under a retry record: the request is stored before it is first sent,
// and while it is stored only the same request is sent again, after asking the server whether it was booked.
QCoro::Task<> recordLedgerPayment(QPointer<FinancialManagementPage> page, bool receivable, Json row);
// Registers a business bank account tied to an active asset account of the ledger: true when the server took it.
QCoro::Task<bool> addBusinessBankAccount(QPointer<FinancialManagementPage> page);

}  // namespace tessaly
