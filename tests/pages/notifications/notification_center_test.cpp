/*
 * Drives the notification centre dialog end to end, against a fake central server, a temporary
 * database and a fake clock. CentreFixture builds a workspace for user SPV-1 with either a live or
 * an empty cloud session. It opens the centre through showNotificationCenter and finds the shown
 * dialog by its object name. The helpers then read titles, subtitles and counts from named child
 * widgets. Server answers are scripted per method and path before the centre opens, and the
 * request logs show how often the list was fetched. RecordingActions collects the notices the
 * centre sends to the window, so failures can be checked without a real shell.
 */
#include "pages/notifications/notification_center.h"
#include "core/app_locale.h"
#include "core/fake_clock.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Path of the unacknowledged-notifications list; counting requests to it tells how often the
// centre fetched or reloaded its list.
const QString kList = QStringLiteral("/api/v1/operations/notifications?acknowledged=false");

// The window's side of the centre: notices are recorded, nothing else is asked.
class RecordingActions final : public ShellActions {
public:
    // Texts passed to notify, in order. It stays empty through a successful assign and
    // acknowledge, and a failed assign adds exactly one.
    QStringList notices;

    void notify(const QString& text) override { notices << text; }
    void openPage(int) override {}
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
    QCoro::Task<> showNotificationCenter() override { co_return; }
};

// A workspace of the user "SPV-1" on the fake server, signed in there or on this device only, in a window.
struct CentreFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session;
    std::unique_ptr<Workspace> workspace;
    RecordingActions actions;
    QWidget window;

    // With signedInOnServer, the session gets tokens that expire one hour and 48 hours after the
    // fake clock's now. Otherwise both tokens are empty and expire at now, which leaves the centre
    // with only the local notices. The server URL is saved before the workspace is built, and the
    // cashier is stored so that the workspace's user exists in the database.
    explicit CentreFixture(bool signedInOnServer)
    {
        server.trustInThisProcess();
        SettingsStore settings(database);
        awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
        session = signedInOnServer
                      ? std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                       clock.now() + 1h, clock.now() + 48h)
                      : std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
        const Cashier user{QStringLiteral("SPV-1"), QStringLiteral("Sari"), QStringLiteral("123456"),
                           QStringLiteral("Supervisor"), true};
        awaitTask(AccountStore(database).saveCashier(user));
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        // The window is given a fixed 1366 by 768 size and shown, so every screenshot has the same
        // frame.
        window.resize(1366, 768);
        window.show();
    }

    // AppLocale is one shared instance. A test that switched to English would otherwise leave the
    // next test's texts in English, so resetting to "id" here keeps the Indonesian expectations
    // valid.
    ~CentreFixture() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // Opens the centre and returns its dialog once shown.
    QDialog* open()
    {
        runAction(QStringLiteral("open the centre"), showNotificationCenter(*workspace, actions, &window));
        QDialog* dialog = nullptr;
        // The wait runs inside a void lambda because the check may return early from the function
        // it sits in, and a method returning a pointer cannot do that; if the dialog never
        // appears, null is returned.
        [&] { EVENTUALLY_VERIFY((dialog = window.findChild<QDialog*>(QStringLiteral("notificationCenter")))); }();
        return dialog;
    }

    void close(QDialog* dialog)
    {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("notificationClose")), Qt::LeftButton);
        QCoreApplication::processEvents();  // the centre learns that its dialog closed
    }
};

// Returns the title texts in the order findChildren yields them, which the tests compare against
// the order of the server's records.
QStringList titles(QDialog* dialog)
{
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("notificationTitle")))
        texts << label->text();
    return texts;
}

// Finds the row named "notification:" plus the record id and returns its subtitle. A missing row
// or label dereferences null, so callers must know the id is shown.
QString subtitle(QDialog* dialog, const QString& id)
{
    return dialog->findChild<QWidget*>(QStringLiteral("notification:") + id)
        ->findChild<QLabel*>(QStringLiteral("notificationSubtitle"))
        ->text();
}

// Writes a PNG of the widget into a screenshots folder beside the test binary, creating the folder
// first.
void saveScreenshot(QWidget* widget, const QString& name)
{
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    windowPicture(widget).save(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

// N-1 is critical, unassigned and at escalation level 2. "N 2" has a space in its id, an
// upper-case severity and no escalation level, and is assigned to SPV-1. The expected subtitles
// show a missing escalation as 0, and show the 08:00 and 09:00 UTC times seven hours later, as
// 15:00 and 16:00.
const QByteArray kTwoRecords =
    R"([{"id":"N-1","severity":"critical","message":"Selisih kas besar","event_type":"CASH_VARIANCE",)"
    R"("created_at":"2025-03-10T08:00:00Z","escalation_level":2},)"
    R"({"id":"N 2","severity":"WARNING","message":"Stok habis","event_type":"STOCK","created_at":"2025-03-10T09:00:00Z",)"
    R"("assigned_to":"SPV-1"}])";

}  // namespace

class NotificationCenterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme is applied once for the whole class, so widgets and screenshots use the
    // application's styles.
    void initTestCase() { theme::applyTheme(); }

    void withoutASessionTheCentreShowsTheLocalNotices()
    {
        CentreFixture f(false);
        // Three queued records and one failed record make up the single local notice whose text
        // the title check expects.
        f.workspace->update([](WorkspaceData& data) {
            data.queueHealth.pending = 3;
            data.queueHealth.failed = 1;
        });
        QDialog* dialog = f.open();
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("notificationOffline")));
        QCOMPARE(titles(dialog), QStringList{QStringLiteral("3 data menunggu sinkronisasi; 1 perlu diperiksa.")});
        // Offline rows carry no assign button, and no request reaches the server at all.
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("notificationAssign")));
        QVERIFY(f.server.requests().isEmpty());
        saveScreenshot(&f.window, QStringLiteral("notifications-offline"));
        f.close(dialog);
    }

    void withNothingPendingOnlyTheOfflineStatusIsListed()
    {
        CentreFixture f(false);
        // The fixture's destructor switches back to Indonesian after this test.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        QDialog* dialog = f.open();
        QCOMPARE(titles(dialog), QStringList{QStringLiteral("There are no local notices for this branch.")});
        // With nothing queued, the centre still lists one row: the offline status, under the id
        // local-offline-status.
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("notification:local-offline-status")));
        saveScreenshot(&f.window, QStringLiteral("notifications-offline-en"));
        f.close(dialog);
    }

    void aListThatIsNoListSwitchesToTheLocalNotices()
    {
        CentreFixture f(true);
        // An object holding an items array is not the bare array the centre reads. The reply is
        // therefore treated like having no server list, and the local view with its offline label
        // appears.
        f.server.script("GET", kList, FakeAnswer::json(200, R"({"items":[]})"));
        QDialog* dialog = f.open();
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("notificationOffline")));
        QCOMPARE(titles(dialog), QStringList{QStringLiteral("Tidak ada peringatan lokal untuk cabang ini.")});
        f.close(dialog);
    }

    void theServersNoticesCanBeTakenOverAndAcknowledged()
    {
        CentreFixture f(true);
        // The three list answers are used in order. The first fills the dialog on open, the second
        // is the reload after the assignment, and the third, an empty array, is the reload after
        // the acknowledgement.
        f.server.script(
            "GET", kList,
            {FakeAnswer::json(200, kTwoRecords), FakeAnswer::json(200, kTwoRecords), FakeAnswer::json(200, "[]")});
        f.server.script("POST", QStringLiteral("/api/v1/operations/notifications/N-1/assign"),
                        FakeAnswer::json(200, "{}"));
        // The space in the id "N 2" is percent-encoded as %20 in the path, which is what the
        // scripted answer must match.
        f.server.script("POST", QStringLiteral("/api/v1/operations/notifications/N%202/acknowledge"),
                        FakeAnswer::json(200, "{}"));
        QDialog* dialog = f.open();
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("notificationOffline")));
        QCOMPARE(titles(dialog), (QStringList{QStringLiteral("Selisih kas besar"), QStringLiteral("Stok habis")}));
        // The count label shows the number of listed records: 2 here, and 0 once the last reload
        // returns an empty array.
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("notificationCount"))->text(), QStringLiteral("2"));
        QCOMPARE(subtitle(dialog, QStringLiteral("N-1")),
                 QStringLiteral("CASH_VARIANCE · 2025-03-10 15:00\nBelum ditugaskan · Eskalasi 2"));
        QCOMPARE(subtitle(dialog, QStringLiteral("N 2")),
                 QStringLiteral("STOCK · 2025-03-10 16:00\nPenanggung jawab: SPV-1 · Eskalasi 0"));
        saveScreenshot(&f.window, QStringLiteral("notifications-online"));

        QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("notification:N-1"))
                              ->findChild<QPushButton*>(QStringLiteral("notificationAssign")),
                          Qt::LeftButton);
        // Two fetches of the list show that the successful assignment triggered exactly one
        // reload.
        EVENTUALLY_COMPARE(f.server.requestsTo(kList).size(), 2);
        const Json assigned =
            f.server.requestsTo(QStringLiteral("/api/v1/operations/notifications/N-1/assign")).at(0).bodyJson();
        // The assignment names the signed-in user and sends escalation level 0, although the
        // record was at level 2.
        QCOMPARE(toJsonText(assigned), QStringLiteral(R"({"assignedTo":"SPV-1","escalationLevel":0})"));

        // Waits until the reloaded list has drawn the row for "N 2" before clicking in it.
        EVENTUALLY_VERIFY(dialog->findChild<QWidget*>(QStringLiteral("notification:N 2")));
        QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("notification:N 2"))
                              ->findChild<QPushButton*>(QStringLiteral("notificationAcknowledge")),
                          Qt::LeftButton);
        // After the acknowledgement, the third answer, an empty array, leaves the dialog in its
        // empty state.
        EVENTUALLY_VERIFY(dialog->findChild<QWidget*>(QStringLiteral("notificationEmpty")));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("notificationCount"))->text(), QStringLiteral("0"));
        saveScreenshot(&f.window, QStringLiteral("notifications-empty"));
        QVERIFY(f.actions.notices.isEmpty());
        f.close(dialog);
    }

    void aFailedAssignmentIsShownAndTheListStays()
    {
        CentreFixture f(true);
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        f.server.script("GET", kList, FakeAnswer::json(200, kTwoRecords));
        f.server.script("POST", QStringLiteral("/api/v1/operations/notifications/N-1/assign"),
                        FakeAnswer::json(409, R"({"message":"Sudah ditangani"})"));
        QDialog* dialog = f.open();
        saveScreenshot(&f.window, QStringLiteral("notifications-online-en"));
        QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("notification:N-1"))
                              ->findChild<QPushButton*>(QStringLiteral("notificationAssign")),
                          Qt::LeftButton);
        // The 409 reaches the window as one notice with the English prefix. The list is not
        // fetched again, and both rows stay.
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        QVERIFY(f.actions.notices.first().startsWith(QStringLiteral("Assignment failed: ")));
        QCOMPARE(f.server.requestsTo(kList).size(), 1);
        QCOMPARE(titles(dialog).size(), 2);
        f.close(dialog);
    }
};

TESSALY_TEST(NotificationCenterTest)

#include "notification_center_test.moc"
