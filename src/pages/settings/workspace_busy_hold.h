#pragma once

#include "workspace/workspace.h"

#include <QPointer>

namespace tessaly {

// Holds the workspace's busy flag for its own life, so that syncs, branch switches and audit refreshes wait; the
// flag is cleared when it ends, unless the workspace has gone meanwhile.
class WorkspaceBusyHold {
public:
    explicit WorkspaceBusyHold(Workspace& workspace) : m_workspace(&workspace)
    {
        workspace.update([](WorkspaceData& data) { data.busy = true; });
    }
    ~WorkspaceBusyHold()
    {
        if (m_workspace)
            m_workspace->update([](WorkspaceData& data) { data.busy = false; });
    }
    WorkspaceBusyHold(const WorkspaceBusyHold&) = delete;
    WorkspaceBusyHold& operator=(const WorkspaceBusyHold&) = delete;

private:
    QPointer<Workspace> m_workspace;
};

}  // namespace tessaly
