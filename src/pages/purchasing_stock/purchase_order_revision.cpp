/*
 * Replaces a purchase order by a revised draft on the server, keeping the waiting revision in a
 * setting whose key is kWaitingRevisionPrefix plus the order id. revisePurchaseOrder reads that
 * setting. When it is empty, the function asks for a reason, checks its trimmed length and stores
 * it with a new request id. sendWaitingRevision then sends it and empties the setting only after
 * an acceptance or a final refusal, so a request whose answer was lost is sent again with the same
 * id. revisionSendingNotice turns the outcome into the notice.
 */
#include "pages/purchasing_stock/purchase_order_revision.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/settings_store.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchase_order_desk_rows.h"
#include "pages/purchasing_stock/purchase_order_receipt_rules.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QBoxLayout>
#include <QDebug>
#include <QLabel>
#include <QUuid>

#include <exception>

namespace tessaly {

namespace {

// The revision dialog's fixed width.
constexpr int kRevisionWidth = 480;
// The shortest trimmed reason that is taken; the field's hint and the refusal notice quote the
// same 5.
constexpr qsizetype kShortestRevisionReason = 5;

// One setting per order.
QString revisionKey(const QString& orderId)
{
    return QLatin1String(kWaitingRevisionPrefix) + orderId;
}

// The reason the user typed, or nothing when the dialog was left without "Buat Revisi".
QCoro::Task<std::optional<QString>> askRevisionReason(SellingContext context)
{
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Buat Revisi PO"), QStringLiteral("Revise purchase order")),
        QStringLiteral("purchaseOrderRevision"), kRevisionWidth));
    dialog->content()->addWidget(purchasingLabel(QStringLiteral(
        "PO lama dibatalkan dan salinan revisi dibuat sebagai draf. Periksa kembali sebelum diajukan.")));
    FieldOptions twoLines;
    twoLines.maxLines = 2;
    auto* reason =
        makeFormField(QStringLiteral("Alasan revisi *"), QStringLiteral("revisionReason"), QString(), twoLines)
            .release();
    reason->setHint(QStringLiteral("Minimal 5 karakter"));
    dialog->content()->addWidget(reason);
    purchase_buttons::addCancel(*dialog);
    purchase_buttons::addConfirm(*dialog, QStringLiteral("revisionConfirm"),
                                 tx(QStringLiteral("Buat Revisi"), QStringLiteral("Create Revision")));
    auto running = runSellingDialog(dialog.data());
    reason->setFocus();
    const int answer = co_await std::move(running);
    if (answer != purchase_buttons::kConfirmed || !context.windowOpen())
        co_return std::nullopt;
    co_return reason->text();
}

// Stores the new revision before its first request; its stored text.
QCoro::Task<QString> storeNewRevision(SettingsStore settings, QString orderId, QString reason)
{
    const QString stored =
        toJsonText(Json{{"reason", toStdString(reason)},
                        {"requestId", toStdString(QUuid::createUuid().toString(QUuid::WithoutBraces))}});
    auto saving = settings.saveSetting(revisionKey(orderId), stored);
    co_await std::move(saving);
    co_return stored;
}

}  // namespace

// answered is true after an acceptance or a final refusal, and only then is the setting emptied. A
// Waiting outcome returns at once and keeps the setting.
QCoro::Task<RevisionSending> sendWaitingRevision(SyncService& sync, SettingsStore settings, QString orderId,
                                                 QString stored)
{
    RevisionSending sending;
    bool answered = false;
    try {
        const Json revision = parseJson(stored);
        // An unreadable setting throws into the catch and ends as Waiting or Refused, as
        // isFinalPurchaseOrderRefusal decides for that error.
        if (!revision.is_object())
            throw FormatError(QStringLiteral("Revisi PO tersimpan tidak terbaca"));
        auto revising = sync.revisePurchaseOrder(orderId, jsonMemberText(revision, "reason"),
                                                 jsonMemberText(revision, "requestId"));
        const Json result = co_await std::move(revising);
        // After an acceptance, the text is the new draft's document number.
        sending = {RevisionSending::Outcome::Accepted, jsonMemberText(result, "documentNumber")};
        answered = true;
    } catch (const std::exception& error) {
        answered = isFinalPurchaseOrderRefusal(error);
        // A failure's text is errorText; the notice passes it through friendlySyncError.
        sending = {answered ? RevisionSending::Outcome::Refused : RevisionSending::Outcome::Waiting, errorText(error)};
    }
    if (!answered)
        co_return sending;
    try {
        auto emptying = settings.saveSetting(revisionKey(orderId), QString());
        co_await std::move(emptying);
    } catch (const std::exception& error) {
        // Sent again later with the same request id, which the server answers as the first time.
        qDebug().noquote() << "Failed to clear the waiting revision of purchase order" << orderId << errorText(error);
    }
    co_return sending;
}

// Waiting leaves the switch and takes the last notice.
QString revisionSendingNotice(const RevisionSending& sending)
{
    switch (sending.outcome) {
        case RevisionSending::Outcome::Accepted:
            return QStringLiteral("Revisi ") + sending.text + QStringLiteral(" dibuat sebagai Draft");
        case RevisionSending::Outcome::Refused:
            return QStringLiteral("Revisi PO ditolak server: ") + friendlySyncError(sending.text);
        case RevisionSending::Outcome::Waiting:
            break;
    }
    return QStringLiteral("Revisi menunggu konfirmasi server: ") + friendlySyncError(sending.text);
}

QCoro::Task<> revisePurchaseOrder(SellingContext context, Json order)
{
    const QString orderId = deskOrderId(order);
    SettingsStore settings(context.workspace->database());
    auto reading = settings.setting(revisionKey(orderId));
    // A missing setting reads as empty, which means no revision is waiting.
    QString stored = (co_await std::move(reading)).value_or(QString());
    if (!context.windowOpen())
        co_return;
    if (stored.isEmpty()) {
        auto asking = askRevisionReason(context);
        const std::optional<QString> typed = co_await std::move(asking);
        if (!typed)
            co_return;
        const QString reason = typed->trimmed();
        // For example, "  ab  " trims to 2 characters and is refused before anything is stored, so
        // the next opening asks again.
        if (reason.size() < kShortestRevisionReason) {
            context.actions->notify(QStringLiteral("Alasan revisi minimal 5 karakter"));
            co_return;
        }
        auto storing = storeNewRevision(settings, orderId, reason);
        stored = co_await std::move(storing);
        // Otherwise sent at the desk's next opening.
        if (!context.windowOpen())
            co_return;
    }
    // A new revision and one found waiting are sent the same way.
    auto sending = sendWaitingRevision(context.workspace->sync(), settings, orderId, stored);
    const RevisionSending sent = co_await std::move(sending);
    // The setting was already emptied or kept, so a closed window only loses the notice.
    if (context.windowOpen())
        context.actions->notify(revisionSendingNotice(sent));
}

}  // namespace tessaly
