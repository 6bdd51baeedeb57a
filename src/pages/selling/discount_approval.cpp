/*
 * Runs the discount approval as a coroutine. With no approver, it notifies and yields nothing.
 * Otherwise it wraps the server call in a closure, opens the dialog with it and waits for the
 * dialog's finished signal. Retries happen inside the dialog, so this resumes once and returns
 * whatever approval id the dialog holds.
 */
#include "pages/selling/discount_approval.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "core/json.h"
#include "data/documents/receipt_service.h"
#include "data/sync/sync_service.h"
#include "pages/selling/discount_approval_dialog.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <nlohmann/json.hpp>

namespace tessaly {

QCoro::Task<std::optional<QString>> approveSaleDiscount(Workspace& workspace, ShellActions& actions, QWidget* window,
                                                        QString transactionId, qint64 discountAmount, qint64 subtotal)
{
    const QList<Cashier> approvers = workspace.discountApprovers();
    if (approvers.isEmpty()) {
        actions.notify(QStringLiteral("Tidak ada penyetuju tersedia. Gunakan diskon sesuai batas peran."));
        co_return std::nullopt;
    }

    // The closure can run after the workspace is gone; the QPointer turns that into a StateError.
    // The dialog's verify catches the error and shows its failure message.
    const QPointer<Workspace> owner(&workspace);
    DiscountApprovalDialog::Approve approve = [owner, transactionId, discountAmount,
                                               subtotal](DiscountApprovalRequest request) -> QCoro::Task<Json> {
        if (!owner)
            throw StateError(QStringLiteral("Jendela kasir sudah ditutup"));
        // The amounts go to the server exactly as the till weighed them; the PIN and reason come
        // from the dialog's request.
        const Json body{{"transactionId", toStdString(transactionId)},
                        {"approverId", toStdString(request.approverId)},
                        {"approverPin", toStdString(request.pin)},
                        {"discountAmount", discountAmount},
                        {"subtotal", subtotal},
                        {"reason", toStdString(request.reason)}};
        return owner->sync().approveSaleDiscount(body);
    };
    auto* dialog =
        new DiscountApprovalDialog(window, approvers, ReceiptService::money(discountAmount), std::move(approve));
    dialog->open();
    // The finished subscription is made right after open(), which returns at once, so the close
    // cannot be missed.
    auto finished = qCoro(dialog, &QDialog::finished);
    co_await std::move(finished);
    // The id is read first; deleteLater destroys the dialog only after this returns to the event
    // loop.
    const std::optional<QString> approvalId = dialog->approvalId();
    dialog->deleteLater();
    co_return approvalId;
}

}  // namespace tessaly
