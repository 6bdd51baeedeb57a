#pragma once

class QWidget;

namespace tessaly {

class FinancialManagementPage;

// The body of the overview (0), cash (1), expenses (2), general ledger (5), card fee (6), tax (7), budget (8) or
// control (9) tab of the page; null for every other tab.
QWidget* financialRecordTab(FinancialManagementPage& page, int tab);

}  // namespace tessaly
