/*
 * Keeps the service requests that the server did not take as local rows, and lets the user send
 * them again. saveServiceRequestLocally writes a row through ServiceRequestStore.
 * sendLocalServiceRequest rebuilds the server call from the row's kind and stored JSON payload,
 * sends it through SyncService, and then marks the row sent. showLocalServiceRequests reads every
 * row into a ServiceRequestRows widget before it opens the dialog. The send button on each pending
 * row runs sendFromList, which enables the button again on failure and reads the whole list again
 * on success. QPointer guards and windowOpen checks let each awaited step end quietly when the
 * widget or the window has gone.
 */
#include "pages/settings/service_requests.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/local_minute_text.h"
#include "data/database/service_request_store.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sync_advice.h"
#include "domain/user_notice.h"
#include "pages/selling/selling_context.h"
#include "pages/selling/selling_dialog.h"
#include "pages/settings/service_request_form_parts.h"
#include "ui/dialog_scroll.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopedPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <memory>
#include <string_view>

namespace tessaly {

namespace {

// The dialog is this wide. Its scroll area is between half of kServiceRequestsHeight and the full
// value tall: 210 to 420.
constexpr int kServiceRequestsWidth = 620;
constexpr int kServiceRequestsHeight = 420;
// The send button and the sent mark at the end of a row share one square, so the rows line up.
constexpr int kServiceRequestMarkSize = 40;

// The member as text: `fallback` when it is absent or null.
QString payloadText(const Json& payload, std::string_view key, const QString& fallback = {})
{
    // Only a null value takes the fallback; a member holding an empty string stays empty.
    const Json& value = jsonMember(payload, key);
    return value.is_null() ? fallback : jsonText(value);
}

// The stored payload: an absent one is an empty object; anything but an object fails.
Json storedRequestPayload(const Row& row)
{
    // A missing column and an SQL NULL both count as no payload and are read as empty text.
    const QString stored = row.contains(QStringLiteral("payload")) && !row.isNull(QStringLiteral("payload"))
                               ? row.text(QStringLiteral("payload"))
                               : QString();
    // An empty payload becomes {}, so the payloadText calls in sendLocalServiceRequest fall back
    // to their defaults.
    if (stored.isEmpty())
        return Json::object();
    Json payload = parseJson(stored);
    // A payload that parses to an array or a scalar throws a StateError, which fails the send
    // before any server call.
    if (!payload.is_object())
        throw StateError(QStringLiteral("Data permintaan lokal tidak valid"));
    return payload;
}

// The report a stored ticket carries: a JSON object in the text, else an empty report.
Json storedDiagnosticReport(const Json& payload)
{
    const Json& text = jsonMember(payload, "diagnosticJson");
    // The ticket keeps its report as JSON text inside the payload, so it is parsed a second time.
    // A missing member, a non-string member or an empty string gives {}.
    if (!text.is_string() || text.get_ref<const std::string&>().empty())
        return Json::object();
    Json report = parseJson(fromStdString(text.get<std::string>()));
    // Text that parses to anything other than an object is replaced by {}.
    return report.is_object() ? report : Json::object();
}

QString requestRowText(const Row& row, const QString& column)
{
    // A missing column and a NULL value both give empty text. A row without an id therefore gets
    // the bare object name "serviceRequest_".
    return row.contains(column) ? row.optionalText(column).value_or(QString()) : QString();
}

// The rows of the dialog, read anew after each send.
class ServiceRequestRows final : public QWidget {
public:
    explicit ServiceRequestRows(SellingContext context) : m_context(context), m_layout(new QVBoxLayout(this))
    {
        setObjectName(QStringLiteral("serviceRequestRows"));
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
    }

    // Reads every request and draws them; a failed read is the caller's.
    static QCoro::Task<> readAgain(QPointer<ServiceRequestRows> rows, LocalDatabase* database)
    {
        ServiceRequestStore store(*database);
        auto reading = store.localServiceRequests();
        const QList<Row> requests = co_await std::move(reading);
        // The widget may have been deleted while the read was pending; the QPointer is then null
        // and the rows are dropped. A read failure propagates out of this task to the caller.
        if (rows)
            rows->showRequests(requests);
    }

private:
    SellingContext m_context;
    QVBoxLayout* m_layout;

    void showRequests(const QList<Row>& requests)
    {
        // The old rows, dividers and stretch are removed first, so each read replaces the list
        // instead of adding to it.
        removeListedWidgets(m_layout);
        if (requests.isEmpty()) {
            auto* empty = new QLabel(tx(QStringLiteral("Belum ada permintaan layanan tersimpan."),
                                        QStringLiteral("No saved service requests.")));
            empty->setObjectName(QStringLiteral("serviceRequestsEmpty"));
            theme::setRole(empty, "muted");
            m_layout->addWidget(empty);
        }
        for (qsizetype index = 0; index < requests.size(); ++index) {
            // Dividers go only between entries, so n requests get n-1 lines.
            if (index > 0) {
                auto* line = new QFrame;
                theme::setRole(line, "divider");
                m_layout->addWidget(line);
            }
            m_layout->addWidget(entry(requests.at(index)));
        }
        // The stretch keeps the rows at the top when the scroll area is taller than the list.
        m_layout->addStretch(1);
    }

    QWidget* entry(const Row& request)
    {
        // Any status other than PENDING, including a missing one, shows the sent mark instead of
        // the send button.
        const bool pending = requestRowText(request, QStringLiteral("status")) == QLatin1String("PENDING");
        auto* row = new QWidget;
        // The object name carries the row id; for example, id 42 gives "serviceRequest_42".
        row->setObjectName(QStringLiteral("serviceRequest_") + requestRowText(request, QStringLiteral("id")));
        row->setMinimumHeight(56);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, theme::kGrid, 0, theme::kGrid);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(requestRowText(request, QStringLiteral("title")));
        title->setObjectName(QStringLiteral("serviceRequestTitle"));
        title->setWordWrap(true);
        title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        // Kind, state and local creation minute are joined with " · ", for example "SUPPORT_TICKET
        // · Terkirim · <minute>".
        auto* subtitle =
            new QLabel(QStringList{requestRowText(request, QStringLiteral("kind")),
                                   pending ? QStringLiteral("Tertunda — tersimpan lokal") : QStringLiteral("Terkirim"),
                                   localMinuteText(requestRowText(request, QStringLiteral("created_at")))}
                           .join(QStringLiteral(" · ")));
        subtitle->setObjectName(QStringLiteral("serviceRequestSubtitle"));
        subtitle->setWordWrap(true);
        theme::setRole(subtitle, "muted");
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        if (pending) {
            auto* send = new QToolButton;
            send->setObjectName(QStringLiteral("serviceRequestSend"));
            send->setIcon(iconNamed(QStringLiteral("send"), theme::kPrimary));
            send->setIconSize(QSize(24, 24));
            send->setFixedSize(kServiceRequestMarkSize, kServiceRequestMarkSize);
            send->setAutoRaise(true);
            send->setToolTip(QStringLiteral("Kirim saat online"));
            // The row is captured by value, so the send uses the data as it was read when the list
            // was drawn.
            connect(send, &QToolButton::clicked, this, [this, send, request] {
                // A second tap while this one is on its way would send the request twice.
                send->setEnabled(false);
                // This widget and the button go in as QPointers, because a redraw can delete both
                // before the send ends.
                runAction(
                    QStringLiteral("send a local service request"),
                    sendFromList(QPointer<ServiceRequestRows>(this), QPointer<QToolButton>(send), m_context, request));
            });
            line->addWidget(send, 0, Qt::AlignVCenter);
        } else {
            QLabel* sent = iconLabel(QStringLiteral("cloud_done"), theme::kHealthy, 24);
            sent->setFixedSize(kServiceRequestMarkSize, kServiceRequestMarkSize);
            sent->setAlignment(Qt::AlignCenter);
            line->addWidget(sent, 0, Qt::AlignVCenter);
        }
        return row;
    }

    static QCoro::Task<> sendFromList(QPointer<ServiceRequestRows> rows, QPointer<QToolButton> button,
                                      SellingContext context, Row request)
    {
        // The error is kept as text and handled after the try block, and the later steps co_await,
        // which a catch handler does not allow.
        QString failure;
        try {
            auto sending = sendLocalServiceRequest(context.workspace->sync(), context.workspace->database(), request);
            co_await std::move(sending);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        // On failure the button is enabled again for another try. The list is not read again, so
        // the row stays pending.
        if (!failure.isEmpty()) {
            if (button)
                button->setEnabled(true);
            if (context.windowOpen())
                context.actions->notify(QStringLiteral("Belum terkirim: ") + friendlySyncError(failure));
            co_return;
        }
        // On success the whole list is read again, which redraws this row with its sent mark in
        // place of the button.
        if (rows) {
            auto reading = readAgain(rows, &context.workspace->database());
            co_await std::move(reading);
        }
        // The notice is shown only while the window is still open after the awaits.
        if (context.windowOpen())
            context.actions->notify(QStringLiteral("Permintaan berhasil dikirim"));
    }
};

}  // namespace

QCoro::Task<bool> saveServiceRequestLocally(SellingContext context, QString kind, QString endpoint, QString title,
                                            Json payload)
{
    // The row is stored under the signed-in user's id. A store failure is turned into a user
    // notice outside the handler.
    QString failure;
    try {
        ServiceRequestStore store(context.workspace->database());
        auto saving = store.saveLocalServiceRequest(context.workspace->signedInUser().id, endpoint, kind,
                                                    std::move(payload), title);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        failure = userNotice(errorText(error));
    }
    if (failure.isEmpty())
        co_return true;
    // The notice appears only while the window is open, but the caller gets false either way.
    if (context.windowOpen())
        context.actions->notify(QStringLiteral("Permintaan tidak terkirim dan tidak tersimpan: ") + failure);
    co_return false;
}

QCoro::Task<> sendLocalServiceRequest(SyncService& sync, LocalDatabase& database, Row row)
{
    // The payload is read before anything is sent. storedRequestPayload can throw and fail the
    // task with no server call.
    const QString id = requestRowText(row, QStringLiteral("id"));
    const QString kind = requestRowText(row, QStringLiteral("kind"));
    const Json payload = storedRequestPayload(row);
    // The kind picks the server call. Missing payload members fall back to category GENERAL,
    // subject from the row title, priority NORMAL, and empty text for the rest.
    if (kind == QLatin1String("SUPPORT_TICKET")) {
        auto sending =
            sync.createSupportTicket(payloadText(payload, "category", QStringLiteral("GENERAL")),
                                     payloadText(payload, "subject", requestRowText(row, QStringLiteral("title"))),
                                     payloadText(payload, "description"), storedDiagnosticReport(payload),
                                     payloadText(payload, "priority", QStringLiteral("NORMAL")));
        co_await std::move(sending);
    } else if (kind == QLatin1String("ACCOUNT_DELETION")) {
        auto sending =
            sync.requestAccountDeletion(payloadText(payload, "contactEmail"), payloadText(payload, "reason"));
        co_await std::move(sending);
    } else {
        // An unknown kind throws before anything is sent or marked.
        throw StateError(QStringLiteral("Jenis permintaan lokal tidak dikenal: ") + kind);
    }
    // The row is marked sent only after the server call returned without throwing; a thrown error
    // leaves it untouched for a later try.
    ServiceRequestStore store(database);
    auto marking = store.markLocalServiceRequestSent(id);
    co_await std::move(marking);
}

QCoro::Task<> showLocalServiceRequests(SellingContext context)
{
    // The list is read before any dialog exists, so a read failure ends the task with no dialog.
    // The unique_ptr owns the widget until the scroll area takes it.
    auto rows = std::make_unique<ServiceRequestRows>(context);
    auto reading =
        ServiceRequestRows::readAgain(QPointer<ServiceRequestRows>(rows.get()), &context.workspace->database());
    co_await std::move(reading);
    // If the window closed during the read, no dialog opens and the unique_ptr deletes the rows
    // widget.
    if (!context.windowOpen())
        co_return;

    // QScopedPointerDeleteLater deletes the dialog through deleteLater when this task ends, after
    // the event handling that closed it.
    const QScopedPointer<SellingDialog, QScopedPointerDeleteLater> dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Permintaan layanan lokal"), QStringLiteral("Local service requests")),
        QStringLiteral("serviceRequestsDialog"), kServiceRequestsWidth));
    // rows.release() hands ownership to the scroll area, which is 210 to 420 pixels tall.
    dialog->content()->addWidget(dialogScrollArea(rows.release(), QStringLiteral("serviceRequestsScroll"),
                                                  kServiceRequestsHeight / 2, kServiceRequestsHeight));
    // The close action takes the initial keyboard focus.
    dialog
        ->addAction(QStringLiteral("serviceRequestsClose"), tx(QStringLiteral("Tutup"), QStringLiteral("Close")), 0,
                    true)
        ->setFocus();
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace tessaly
