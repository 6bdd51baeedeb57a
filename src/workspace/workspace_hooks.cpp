#include "workspace/workspace.h"

namespace tessaly {

QCoro::Task<> Workspace::loadDecisionInsights()
{
    co_return;
}

QCoro::Task<bool> Workspace::openLocalPurchaseOrderDrafts()
{
    co_return false;
}

QCoro::Task<> Workspace::loadServerReports()
{
    co_return;
}

QCoro::Task<> Workspace::loadAppVersion()
{
    co_return;
}

QCoro::Task<> Workspace::reportDevice()
{
    co_return;
}

}  // namespace tessaly
