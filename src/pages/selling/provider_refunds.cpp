/*
 * Lets the user confirm QRIS or card refunds that are waiting on the payment provider.
 * pendingProviderRefundsDialog fetches the waiting refunds through the sync service, lets the user
 * pick one in chooseRefund and asks for the provider's reference in askReference. It then gets a
 * token from the sensitive-action authorization and settles the refund with the return id, the
 * reference and the token. Each step is awaited and followed by a check that the window is still
 * open. A cancel at any step ends the flow silently, while an AppError from fetching or settling
 * becomes a notice.
 */
#include "pages/selling/provider_refunds.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/documents/receipt_service.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

namespace {

// Widths passed to SellingDialog. kContinue is the result code of the proceeding choice; the close
// and cancel buttons return 0.
constexpr int kListWidth = 560;
constexpr int kReferenceWidth = 480;
constexpr int kContinue = 1;

using DialogHolder = QScopedPointer<SellingDialog, QScopedPointerDeleteLater>;

// Draws each entry's arrow at its end.
class ArrowAtEnd final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Keeps the default item drawing but moves the decoration, which is the arrow icon, to the
    // right of the text.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationPosition = QStyleOptionViewItem::Right;
    }
};

QString failureNotice(const QString& failure)
{
    return QStringLiteral("Konfirmasi refund gagal: ") + failure;
}

// The chosen refund's return id, or nothing.
QCoro::Task<std::optional<QString>> chooseRefund(QWidget* window, QList<Json> refunds)
{
    // The holder deletes the dialog with deleteLater when the coroutine ends, rather than at once.
    DialogHolder dialog(new SellingDialog(
        window,
        tx(QStringLiteral("Pengembalian dana menunggu konfirmasi"), QStringLiteral("Refund Awaiting Confirmation")),
        QStringLiteral("pendingRefundsDialog"), kListWidth));
    std::optional<QString> chosen;
    // With no refunds, the dialog shows only a message and a close button, so the result is always
    // nothing.
    if (refunds.isEmpty()) {
        auto* empty = new QLabel(tx(QStringLiteral("Tidak ada refund QRIS atau kartu yang menunggu."),
                                    QStringLiteral("No QRIS or card refunds are waiting.")));
        empty->setObjectName(QStringLiteral("pendingRefundsEmpty"));
        dialog->content()->addWidget(empty);
    } else {
        auto* list = new QListWidget;
        list->setObjectName(QStringLiteral("pendingRefundsList"));
        list->setItemDelegate(new ArrowAtEnd(list));
        // Each row shows the method, the formatted amount and, on a second line, the return id.
        // The id itself is kept under Qt::UserRole, where the choice is read from.
        for (const Json& refund : refunds) {
            const QString id = jsonTextOrEmpty(jsonMember(refund, "id"));
            auto* entry =
                new QListWidgetItem(iconNamed(QStringLiteral("arrow_forward"), theme::kPrimary),
                                    jsonTextOrEmpty(jsonMember(refund, "refund_method")) + QStringLiteral(" · ") +
                                        ReceiptService::money(wholeNumberReading(jsonMember(refund, "refund_amount"))) +
                                        tx(QStringLiteral("\nRetur "), QStringLiteral("\nReturn ")) + id);
            entry->setData(Qt::UserRole, id);
            entry->setSizeHint(QSize(0, 56));
            list->addItem(entry);
        }
        // Writes the chosen id into a local of this coroutine frame, which lives while the dialog
        // is awaited below, then closes the dialog with kContinue.
        QObject::connect(list, &QListWidget::itemActivated, dialog.data(),
                         [&chosen, dialog = dialog.data()](QListWidgetItem* item) {
                             chosen = item->data(Qt::UserRole).toString();
                             dialog->done(kContinue);
                         });
        // A single click is forwarded as an activation, so one click picks a refund.
        QObject::connect(list, &QListWidget::itemClicked, list, &QListWidget::itemActivated);
        dialog->content()->addWidget(list);
    }
    dialog->addAction(QStringLiteral("pendingRefundsClose"), tx(QStringLiteral("Tutup"), QStringLiteral("Close")), 0);
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
    co_return chosen;
}

// The provider's reference, trimmed, or nothing when the user cancelled or left it blank.
QCoro::Task<std::optional<QString>> askReference(QWidget* window)
{
    DialogHolder dialog(new SellingDialog(
        window, tx(QStringLiteral("Konfirmasi refund penyedia"), QStringLiteral("Confirm provider refund")),
        QStringLiteral("refundReferenceDialog"), kReferenceWidth));
    auto* text =
        new QLabel(tx(QStringLiteral("Lakukan tindakan ini hanya setelah penyedia pembayaran mengonfirmasi dana "
                                     "refund. Masukkan nomor referensi resminya."),
                      QStringLiteral("Do this only after the payment provider has confirmed the refund. Enter its "
                                     "official reference number.")));
    text->setWordWrap(true);
    dialog->content()->addWidget(text);
    // proceed is set only after the field exists, so the change handler reaches the button through
    // a reference to this pointer.
    QPushButton* proceed = nullptr;
    FieldOptions options;
    // A blank reference confirms nothing: the button waits for one.
    options.onChanged = [&proceed](const QString& text) { proceed->setEnabled(!text.trimmed().isEmpty()); };
    auto* reference =
        new FormField(tx(QStringLiteral("Referensi refund penyedia"), QStringLiteral("Provider refund reference")),
                      std::move(options));
    reference->setObjectName(QStringLiteral("refundReference"));
    dialog->content()->addWidget(reference);
    dialog->addAction(QStringLiteral("refundReferenceCancel"), tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
                      0);
    proceed = dialog->addAction(QStringLiteral("refundReferenceContinue"),
                                tx(QStringLiteral("Lanjut verifikasi"), QStringLiteral("Continue verification")),
                                kContinue, true);
    // Starts disabled because the field starts empty.
    proceed->setEnabled(false);
    reference->setFocus();
    auto running = runSellingDialog(dialog.data());
    const int result = co_await std::move(running);
    // The text is read and trimmed again after the dialog, and a cancel or a blank text gives
    // nothing.
    const QString given = reference->text().trimmed();
    if (result != kContinue || given.isEmpty())
        co_return std::nullopt;
    co_return given;
}

}  // namespace

QCoro::Task<> pendingProviderRefundsDialog(SellingContext context)
{
    Workspace& workspace = *context.workspace;
    QList<Json> refunds;
    std::optional<QString> failure;
    // Only AppError is caught, and its message feeds the failure notice.
    try {
        auto fetching = workspace.sync().pendingProviderRefunds();
        refunds = co_await std::move(fetching);
    } catch (const AppError& error) {
        failure = error.message();
    }
    // The window may have closed during any await; the flow then stops without a notice.
    if (!context.windowOpen())
        co_return;
    if (failure) {
        context.actions->notify(failureNotice(*failure));
        co_return;
    }
    // An empty list still opens the chooser, which then only says that nothing is waiting.
    auto choosing = chooseRefund(context.window(), refunds);
    const std::optional<QString> returnId = co_await std::move(choosing);
    if (!returnId || !context.windowOpen())
        co_return;
    auto asking = askReference(context.window());
    const std::optional<QString> reference = co_await std::move(asking);
    if (!reference || !context.windowOpen())
        co_return;
    // Gives a token, or nothing when authorization is refused or cancelled; the token goes on to
    // the settle call.
    auto authorizing = context.actions->authorizeSensitiveAction(
        QStringLiteral("REFUND"),
        tx(QStringLiteral("Konfirmasi refund "), QStringLiteral("Confirm refund ")) + *returnId +
            tx(QStringLiteral(" dari penyedia pembayaran"), QStringLiteral(" from the payment provider")));
    const std::optional<QString> token = co_await std::move(authorizing);
    if (!token || !context.windowOpen())
        co_return;
    // failure is empty here, since a fetch failure returned above, so after this block it can only
    // hold a settle error.
    try {
        auto settling = workspace.sync().settleProviderRefund(*returnId, *reference, *token);
        co_await std::move(settling);
    } catch (const AppError& error) {
        failure = error.message();
    }
    if (!context.windowOpen())
        co_return;
    // Exactly one notice ends the flow: the failure or the confirmation.
    context.actions->notify(failure ? failureNotice(*failure)
                                    : QStringLiteral("Refund dikonfirmasi dan dicatat pada buku besar."));
}

}  // namespace tessaly
