/*
 * Turns the workspace's sync counters into the pill's healthy flag, colour, text and tooltip, then
 * styles a push button from them. syncPillState decides health and colour and asks pillText for
 * the one message to show; pillText checks its conditions in a fixed order of urgency. counted
 * puts a number in front of the wording, which tx takes in Indonesian and English. refresh
 * rebuilds the whole style sheet from the colour each time.
 */
#include "shell/sync_status_pill.h"

#include "core/app_locale.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace_data.h"

namespace tessaly {

namespace {

// English names one thing in the singular ("1 closing needs approval"), Indonesian never changes.
QString counted(qint64 count, const QString& indonesian, const QString& englishOne, const QString& englishMany)
{
    // For 1 pending void the English text is "1 void needs verification", and for 3 it is "3 voids
    // need verification". The number comes first, so each wording starts with a space.
    return QString::number(count) + tx(indonesian, count == 1 ? englishOne : englishMany);
}

QString pillText(const WorkspaceData& data, bool healthy, bool hasErrorText)
{
    if (healthy)
        return tx(QStringLiteral("Sinkron · aman"), QStringLiteral("Sync · healthy"));
    // Voids are checked first, then closings, then error texts. So with 2 voids and a failed
    // queue, the pill names the voids while its colour is the error colour.
    if (data.pendingVoidCount >= 1) {
        return counted(data.pendingVoidCount, QStringLiteral(" pembatalan perlu verifikasi"),
                       QStringLiteral(" void needs verification"), QStringLiteral(" voids need verification"));
    }
    // Pending closings are not part of the healthy test, so they show only when something else
    // already makes the state unhealthy.
    if (data.queueHealth.pendingClosings >= 1) {
        return counted(data.queueHealth.pendingClosings, QStringLiteral(" tutup buku perlu verifikasi"),
                       QStringLiteral(" closing needs approval"), QStringLiteral(" closings need approval"));
    }
    if (hasErrorText)
        return tx(QStringLiteral("Sinkron perlu tindakan"), QStringLiteral("Sync needs attention"));
    if (data.unsyncedAuditCount >= 1) {
        return counted(data.unsyncedAuditCount, QStringLiteral(" audit menunggu sinkron"),
                       QStringLiteral(" audit waiting to sync"), QStringLiteral(" audits waiting to sync"));
    }
    if (data.pendingPhotoCount >= 1) {
        return counted(data.pendingPhotoCount, QStringLiteral(" foto menunggu sinkron"),
                       QStringLiteral(" photo waiting to sync"), QStringLiteral(" photos waiting to sync"));
    }
    if (data.pendingDraftCount >= 1) {
        return counted(data.pendingDraftCount, QStringLiteral(" draf PO menunggu kirim"),
                       QStringLiteral(" purchase draft waiting"), QStringLiteral(" purchase drafts waiting"));
    }
    if (data.queueHealth.failed >= 1)
        return counted(data.queueHealth.failed, QStringLiteral(" gagal sinkron"), QStringLiteral(" failed to sync"),
                       QStringLiteral(" failed to sync"));
    if (data.pendingOutboxCount != 0) {
        return counted(data.pendingOutboxCount, QStringLiteral(" menunggu sinkron"), QStringLiteral(" waiting to sync"),
                       QStringLiteral(" waiting to sync"));
    }
    // Reached when the state is unhealthy yet no counter or error text explains it. Given the
    // tests above, this means the server is not reachable.
    return tx(QStringLiteral("Periksa status server"), QStringLiteral("Check server status"));
}

}  // namespace

SyncPillState syncPillState(const WorkspaceData& data)
{
    const bool hasErrorText = !data.lastAuditSyncError.isEmpty() || !data.lastPhotoSyncError.isEmpty();
    const bool nothingPending = data.pendingOutboxCount == 0 && data.unsyncedAuditCount == 0 &&
                                data.pendingPhotoCount == 0 && data.pendingDraftCount == 0 &&
                                data.pendingVoidCount == 0;
    SyncPillState state;
    // Healthy needs all four: a reachable server, no failed items, nothing pending and no error
    // text. Example: a reachable server with 2 photos pending and no errors gives the waiting
    // colour and "2 photos waiting to sync".
    state.healthy = data.serverReachable && data.queueHealth.failed == 0 && nothingPending && !hasErrorText;
    if (state.healthy)
        state.colour = theme::kHealthy;
    else if (data.queueHealth.failed > 0 || hasErrorText)
        state.colour = theme::kError;
    else
        state.colour = theme::kWaiting;
    state.text = pillText(data, state.healthy, hasErrorText);
    // The tooltip depends only on reachability. A reachable server gets the pill's text after a
    // fixed prefix; otherwise the tooltip notes that the server is unchecked or unreachable.
    state.toolTip = data.serverReachable ? QStringLiteral("Server online. ") + state.text
                                         : tx(QStringLiteral("Server belum diperiksa atau tidak dapat dijangkau."),
                                              QStringLiteral("Server not checked yet or unreachable."));
    return state;
}

SyncStatusPill::SyncStatusPill(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("syncStatusPill"));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(16, 16));
}

void SyncStatusPill::refresh(const WorkspaceData& data)
{
    const SyncPillState state = syncPillState(data);
    QColor tint = state.colour;
    // An alpha of 28 out of 255 gives the faint background. It is written as #AARRGGBB so that the
    // style sheet keeps the transparency.
    tint.setAlpha(28);
    // The focus rule trades one pixel of padding for one of border (2 + 11 = 1 + 12), so focusing
    // does not shift the text.
    setStyleSheet(QStringLiteral("QPushButton#syncStatusPill { color: %1; background: %2; border: 1px solid %3;"
                                 " border-radius: 16px; min-height: 32px; max-height: 32px; padding: 0 12px;"
                                 " font-weight: 600; outline: none; }"
                                 " QPushButton#syncStatusPill:focus { border: 2px solid %1; padding: 0 11px; }")
                      .arg(state.colour.name(), tint.name(QColor::HexArgb), state.colour.lighter(170).name()));
    setIcon(iconNamed(state.healthy ? QStringLiteral("cloud_done") : QStringLiteral("sync_problem"), state.colour));
    setText(state.text);
    setToolTip(state.toolTip);
    // The new style changes the width the text needs.
    updateGeometry();
}

}  // namespace tessaly

#include "moc_sync_status_pill.cpp"
