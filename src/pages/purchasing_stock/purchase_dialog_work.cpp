/*
 * Binds a dialog's button to asynchronous work. The click handler disables the dialog, makes a
 * fresh task from `start` and hands it to sendDialogWork, which awaits it. sendDialogWork then
 * re-enables the dialog and either ends it or shows the notice. A QPointer is the only link
 * between the two, so a dialog destroyed during the work is noticed.
 */
#include "pages/purchasing_stock/purchase_dialog_work.h"

#include "core/app_error.h"
#include "core/async.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/selling/selling_dialog.h"
#include "workspace/shell_actions.h"

#include <QPointer>
#include <QPushButton>

#include <exception>

namespace tessaly {

namespace {

QCoro::Task<> sendDialogWork(QPointer<SellingDialog> dialog, ShellActions* actions, QString failurePrefix,
                             QCoro::Task<> work)
{
    QString failure;
    try {
        // Only std::exception failures are caught; their text becomes advice only once the dialog
        // is known to exist.
        co_await std::move(work);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // A dialog deleted during the await leaves the QPointer null; nothing is touched then.
    if (!dialog)
        co_return;
    // Re-enabled in both outcomes, so after a failure the entries stay editable for another press.
    dialog->setEnabled(true);
    if (failure.isEmpty())
        dialog->done(purchase_buttons::kConfirmed);
    else
        actions->notify(failurePrefix + friendlySyncError(failure));
}

}  // namespace

void sendWhileOpen(SellingDialog& dialog, QPushButton* button, ShellActions& actions, QString failurePrefix,
                   std::function<QCoro::Task<>()> start)
{
    SellingDialog* shown = &dialog;
    // The dialog is the connection's context object, so the handler goes away with it.
    QObject::connect(button, &QPushButton::clicked, shown, [shown, &actions, failurePrefix, start] {
        if (!shown->isEnabled())
            return;
        shown->setEnabled(false);
        // start() runs at each press, so every press gets its own task; runAction is given it and
        // awaits it outside this handler.
        runAction(QStringLiteral("send a purchase-order dialog"),
                  sendDialogWork(QPointer<SellingDialog>(shown), &actions, failurePrefix, start()));
    });
}

}  // namespace tessaly
