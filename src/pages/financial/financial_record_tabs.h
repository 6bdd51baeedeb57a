#pragma once

class QWidget;

namespace tessaly {

class FinancialManagementPage;

// The body of a tab of the page, 0 to 9 (overview, cash, expenses, receivables, payables, general ledger, card
// fees, tax, budget, controls).
QWidget* financialRecordTab(FinancialManagementPage& page, int tab);

}  // namespace tessaly
