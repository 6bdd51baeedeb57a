/*
 * Maps a page index from 0 to 13 onto a new page widget, each built with the workspace, the shell
 * actions and the parent. The indices are fixed by the constants below, and the reports page is
 * the one case that builds a helper object before the page.
 */
#include "pages/page_factory.h"

#include "pages/audit/audit_page.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/financial/financial_management_page.h"
#include "pages/master_data/branch_page.h"
#include "pages/master_data/customer_page.h"
#include "pages/master_data/product_page.h"
#include "pages/master_data/supplier_page.h"
#include "pages/master_data/users_page.h"
#include "pages/purchasing_stock/purchases_page.h"
#include "pages/reports/decision_centre_page.h"
#include "pages/reports/reports_page.h"
#include "pages/selling/pos_page.h"
#include "pages/selling/selling_sale_corrections.h"
#include "pages/settings/about_page.h"
#include "pages/settings/settings_page.h"

#include <QtGlobal>

#include <memory>

namespace tessaly {

namespace {

// Page indices as the main window numbers them; buildPage matches each value once, and its checks
// do not run in numeric order.
constexpr int kPosPage = 0;
constexpr int kProductsPage = 1;
constexpr int kCustomersPage = 2;
constexpr int kUsersPage = 3;
constexpr int kBranchesPage = 4;
constexpr int kSuppliersPage = 5;
constexpr int kPurchasesPage = 6;
constexpr int kReportsPage = 7;
constexpr int kAuditPage = 8;
constexpr int kSettingsPage = 9;
constexpr int kAboutPage = 10;
constexpr int kInsightsPage = 11;
constexpr int kCommercialPage = 12;
constexpr int kFinancialPage = 13;

}  // namespace

QWidget* buildPage(int page, Workspace& workspace, ShellActions& actions, QWidget* parent)
{
    if (page == kPosPage)
        return new PosPage(workspace, actions, parent);
    if (page == kUsersPage)
        return new UsersPage(workspace, actions, parent);
    if (page == kCustomersPage)
        return new CustomerPage(workspace, actions, parent);
    if (page == kBranchesPage)
        return new BranchPage(workspace, actions, parent);
    if (page == kSuppliersPage)
        return new SupplierPage(workspace, actions, parent);
    if (page == kProductsPage)
        return new ProductPage(workspace, actions, parent);
    if (page == kPurchasesPage)
        return new PurchasesPage(workspace, actions, parent);
    if (page == kReportsPage) {
        // The reports page receives its sale-corrections helper as a unique_ptr. A reference is
        // taken before the move because corrections is empty afterwards, and setAnchor runs after
        // construction because the page does not exist before then.
        auto corrections = std::make_unique<SellingSaleCorrections>(workspace, actions);
        SellingSaleCorrections& anchored = *corrections;
        auto* reports = new ReportsPage(workspace, actions, std::move(corrections), parent);
        anchored.setAnchor(reports);
        return reports;
    }
    if (page == kAuditPage)
        return new AuditPage(workspace, actions, parent);
    if (page == kSettingsPage)
        return new SettingsPage(workspace, actions, parent);
    if (page == kAboutPage)
        return new AboutPage(workspace, actions, parent);
    if (page == kInsightsPage)
        return new DecisionCentrePage(workspace, actions, parent);
    if (page == kCommercialPage)
        return new CommercialManagementPage(workspace, actions, parent);
    if (page == kFinancialPage)
        return new FinancialManagementPage(workspace, actions, parent);
    // Q_ASSERT_X stops a debug build on an unknown index such as 14 or −1; in a release build the
    // assert is compiled out and the caller gets nullptr.
    Q_ASSERT_X(false, "buildPage", "no page has this index");
    return nullptr;
}

}  // namespace tessaly
