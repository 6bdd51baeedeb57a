/*
 * Reduces the workspace's sync data to a tooltip, an icon name and a colour for the narrow bar's
 * status button, and applies them on each refresh.
 */
#include "shell/sync_status_icon.h"

#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace_data.h"

namespace tessaly {

SyncIconState syncIconState(const WorkspaceData& data)
{
    const bool hasErrorText = !data.lastAuditSyncError.isEmpty() || !data.lastPhotoSyncError.isEmpty();
    // Failures and recorded error texts win over everything else, so a failed queue shows the
    // problem icon even while items wait.
    if (data.queueHealth.failed > 0 || hasErrorText)
        return {QStringLiteral("Sinkronisasi perlu tindakan"), QStringLiteral("sync_problem"), theme::kError};
    const bool anythingPending = data.pendingOutboxCount > 0 || data.unsyncedAuditCount > 0 ||
                                 data.pendingPhotoCount > 0 || data.pendingDraftCount > 0 || data.pendingVoidCount > 0;
    // Past the error case, the icon only reports reachability and the colour tells waiting from
    // settled. An unreachable server with nothing waiting keeps the quiet healthy colour with the
    // cloud_off icon.
    const QString cloud = data.serverReachable ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off");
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
    setIcon(iconNamed(state.iconName, state.colour));
}

}  // namespace tessaly

#include "moc_sync_status_icon.cpp"
