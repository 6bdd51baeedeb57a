/*
 * Runs the account-deletion request as a chain of coroutines. A form dialog collects a contact
 * address and an optional reason, and the address is checked against a simple pattern. The request
 * then goes to the sync service or, when that gives no answer, into the local service-request
 * store. If the request was kept either way, a second dialog offers to share a four-line summary
 * by e-mail or WhatsApp through the URL launcher. Each step after an await checks
 * context.windowOpen() before it touches the UI, and both dialogs are released with deleteLater
 * when their scope ends.
 */
#include "pages/settings/account_deletion.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/selling/selling_context.h"
#include "pages/selling/selling_dialog.h"
#include "pages/settings/service_request_form_parts.h"
#include "pages/settings/service_requests.h"
#include "platform/url_launcher.h"
#include "ui/dialog_scroll.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/public_information.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

namespace {

// Widths passed to SellingDialog: the form is wider than the share prompt.
constexpr int kDeletionFormWidth = 600;
constexpr int kDeletionShareWidth = 480;
// Character limit handed to the reason's CountedTextArea.
constexpr int kMaxDeletionReason = 2000;
// Result codes of the dialog actions. Batal and Selesai use 0, so a code other than the one a step
// waits for ends the flow.
constexpr int kDeletionSubmit = 1;
constexpr int kShareByEmail = 2;
constexpr int kShareByWhatsApp = 3;

// Title under which a request kept on this device is stored.
const QString kDeletionTitle = QStringLiteral("Permintaan penghapusan akun");

// Raw field texts of the submitted form; requestAccountDeletion trims both before they are used.
struct DeletionForm {
    QString contactEmail;
    QString reason;
};

// The form; nothing when it was cancelled.
QCoro::Task<std::optional<DeletionForm>> askDeletionForm(SellingContext context)
{
    // The dialog is only scheduled for deletion when this coroutine ends, so the email and reason
    // fields it owns can still be read after the await below.
    const QScopedPointer<SellingDialog, QScopedPointerDeleteLater> dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Permintaan Penghapusan Akun"), QStringLiteral("Account deletion request")),
        QStringLiteral("accountDeletionDialog"), kDeletionFormWidth));
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    // One and a half grid units, in integer division: with a grid of 8 this gives 12.
    layout->setSpacing(theme::kGrid * 3 / 2);
    layout->addWidget(
        tintedNote("deletionRetentionNote", QStringLiteral("verified_user"),
                   QStringLiteral("Permintaan akan diverifikasi. Catatan transaksi yang wajib disimpan untuk "
                                  "pajak, hukum, keamanan, atau pencegahan fraud tetap dipertahankan "
                                  "selama masa retensi.")));
    // The email field is first in the tab order and gets the initial focus below.
    auto* email = new QLineEdit;
    email->setObjectName(QStringLiteral("deletionEmail"));
    email->setPlaceholderText(QStringLiteral("pemilik@perusahaan.co.id"));
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    moveOnWithEnter(email);
    layout->addWidget(captionedField(QStringLiteral("Email penanggung jawab"), email));
    auto* reason = new CountedTextArea("deletionReason", kMaxDeletionReason, 3, 5);
    reason->setHint(QStringLiteral("Jelaskan alasan penghapusan akun"));
    layout->addWidget(captionedField(QStringLiteral("Alasan (opsional)"), reason));
    // The form is placed in a scroll area instead of directly in the dialog content.
    dialog->content()->addWidget(dialogScrollArea(form, QStringLiteral("accountDeletionScroll"), 300));

    QPushButton* cancel = dialog->addAction(QStringLiteral("accountDeletionCancel"),
                                            tx(QStringLiteral("Batal"), QStringLiteral("Cancel")), 0, false);
    QPushButton* submit = dialog->addAction(
        QStringLiteral("accountDeletionSubmit"),
        tx(QStringLiteral("Ajukan Verifikasi"), QStringLiteral("Submit for review")), kDeletionSubmit, true);
    // Enter must not send the request by accident: it presses "Batal".
    submit->setDefault(false);
    dialog->setEnterRule(submit, false);
    dialog->setEnterRule(cancel, true);
    // Tab runs from email to reason, then Batal, then the submit button.
    QWidget::setTabOrder(email, reason->edit());
    QWidget::setTabOrder(reason->edit(), cancel);
    QWidget::setTabOrder(cancel, submit);
    email->setFocus();

    // The task is kept in a local and awaited by move; every await in these files follows this
    // pattern.
    auto running = runSellingDialog(dialog.data());
    const int answer = co_await std::move(running);
    // Any code other than kDeletionSubmit, such as 0 from Batal, counts as a cancel.
    if (answer != kDeletionSubmit)
        co_return std::nullopt;
    // The texts are returned untrimmed; requestAccountDeletion trims them.
    co_return DeletionForm{email->text(), reason->text()};
}

// The request number the server gave, or nothing when the request was stored here; no value at all when it was
// neither sent nor stored.
struct DeletionOutcome {
    bool kept = false;
    QString requestNumber;
};

// Tries the server first and falls back to the local store. The QPointer lets the code skip
// sending when the sync service is gone. An exception from sending is logged and treated as no
// answer, which leads to the fallback.
QCoro::Task<DeletionOutcome> sendOrStoreDeletion(SellingContext context, QString contactEmail, QString reason)
{
    const QPointer<SyncService> sync(&context.workspace->sync());
    std::optional<Json> answer;
    try {
        if (sync) {
            auto sending = sync->requestAccountDeletion(contactEmail, reason);
            answer = co_await std::move(sending);
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "Account deletion request not sent:" << errorText(error);
    }
    // The server accepted the request: the answer's id member becomes the request number that the
    // share dialog shows.
    if (answer) {
        if (context.windowOpen())
            context.actions->notify(QStringLiteral("Permintaan diterima dan menunggu verifikasi"));
        co_return DeletionOutcome{true, jsonMemberText(*answer, "id")};
    }
    // If the window closed while the request was being sent, nothing is stored locally and the
    // outcome is not kept, so no share dialog follows.
    if (!context.windowOpen())
        co_return DeletionOutcome{};
    // The local copy holds the same two fields the server call sent. It is filed under the request
    // type and the endpoint path given to saveServiceRequestLocally.
    Json body = Json::object();
    body["contactEmail"] = toStdString(contactEmail);
    body["reason"] = toStdString(reason);
    auto saving = saveServiceRequestLocally(context, QStringLiteral("ACCOUNT_DELETION"),
                                            QStringLiteral("/api/v1/portal/account-deletion-requests"), kDeletionTitle,
                                            std::move(body));
    const bool stored = co_await std::move(saving);
    if (stored && context.windowOpen())
        context.actions->notify(QStringLiteral("Permintaan disimpan lokal. Ajukan saat koneksi tersedia."));
    // An empty requestNumber tells askShareChoice and the share message that the request is
    // waiting on this device.
    co_return DeletionOutcome{stored, {}};
}

// The share dialog's choice: 0 for "Selesai".
QCoro::Task<int> askShareChoice(SellingContext context, QString requestNumber)
{
    const QScopedPointer<SellingDialog, QScopedPointerDeleteLater> dialog(
        new SellingDialog(context.window(), tx(QStringLiteral("Bagikan permintaan"), QStringLiteral("Share request")),
                          QStringLiteral("accountDeletionShare"), kDeletionShareWidth));
    // Without a number the text tells the user the request is stored on the device; with one it
    // shows the number.
    auto* text = new QLabel(
        requestNumber.isEmpty()
            ? QStringLiteral("Permintaan tersimpan di perangkat dan akan dikirim saat online. Anda dapat menghubungi "
                             "petugas melalui email atau WhatsApp.")
            : QStringLiteral("Nomor permintaan: %1. Pilih aplikasi untuk mengirim salinan kepada petugas.")
                  .arg(requestNumber));
    text->setObjectName(QStringLiteral("accountDeletionShareText"));
    text->setWordWrap(true);
    dialog->content()->addWidget(text);
    // Selesai returns 0, and Email and WhatsApp return their share codes; focus starts on Selesai.
    QPushButton* done = dialog->addAction(QStringLiteral("accountDeletionShareDone"),
                                          tx(QStringLiteral("Selesai"), QStringLiteral("Completed")), 0, true);
    dialog->addAction(QStringLiteral("accountDeletionShareEmail"), QStringLiteral("Email"), kShareByEmail)
        ->setIcon(iconNamed(QStringLiteral("mail"), theme::kPrimary));
    dialog->addAction(QStringLiteral("accountDeletionShareWhatsApp"), QStringLiteral("WhatsApp"), kShareByWhatsApp)
        ->setIcon(iconNamed(QStringLiteral("chat"), theme::kPrimary));
    done->setFocus();
    auto running = runSellingDialog(dialog.data());
    co_return co_await std::move(running);
}

// Any choice other than kShareByEmail is treated as WhatsApp here; submitAccountDeletion only
// calls this with one of the two share codes.
QCoro::Task<> shareDeletionRequest(SellingContext context, int choice, QString message)
{
    const bool byEmail = choice == kShareByEmail;
    const QUrl link = byEmail ? public_information::supportEmailUri(
                                    QStringLiteral("Permintaan penghapusan akun Tessaly POS"), message)
                              : public_information::supportWhatsAppUri(message);
    bool opened = false;
    QString failure;
    try {
        // openUrl can throw or report false. The notice below tells the two cases apart.
        auto opening = context.workspace->plugins().urlLauncher->openUrl(link);
        opened = co_await std::move(opening);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // Notices are shown only while the window is open. A successful launch shows none.
    if (!context.windowOpen())
        co_return;
    if (!failure.isEmpty())
        context.actions->notify(QStringLiteral("Aplikasi tidak dapat dibuka: ") + failure);
    else if (!opened)
        context.actions->notify(QStringLiteral("Aplikasi %1 tidak dapat dibuka. Permintaan tetap tersimpan.")
                                    .arg(byEmail ? QStringLiteral("email") : QStringLiteral("WhatsApp")));
}

}  // namespace

QString accountDeletionShareMessage(const QString& requestNumber, const QString& contactEmail, const QString& reason)
{
    return QStringList{QStringLiteral("Permintaan penghapusan akun Tessaly POS"),
                       QStringLiteral("Referensi: ") +
                           (requestNumber.isEmpty() ? QStringLiteral("menunggu sinkronisasi") : requestNumber),
                       QStringLiteral("Email penanggung jawab: ") + contactEmail,
                       QStringLiteral("Alasan: ") + (reason.isEmpty() ? QStringLiteral("-") : reason)}
        .join(QLatin1Char('\n'));
}

bool isAcceptedDeletionContact(const QString& trimmedAddress)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(trimmedAddress).hasMatch();
}

// Returns quietly when the form was cancelled or the window closed while it was open; otherwise
// both fields are trimmed and handed on.
QCoro::Task<> requestAccountDeletion(SellingContext context)
{
    auto asking = askDeletionForm(context);
    const std::optional<DeletionForm> form = co_await std::move(asking);
    if (!form || !context.windowOpen())
        co_return;
    auto submitting = submitAccountDeletion(context, form->contactEmail.trimmed(), form->reason.trimmed());
    co_await std::move(submitting);
}

QCoro::Task<> submitAccountDeletion(SellingContext context, QString contactEmail, QString reason)
{
    // The address is checked first, so an invalid one shows a notice and never reaches the server
    // or the store.
    if (!isAcceptedDeletionContact(contactEmail)) {
        context.actions->notify(QStringLiteral("Masukkan alamat email yang valid"));
        co_return;
    }
    auto sending = sendOrStoreDeletion(context, contactEmail, reason);
    const DeletionOutcome outcome = co_await std::move(sending);
    // A request that was neither sent nor stored offers no sharing.
    if (!outcome.kept || !context.windowOpen())
        co_return;
    auto asking = askShareChoice(context, outcome.requestNumber);
    const int choice = co_await std::move(asking);
    // Selesai, or any code other than the two share codes, ends the flow without opening an app.
    if (choice != kShareByEmail && choice != kShareByWhatsApp)
        co_return;
    auto sharing =
        shareDeletionRequest(context, choice, accountDeletionShareMessage(outcome.requestNumber, contactEmail, reason));
    co_await std::move(sharing);
}

}  // namespace tessaly
