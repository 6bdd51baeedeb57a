#pragma once

class QWidget;

namespace tessaly {

class FinancialManagementPage;

// The body of the cash (1), expenses (2), receivables (3), payables (4) or budget (8) tab of the page; null for every other tab.
QWidget* financialRecordTab(FinancialManagementPage& page, int tab);

}  // namespace tessaly
