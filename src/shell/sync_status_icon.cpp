#include "shell/sync_status_icon.h"

#include "workspace/workspace_data.h"
#include "ui/theme/theme.h"

namespace tessaly {

SyncIconState syncIconState(const WorkspaceData& data)
{
    const bool hasErrorText = !data.lastAuditSyncError.isEmpty() || !data.lastPhotoSyncError.isEmpty();
    if (data.queueHealth.failed > 0 || hasErrorText)
        return {QStringLiteral("Sinkronisasi perlu tindakan"), ShellIcon::SyncProblem, theme::kError};
    const bool anythingPending = data.pendingOutboxCount > 0 || data.unsyncedAuditCount > 0 ||
                                 data.pendingPhotoCount > 0 || data.pendingDraftCount > 0 || data.pendingVoidCount > 0;
    const ShellIcon cloud = data.serverReachable ? ShellIcon::CloudDone : ShellIcon::CloudOff;
    if (anythingPending)
        return {QStringLiteral("Data menunggu sinkronisasi"), cloud, theme::kWaitingQuiet};
    if (data.serverReachable)
        return {QStringLiteral("Sinkronisasi aman"), cloud, theme::kHealthyQuiet};
    return {QStringLiteral("Periksa status server"), cloud, theme::kHealthyQuiet};
}

SyncStatusIcon::SyncStatusIcon(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("syncStatusIcon"));
    setAutoRaise(true);
    setIconSize(QSize(22, 22));
    setCursor(Qt::PointingHandCursor);
}

void SyncStatusIcon::refresh(const WorkspaceData& data)
{
    const SyncIconState state = syncIconState(data);
    setToolTip(state.toolTip);
    setIcon(shellIcon(state.icon, state.colour, 22));
}

}  // namespace tessaly

#include "moc_sync_status_icon.cpp"
