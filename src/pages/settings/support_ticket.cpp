/*
 * Drives a support ticket from form to server. createSupportTicket runs the form dialog and hands
 * its input to submitSupportTicket. That function builds a diagnostic report, creates the ticket
 * through SyncService, then uploads the chosen pictures one by one. If the report or the ticket
 * fails, the ticket falls back to storeTicketLocally, which builds the report again and saves the
 * request body as a local service request without pictures. attachSupportImages reuses the same
 * picture upload for a ticket that already exists on the server, capped by its stored attachment
 * count.
 */
#include "pages/settings/support_ticket.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/user_notice.h"
#include "pages/selling/selling_context.h"
#include "pages/selling/selling_dialog.h"
#include "pages/settings/diagnostics_report.h"
#include "pages/settings/service_requests.h"
#include "platform/file_selector.h"
#include "ui/dialog_scroll.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopedPointer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

namespace {

constexpr int kTicketDialogWidth = 620;
constexpr int kTicketDialogHeight = 520;
// The result code of the send button; the cancel button returns 0, so any other answer means the
// dialog was dismissed without sending.
constexpr int kTicketSend = 1;

const QString kTicketEndpoint = QStringLiteral("/api/v1/portal/support-tickets");

QStringList ticketImageFilters()
{
    return {QStringLiteral("Gambar (*.png *.jpg *.jpeg *.webp *.gif *.bmp)")};
}

QString ticketImageDialogTitle()
{
    return tx(QStringLiteral("Pilih gambar tiket"), QStringLiteral("Choose ticket images"));
}

// The form is held weakly because the file picker can finish after the dialog and its form are
// gone; the chosen paths are then dropped.
QCoro::Task<> pickTicketImages(QPointer<SupportTicketForm> form, FileSelector* files)
{
    auto choosing = files->openFiles(ticketImageDialogTitle(), ticketImageFilters());
    const QStringList chosen = co_await std::move(choosing);
    if (form)
        form->takeImages(chosen);
}

// The body the server is sent, stored as it is when it cannot be sent.
Json ticketRequestBody(const SupportTicketInput& ticket, const Json& report)
{
    // The report is embedded as JSON text under "diagnosticJson", not as a nested object. Pictures
    // are never part of the body, which is why a stored ticket asks for them to be attached again.
    Json body = Json::object();
    body["category"] = toStdString(ticket.category);
    body["subject"] = toStdString(ticket.subject);
    body["description"] = toStdString(ticket.description);
    body["diagnosticJson"] = toStdString(toJsonText(report));
    body["priority"] = toStdString(ticket.priority);
    return body;
}

// The ticket stored on this device, its report built again.
QCoro::Task<> storeTicketLocally(SellingContext context, SupportTicketInput ticket)
{
    Json report;
    QString failure;
    // A failed report is turned into a user notice instead of an exception, so the caller's
    // coroutine ends normally.
    try {
        auto building = diagnosticReport(*context.workspace);
        report = co_await std::move(building);
    } catch (const std::exception& error) {
        failure = userNotice(errorText(error));
    }
    if (!failure.isEmpty()) {
        if (context.windowOpen())
            context.actions->notify(QStringLiteral("Permintaan tidak terkirim dan tidak tersimpan: ") + failure);
        co_return;
    }
    auto saving = saveServiceRequestLocally(context, QStringLiteral("SUPPORT_TICKET"), kTicketEndpoint, ticket.subject,
                                            ticketRequestBody(ticket, report));
    const bool stored = co_await std::move(saving);
    // No notice is given here when saving returns false.
    if (!stored || !context.windowOpen())
        co_return;
    context.actions->notify(
        ticket.images.isEmpty()
            ? tx(QStringLiteral("Tiket disimpan lokal. Kirim saat koneksi tersedia."),
                 QStringLiteral("Ticket saved on this device. Send it when connected."))
            : tx(QStringLiteral("Tiket disimpan lokal. Lampirkan kembali gambar setelah tiket terkirim."),
                 QStringLiteral("Ticket saved on this device. Attach the images after it is sent.")));
}

// Uploads the pictures one after another; the number that failed.
QCoro::Task<int> uploadTicketImages(QPointer<SyncService> sync, QString ticketId, QStringList images)
{
    // A picture counts as failed when the sync service has been destroyed or when its upload
    // throws. The error is logged and the loop goes on with the next picture, so one bad file does
    // not stop the rest.
    int failed = 0;
    for (const QString& image : images) {
        bool uploaded = false;
        try {
            if (sync) {
                auto uploading = sync->uploadSupportTicketImage(ticketId, image);
                co_await std::move(uploading);
                uploaded = true;
            }
        } catch (const std::exception& error) {
            qWarning().noquote() << "Ticket image upload failed:" << errorText(error);
        }
        if (!uploaded)
            ++failed;
    }
    co_return failed;
}

}  // namespace

QCoro::Task<> createSupportTicket(SellingContext context)
{
    // Deletion is deferred with deleteLater until this coroutine ends, so the form stays alive
    // after the dialog closes and input() can still be read below.
    const QScopedPointer<SellingDialog, QScopedPointerDeleteLater> dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Buat Tiket Dukungan"), QStringLiteral("Create Support Ticket")),
        QStringLiteral("supportTicketDialog"), kTicketDialogWidth));
    auto* form = new SupportTicketForm;
    dialog->content()->addWidget(
        dialogScrollArea(form, QStringLiteral("supportTicketScroll"), kTicketDialogHeight / 2, kTicketDialogHeight));
    FileSelector* files = context.workspace->plugins().fileSelector;
    // The connection uses the form as its context, so it is dropped together with the form; errors
    // from picking are shown only while the main window is open.
    QObject::connect(form->attachButton(), &QPushButton::clicked, form, [form, files, context] {
        runAction(QStringLiteral("attach ticket images"), pickTicketImages(QPointer<SupportTicketForm>(form), files),
                  [context](const QString& error) {
                      if (context.windowOpen())
                          context.actions->notify(error);
                  });
    });

    QPushButton* cancel = dialog->addAction(QStringLiteral("supportTicketCancel"),
                                            tx(QStringLiteral("Batal"), QStringLiteral("Cancel")), 0, false);
    QPushButton* send = dialog->addAction(QStringLiteral("supportTicketSend"),
                                          tx(QStringLiteral("Kirim"), QStringLiteral("Send")), kTicketSend, true);
    // Enter must not send a ticket by accident: it presses "Batal".
    send->setDefault(false);
    dialog->setEnterRule(send, false);
    dialog->setEnterRule(cancel, true);
    form->findChild<QWidget*>(QStringLiteral("ticketCategory"))->setFocus();

    auto running = runSellingDialog(dialog.data());
    const int answer = co_await std::move(running);
    // Once the window has closed, the ticket is neither sent nor stored.
    if (answer != kTicketSend || !context.windowOpen())
        co_return;
    const SupportTicketInput ticket = form->input();
    auto submitting = submitSupportTicket(context, ticket);
    co_await std::move(submitting);
}

QCoro::Task<> submitSupportTicket(SellingContext context, SupportTicketInput ticket)
{
    // The form trims both fields, so text made only of whitespace is refused here before any
    // report is built.
    if (ticket.subject.isEmpty() || ticket.description.isEmpty()) {
        context.actions->notify(tx(QStringLiteral("Judul dan keterangan tiket wajib diisi"),
                                   QStringLiteral("Ticket title and description are required")));
        co_return;
    }
    const QPointer<SyncService> sync(&context.workspace->sync());
    std::optional<Json> answer;
    try {
        auto building = diagnosticReport(*context.workspace);
        const Json report = co_await std::move(building);
        // If the sync service is destroyed while the report is built, the ticket ends silently,
        // with no local copy.
        if (!sync)
            co_return;
        auto creating =
            sync->createSupportTicket(ticket.category, ticket.subject, ticket.description, report, ticket.priority);
        answer = co_await std::move(creating);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Support ticket not sent:" << errorText(error);
    }
    if (!context.windowOpen())
        co_return;
    // An empty answer means the report or the ticket creation threw; the local copy rebuilds the
    // report rather than reusing one that may not exist.
    if (!answer) {
        auto storing = storeTicketLocally(context, ticket);
        co_await std::move(storing);
        co_return;
    }

    const QString ticketId = jsonMemberText(*answer, "id");
    // Pictures are uploaded only after the server has returned the ticket id, because each upload
    // is addressed to that id.
    auto uploading = uploadTicketImages(sync, ticketId, ticket.images);
    const int failed = co_await std::move(uploading);
    if (!context.windowOpen())
        co_return;
    context.actions->notify(failed == 0
                                ? tx(QStringLiteral("Tiket %1 diterima server. Pantau status di Layanan."),
                                     QStringLiteral("Ticket %1 received by the server. Track it in Services."))
                                      .arg(ticketId)
                                : tx(QStringLiteral("Tiket %1 diterima server, tetapi %2 gambar belum terunggah."),
                                     QStringLiteral("Ticket %1 reached the server, but %2 images were not uploaded."))
                                      .arg(ticketId)
                                      .arg(failed));
}

QCoro::Task<> attachSupportImages(SellingContext context, Json ticket)
{
    const QString ticketId = jsonMemberText(ticket, "id");
    const qint64 attached = wholeNumberReading(jsonMember(ticket, "attachment_count"));
    // A ticket that already has the maximum number of attachments, or that has no id, opens no
    // file picker.
    if (ticketId.isEmpty() || attached >= kMaxTicketImages)
        co_return;
    auto choosing =
        context.workspace->plugins().fileSelector->openFiles(ticketImageDialogTitle(), ticketImageFilters());
    const QStringList chosen = co_await std::move(choosing);
    if (chosen.isEmpty() || !context.windowOpen())
        co_return;

    const QPointer<SyncService> sync(&context.workspace->sync());
    int added = 0;
    int failed = 0;
    // Only as many chosen paths as there are free slots are looked at. With two already attached,
    // at most kMaxTicketImages − 2 are tried and the rest are ignored without counting as
    // failures.
    for (const QString& path : chosen.mid(0, int(kMaxTicketImages - attached))) {
        if (path.isEmpty()) {
            ++failed;
            continue;
        }
        const QFileInfo file(path);
        // A path that is not a file ends the whole run with a notice naming it, and no summary
        // notice follows.
        if (!file.isFile()) {
            if (context.windowOpen())
                context.actions->notify(QStringLiteral("Gambar tidak dapat dibaca: ") + ticketImageName(path));
            co_return;
        }
        if (file.size() > kMaxTicketImageBytes) {
            ++failed;
            continue;
        }
        // Each picture goes through the shared upload with a one-element list, so its result is 0
        // or 1 and picks the counter to increase.
        auto uploading = uploadTicketImages(sync, ticketId, {path});
        const int notUploaded = co_await std::move(uploading);
        (notUploaded == 0 ? added : failed) += 1;
    }
    if (context.windowOpen())
        context.actions->notify(tx(QStringLiteral("%1 gambar ditambahkan ke tiket. %2 gagal atau terlalu besar."),
                                   QStringLiteral("%1 images added to the ticket. %2 failed or exceeded 3 MB."))
                                    .arg(added)
                                    .arg(failed));
}

}  // namespace tessaly
