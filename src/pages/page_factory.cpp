#include "pages/page_factory.h"

#include "pages/pending_page.h"
#include "pages/reports/reports_page.h"
#include "pages/selling/pos_page.h"
#include "workspace/sale_corrections.h"

#include <memory>

namespace tessaly {

namespace {

constexpr int kPosPage = 0;
constexpr int kReportsPage = 7;

}  // namespace

QWidget* buildPage(int page, Workspace& workspace, ShellActions& actions, QWidget* parent)
{
    if (page == kPosPage)
        return new PosPage(workspace, actions, parent);
    if (page == kReportsPage)
        return new ReportsPage(workspace, actions, std::make_unique<UnavailableSaleCorrections>(actions), parent);
    return new PendingPage(page, parent);
}

}  // namespace tessaly
