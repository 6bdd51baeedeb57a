/*
 * Finishes master-data dialogs: completeMasterSave awaits the caller's write, audits it under the
 * signed-in user and active branch and reloads the shell, while archiveAfterConfirmation asks,
 * archives through master_changes and reloads or notifies. Both keep QPointer guards on the
 * workspace and the page, checked after awaits, because either may be destroyed while the
 * coroutine is suspended.
 */
#include "pages/master_data/master_save.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/audit_store.h"
#include "pages/master_data/master_record_changes.h"
#include "pages/parties/photo_picker.h"
#include "platform/platform_services.h"
#include "ui/confirm_dialog.h"
#include "ui/form_field.h"
#include "ui/form_widgets.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <exception>

namespace tessaly {

namespace {

// Yields the message for a text that is empty after trimming, such as "   ", and no message
// otherwise.
QCoro::Task<std::optional<QString>> refuseEmpty(QString text, QString message)
{
    if (text.trimmed().isEmpty())
        co_return message;
    co_return std::nullopt;
}

}  // namespace

QString generatedCode(const QString& prefix, Timestamp now)
{
    // Example: epoch milliseconds 1712345678901 give "1712345678901".mid(7) = "678901", so prefix
    // "SUP-" yields "SUP-678901"; two codes made in the same millisecond coincide.
    return prefix + QString::number(epochMillis(now)).mid(7);
}

FormCheck nameCheck(const FormField* name, QString message)
{
    // Only the field pointer is captured, so the field must outlive every run of the check; its
    // text is read at each run, not when the check is made.
    return [name, message] { return refuseEmpty(name->text(), message); };
}

QCoro::Task<> completeMasterSave(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                                 QCoro::Task<> writing, MasterSaveAudit audit)
{
    const QPointer<Workspace> alive(&workspace);
    QString failure;
    try {
        co_await std::move(writing);
        if (alive) {
            const WorkspaceData& data = workspace.data();
            AuditStore audits(workspace.database());
            auto auditing = audits.recordAudit(audit.action, data.signedInUserId, data.activeBranchId,
                                               audit.description, audit.entityId, audit.entityType);
            co_await std::move(auditing);
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // The guards are checked only after the write and the audit, so a page closed mid-save still
    // gets its audit entry while the workspace lives; the audit alone is skipped if the workspace
    // is gone.
    if (!alive || !page)
        co_return;
    auto reloading = shell.reload();
    co_await std::move(reloading);
    if (!failure.isEmpty() && page)
        shell.notify(failure);
}

QCoro::Task<> archiveAfterConfirmation(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                                       ArchiveQuestion question)
{
    if (!page)
        co_return;
    const QPointer<Workspace> alive(&workspace);
    auto asking = askConfirmation(
        page->window(),
        ConfirmQuestion{QStringLiteral("archiveQuestion"), question.title, question.text,
                        tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
                        tx(QStringLiteral("Arsipkan"), QStringLiteral("Archive")), QStringLiteral("archive")});
    const bool confirmed = co_await std::move(asking);
    // Cancelling, or losing the page or the workspace while the question is open, archives
    // nothing.
    if (!confirmed || !page || !alive)
        co_return;
    QString failure;
    try {
        auto archiving = master_changes::archiveRecord(workspace, question.page, question.id, question.name);
        co_await std::move(archiving);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!page || !alive)
        co_return;
    // A failure skips the reload and shows the question's prefix followed by the error text.
    if (!failure.isEmpty()) {
        shell.notify(question.failurePrefix + failure);
        co_return;
    }
    auto reloading = shell.reload();
    co_await std::move(reloading);
}

}  // namespace tessaly
