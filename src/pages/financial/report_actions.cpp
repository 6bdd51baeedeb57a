#include "pages/financial/financial_management_page.h"

#include "workspace/shell_actions.h"

namespace tessaly {

// The page's reports, receipts and exports are not built yet: each says so.

QCoro::Task<> FinancialManagementPage::openClosingReport(Json)
{
    notice(notAvailableYetText());
    co_return;
}

QCoro::Task<> FinancialManagementPage::printClosingReceipt(QString)
{
    notice(notAvailableYetText());
    co_return;
}

QCoro::Task<> FinancialManagementPage::printSalesReportReceipt()
{
    notice(notAvailableYetText());
    co_return;
}

QCoro::Task<> FinancialManagementPage::chooseReportExport(QString)
{
    notice(notAvailableYetText());
    co_return;
}

QCoro::Task<> FinancialManagementPage::exportReport(QString, ReportExportScope)
{
    notice(notAvailableYetText());
    co_return;
}

}  // namespace tessaly
