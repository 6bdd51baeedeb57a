/*
 * Syncs the audit trail from the server when a session token is present, then counts the local
 * entries and reports the outcome as one notice, holding the workspace busy meanwhile.
 */
#include "pages/audit/audit_refresh.h"

#include "core/app_error.h"
#include "data/database/audit_store.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "domain/sync_advice.h"
#include "pages/settings/workspace_busy_hold.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QPointer>

#include <exception>
#include <optional>

namespace tessaly {

QCoro::Task<> refreshAudit(Workspace& workspace, ShellActions& actions)
{
    if (workspace.data().busy)
        co_return;
    const QPointer<Workspace> self(&workspace);
    std::optional<QString> message;
    {
        // The busy hold lives in this block, so the workspace is no longer busy when the notice is
        // shown.
        const WorkspaceBusyHold busy(workspace);
        if (!workspace.session().accessToken().isEmpty()) {
            try {
                auto syncing = workspace.sync().syncAuditEvents();
                co_await std::move(syncing);
            } catch (const std::exception& error) {
                message = QStringLiteral("Audit pusat belum dapat dimuat: ") + friendlySyncError(errorText(error));
            }
            if (!self)
                co_return;
        }
        std::optional<qint64> count;
        try {
            auto counting = workspace.database().audit().auditEntryCount();
            count = co_await std::move(counting);
        } catch (const std::exception& error) {
            message = QStringLiteral("Audit lokal belum dapat dimuat: ") + friendlySyncError(errorText(error));
        }
        if (!self)
            co_return;
        // A sync failure is kept even when the count then succeeds; count is dereferenced only
        // when no message was set, so it holds a value then.
        if (!message)
            message = QString::number(*count) + QStringLiteral(" aktivitas audit dimuat.");
    }
    actions.notify(*message);
}

}  // namespace tessaly
