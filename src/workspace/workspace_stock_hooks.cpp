#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

namespace tessaly {

// The branches page's stock tools.

QCoro::Task<> Workspace::showInventoryVariances(ShellActions& shell)
{
    shell.notifyNotAvailableYet();
    co_return;
}

QCoro::Task<> Workspace::showStockTransfers(ShellActions& shell)
{
    shell.notifyNotAvailableYet();
    co_return;
}

}  // namespace tessaly
