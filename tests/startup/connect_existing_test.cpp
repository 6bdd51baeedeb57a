/*
 * Drives connecting to an existing company through a running app and a scripted fake server. The
 * setup wizard opens a connect dialog and its entries go into a preview request. A confirm dialog
 * shows the previewed company, and confirming sends the link request, then the sign-in and first
 * sync, before the main window opens. The tests check what each step sends and stores, and which
 * route and notice follow a failure. Failures before the link store nothing, while failures after
 * it keep the link. A second class covers how setup errors become messages and how one setup
 * request times out and treats redirects.
 */
#include "startup_fixture.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/account_store.h"
#include "data/database/branch_store.h"
#include "data/database/settings_store.h"
#include "startup/app_bootstrap.h"
#include "startup/company_setup_request.h"
#include "startup/company_setup_wizard.h"
#include "startup/device_link.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/fake_device_link.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// The prefix of every notice the tests expect when a connect attempt fails before the link,
// followed by the specific reason.
const QString kNotLinked = QStringLiteral("Perangkat belum terhubung: ");

// The dialog of that name that is open over the window, or null.
QDialog* openDialog(QWidget* window, const char* name)
{
    // Only a visible match counts, so a dialog of that name that is hidden but not yet deleted is
    // skipped.
    for (QDialog* dialog : window->findChildren<QDialog*>(QString::fromLatin1(name)))
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// The master-data lists of a successful first sync.
void scriptPull(StartupFixture& f)
{
    // Answers each list with fixed JSON. The product, branch and cashier ids here are the ones the
    // first test later looks up in the local database.
    f.server.script("GET", QStringLiteral("/api/v1/products"),
                    FakeAnswer::json(200, R"([{"id":"SKU-001","name":"Teh","price":5000}])"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/customers"), FakeAnswer::json(200, "[]"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/branches"),
                    FakeAnswer::json(200, R"([{"id":"BR-7","name":"Cabang Bandung","active":true}])"));
    f.server.script("GET", QStringLiteral("/api/v1/purchasing/suppliers"), FakeAnswer::json(200, "[]"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/inventory"), FakeAnswer::json(200, "[]"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/cashiers"),
                    FakeAnswer::json(200, R"([{"id":"OWN-1","name":"Bu Rina","role":"Pemilik","active":true}])"));
}

// With status 200 the login answers for answeredUserId; any other status answers with an error
// body carrying a message. Passing another user id makes a successful answer belong to the wrong
// account.
void scriptLogin(StartupFixture& f, int status = 200, const QString& answeredUserId = QStringLiteral("OWN-1"))
{
    // The main window's change feed stays open until the window goes.
    f.server.script("GET", QStringLiteral("/api/v1/realtime/events"), FakeAnswer::stall());
    f.server.script("POST", QStringLiteral("/api/v1/auth/login"),
                    FakeAnswer::json(status, status == 200 ? f.loginAnswer(answeredUserId, QStringLiteral("Bu Rina"),
                                                                           QStringLiteral("Pemilik"))
                                                           : QByteArray(R"({"message":"PIN salah"})")));
}

// Fills the open connect dialog and presses "Periksa perusahaan".
QDialog* fillConnectDialog(QWidget* window, const QString& pin = QStringLiteral("8642"),
                           const std::optional<QString>& server = std::nullopt)
{
    QDialog* dialog = nullptr;
    // The wait runs inside a lambda that returns void. If the dialog never shows, dialog stays
    // null and the next line returns null to the caller.
    [&] { EVENTUALLY_VERIFY((dialog = openDialog(window, "connectCompanyDialog"))); }();
    if (!dialog)
        return nullptr;
    // The account id is typed with spaces around it; the preview body checked in the first test
    // carries it trimmed.
    typeInto(dialog, "connectAccountField", QStringLiteral(" OWN-1 "));
    typeInto(dialog, "connectPinField", pin);
    // Without a server argument the field keeps whatever the dialog filled in.
    if (server)
        typeInto(dialog, "connectServerField", *server);
    click(dialog, "connectVerify");
    return dialog;
}

// The notice shown at the bottom of the window, or nothing.
QString snackText(QWidget* window)
{
    const auto* snack = window->findChild<QLabel*>(QStringLiteral("snackBar"));
    return snack ? snack->text() : QString();
}

// Saves what the window shows, open dialogs included, as <build>/screenshots/<name>.png.
void saveView(QWidget* window, const QString& name)
{
    // The screenshots folder sits beside the test executable and is created when missing.
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    windowPicture(window).save(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

// No-op callbacks handed to the wizard built directly in the cloud test.
QCoro::Task<> nothingToDo()
{
    co_return;
}

QCoro::Task<> noSession(AuthenticatedUser)
{
    co_return;
}

QString setting(StartupFixture& f, const QString& key)
{
    SettingsStore settings(f.database);
    return awaitTask(settings.setting(key)).value_or(QStringLiteral("<none>"));
}

}  // namespace

class ConnectExistingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme is applied once, before all test functions of this class.
    void initTestCase() { theme::applyTheme(); }

    void anOwnServerLinksSignsInAndOpensTheMainWindow()
    {
        StartupFixture f;
        // The platform's host name becomes the prefilled device name that the dialog, the confirm
        // view and the preview body show.
        f.folder.platform().services.host = QStringLiteral("KASIR-2");
        // The device starts unlinked, so the app routes to setup.
        f.linkDevice(false);
        serveDeviceLink(f.server);
        scriptLogin(f);
        scriptPull(f);
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
        QWidget* wizard = running.page();
        saveView(&running.app, QStringLiteral("connect-1-wizard"));
        click(wizard, "connectButton");

        QDialog* dialog = nullptr;
        EVENTUALLY_VERIFY((dialog = openDialog(&running.app, "connectCompanyDialog")));
        // The own-server choice is preselected and the server field holds the fake server's
        // address. In the cloud test, by contrast, the stored address matches the wizard's cloud
        // address.
        QVERIFY(child<QPushButton>(dialog, "ownServerChoice")->isChecked());
        QCOMPARE(child<QLineEdit>(dialog, "connectServerField")->text(), f.server.baseUrl().toString());
        QCOMPARE(child<QLineEdit>(dialog, "connectDeviceField")->text(), QStringLiteral("KASIR-2"));
        saveView(&running.app, QStringLiteral("connect-2-dialog-own-server"));
        // The server is typed with two trailing slashes; the stored server_url checked below is
        // the base URL without them.
        fillConnectDialog(&running.app, QStringLiteral("8642"), f.server.baseUrl().toString() + QStringLiteral("//"));

        QDialog* confirm = nullptr;
        EVENTUALLY_VERIFY((confirm = openDialog(&running.app, "confirmCompanyDialog")));
        QCOMPARE(labelText(confirm, "confirmCompanyName"), QStringLiteral("PT Sinar Jaya"));
        QCOMPARE(labelText(confirm, "confirmBranch"), QStringLiteral("Cabang · Cabang Bandung"));
        QCOMPARE(labelText(confirm, "confirmDevice"), QStringLiteral("Perangkat · KASIR-2"));
        // While the confirm dialog is open, the wizard shows its progress text and keeps the
        // connect button disabled.
        QCOMPARE(labelText(wizard, "connectProgressText"), QStringLiteral("Memeriksa perusahaan…"));
        QVERIFY(!child<QPushButton>(wizard, "connectButton")->isEnabled());
        // Choosing an own server costs exactly one health check before the preview; the cloud
        // choice makes none.
        QCOMPARE(f.server.requestsTo(QStringLiteral("/actuator/health")).size(), 1);
        saveView(&running.app, QStringLiteral("connect-3-confirm"));
        click(confirm, "confirmLink");

        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Main);
        QCOMPARE(running.router().user()->cashier.id, QStringLiteral("OWN-1"));
        QCOMPARE(running.router().user()->session->accessToken(), QStringLiteral("access-OWN-1"));
        // The preview body is compared as JSON text, so any extra or missing field fails. It must
        // hold the device id and name, the trimmed account id and the PIN.
        const Json preview = f.server.requestsTo(kDeviceLinkPreviewPath).at(0).bodyJson();
        QCOMPARE(toJsonText(preview), toJsonText(Json{{"deviceId", toStdString(f.device().deviceId)},
                                                      {"deviceName", "KASIR-2"},
                                                      {"userId", "OWN-1"},
                                                      {"pin", "8642"}}));
        // The link request carries the branch id the preview returned, as expectedBranchId.
        QCOMPARE(f.server.requestsTo(kDeviceLinkPath).at(0).bodyJson().value("expectedBranchId", ""),
                 std::string("BR-7"));
        // The sign-in request carries the device id in a device header.
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/auth/login")).at(0).header("X-Tessaly-Device"),
                 f.device().deviceId.toUtf8());
        // Nothing is uploaded to the audit endpoint during the whole connect path.
        QVERIFY(f.server.requestsTo(QStringLiteral("/api/v1/audit")).isEmpty());

        // From here the test reads the local database: the stored server address, the linked flag,
        // the company profile and the branch. It also checks the account whose PIN passes local
        // authentication, an empty initial sync error and the first-sync product.
        QCOMPARE(setting(f, QStringLiteral("server_url")), f.server.baseUrl().toString());
        QVERIFY(f.device().linked);
        BranchStore branches(f.database);
        const CompanyProfile company = *awaitTask(branches.companyProfile());
        QCOMPARE(company.name, QStringLiteral("PT Sinar Jaya"));
        QCOMPARE(company.receiptFooter, QStringLiteral("Terima kasih atas kunjungan Anda"));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) AS n FROM branches WHERE id = 'BR-7'")), 1);
        AccountStore accounts(f.database);
        QVERIFY(awaitTask(accounts.authenticateCashier(QStringLiteral("OWN-1"), QStringLiteral("8642"))));
        QCOMPARE(setting(f, QStringLiteral("last_initial_sync_error")), QString());
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) AS n FROM products WHERE id = 'SKU-001'")), 1);
    }

    void aFailedFirstSyncStillOpensTheMainWindow()
    {
        StartupFixture f;
        f.linkDevice(false);
        serveDeviceLink(f.server);
        scriptLogin(f);
        // Only the product list is scripted, answering 500, so the first sync fails after the
        // link.
        f.server.script("GET", QStringLiteral("/api/v1/products"), FakeAnswer::reply(500));
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
        click(running.page(), "connectButton");
        fillConnectDialog(&running.app);
        QDialog* confirm = nullptr;
        EVENTUALLY_VERIFY((confirm = openDialog(&running.app, "confirmCompanyDialog")));
        click(confirm, "confirmLink");
        // The notice comes before the sign-in, and is gone after its few seconds however long the sign-in takes.
        EVENTUALLY_COMPARE(
            snackText(&running.app),
            QStringLiteral("Perangkat sudah terhubung. Data belum lengkap. Gunakan Sinkronkan untuk melanjutkan."));
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Main);
        // Both checks together require the error setting to exist and to hold some text.
        QVERIFY(!setting(f, QStringLiteral("last_initial_sync_error")).isEmpty());
        QVERIFY(setting(f, QStringLiteral("last_initial_sync_error")) != QStringLiteral("<none>"));
    }

    void aSignInFailingAfterTheLinkEndsOnTheSignInPage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answeredUserId");
        // A refused sign-in and a sign-in answered for another account both count as a failed
        // sign-in after the link.
        QTest::newRow("refused") << 401 << QStringLiteral("OWN-1");
        QTest::newRow("answered for another account") << 200 << QStringLiteral("USR-001");
    }

    void aSignInFailingAfterTheLinkEndsOnTheSignInPage()
    {
        QFETCH(int, status);
        QFETCH(QString, answeredUserId);
        StartupFixture f;
        f.linkDevice(false);
        serveDeviceLink(f.server);
        scriptLogin(f, status, answeredUserId);
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
        click(running.page(), "connectButton");
        fillConnectDialog(&running.app);
        QDialog* confirm = nullptr;
        EVENTUALLY_VERIFY((confirm = openDialog(&running.app, "confirmCompanyDialog")));
        click(confirm, "confirmLink");
        // The link stays in place: the route is the sign-in page, not setup.
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::SignIn);
        EVENTUALLY_COMPARE(snackText(&running.app),
                           QStringLiteral("Perangkat sudah terhubung. Masuk kembali untuk memuat data toko."));
        // The company, branch and account from the link answer are stored even though sign-in
        // failed.
        QVERIFY(f.device().linked);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) AS n FROM company_profile")), 1);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) AS n FROM branches WHERE id = 'BR-7' AND address = "
                                        "'Jl. Braga 5' AND time_zone = 'Asia/Jakarta'")),
                 1);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) AS n FROM cashiers WHERE id = 'OWN-1' AND role = 'Pemilik'")),
                 1);
        // The linked company, branch and account came from the server: none of them goes back as an upload.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_queue")), 0);
    }

    void theCloudChoiceSkipsTheHealthCheckAndDecliningChangesNothing()
    {
        StartupFixture f;
        f.linkDevice(false);  // the stored address is the cloud's
        serveDeviceLink(f.server);
        QWidget window;
        window.resize(1366, 768);
        // The wizard is built by hand with the fake server's address plus a slash as its cloud
        // address. That is why the cloud choice is preselected and the server field hidden.
        auto* wizard =
            new CompanySetupWizard(f.database, &nothingToDo, &noSession, f.clock, f.folder.platform().plugins(),
                                   f.server.baseUrl().toString() + QStringLiteral("/"), &window);
        wizard->resize(window.size());
        window.show();
        click(wizard, "connectButton");
        QDialog* dialog = nullptr;
        EVENTUALLY_VERIFY((dialog = openDialog(&window, "connectCompanyDialog")));
        QVERIFY(child<QPushButton>(dialog, "cloudChoice")->isChecked());
        QVERIFY(!child(dialog, "connectServerField")->isVisible());
        saveView(&window, QStringLiteral("connect-4-dialog-cloud"));
        fillConnectDialog(&window);
        QDialog* confirm = nullptr;
        EVENTUALLY_VERIFY((confirm = openDialog(&window, "confirmCompanyDialog")));
        // Declining the confirm dialog leaves the wizard idle, with no health check, no link
        // request, no link and no stored profile.
        click(confirm, "confirmCancel");
        EVENTUALLY_VERIFY(!wizard->isBusy());
        QVERIFY(f.server.requestsTo(QStringLiteral("/actuator/health")).isEmpty());
        QVERIFY(f.server.requestsTo(kDeviceLinkPath).isEmpty());
        QVERIFY(!f.device().linked);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) AS n FROM company_profile")), 0);
        // The progress text is hidden again after declining.
        QVERIFY(child(wizard, "connectProgressText")->isHidden());
    }

    // Each row scripts one failing answer for the preview or link request, with the notice it
    // should produce. A 404 or 405 asks for a server update, and a refusal with a message shows
    // that message. A 409 link refusal shows its status. Answers that are not an object, not JSON,
    // or that miss or mistype a needed field read as incomplete.
    void failuresBeforeTheLinkSaveNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<QString>("notice");
        const QString update = QStringLiteral("Server perlu diperbarui agar perusahaan dapat diverifikasi.");
        const QString incomplete = QStringLiteral("Jawaban server tidak lengkap. Perbarui server, lalu coba lagi.");
        const QString preview = kDeviceLinkPreviewPath;
        const QString link = kDeviceLinkPath;
        QTest::newRow("preview 404") << preview << FakeAnswer::reply(404) << update;
        QTest::newRow("preview 405") << preview << FakeAnswer::reply(405) << update;
        QTest::newRow("preview refused") << preview << FakeAnswer::json(403, R"({"message":"PIN tidak sesuai"})")
                                         << QStringLiteral("PIN tidak sesuai");
        QTest::newRow("preview no object") << preview << FakeAnswer::json(200, "[]") << incomplete;
        QTest::newRow("preview no JSON") << preview << FakeAnswer::reply(200, "ok") << incomplete;
        QTest::newRow("preview without branch")
            << preview << FakeAnswer::json(200, R"({"companyName":"PT","branchName":"B"})") << incomplete;
        QTest::newRow("link refused") << link << FakeAnswer::reply(409)
                                      << QStringLiteral("Server menolak permintaan (HTTP 409)");
        QTest::newRow("link without account")
            << link
            << FakeAnswer::json(200, R"({"companyName":"PT","branchId":"BR-7","branchName":"B","userName":"R",)"
                                     R"("role":"Admin"})")
            << incomplete;
        // A link answer whose userId differs from the account typed in the dialog is refused with
        // its own notice.
        QTest::newRow("link for another account")
            << link
            << FakeAnswer::json(200, R"({"companyName":"PT","branchId":"BR-7","branchName":"B","userId":"USR-001",)"
                                     R"("userName":"Admin","role":"Admin"})")
            << QStringLiteral("Server menjawab untuk akun lain. Perangkat tidak dihubungkan.");
        QTest::newRow("link with a numeric role")
            << link
            << FakeAnswer::json(200, R"({"companyName":"PT","branchId":"BR-7","branchName":"B","userId":"U",)"
                                     R"("userName":"R","role":7})")
            << incomplete;
    }

    void failuresBeforeTheLinkSaveNothing()
    {
        QFETCH(QString, path);
        QFETCH(FakeAnswer, answer);
        QFETCH(QString, notice);
        StartupFixture f;
        f.linkDevice(false);
        serveDeviceLink(f.server);
        // Scripted after serveDeviceLink, this answer is the one the test expects for that path.
        f.server.script("POST", path, answer);
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
        click(running.page(), "connectButton");
        fillConnectDialog(&running.app);
        // A preview failure ends the attempt before the confirm dialog, so only link failures need
        // confirming first.
        if (path == kDeviceLinkPath) {
            QDialog* confirm = nullptr;
            EVENTUALLY_VERIFY((confirm = openDialog(&running.app, "confirmCompanyDialog")));
            click(confirm, "confirmLink");
        }
        EVENTUALLY_COMPARE(snackText(&running.app), kNotLinked + notice);
        auto* wizard = static_cast<CompanySetupWizard*>(running.page());
        EVENTUALLY_VERIFY(!wizard->isBusy());
        QCOMPARE(running.router().route(), AppBootstrap::Route::Setup);
        // Nothing was stored: no link, no company profile and no local account for the typed id.
        QVERIFY(!f.device().linked);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) AS n FROM company_profile")), 0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) AS n FROM cashiers WHERE id = 'OWN-1'")), 0);
    }

    void theDialogChecksItsEntries()
    {
        StartupFixture f;
        f.linkDevice(false);
        // Only the health endpoint is scripted; the preview request is never reached in this test.
        f.server.script("GET", QStringLiteral("/actuator/health"), FakeAnswer::json(200, R"({"status":"UP"})"));
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
        click(running.page(), "connectButton");
        // A three-character PIN fails the entry check before any request, and the dialog shows a
        // combined error.
        QDialog* dialog = fillConnectDialog(&running.app, QStringLiteral("864"));
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, "connectError"),
                 QStringLiteral("Isi ID Pemilik / Admin, PIN minimal 4 karakter, dan nama perangkat."));
        typeInto(dialog, "connectPinField", QStringLiteral("8642"));
        // With a valid PIN, a plain http address fails on the HTTPS rule.
        typeInto(dialog, "connectServerField", QStringLiteral("http://127.0.0.1"));
        click(dialog, "connectVerify");
        QCOMPARE(labelText(dialog, "connectError"), QStringLiteral("Alamat server harus berupa URL HTTPS yang valid"));
        saveView(&running.app, QStringLiteral("connect-5-dialog-error"));
        // Entry errors keep the dialog open.
        QVERIFY(dialog->isVisible());

        typeInto(dialog, "connectServerField", f.server.baseUrl().toString() + QStringLiteral("/"));
        // Testing the connection calls the health endpoint on the typed address. The trailing
        // slash does not end up doubled in the request target checked below.
        click(dialog, "testConnectionButton");
        EVENTUALLY_COMPARE(labelText(dialog, "connectNote"), QStringLiteral("Server terhubung."));
        QVERIFY(child(dialog, "connectError")->isHidden());
        QCOMPARE(f.server.requestsTo(QStringLiteral("/actuator/health")).at(0).target,
                 QStringLiteral("/actuator/health"));

        // Rescripting the health answer to a DOWN status makes the same test report that the
        // server cannot be verified, and hides the success note.
        f.server.script("GET", QStringLiteral("/actuator/health"), FakeAnswer::json(200, R"({"status":"DOWN"})"));
        click(dialog, "testConnectionButton");
        EVENTUALLY_COMPARE(labelText(dialog, "connectError"),
                           QStringLiteral("Server Tessaly POS belum dapat diverifikasi."));
        QVERIFY(child(dialog, "connectNote")->isHidden());
        click(dialog, "connectCancel");
        EVENTUALLY_VERIFY(!openDialog(&running.app, "connectCompanyDialog"));
        QCoreApplication::processEvents();  // the flow learns of the closed dialog
        QVERIFY(!static_cast<CompanySetupWizard*>(running.page())->isBusy());
        // Neither failed entries nor connection tests send a preview request.
        QVERIFY(f.server.requestsTo(kDeviceLinkPreviewPath).isEmpty());
    }

    void theEnglishDialogsAndProgress()
    {
        StartupFixture f;
        f.linkDevice(false);
        serveDeviceLink(f.server);
        // English is chosen before the app starts, so the wizard's button and progress text read
        // in English.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
        QCOMPARE(child<QPushButton>(running.page(), "connectButton")->text(), QStringLiteral("Connect to company"));
        saveView(&running.app, QStringLiteral("connect-en-1-wizard"));
        click(running.page(), "connectButton");
        QDialog* dialog = nullptr;
        EVENTUALLY_VERIFY((dialog = openDialog(&running.app, "connectCompanyDialog")));
        saveView(&running.app, QStringLiteral("connect-en-2-dialog"));
        fillConnectDialog(&running.app);
        QDialog* confirm = nullptr;
        EVENTUALLY_VERIFY((confirm = openDialog(&running.app, "confirmCompanyDialog")));
        QCOMPARE(labelText(running.page(), "connectProgressText"), QStringLiteral("Verifying company…"));
        saveView(&running.app, QStringLiteral("connect-en-3-confirm"));
        click(confirm, "confirmCancel");
        EVENTUALLY_VERIFY(!static_cast<CompanySetupWizard*>(running.page())->isBusy());
    }
};

class CompanySetupRequestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A network time-out gives the connection-unavailable text. Other texts are trimmed and lose
    // an "Exception: " prefix. Socket and handshake failures named in the text give the disrupted
    // text, whatever the kind. Blank text gives a generic retry message.
    void setupMessages_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const int network = int(AppError::Kind::Network);
        const int state = int(AppError::Kind::State);
        const int argument = int(AppError::Kind::Argument);
        QTest::newRow("time-out") << network << QStringLiteral("Request timeout after 12000 ms")
                                  << QStringLiteral(
                                         "Koneksi ke layanan belum tersedia. Periksa internet, lalu coba lagi.");
        QTest::newRow("state") << state << QStringLiteral("  Server menolak  ") << QStringLiteral("Server menolak");
        QTest::newRow("exception prefix")
            << argument << QStringLiteral("Exception: Data rusak") << QStringLiteral("Data rusak");
        QTest::newRow("socket") << argument << QStringLiteral("SocketException: reset")
                                << QStringLiteral("Koneksi ke layanan terganggu. Coba lagi beberapa saat.");
        QTest::newRow("handshake") << state << QStringLiteral("HandshakeException")
                                   << QStringLiteral("Koneksi ke layanan terganggu. Coba lagi beberapa saat.");
        QTest::newRow("empty") << state << QStringLiteral(" ")
                               << QStringLiteral("Permintaan belum berhasil. Coba lagi.");
    }

    void setupMessages()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(setupMessage(AppError(AppError::Kind(kind), text)), message);
    }

    // Checks companySetupRequest on a fake clock. A 302 comes back as the answer rather than being
    // followed. A stalled request fails with a time-out error only once a full 12000 ms have
    // passed.
    void aRequestEndsAfterTwelveSecondsAndFollowsNoRedirect()
    {
        StartupFixture f;
        f.server.script("GET", QStringLiteral("/slow"), FakeAnswer::stall());
        f.server.script("GET", QStringLiteral("/moved"),
                        FakeAnswer::reply(302).withHeader("Location", "https://example.invalid/"));
        const HttpAnswer moved =
            awaitTask(companySetupRequest(f.clock, f.server.baseUrl().toString(), QStringLiteral("/moved")));
        QCOMPARE(moved.status, 302);

        auto task = companySetupRequest(f.clock, f.server.baseUrl().toString(), QStringLiteral("/slow"));
        bool timedOut = false;
        // The coroutine lambda captures nothing and takes the task and flag as parameters.
        // Parameters are kept in the coroutine frame, while the lambda object itself is a
        // temporary gone after this statement.
        auto watching = [](QCoro::Task<HttpAnswer> request, bool& flag) -> QCoro::Task<> {
            try {
                co_await std::move(request);
            } catch (const NetworkError& error) {
                flag = error.message().contains(QLatin1String("timeout"));
            }
        }(std::move(task), timedOut);
        // The clock moves only once the request has reached the server.
        EVENTUALLY_COMPARE(f.server.requestsTo(QStringLiteral("/slow")).size(), 1);
        // At 11999 ms, with events processed, no time-out has fired; one more millisecond reaches
        // 12000 ms and it does.
        f.clock.advance(11999ms);
        QCoreApplication::processEvents();
        QVERIFY(!timedOut);
        f.clock.advance(1ms);
        EVENTUALLY_VERIFY(timedOut);
        // Awaiting the watcher lets it finish before timedOut, which it holds by reference, goes
        // out of scope.
        awaitTask(std::move(watching));
    }
};

TESSALY_TEST(ConnectExistingTest)
TESSALY_TEST(CompanySetupRequestTest)

#include "connect_existing_test.moc"
