/*
 * Tests the dialog that lists service requests kept in the local_service_requests table and sends
 * the pending ones to the portal. storeRequest writes rows straight into that table, and
 * SupportRun supplies the fake server, the fixture and helpers to read labels and stored rows. The
 * tests check the order and text of the listing, which rows get a send button, the body sent for a
 * support ticket, how an unknown kind is reported, and that a second press during a send adds no
 * request. A row becomes SENT only after the server accepts it; otherwise it stays PENDING with a
 * notice.
 */
#include "support_services_fixture.h"

#include "core/app_locale.h"
#include "domain/sync_advice.h"
#include "pages/settings/service_requests.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

const QString kTicketsRoute = QStringLiteral("/api/v1/portal/support-tickets");

// The title is always "Judul " followed by the id, and the actor is always USR-001; the values are
// pasted into the SQL unescaped, so they must not contain quotes.
void storeRequest(SettingsFixture& f, const QString& id, const QString& kind, const QString& payload,
                  const QString& status, const QString& createdAt)
{
    f.execute(QStringLiteral("INSERT INTO local_service_requests (id, kind, title, payload, status, created_at, "
                             "actor_id) VALUES ('%1', '%2', 'Judul %1', '%3', '%4', '%5', 'USR-001')")
                  .arg(id, kind, payload, status, createdAt));
}

}  // namespace

class ServiceRequestsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void everyRequestIsListedNewestFirstWithSendButtonsOnThePendingOnes()
    {
        SupportRun run;
        // Stored oldest first, so the expected listing R3, R2, R1 shows the dialog sorts by
        // creation time with the newest first.
        storeRequest(run.f, QStringLiteral("R1"), QStringLiteral("SUPPORT_TICKET"), QStringLiteral("{}"),
                     QStringLiteral("PENDING"), QStringLiteral("2025-03-01T08:00:00.000Z"));
        storeRequest(run.f, QStringLiteral("R2"), QStringLiteral("ACCOUNT_DELETION"), QStringLiteral("{}"),
                     QStringLiteral("SENT"), QStringLiteral("2025-03-02T08:00:00.000Z"));
        storeRequest(run.f, QStringLiteral("R3"), QStringLiteral("SUPPORT_TICKET"), QStringLiteral("{}"),
                     QStringLiteral("PENDING"), QStringLiteral("2025-03-03T08:00:00.000Z"));
        run.f.start(showLocalServiceRequests(run.context()));

        QCOMPARE(run.labels(QStringLiteral("serviceRequestsDialog"), QStringLiteral("serviceRequestTitle")),
                 QStringList({"Judul R3", "Judul R2", "Judul R1"}));
        // The subtitle joins kind, status and local time; the stored 08:00Z is shown as 15:00,
        // seven hours later.
        QCOMPARE(run.labels(QStringLiteral("serviceRequestsDialog"), QStringLiteral("serviceRequestSubtitle")).at(1),
                 QStringLiteral("ACCOUNT_DELETION · Terkirim · 2025-03-02 15:00"));
        QCOMPARE(run.labels(QStringLiteral("serviceRequestsDialog"), QStringLiteral("serviceRequestSubtitle")).at(0),
                 QStringLiteral("SUPPORT_TICKET · Tertunda — tersimpan lokal · 2025-03-03 15:00"));
        QDialog* dialog = run.f.shownDialog(QStringLiteral("serviceRequestsDialog"));
        // Only the two pending rows get a send button; the sent row R2 has none.
        QCOMPARE(dialog->findChildren<QToolButton*>(QStringLiteral("serviceRequestSend")).size(), 2);
        QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("serviceRequest_R2"))
                     ->findChild<QToolButton*>(QStringLiteral("serviceRequestSend")));
        run.click(QStringLiteral("serviceRequestsDialog"), QStringLiteral("serviceRequestsClose"));
        EVENTUALLY_VERIFY(run.f.done);
    }

    void anEmptyTableSaysSo()
    {
        SupportRun run;
        run.f.start(showLocalServiceRequests(run.context()));
        // With no rows the dialog shows a single empty-state label.
        QCOMPARE(run.labels(QStringLiteral("serviceRequestsDialog"), QStringLiteral("serviceRequestsEmpty")),
                 QStringList{QStringLiteral("Belum ada permintaan layanan tersimpan.")});
    }

    void aTicketWithoutCategoryGoesOutAsGeneralAndNormal()
    {
        SupportRun run;
        // The ticket route answers 201 with a ticket id, which counts as sent.
        run.server->script("POST", kTicketsRoute, FakeAnswer::json(201, R"({"id":"T-1"})"));
        storeRequest(run.f, QStringLiteral("R1"), QStringLiteral("SUPPORT_TICKET"),
                     QStringLiteral(R"({"description":"d","diagnosticJson":"[1]"})"), QStringLiteral("PENDING"),
                     QStringLiteral("2025-03-01T08:00:00.000Z"));
        run.f.start(showLocalServiceRequests(run.context()));
        run.click(QStringLiteral("serviceRequestsDialog"), QStringLiteral("serviceRequestSend"));
        EVENTUALLY_COMPARE(run.lastNotice(), QStringLiteral("Permintaan berhasil dikirim"));

        // The missing category and priority become GENERAL and NORMAL, the subject comes from the
        // stored title, and the diagnostic "[1]", not a JSON object, is sent as "{}".
        QCOMPARE(run.server->requestsTo(kTicketsRoute).at(0).bodyJson().dump(),
                 std::string(R"({"category":"GENERAL","subject":"Judul R1","description":"d",)"
                             R"("diagnosticJson":"{}","priority":"NORMAL"})"));
        // The row is marked SENT, and the open listing refreshes to show it.
        QCOMPARE(run.storedRequests().at(0).text(QStringLiteral("status")), QStringLiteral("SENT"));
        EVENTUALLY_VERIFY(run.labels(QStringLiteral("serviceRequestsDialog"), QStringLiteral("serviceRequestSubtitle"))
                              .value(0)
                              .contains(QLatin1String("Terkirim")));
    }

    void anUnknownKindStaysPendingWithTheAdvice()
    {
        SupportRun run;
        storeRequest(run.f, QStringLiteral("R1"), QStringLiteral("FAX"), QStringLiteral("{}"),
                     QStringLiteral("PENDING"), QStringLiteral("2025-03-01T08:00:00.000Z"));
        run.f.start(showLocalServiceRequests(run.context()));
        run.click(QStringLiteral("serviceRequestsDialog"), QStringLiteral("serviceRequestSend"));
        EVENTUALLY_COMPARE(run.f.actions.notices.size(), 1);
        // A kind with no route is not sent; its error text passes through friendlySyncError with
        // the "Belum terkirim: " prefix, and the row stays PENDING.
        QCOMPARE(run.lastNotice(),
                 QStringLiteral("Belum terkirim: ") +
                     friendlySyncError(QStringLiteral("Bad state: Jenis permintaan lokal tidak dikenal: FAX")));
        QCOMPARE(run.storedRequests().at(0).text(QStringLiteral("status")), QStringLiteral("PENDING"));
    }

    void aSecondTapWhileSendingSendsNothingMore()
    {
        SupportRun run;
        // The deletion route never answers, so the send stays in progress until it times out.
        run.server->script("POST", QStringLiteral("/api/v1/portal/account-deletion-requests"), FakeAnswer::stall());
        storeRequest(run.f, QStringLiteral("R1"), QStringLiteral("ACCOUNT_DELETION"),
                     QStringLiteral(R"({"contactEmail":"a@b.co"})"), QStringLiteral("PENDING"),
                     QStringLiteral("2025-03-01T08:00:00.000Z"));
        run.f.start(showLocalServiceRequests(run.context()));
        auto* send = run.f.shownDialog(QStringLiteral("serviceRequestsDialog"))
                         ->findChild<QToolButton*>(QStringLiteral("serviceRequestSend"));
        send->click();
        // The button is disabled as soon as the send starts, so the second click is ignored.
        QVERIFY(!send->isEnabled());
        send->click();
        EVENTUALLY_COMPARE(run.server->requestsTo(QStringLiteral("/api/v1/portal/account-deletion-requests")).size(),
                           1);
        // Advancing the fake clock by 15 seconds lets the stalled request time out, after which
        // the button is usable again and the failure is reported.
        run.f.clock.advance(15s);
        EVENTUALLY_VERIFY(send->isEnabled());
        QVERIFY(run.lastNotice().startsWith(QLatin1String("Belum terkirim: ")));
        // Still one request, and its body adds an empty reason to the stored contact email.
        QCOMPARE(run.server->requestsTo(QStringLiteral("/api/v1/portal/account-deletion-requests")).size(), 1);
        QCOMPARE(
            run.server->requestsTo(QStringLiteral("/api/v1/portal/account-deletion-requests")).at(0).bodyJson().dump(),
            std::string(R"({"contactEmail":"a@b.co","reason":""})"));
    }
};

TESSALY_TEST(ServiceRequestsTest)

}  // namespace tessaly

#include "service_requests_test.moc"
