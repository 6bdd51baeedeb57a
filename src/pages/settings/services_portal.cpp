/*
 * Shows the Services dialog. It holds the company name, the open ticket count, and the latest
 * published release with an installer download. It also lists active device sessions with remove
 * buttons and recent support tickets with an add-images button. showCustomerPortal first runs
 * loadServicesPortal, which starts the four SyncService calls together and awaits them in turn.
 * Only the overview is required: the other calls fall back to empty values and are named in
 * failedLoads, which adds a partial-data card. When the overview fails, an offline explanation is
 * shown instead. ServicesPortalView owns the loaded ServicesPortalState and redraws itself from it
 * after a session is removed or images are added.
 */
#include "pages/settings/services_portal.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/user_notice.h"
#include "pages/selling/selling_context.h"
#include "pages/selling/selling_dialog.h"
#include "pages/settings/service_request_form_parts.h"
#include "pages/settings/support_ticket.h"
#include "platform/url_launcher.h"
#include "ui/confirm_dialog.h"
#include "ui/dialog_scroll.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopedPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <utility>

namespace tessaly {

namespace {

// These set the dialog width and a scroll area 240 to 480 pixels tall. The view lists at most five
// tickets.
constexpr int kPortalWidth = 720;
constexpr int kPortalHeight = 480;
constexpr int kPortalTicketsShown = 5;

// role is optional; null leaves the label's theme role unset.
QLabel* portalLabel(const QString& text, const char* objectName, const char* role = nullptr)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    if (role)
        theme::setRole(label, role);
    return label;
}

QFrame* portalDivider()
{
    auto* line = new QFrame;
    theme::setRole(line, "divider");
    return line;
}

// One entry of a portal list: title, subtitle and what stands at its end.
QWidget* portalEntry(const char* objectName, const QString& title, const QString& subtitle, QWidget* trailing)
{
    auto* entry = new QWidget;
    entry->setObjectName(QLatin1String(objectName));
    entry->setMinimumHeight(52);
    auto* line = new QHBoxLayout(entry);
    // Each entry has half a grid of space above and below, with integer division.
    line->setContentsMargins(0, theme::kGrid / 2, 0, theme::kGrid / 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* titleLabel = portalLabel(title, "portalEntryTitle");
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(titleLabel);
    texts->addWidget(portalLabel(subtitle, "portalEntrySubtitle", "muted"));
    line->addLayout(texts, 1);
    // A null trailing widget leaves the texts the whole line.
    if (trailing)
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    return entry;
}

// The text of a count the server may give as a number or a numeric text; "0" when absent.
QString portalCountText(const Json& object, std::string_view key)
{
    const Json& value = jsonMember(object, key);
    // A missing or null count reads "0". A present value, number or text, goes through jsonText as
    // it is.
    return value.is_null() ? QStringLiteral("0") : jsonText(value);
}

QString releaseLine(const Json& release)
{
    // A missing release arrives as an empty object from loadServicesPortal. Both that and a
    // non-object read as no published update.
    if (!release.is_object() || release.empty())
        return tx(QStringLiteral("Belum ada pembaruan yang dipublikasikan."),
                  QStringLiteral("No published update is available."));
    const Json& mandatory = jsonMember(release, "mandatory");
    // Only a boolean true marks the release required; a string or a number does not.
    const bool required = mandatory.is_boolean() && mandatory.get<bool>();
    // For example, version_name 2.1, build_number 45 and mandatory true give "Latest release 2.1
    // (45) · REQUIRED" in English.
    return tx(QStringLiteral("Rilis terbaru %1 (%2)"), QStringLiteral("Latest release %1 (%2)"))
               .arg(jsonMemberText(release, "version_name"), jsonMemberText(release, "build_number")) +
           (required ? tx(QStringLiteral(" · WAJIB"), QStringLiteral(" · REQUIRED")) : QString());
}

// The portal's content, drawn again after a device is signed out or pictures are added.
class ServicesPortalView final : public QWidget {
public:
    // The view owns the moved-in state. revokeSession and addTicketImages change that state and
    // then call redraw.
    ServicesPortalView(SellingContext context, ServicesPortalState state)
        : m_context(context), m_state(std::move(state)), m_layout(new QVBoxLayout(this))
    {
        setObjectName(QStringLiteral("servicesPortalView"));
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(theme::kGrid);
        redraw();
    }

private:
    SellingContext m_context;
    ServicesPortalState m_state;
    QVBoxLayout* m_layout;

    void redraw()
    {
        // Emptying through removeListedWidgets lets redraw run from a click on one of the buttons
        // it removes.
        removeListedWidgets(m_layout);
        m_layout->addWidget(portalLabel(m_context.workspace->data().company.name, "portalCompany", "title"));
        m_layout->addWidget(
            portalLabel(tx(QStringLiteral("Tiket dukungan terbuka: "), QStringLiteral("Open support tickets: ")) +
                            portalCountText(m_state.overview, "openTickets"),
                        "portalOpenTickets"));
        m_layout->addWidget(portalLabel(releaseLine(m_state.release), "portalRelease"));
        // The download button appears only when the release has a non-empty download_url. The
        // address is checked only when the button is clicked.
        const QString download = jsonMemberText(m_state.release, "download_url");
        if (!download.isEmpty())
            m_layout->addWidget(downloadButton(download), 0, Qt::AlignLeft);
        // Any entry in failedLoads shows the partial-data card once, whichever loads failed.
        if (!m_state.failedLoads.isEmpty())
            m_layout->addWidget(partialDataCard());
        // Sessions are empty when they were not requested or failed to load, and the whole section
        // is then left out.
        if (!m_state.sessions.isEmpty()) {
            m_layout->addWidget(portalDivider());
            m_layout->addWidget(
                portalLabel(tx(QStringLiteral("Sesi Perangkat Aktif"), QStringLiteral("Active Device Sessions")),
                            "portalSessionsHeading", "title"));
            for (const Json& session : std::as_const(m_state.sessions))
                m_layout->addWidget(sessionEntry(session));
        }
        if (!m_state.tickets.isEmpty()) {
            m_layout->addWidget(portalDivider());
            m_layout->addWidget(portalLabel(tx(QStringLiteral("Tiket terakhir"), QStringLiteral("Recent tickets")),
                                            "portalTicketsHeading", "title"));
            // mid(0, 5) shows at most the first five tickets, in the server's order; a shorter
            // list is shown whole.
            for (const Json& ticket : m_state.tickets.mid(0, kPortalTicketsShown))
                m_layout->addWidget(ticketEntry(ticket));
        }
        m_layout->addStretch(1);
    }

    QPushButton* downloadButton(const QString& address)
    {
        auto* button = new QPushButton(tx(QStringLiteral("Unduh installer"), QStringLiteral("Download installer")));
        button->setObjectName(QStringLiteral("portalDownloadInstaller"));
        theme::setRole(button, "tonal");
        button->setMinimumHeight(40);
        button->setIcon(iconNamed(QStringLiteral("download"), theme::kPrimary));
        const SellingContext context = m_context;
        // The lambda holds copies of the context and the address, and openInstaller never touches
        // the view, so the task goes on if a redraw removes the button.
        connect(button, &QPushButton::clicked, this, [context, address] {
            runAction(QStringLiteral("open the installer"), openInstaller(context, address));
        });
        return button;
    }

    static QCoro::Task<> openInstaller(SellingContext context, QString address)
    {
        // The server-given address is checked at click time; a refused one is reported and nothing
        // is opened.
        const std::optional<QUrl> link = safeInstallerUrl(address);
        if (!link) {
            context.actions->notify(tx(QStringLiteral("Alamat installer tidak aman atau tidak valid."),
                                       QStringLiteral("Installer address is invalid or insecure.")));
            co_return;
        }
        // The launcher reports whether the URL opened. The failure notice is shown only if the
        // window is still open after the await.
        auto opening = context.workspace->plugins().urlLauncher->openUrl(*link);
        const bool opened = co_await std::move(opening);
        if (!opened && context.windowOpen())
            context.actions->notify(
                tx(QStringLiteral("Installer tidak dapat dibuka."), QStringLiteral("Installer could not be opened.")));
    }

    static QFrame* partialDataCard()
    {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("portalPartialData"));
        card->setStyleSheet(QStringLiteral("QFrame#portalPartialData { background: #FBE9E7; border-radius: 12px; }"));
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(12, 12, 12, 12);
        QLabel* title = portalLabel(
            tx(QStringLiteral("Sebagian data belum tersedia"), QStringLiteral("Some data is temporarily unavailable")),
            "portalPartialTitle", "error");
        title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        layout->addWidget(title);
        layout->addWidget(portalLabel(
            tx(QStringLiteral("Sebagian informasi dapat dilihat. Muat ulang setelah sinkronisasi atau masuk kembali."),
               QStringLiteral("Some information remains available. Refresh after syncing or signing in again.")),
            "portalPartialText"));
        return card;
    }

    QWidget* sessionEntry(const Json& session)
    {
        const QString deviceId = jsonMemberText(session, "device_id");
        // The session of this device is found by comparing with the stored device id. It gets an
        // ACTIVE chip instead of a remove button.
        const bool thisDevice = deviceId == m_context.workspace->data().deviceRecord.deviceId;
        QWidget* trailing = nullptr;
        if (thisDevice) {
            trailing = portalLabel(tx(QStringLiteral("AKTIF"), QStringLiteral("ACTIVE")), "portalThisDevice", "chip");
        } else {
            auto* remove = new QPushButton(tx(QStringLiteral("Keluarkan"), QStringLiteral("Remove")));
            remove->setObjectName(QStringLiteral("portalRevokeSession"));
            theme::setRole(remove, "outlined");
            remove->setMinimumHeight(40);
            remove->setStyleSheet(QStringLiteral("padding: 0 12px;"));
            remove->setIcon(iconNamed(QStringLiteral("logout"), theme::kError));
            // deviceId is captured by value. The view goes to the task as a QPointer, since a
            // redraw can delete it before the task ends.
            connect(remove, &QPushButton::clicked, this, [this, deviceId] {
                runAction(QStringLiteral("sign a device out"),
                          revokeSession(QPointer<ServicesPortalView>(this), m_context, deviceId));
            });
            trailing = remove;
        }
        // The title is "user_id · role", and the subtitle is "This device" or "Device <id>".
        return portalEntry("portalSession",
                           jsonMemberText(session, "user_id") + QStringLiteral(" · ") + jsonMemberText(session, "role"),
                           thisDevice ? tx(QStringLiteral("Perangkat ini"), QStringLiteral("This device"))
                                      : tx(QStringLiteral("Perangkat "), QStringLiteral("Device ")) + deviceId,
                           trailing);
    }

    QWidget* ticketEntry(const Json& ticket)
    {
        QToolButton* add = nullptr;
        // The add-images button shows only below three attachments: a count of 2 shows it, 3 hides
        // it.
        if (wholeNumberReading(jsonMember(ticket, "attachment_count")) < 3) {
            add = new QToolButton;
            add->setObjectName(QStringLiteral("portalAddTicketImages"));
            add->setAutoRaise(true);
            add->setMinimumSize(40, 40);
            add->setIconSize(QSize(24, 24));
            add->setIcon(iconNamed(QStringLiteral("add_photo_alternate"), theme::kPrimary));
            add->setToolTip(tx(QStringLiteral("Tambah gambar"), QStringLiteral("Add images")));
            // The ticket JSON is copied into the lambda and handed to attachSupportImages on each
            // click.
            connect(add, &QToolButton::clicked, this, [this, ticket] {
                runAction(QStringLiteral("add ticket images"),
                          addTicketImages(QPointer<ServicesPortalView>(this), m_context, ticket));
            });
        }
        return portalEntry("portalTicket", jsonMemberText(ticket, "subject"),
                           jsonMemberText(ticket, "status") + QStringLiteral(" · ") +
                               jsonMemberText(ticket, "priority") + QStringLiteral(" · ") +
                               portalCountText(ticket, "attachment_count") +
                               tx(QStringLiteral(" gambar"), QStringLiteral(" images")),
                           add);
    }

    static QCoro::Task<> revokeSession(QPointer<ServicesPortalView> view, SellingContext context, QString deviceId)
    {
        auto asking = askConfirmation(
            context.window(),
            ConfirmQuestion{QStringLiteral("revokeSessionQuestion"), QStringLiteral("Keluarkan sesi perangkat?"),
                            QStringLiteral("Pengguna pada perangkat %1 harus masuk kembali.").arg(deviceId),
                            tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
                            tx(QStringLiteral("Keluarkan"), QStringLiteral("Remove")), QStringLiteral("logout")});
        // A decline, a deleted view or a closed window ends the task before any server call.
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !view || !context.windowOpen())
            co_return;
        QString failure;
        try {
            auto revoking = context.workspace->sync().revokeDeviceSession(deviceId);
            co_await std::move(revoking);
        } catch (const std::exception& error) {
            // The error becomes a user notice outside the handler. It is shown only after the
            // window check below.
            failure = userNotice(errorText(error));
        }
        // Both outcomes show a notice, so the window check comes before either one.
        if (!context.windowOpen())
            co_return;
        if (!failure.isEmpty()) {
            context.actions->notify(QStringLiteral("Sesi perangkat belum dikeluarkan: ") + failure);
            co_return;
        }
        if (view) {
            // Only the sessions with this device id are dropped from the local state; the list is
            // not read again from the server. The success notice still shows if the view is gone.
            view->m_state.sessions.removeIf(
                [&deviceId](const Json& session) { return jsonMemberText(session, "device_id") == deviceId; });
            view->redraw();
        }
        context.actions->notify(QStringLiteral("Sesi perangkat berhasil dikeluarkan"));
    }

    static QCoro::Task<> addTicketImages(QPointer<ServicesPortalView> view, SellingContext context, Json ticket)
    {
        // attachSupportImages runs its own flow first. The ticket list is then read again, so the
        // attachment counts and add buttons follow the new images.
        auto attaching = attachSupportImages(context, std::move(ticket));
        co_await std::move(attaching);
        if (!view || !context.windowOpen())
            co_return;
        std::optional<QList<Json>> tickets;
        try {
            auto reading = context.workspace->sync().supportTickets();
            tickets = co_await std::move(reading);
        } catch (const std::exception& error) {
            qWarning().noquote() << "Ticket list not read again:" << errorText(error);
        }
        // The view is checked again because it can be deleted during the ticket read.
        if (tickets && view) {
            view->m_state.tickets = std::move(*tickets);
            view->redraw();
        }
    }
};

// Awaits an optional load; its failure adds the label to the failed loads.
template <typename T>
QCoro::Task<std::optional<T>> optionalPortalLoad(QCoro::Task<T>& loading, QString label, QStringList& failed)
{
    // The task is taken by reference and moved when awaited, so each load is awaited once. A
    // failure is logged outside the handler, its label is added to failed, and nullopt tells the
    // caller to use an empty value.
    QString failure;
    try {
        co_return co_await std::move(loading);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    qWarning().noquote() << "Failed to load" << label << failure;
    failed.append(label);
    co_return std::nullopt;
}

QCoro::Task<QList<Json>> noDeviceSessions()
{
    // Takes the place of the sessions call when withSessions is false, so the four loads have the
    // same task shape.
    co_return QList<Json>();
}

// The four loads, started together; fails when the overview cannot be read.
QCoro::Task<ServicesPortalState> loadServicesPortal(SyncService& sync, bool withSessions)
{
    // QCoro tasks start running on creation, so all four requests are under way before the first
    // await.
    auto overviewLoad = sync.portalOverview();
    auto ticketsLoad = sync.supportTickets();
    auto releaseLoad = sync.latestRelease();
    auto sessionsLoad = withSessions ? sync.activeDeviceSessions() : noDeviceSessions();

    ServicesPortalState state;
    // The overview error is held in an exception_ptr and not rethrown yet. The other three loads
    // are therefore still awaited before the rethrow.
    std::exception_ptr overviewFailure;
    try {
        state.overview = co_await std::move(overviewLoad);
    } catch (...) {
        overviewFailure = std::current_exception();
    }
    auto tickets = optionalPortalLoad(ticketsLoad, QStringLiteral("tickets"), state.failedLoads);
    state.tickets = (co_await std::move(tickets)).value_or(QList<Json>());
    auto release = optionalPortalLoad(releaseLoad, QStringLiteral("release"), state.failedLoads);
    const std::optional<Json> latest = co_await std::move(release);
    // The release sits under a "release" member. A failed load or a non-object member becomes {},
    // which releaseLine reads as no published update.
    const Json published = latest ? jsonMember(*latest, "release") : Json();
    state.release = published.is_object() ? published : Json::object();
    auto sessions = optionalPortalLoad(sessionsLoad, QStringLiteral("sessions"), state.failedLoads);
    state.sessions = (co_await std::move(sessions)).value_or(QList<Json>());
    // Only an overview failure fails the whole load; showCustomerPortal then shows the offline
    // dialog.
    if (overviewFailure)
        std::rethrow_exception(overviewFailure);
    co_return state;
}

QCoro::Task<> showPortalOffline(SellingContext context)
{
    // This is a 480-wide dialog with the single action Understood.
    const QScopedPointer<SellingDialog, QScopedPointerDeleteLater> dialog(new SellingDialog(
        context.window(),
        tx(QStringLiteral("Layanan memerlukan koneksi"), QStringLiteral("Services need a connection")),
        QStringLiteral("servicesPortalOffline"), 480));
    dialog->content()->addWidget(portalLabel(
        tx(QStringLiteral("Perangkat dan tiket dukungan memerlukan koneksi. Data toko tetap tersedia. Coba lagi saat "
                          "server terhubung."),
           QStringLiteral("Devices and support tickets require a connection. Store data remains available. Try again "
                          "when the service reconnects.")),
        "servicesPortalOfflineText"));
    dialog
        ->addAction(QStringLiteral("servicesPortalOfflineClose"),
                    tx(QStringLiteral("Mengerti"), QStringLiteral("Understood")), 0, true)
        ->setFocus();
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace

std::optional<QUrl> safeInstallerUrl(const QString& address)
{
    // The address is trimmed, and StrictMode rejects invalid characters instead of correcting
    // them.
    const QUrl link(address.trimmed(), QUrl::StrictMode);
    // An invalid URL, any scheme other than https, or an https address without a host gives
    // nullopt.
    if (!link.isValid() || link.scheme() != QLatin1String("https") || link.host().isEmpty())
        return std::nullopt;
    return link;
}

QCoro::Task<> showCustomerPortal(SellingContext context)
{
    std::optional<ServicesPortalState> state;
    try {
        // Device sessions are requested only when the workspace reports that the user can manage
        // users.
        auto loading = loadServicesPortal(context.workspace->sync(), context.workspace->canManageUsers());
        state = co_await std::move(loading);
    } catch (const std::exception& error) {
        // Any failure is logged and leaves state empty, which leads to the offline dialog below.
        qWarning().noquote() << "Failed to load the services portal:" << errorText(error);
    }
    // Both dialogs need the window, so a window closed during the load ends the task.
    if (!context.windowOpen())
        co_return;
    if (!state) {
        auto explaining = showPortalOffline(context);
        co_await std::move(explaining);
        co_return;
    }

    const QScopedPointer<SellingDialog, QScopedPointerDeleteLater> dialog(
        new SellingDialog(context.window(), tx(QStringLiteral("Layanan"), QStringLiteral("Services")),
                          QStringLiteral("servicesPortal"), kPortalWidth));
    // The view takes the state by move; the scroll area is 240 to 480 pixels tall.
    dialog->content()->addWidget(dialogScrollArea(new ServicesPortalView(context, std::move(*state)),
                                                  QStringLiteral("servicesPortalScroll"), kPortalHeight / 2,
                                                  kPortalHeight));
    dialog
        ->addAction(QStringLiteral("servicesPortalClose"), tx(QStringLiteral("Tutup"), QStringLiteral("Close")), 0,
                    true)
        ->setFocus();
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace tessaly
