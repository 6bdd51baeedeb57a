#include "pages/page_factory.h"

#include "pages/master_data/product_page.h"
#include "pages/pending_page.h"
#include "pages/reports/reports_page.h"
#include "pages/selling/pos_page.h"
#include "pages/selling/selling_sale_corrections.h"

#include <memory>

namespace tessaly {

namespace {

constexpr int kPosPage = 0;
constexpr int kProductsPage = 1;
constexpr int kReportsPage = 7;

}  // namespace

QWidget* buildPage(int page, Workspace& workspace, ShellActions& actions, QWidget* parent)
{
    if (page == kPosPage)
        return new PosPage(workspace, actions, parent);
    if (page == kProductsPage)
        return new ProductPage(workspace, actions, parent);
    if (page == kReportsPage) {
        auto corrections = std::make_unique<SellingSaleCorrections>(workspace, actions);
        SellingSaleCorrections& anchored = *corrections;
        auto* reports = new ReportsPage(workspace, actions, std::move(corrections), parent);
        anchored.setAnchor(reports);
        return reports;
    }
    return new PendingPage(page, parent);
}

}  // namespace tessaly
