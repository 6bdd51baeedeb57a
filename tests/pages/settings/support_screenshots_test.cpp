/*
 * Screenshot tests for the support flows reached from settings, including the customer portal, a
 * support ticket, the guide, diagnostics, local service requests and account deletion, plus the
 * about page. Each dialog is shot in both languages and at two page sizes. SupportRun supplies the
 * settings fixture, a fake central server and a context handed to each flow. Before each portal
 * flow the server is scripted with the answers that flow requests. shootDialog then starts the
 * flow, optionally fills the dialog, saves the page and the dialog's full scroll content, closes
 * it with Escape and waits for the flow to finish. Nothing runs unless TESSALY_SCREENSHOTS is set.
 */
#include "support_services_fixture.h"

#include "core/app_locale.h"
#include "pages/settings/about_page.h"
#include "pages/settings/account_deletion.h"
#include "pages/settings/diagnostics_dialog.h"
#include "pages/settings/guide_dialog.h"
#include "pages/settings/service_requests.h"
#include "pages/settings/services_portal.h"
#include "pages/settings/support_ticket.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <nlohmann/json.hpp>

#include <functional>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// Pairs the tag used in file names with the page size; with two sizes and two languages, dialogs()
// writes four sets of shots.
struct ShotSize {
    const char* name;
    QSize size;
};
const QList<ShotSize> kShotSizes{{"1366", {1366, 768}}, {"640", {640, 720}}};
const QStringList kShotLanguages{QStringLiteral("id"), QStringLiteral("en")};

// Sets the language and delivers queued LanguageChange events immediately, so the next shot uses
// it.
void useLanguage(const QString& code)
{
    AppLocale::instance().setLanguageCode(code);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// Opens the flow's dialog, saves the picture and closes it with Escape.
void shootDialog(SupportRun& run, QCoro::Task<> flow, const QString& dialog, const QString& name,
                 const std::function<void(QDialog*)>& prepare = {})
{
    // The flow must be started before shownDialog can find its dialog; prepare runs after the
    // dialog shows and before the picture.
    run.f.start(std::move(flow));
    QDialog* shown = run.f.shownDialog(dialog);
    if (prepare)
        prepare(shown);
    saveShot(run.f.page.get(), name);
    // What the dialog's scroll view holds, whole, so that what lies below its fold is seen too.
    if (const auto* scroll = shown->findChild<QScrollArea*>())
        scroll->widget()->grab().save(QStringLiteral("/tmp/shots-settings/%1-content.png").arg(name));
    QTest::keyClick(shown, Qt::Key_Escape);
    // Waiting for the flow to end keeps the next shootDialog call from starting while this flow is
    // still open.
    EVENTUALLY_VERIFY(run.f.done);
}

// Scripts the overview, ticket list, latest release and session answers; with ticketsFail the
// ticket list answers HTTP 500, giving a portal where one section fails.
void scriptFullPortal(FakeCentralServer& server, const QString& deviceId, bool ticketsFail)
{
    server.script("GET", QStringLiteral("/api/v1/portal/overview"), FakeAnswer::json(200, R"({"openTickets":2})"));
    // One ticket sends attachment_count as a number and the other as a quoted string.
    server.script("GET", QStringLiteral("/api/v1/portal/support-tickets"),
                  ticketsFail
                      ? FakeAnswer::reply(500)
                      : FakeAnswer::json(200, R"([{"id":1,"subject":"Printer struk macet","status":"OPEN",)"
                                              R"("priority":"HIGH","attachment_count":1},{"id":2,"subject":)"
                                              R"("Sinkronisasi lambat","status":"RESOLVED","priority":"NORMAL",)"
                                              R"("attachment_count":"3"}])"));
    // The release answer is marked mandatory and carries a download URL.
    server.script("GET", QStringLiteral("/api/v1/portal/releases/latest?platform=WINDOWS&channel=STABLE"),
                  FakeAnswer::json(200, R"({"release":{"version_name":"2.5.0","build_number":52,"mandatory":true,)"
                                        "\"download_url\":\"https:/"
                                        "/dl.tessaly.id/tessaly-2.5.0.exe\"}}"));
    // Sessions are built as JSON so the workspace's own device id appears as the first session,
    // next to a second device.
    server.script(
        "GET", QStringLiteral("/api/v1/auth/sessions"),
        FakeAnswer::json(200, toJsonBytes(Json::array(
                                  {{{"device_id", toStdString(deviceId)}, {"user_id", "USR-001"}, {"role", "pemilik"}},
                                   {{"device_id", "KASIR-02"}, {"user_id", "USR-004"}, {"role", "kasir"}}}))));
}

}  // namespace

class SupportScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(); }
    void init()
    {
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
        QDir(QStringLiteral("/tmp")).mkpath(QStringLiteral("shots-settings"));
    }
    void cleanup() { useLanguage(QStringLiteral("id")); }

    void dialogs()
    {
        SupportRun run;
        // Read once because every portal script needs it for the sessions answer.
        const QString deviceId = run.f.workspace->data().deviceRecord.deviceId;
        // Two stored requests of different kinds and statuses give the local requests dialog rows
        // to list.
        run.f.execute(QStringLiteral(
            "INSERT INTO local_service_requests (id, kind, title, payload, status, created_at, actor_id) VALUES "
            "('R1', 'SUPPORT_TICKET', 'Printer struk macet', '{}', 'PENDING', '2025-03-03T08:00:00.000Z', 'USR-001'),"
            "('R2', 'ACCOUNT_DELETION', 'Permintaan penghapusan akun', '{}', 'SENT', '2025-03-02T08:00:00.000Z', "
            "'USR-001')"));
        // One file is a byte over kMaxTicketImageBytes and the other is 100 bytes, so the ticket
        // form gets one file above that size and one below.
        const QString big = run.imageFile(QStringLiteral("foto-besar.jpg"), kMaxTicketImageBytes + 1);
        const QString small = run.imageFile(QStringLiteral("layar-kasir-error-sinkronisasi.png"), 100);
        for (const QString& language : kShotLanguages) {
            useLanguage(language);
            for (const ShotSize& size : kShotSizes) {
                run.f.page->resize(size.size);
                // For example "-en-640" for English at 640×720.
                const QString suffix = QLatin1Char('-') + language + QLatin1Char('-') + QLatin1String(size.name);
                // The server is scripted again before each portal flow: first with every answer
                // succeeding, then with the ticket list failing.
                scriptFullPortal(*run.server, deviceId, false);
                shootDialog(run, showCustomerPortal(run.context()), QStringLiteral("servicesPortal"),
                            QStringLiteral("portal-full") + suffix);
                scriptFullPortal(*run.server, deviceId, true);
                shootDialog(run, showCustomerPortal(run.context()), QStringLiteral("servicesPortal"),
                            QStringLiteral("portal-partial") + suffix);
                // Fills the subject and hands both image paths to the form; the cast relies on the
                // widget named supportTicketForm being a SupportTicketForm.
                shootDialog(run, createSupportTicket(run.context()), QStringLiteral("supportTicketDialog"),
                            QStringLiteral("ticket") + suffix, [&](QDialog* dialog) {
                                dialog->findChild<QLineEdit*>(QStringLiteral("ticketSubject"))
                                    ->setText(QStringLiteral("Printer tidak mencetak struk"));
                                static_cast<SupportTicketForm*>(
                                    dialog->findChild<QWidget*>(QStringLiteral("supportTicketForm")))
                                    ->takeImages({small, big});
                            });
                shootDialog(run, showGuideAndLegal(run.context()), QStringLiteral("guideDialog"),
                            QStringLiteral("guide") + suffix);
                shootDialog(run, showDiagnostics(run.context()), QStringLiteral("diagnosticsDialog"),
                            QStringLiteral("diagnostics") + suffix);
                shootDialog(run, showLocalServiceRequests(run.context()), QStringLiteral("serviceRequestsDialog"),
                            QStringLiteral("local-requests") + suffix);
                shootDialog(run, requestAccountDeletion(run.context()), QStringLiteral("accountDeletionDialog"),
                            QStringLiteral("deletion") + suffix);
            }
        }
    }

    // Runs offline as kasir; 599 and 600 sit one pixel apart, and each width gets a freshly built
    // and shown page.
    void aboutPage()
    {
        SupportRun run(QStringLiteral("kasir"), false);
        for (const QString& language : kShotLanguages) {
            useLanguage(language);
            for (const int width : {599, 600, 1366}) {
                AboutPage page(*run.f.workspace, run.f.actions);
                page.resize(width, 768);
                page.show();
                saveShot(&page, QStringLiteral("about-%1-%2").arg(language).arg(width));
            }
        }
    }
};

TESSALY_TEST(SupportScreenshotsTest)

}  // namespace tessaly

#include "support_screenshots_test.moc"
