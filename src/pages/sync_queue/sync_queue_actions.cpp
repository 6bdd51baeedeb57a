/*
 * Turns one sync-queue entry into user actions: retrying it, archiving it, or showing why it
 * failed. Retrying clears the entry's error through the outbox store and then starts a sync.
 * Archiving asks for confirmation, archives the row, writes an audit entry and reloads. Showing
 * the cause opens a dialog built from the stored error. After every co_await, each coroutine goes
 * on only while context.windowOpen() holds. The optional view is held in a QPointer, so it is
 * closed only if it still exists.
 */
#include "pages/sync_queue/sync_queue_actions.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/audit_store.h"
#include "data/database/outbox_store.h"
#include "domain/sync_advice.h"
#include "ui/backdrop_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <optional>

namespace tessaly {

namespace {

// Fixed body width in pixels, so a long transaction id or error wraps inside it and does not widen
// the dialog.
constexpr int kCauseWidth = 520;

// Shows three things: the transaction id, the plain-language advice from friendlySyncError, and
// the raw stored error as a note. The id and the note can be selected with the mouse. A single
// close button accepts the dialog.
class SyncCauseDialog final : public BackdropDialog {
public:
    SyncCauseDialog(QWidget* window, const SyncQueueEntry& entry)
        : BackdropDialog(window, tx(QStringLiteral("Penyebab antrean gagal"), QStringLiteral("Why sync failed")))
    {
        setObjectName(QStringLiteral("syncCauseDialog"));
        auto* body = new QWidget;
        body->setFixedWidth(kCauseWidth);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);
        auto* id = new QLabel(entry.transactionId);
        id->setObjectName(QStringLiteral("syncCauseId"));
        id->setWordWrap(true);
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        theme::setRole(id, "title");
        // The advice and the note are built from the same text; an entry with no stored error
        // gives both an empty string.
        const QString error = entry.lastError.value_or(QString());
        auto* advice = new QLabel(friendlySyncError(error));
        advice->setObjectName(QStringLiteral("syncCauseAdvice"));
        advice->setWordWrap(true);
        auto* note = new QLabel(QStringLiteral("Catatan teknis: ") + error);
        note->setObjectName(QStringLiteral("syncCauseNote"));
        note->setWordWrap(true);
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        theme::setRole(note, "note");
        column->addWidget(id);
        column->addWidget(advice);
        column->addWidget(note);
        setBody(body);

        // Only the main button from addMainButtons is used here; it gets the close text and
        // accepts the dialog.
        QPushButton* close = addMainButtons({}, QStringLiteral("syncCauseClose")).main;
        close->setText(tx(QStringLiteral("Tutup"), QStringLiteral("Close")));
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
    }
};

// The QPointer is null once the view has been destroyed, so a view that went away during an await
// is skipped.
void closeView(const QPointer<QDialog>& view)
{
    if (view)
        view->accept();
}

}  // namespace

// Context and entry are taken by value, so their copies live in the coroutine frame across each
// suspension. If the window closed while the retry was being prepared, the function stops there,
// and no view is closed and no sync starts. Otherwise the view closes before the sync is started.
QCoro::Task<> retrySyncEntry(SellingContext context, SyncQueueEntry entry, QPointer<QDialog> view)
{
    OutboxStore outbox(context.workspace->database());
    auto clearing = outbox.prepareRetry(entry.transactionId);
    co_await std::move(clearing);
    if (!context.windowOpen())
        co_return;
    closeView(view);
    auto syncing = context.workspace->syncOrOfferSignIn(*context.actions);
    co_await std::move(syncing);
}

QCoro::Task<> archiveSyncEntry(SellingContext context, SyncQueueEntry entry, QPointer<QDialog> view)
{
    // Nothing is archived until the user presses the archive button in this confirmation.
    auto asking = askConfirmation(
        context.window(),
        {QStringLiteral("syncArchiveConfirmation"),
         tx(QStringLiteral("Arsipkan antrean?"), QStringLiteral("Archive queue item?")),
         QStringLiteral("Data tidak dihapus dan tetap tersedia untuk audit, tetapi tidak akan dikirim otomatis lagi. "
                        "Gunakan hanya setelah memastikan data sudah ada di server atau memang tidak perlu dikirim."),
         tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
         tx(QStringLiteral("Arsipkan"), QStringLiteral("Archive")), QStringLiteral("archive")});
    const bool confirmed = co_await std::move(asking);
    // A cancelled dialog or a closed window ends the task with the row untouched.
    if (!confirmed || !context.windowOpen())
        co_return;

    Workspace& workspace = *context.workspace;
    // A StateError's message is kept and handled after the try, so the window check below comes
    // first whether archiving finished or threw. Other exception types are not caught here.
    std::optional<QString> refusal;
    try {
        OutboxStore outbox(workspace.database());
        auto archiving = outbox.archiveSyncEntry(entry.transactionId);
        co_await std::move(archiving);
    } catch (const StateError& error) {
        refusal = error.message();
    }
    if (!context.windowOpen())
        co_return;
    // On refusal the user sees the store's message, and no audit entry, view close or reload
    // follows; the view stays open.
    if (refusal) {
        context.actions->notify(*refusal);
        co_return;
    }
    // User and branch are read from the workspace data at this point, after the archive has
    // finished. The audit text names the entry's endpoint.
    AuditStore audit(workspace.database());
    auto recording = audit.recordAudit(QStringLiteral("SYNC_QUEUE_ARCHIVE"), workspace.data().signedInUserId,
                                       workspace.data().activeBranchId,
                                       QStringLiteral("Mengarsipkan antrean gagal ") + entry.endpoint,
                                       entry.transactionId, QStringLiteral("SYNC_QUEUE"));
    co_await std::move(recording);
    if (!context.windowOpen())
        co_return;
    // Order: close the view, wait for the reload, then notify only if the window is still open.
    closeView(view);
    auto reloading = context.actions->reload();
    co_await std::move(reloading);
    if (context.windowOpen())
        context.actions->notify(QStringLiteral("Antrean diarsipkan dan tetap tersimpan untuk audit"));
}

// QDialog::open() returns at once and shows the dialog window-modal; the task then waits for its
// finished signal.
QCoro::Task<> showSyncCause(SellingContext context, SyncQueueEntry entry)
{
    if (!context.windowOpen())
        co_return;
    auto* dialog = new SyncCauseDialog(context.window(), entry);
    dialog->open();
    // The dialog is deleted with deleteLater only if the QPointer still holds it, so a dialog
    // already destroyed is not touched again.
    const QPointer<QDialog> shown(dialog);
    auto finished = qCoro(dialog, &QDialog::finished);
    co_await std::move(finished);
    if (shown)
        shown->deleteLater();
}

}  // namespace tessaly
