/*
 * Drives the customer services portal flow against a scripted fake central server and checks what
 * the portal dialog shows, in Indonesian. Each test builds a SupportRun, answers the overview,
 * ticket and release routes through scriptPortal (and, for owners, the sessions route), then
 * starts showCustomerPortal and reads labels and child widgets by object name. A later script call
 * for the same method and route replaces the earlier answer, which is how single tests swap one
 * load for a failing or stalled one after scriptPortal. The last case calls safeInstallerUrl
 * directly to pin which installer addresses may be opened.
 */
#include "support_services_fixture.h"

#include "core/app_locale.h"
#include "pages/settings/services_portal.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

const QString kOverviewRoute = QStringLiteral("/api/v1/portal/overview");
const QString kPortalTicketsRoute = QStringLiteral("/api/v1/portal/support-tickets");
// The portal asks for the latest stable Windows release, and the fake server matches that request
// together with its query string.
const QString kReleaseRoute = QStringLiteral("/api/v1/portal/releases/latest?platform=WINDOWS&channel=STABLE");
const QString kSessionsRoute = QStringLiteral("/api/v1/auth/sessions");

// Builds twelve open, high-priority tickets, more than the five the portal lists. Their attachment
// counts differ in JSON type: ticket 1 has the number 1, ticket 2 has the string "3" and the rest
// have 0, so a test can check that a numeric string is read as a count.
QByteArray twelveTickets()
{
    Json tickets = Json::array();
    for (int index = 1; index <= 12; ++index)
        tickets.push_back({{"id", index},
                           {"subject", "Tiket " + std::to_string(index)},
                           {"status", "OPEN"},
                           {"priority", "HIGH"},
                           {"attachment_count", index == 2 ? Json("3") : Json(index == 1 ? 1 : 0)}});
    return toJsonBytes(tickets);
}

}  // namespace

class ServicesPortalTest : public QObject {
    Q_OBJECT

private:
    // Answers the three loads that every role makes with success. The release defaults to an empty
    // release object, which the portal shows as no published update.
    static void scriptPortal(FakeCentralServer& server, const QByteArray& release = R"({"release":{}})")
    {
        server.script("GET", kOverviewRoute, FakeAnswer::json(200, R"({"openTickets":4})"));
        server.script("GET", kPortalTicketsRoute, FakeAnswer::json(200, twelveTickets()));
        server.script("GET", kReleaseRoute, FakeAnswer::json(200, release));
    }

private Q_SLOTS:
    // AppLocale is a process-wide singleton, so each test starts in Indonesian, the language of
    // every expected text here.
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void anOwnerSeesTheOverviewTheFirstFiveTicketsAndTheSessions()
    {
        SupportRun run;
        // This release has a build number, a mandatory flag given as the string "true" rather than
        // a boolean, and a plain-http download address. The label below shows no required mark for
        // it, and the download is refused.
        scriptPortal(
            *run.server,
            "{\"release\":{\"version_name\":\"2.5.0\",\"build_number\":52,\"mandatory\":\"true\",\"download_url\":\"http:/" "/dl.tessaly.id/a.exe\"}}");
        const QString thisDevice = run.f.workspace->data().deviceRecord.deviceId;
        // Three sessions: this device's own, and two users on device D-2.
        run.server->script(
            "GET", kSessionsRoute,
            FakeAnswer::json(200,
                             toJsonBytes(Json::array(
                                 {{{"device_id", toStdString(thisDevice)}, {"user_id", "USR-001"}, {"role", "pemilik"}},
                                  {{"device_id", "D-2"}, {"user_id", "USR-2"}, {"role", "kasir"}},
                                  {{"device_id", "D-2"}, {"user_id", "USR-3"}, {"role", "gudang"}}}))));
        run.f.start(showCustomerPortal(run.context()));

        const QString portal = QStringLiteral("servicesPortal");
        QCOMPARE(run.labels(portal, QStringLiteral("portalOpenTickets")),
                 QStringList{QStringLiteral("Tiket dukungan terbuka: 4")});
        QCOMPARE(run.labels(portal, QStringLiteral("portalRelease")),
                 QStringList{QStringLiteral("Rilis terbaru 2.5.0 (52)")});
        const QStringList subtitles = run.labels(portal, QStringLiteral("portalEntrySubtitle"));
        // The three session entries come before the tickets, and only the first five of the twelve
        // tickets are listed.
        QCOMPARE(subtitles.size(), 3 + 5);
        QCOMPARE(subtitles.at(0), QStringLiteral("Perangkat ini"));
        QCOMPARE(subtitles.at(1), QStringLiteral("Perangkat D-2"));
        // Index 4 is ticket 2, whose string count "3" is read as a number; index 5 is ticket 3,
        // with 0.
        QCOMPARE(subtitles.at(4), QStringLiteral("OPEN · HIGH · 3 gambar"));
        QCOMPARE(subtitles.at(5), QStringLiteral("OPEN · HIGH · 0 gambar"));
        QDialog* dialog = run.f.shownDialog(portal);
        // Four of the five listed tickets offer a control to add images.
        QCOMPARE(dialog->findChildren<QWidget*>(QStringLiteral("portalAddTicketImages")).size(), 4);
        QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("portalPartialData")));
        // Only the two D-2 sessions get a revoke button; the entry for this device gets none.
        QCOMPARE(dialog->findChildren<QPushButton*>(QStringLiteral("portalRevokeSession")).size(), 2);

        // The http address fails the installer check, so a notice is shown and the URL launcher
        // never receives the address.
        run.click(portal, QStringLiteral("portalDownloadInstaller"));
        EVENTUALLY_COMPARE(run.lastNotice(), QStringLiteral("Alamat installer tidak aman atau tidak valid."));
        QVERIFY(run.platform().urlLauncher.opened.isEmpty());

        // Revoking goes by device, so one DELETE for D-2 removes both of its sessions. That leaves
        // one session entry plus the five tickets, and no revoke button.
        run.server->script("DELETE", QStringLiteral("/api/v1/auth/sessions/D-2"), FakeAnswer::reply(204));
        run.click(portal, QStringLiteral("portalRevokeSession"));
        run.click(QStringLiteral("revokeSessionQuestion"), QStringLiteral("revokeSessionQuestionConfirm"));
        EVENTUALLY_COMPARE(run.lastNotice(), QStringLiteral("Sesi perangkat berhasil dikeluarkan"));
        QCOMPARE(run.labels(portal, QStringLiteral("portalEntrySubtitle")).size(), 1 + 5);
        QVERIFY(dialog->findChildren<QPushButton*>(QStringLiteral("portalRevokeSession")).isEmpty());
    }

    // A 409 reply leaves the session listed with its revoke button still in place, and the notice
    // carries the not-removed prefix followed by the failure.
    void aFailedSignOutKeepsTheList()
    {
        SupportRun run;
        scriptPortal(*run.server);
        run.server->script("GET", kSessionsRoute,
                           FakeAnswer::json(200, R"([{"device_id":"D-2","user_id":"USR-2","role":"kasir"}])"));
        run.server->script("DELETE", QStringLiteral("/api/v1/auth/sessions/D-2"), FakeAnswer::reply(409, "sibuk"));
        run.f.start(showCustomerPortal(run.context()));
        run.click(QStringLiteral("servicesPortal"), QStringLiteral("portalRevokeSession"));
        run.click(QStringLiteral("revokeSessionQuestion"), QStringLiteral("revokeSessionQuestionConfirm"));
        EVENTUALLY_VERIFY(run.lastNotice().startsWith(QLatin1String("Sesi perangkat belum dikeluarkan: ")));
        QCOMPARE(run.f.shownDialog(QStringLiteral("servicesPortal"))
                     ->findChildren<QPushButton*>(QStringLiteral("portalRevokeSession"))
                     .size(),
                 1);
    }

    void aCashierAsksForNoSessionsAndOnlyARealTrueIsRequired()
    {
        // A cashier's portal never requests sessions and has no sessions heading. With mandatory
        // as a real boolean true, the release label gains the required mark, and a build number
        // sent as the string "52" still shows as 52.
        SupportRun run(QStringLiteral("kasir"));
        scriptPortal(*run.server, R"({"release":{"version_name":"2.5.0","build_number":"52","mandatory":true}})");
        run.f.start(showCustomerPortal(run.context()));
        QCOMPARE(run.labels(QStringLiteral("servicesPortal"), QStringLiteral("portalRelease")),
                 QStringList{QStringLiteral("Rilis terbaru 2.5.0 (52) · WAJIB")});
        QVERIFY(run.server->requestsTo(kSessionsRoute).isEmpty());
        QVERIFY(run.labels(QStringLiteral("servicesPortal"), QStringLiteral("portalSessionsHeading")).isEmpty());
        QVERIFY(!run.f.shownDialog(QStringLiteral("servicesPortal"))
                     ->findChild<QWidget*>(QStringLiteral("portalDownloadInstaller")));
    }

    // Both a server error and a JSON object where a list is expected count as a failed ticket
    // load.
    void badOptionalLoadsShowThePartialDataCard_data()
    {
        QTest::addColumn<FakeAnswer>("tickets");
        QTest::newRow("refused") << FakeAnswer::reply(500);
        QTest::newRow("not a list") << FakeAnswer::json(200, R"({"items":[]})");
    }

    void badOptionalLoadsShowThePartialDataCard()
    {
        QFETCH(FakeAnswer, tickets);
        SupportRun run(QStringLiteral("kasir"));
        scriptPortal(*run.server);
        run.server->script("GET", kPortalTicketsRoute, tickets);
        run.f.start(showCustomerPortal(run.context()));
        QDialog* dialog = run.f.shownDialog(QStringLiteral("servicesPortal"));
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("portalPartialData")));
        // The tickets section is dropped and the partial-data card appears, while the other loads
        // still render: the default empty release reads as no published update.
        QVERIFY(run.labels(QStringLiteral("servicesPortal"), QStringLiteral("portalTicketsHeading")).isEmpty());
        QCOMPARE(run.labels(QStringLiteral("servicesPortal"), QStringLiteral("portalRelease")),
                 QStringList{QStringLiteral("Belum ada pembaruan yang dipublikasikan.")});
    }

    // A closed session, or an overview that is not a JSON object, leads to the offline dialog
    // instead of the portal.
    void aMissingOverviewShowsTheConnectionDialog_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<FakeAnswer>("overview");
        QTest::newRow("no session") << false << FakeAnswer::json(200, "{}");
        QTest::newRow("not an object") << true << FakeAnswer::json(200, "[]");
    }

    void aMissingOverviewShowsTheConnectionDialog()
    {
        QFETCH(bool, signedIn);
        QFETCH(FakeAnswer, overview);
        // The run starts with a session holding tokens; the no-session row closes it before the
        // flow starts.
        SupportRun run(QStringLiteral("pemilik"), true);
        if (!signedIn)
            run.f.session->close();
        scriptPortal(*run.server);
        run.server->script("GET", kOverviewRoute, overview);
        run.f.start(showCustomerPortal(run.context()));
        // Closing the offline dialog ends the flow, and no portal dialog is left on the window.
        run.click(QStringLiteral("servicesPortalOffline"), QStringLiteral("servicesPortalOfflineClose"));
        EVENTUALLY_VERIFY(run.f.done);
        QVERIFY(!run.f.page->window()->findChild<QDialog*>(QStringLiteral("servicesPortal")));
    }

    void theFourLoadsRunTogether()
    {
        SupportRun run;
        scriptPortal(*run.server);
        // The overview never answers, yet each of the other three routes is still requested once,
        // so the loads are sent together rather than one after another.
        run.server->script("GET", kOverviewRoute, FakeAnswer::stall());
        run.server->script("GET", kSessionsRoute, FakeAnswer::json(200, "[]"));
        run.f.start(showCustomerPortal(run.context()));
        // Release requests are counted by path alone, without the platform and channel query.
        EVENTUALLY_VERIFY(run.server->requestsTo(kPortalTicketsRoute).size() == 1 &&
                          run.server->requestsTo(QStringLiteral("/api/v1/portal/releases/latest")).size() == 1 &&
                          run.server->requestsTo(kSessionsRoute).size() == 1 &&
                          run.server->requestsTo(kOverviewRoute).size() == 1);
        QVERIFY(!run.f.done);
        // After 15 seconds of fake time the stalled overview is given up, and the offline dialog
        // appears.
        run.f.clock.advance(15s);
        run.click(QStringLiteral("servicesPortalOffline"), QStringLiteral("servicesPortalOfflineClose"));
        EVENTUALLY_VERIFY(run.f.done);
    }

    // Only an https address with a host that parses as a URL is accepted. Plain http, an empty
    // host, a file URL and an address containing a space are all refused.
    void onlyAValidHttpsInstallerAddressIsOpened_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << QStringLiteral("https://dl.tessaly.id/setup.exe") << true;
        QTest::newRow("http") << QStringLiteral("http://dl.tessaly.id/setup.exe") << false;
        QTest::newRow("no host") << QStringLiteral("https:///setup.exe") << false;
        QTest::newRow("file") << QStringLiteral("file:///C:/setup.exe") << false;
        QTest::newRow("garbage") << QStringLiteral("https://dl tessaly") << false;
    }

    void onlyAValidHttpsInstallerAddressIsOpened()
    {
        QFETCH(QString, address);
        QFETCH(bool, safe);
        QCOMPARE(safeInstallerUrl(address).has_value(), safe);
    }
};

TESSALY_TEST(ServicesPortalTest)

}  // namespace tessaly

#include "services_portal_test.moc"
