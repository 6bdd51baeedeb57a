#include "workspace/workspace.h"

namespace tessaly {

QCoro::Task<> Workspace::loadDecisionInsights()
{
    co_return;
}

}  // namespace tessaly
