/*
 * Tests step-up authorization for sensitive actions and the set-up of a TOTP authenticator,
 * against a FakeCentralServer whose MFA endpoints each test scripts in turn.
 * authorizeSensitiveAction returns a task that resolves to an optional token. Depending on the
 * session and on the status endpoint, it shows the sign-in prompt, the set-up offer or the code
 * dialog, and posts the typed code to the authorize endpoint. Cancels, blank codes and replies
 * without a token all resolve to no token. Each test starts the task, drives the dialogs through
 * waitForDialog and press, then awaits the task and inspects requests, notices, the fake
 * clipboard, captured log output and the files on disk.
 */
#include "core/app_locale.h"
#include "core/timestamp.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "shell_dialog_support.h"
#include "shell_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/fake_central_server.h"
#include "support/fake_platform.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// These endpoint paths are matched against the requests the fake server records.
const QString kStatus = QStringLiteral("/api/v1/security/mfa/status");
const QString kAuthorize = QStringLiteral("/api/v1/security/mfa/authorize");
const QString kEnroll = QStringLiteral("/api/v1/security/mfa/enroll");
const QString kConfirm = QStringLiteral("/api/v1/security/mfa/confirm");
// These are the two status bodies. A configured reply leads to the code dialog, while a reply of
// not configured leads to the set-up offer.
const QByteArray kConfigured = R"({"configured":true})";
const QByteArray kNotConfigured = R"({"configured":false})";

// Every message logged while it lives.
class LogCapture {
public:
    // Keeps the previous handler so messages still reach the usual output, and the destructor puts
    // that handler back.
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    static QString all() { return s_messages.join(QLatin1Char('\n')); }

private:
    static inline QtMessageHandler s_previous = nullptr;
    // Static and only ever appended to, so all() covers every message captured in this process
    // since the first LogCapture was created.
    static inline QStringList s_messages;
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        s_messages.append(message);
        if (s_previous)
            s_previous(type, context, message);
    }
};

// The main window of a user signed in on the fake server (or locally), with the server's address stored.
struct SecureShell {
    FakeCentralServer server;
    ShellFixture f;

    // The fake server is trusted for this process and its address is saved before open(), so the
    // shell starts already pointed at it. With onServer set, a CloudSession is built on the
    // fixture clock with an access token valid for 1 hour and a refresh token valid for 48 hours.
    // Without it the user is local only.
    explicit SecureShell(const QString& role = QStringLiteral("Admin"), bool onServer = true)
    {
        server.trustInThisProcess();
        awaitTask(SettingsStore(f.database).saveServerUrl(server.baseUrl().toString()));
        if (onServer)
            f.session = std::make_shared<CloudSession>(f.clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                       f.clock.now() + 1h, f.clock.now() + 48h);
        f.open(role);
    }
    PosShell& shell() { return *f.shell; }
    QDialog* waitForDialog(const QString& name)
    {
        QDialog* found = nullptr;
        // QTest-style checks return from their enclosing function on failure, which needs a void
        // function; the lambda provides one. If the dialog never appears, found stays nullptr.
        [&] { EVENTUALLY_VERIFY((found = shownDialog(&shell(), name)) != nullptr); }();
        return found;
    }
    void press(const QString& dialogName, const QString& buttonName)
    {
        QDialog* dialog = waitForDialog(dialogName);
        QVERIFY(dialog);
        // This line is reached only after QVERIFY has passed, so the click is never made on a null
        // dialog.
        child<QPushButton>(dialog, buttonName)->click();
    }
    // Every byte the installation keeps on disk.
    QByteArray storedBytes()
    {
        QByteArray bytes;
        // Walks every file under the fixture folder, subfolders included. Files that cannot be
        // opened are skipped, so the result covers only what was readable.
        QDirIterator files(f.folder.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }
};

using Token = std::optional<QString>;

}  // namespace

class SensitiveActionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(); }
    // AppLocale is a single process-wide instance and several tests switch it. Resetting it to
    // Indonesian after each test keeps the Indonesian notice texts the other tests expect.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void aLocalOnlyUserSeesTheSignInPromptAndNoCodeDialog()
    {
        // A local-only user gets the sign-in prompt instead of the code dialog. Cancelling it
        // yields no token, sends no request and causes no sign-out.
        SecureShell s(QStringLiteral("Admin"), false);
        auto authorizing = s.shell().authorizeSensitiveAction(QStringLiteral("REFUND"), QStringLiteral("Catat retur"));
        s.press(QStringLiteral("cloudSignInPrompt"), QStringLiteral("cloudSignInPromptCancel"));
        QCOMPARE(awaitTask(std::move(authorizing)), Token());
        QVERIFY(!shownDialog(&s.shell(), QStringLiteral("sensitiveCodeDialog")));
        QVERIFY(s.server.requests().isEmpty());
        QCOMPARE(s.f.signOuts, 0);
    }

    void reconnectRunsBeforeTheStatusIsRead()
    {
        SecureShell s(QStringLiteral("Admin"), false);
        const Timestamp now = s.f.clock.now();
        // The login reply hands out access-9 and refresh-9, with expiry times derived from the
        // fixture clock.
        s.server.script(
            "POST", QStringLiteral("/api/v1/auth/login"),
            FakeAnswer::json(200, toJsonBytes(Json{{"userId", "KSR-7"},
                                                   {"token", "access-9"},
                                                   {"refreshToken", "refresh-9"},
                                                   {"expiresAt", toStdString(toIsoUtc(now + 1h))},
                                                   {"refreshExpiresAt", toStdString(toIsoUtc(now + 48h))}})));
        s.server.script("GET", kStatus, FakeAnswer::json(200, kConfigured));
        CloudSession* session = s.f.session.get();
        const QString base = s.server.baseUrl().toString();
        // Captures the raw session pointer and the base URL by value, so the callback relies on
        // s.f.session staying alive until the authorization finishes.
        ShellActions::Reconnect reconnect = [session, base] {
            return session->reauthenticate(base, QStringLiteral("DEV"), QStringLiteral("246810"),
                                           QStringLiteral("KSR-7"));
        };

        auto authorizing = s.shell().authorizeSensitiveAction(QStringLiteral("DEVICE_CONTROL"),
                                                              QStringLiteral("Otorisasi reset"), reconnect);
        s.press(QStringLiteral("sensitiveCodeDialog"), QStringLiteral("sensitiveCodeCancel"));
        QCOMPARE(awaitTask(std::move(authorizing)), Token());

        // Exactly two requests, with the login first, show that the reconnect finished before the
        // status read. The status request carries the new access token, and no sign-in prompt is
        // shown.
        QCOMPARE(s.server.requests().size(), 2);
        QCOMPARE(s.server.requests().at(0).path(), QStringLiteral("/api/v1/auth/login"));
        QCOMPARE(s.server.requests().at(1).path(), kStatus);
        QCOMPARE(s.server.requests().at(1).header("x-user-session"), QByteArray("access-9"));
        QVERIFY(!shownDialog(&s.shell(), QStringLiteral("cloudSignInPrompt")));
    }

    void aBlankCodeSendsNothing_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty field and a field holding only spaces both count as blank.
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
    }

    void aBlankCodeSendsNothing()
    {
        QFETCH(QString, typed);
        SecureShell s;
        s.server.script("GET", kStatus, FakeAnswer::json(200, kConfigured));
        auto authorizing = s.shell().authorizeSensitiveAction(QStringLiteral("REFUND"), QStringLiteral("Catat retur"));
        QDialog* dialog = s.waitForDialog(QStringLiteral("sensitiveCodeDialog"));
        QTest::keyClicks(child<QLineEdit>(dialog, QStringLiteral("sensitiveCodeField")), typed);
        child<QPushButton>(dialog, QStringLiteral("sensitiveCodeVerify"))->click();
        // The verify button with a blank code resolves to no token and posts nothing to the
        // authorize endpoint.
        QCOMPARE(awaitTask(std::move(authorizing)), Token());
        QVERIFY(s.server.requestsTo(kAuthorize).isEmpty());
    }

    void theCodeGivesTheToken()
    {
        SecureShell s;
        s.server.script("GET", kStatus, FakeAnswer::json(200, kConfigured));
        s.server.script("POST", kAuthorize, FakeAnswer::json(200, R"({"token":"tok-1"})"));
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("id")}) {
            AppLocale::instance().setLanguageCode(language);
            // The action " refund " has spaces around it. The single authorize request shows it
            // trimmed and upper-cased to REFUND.
            auto authorizing = s.shell().authorizeSensitiveAction(QStringLiteral(" refund "),
                                                                  QStringLiteral("Catat retur Teh pada server pusat"));
            QDialog* dialog = s.waitForDialog(QStringLiteral("sensitiveCodeDialog"));
            auto* field = child<QLineEdit>(dialog, QStringLiteral("sensitiveCodeField"));
            QCOMPARE(dialog->focusWidget(), field);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QCOMPARE(dialog->findChild<QWidget*>(QStringLiteral("dialogCard"))->width(), 440);
            saveDialogScreenshot(&s.shell(), dialog, QStringLiteral("sensitive_code_dialog_") + language);
            // The English pass is dismissed with Escape and yields no token, so only the
            // Indonesian pass posts a code.
            if (language == QLatin1String("en")) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                QCOMPARE(awaitTask(std::move(authorizing)), Token());
                continue;
            }
            // The code " 123456 " is typed with spaces around it and is sent trimmed, as "123456".
            QTest::keyClicks(field, QStringLiteral(" 123456 "));
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(awaitTask(std::move(authorizing)), Token(QStringLiteral("tok-1")));
        }
        const QList<FakeRequest> sent = s.server.requestsTo(kAuthorize);
        QCOMPARE(sent.size(), 1);
        // Json equality compares the parsed objects, so the order of keys in the request body does
        // not matter.
        QVERIFY(sent.at(0).bodyJson() == Json({{"action", "REFUND"}, {"code", "123456"}}));
    }

    void aFailedAuthorisationIsANotice()
    {
        SecureShell s;
        s.server.script("GET", kStatus, FakeAnswer::json(200, kConfigured));
        // A 200 reply without a token field counts as a failure: the task yields no token and
        // posts one notice stating that the server issued none.
        s.server.script("POST", kAuthorize, FakeAnswer::json(200, R"({"status":"ok"})"));
        auto authorizing = s.shell().authorizeSensitiveAction(QStringLiteral("REFUND"), QStringLiteral("Catat retur"));
        QDialog* dialog = s.waitForDialog(QStringLiteral("sensitiveCodeDialog"));
        QTest::keyClicks(child<QLineEdit>(dialog, QStringLiteral("sensitiveCodeField")), QStringLiteral("123456"));
        QTest::keyClick(child<QLineEdit>(dialog, QStringLiteral("sensitiveCodeField")), Qt::Key_Return);
        QCOMPARE(awaitTask(std::move(authorizing)), Token());
        QCOMPARE(noticesOf(&s.shell()),
                 QStringList{QStringLiteral("Verifikasi gagal: Server tidak menerbitkan token otorisasi")});
    }

    void anEndedSessionOffersTheSignIn()
    {
        SecureShell s;
        // Status answers 200 and then 401, authorize answers 401 and refresh answers 403, so the
        // session cannot be renewed and the shell falls back to the sign-in prompt.
        s.server.script("GET", kStatus, {FakeAnswer::json(200, kConfigured), FakeAnswer::reply(401)});
        s.server.script("POST", kAuthorize, FakeAnswer::reply(401));
        s.server.script("POST", QStringLiteral("/api/v1/auth/refresh"), FakeAnswer::reply(403));
        auto authorizing = s.shell().authorizeSensitiveAction(QStringLiteral("REFUND"), QStringLiteral("Catat retur"));
        QDialog* dialog = s.waitForDialog(QStringLiteral("sensitiveCodeDialog"));
        QTest::keyClicks(child<QLineEdit>(dialog, QStringLiteral("sensitiveCodeField")), QStringLiteral("123456"));
        QTest::keyClick(child<QLineEdit>(dialog, QStringLiteral("sensitiveCodeField")), Qt::Key_Return);
        s.press(QStringLiteral("cloudSignInPrompt"), QStringLiteral("cloudSignInPromptCancel"));
        QCOMPARE(awaitTask(std::move(authorizing)), Token());
        // The code is posted exactly once; after the refresh is refused, it is not sent again.
        QCOMPARE(s.server.requestsTo(kAuthorize).size(), 1);
    }

    void aCashierOfferedTheSetUpIsRefused()
    {
        // This is a cashier whose authenticator is not configured. Confirming the set-up offer is
        // refused because of the role, with a notice, no enrol request and no code dialog, while
        // status is read twice during the flow.
        SecureShell s(QStringLiteral("Kasir"));
        s.server.script("GET", kStatus, FakeAnswer::json(200, kNotConfigured));
        auto authorizing = s.shell().authorizeSensitiveAction(QStringLiteral("REFUND"), QStringLiteral("Catat retur"));
        QDialog* offer = s.waitForDialog(QStringLiteral("totpRequiredOffer"));
        saveDialogScreenshot(&s.shell(), offer, QStringLiteral("totp_required_offer_id"));
        child<QPushButton>(offer, QStringLiteral("totpRequiredOfferConfirm"))->click();
        QCOMPARE(awaitTask(std::move(authorizing)), Token());
        QCOMPARE(noticesOf(&s.shell()),
                 QStringList{QStringLiteral("Peran ini tidak dapat mengatur TOTP Authenticator.")});
        QCOMPARE(s.server.requestsTo(kStatus).size(), 2);
        QVERIFY(s.server.requestsTo(kEnroll).isEmpty());
        QVERIFY(!shownDialog(&s.shell(), QStringLiteral("sensitiveCodeDialog")));
    }

    void anEnrolmentWithoutASecretShowsNoDialog_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("notice");
        // The server replies are the same in both rows, so the notice depends only on
        // serverReachable in the workspace data.
        QTest::newRow("reachable") << true << "Layanan keamanan belum merespons. Coba lagi saat koneksi stabil.";
        QTest::newRow("offline") << false
                                 << "TOTP memerlukan server aktif untuk pendaftaran dan verifikasi. Tidak ada secret "
                                    "yang disimpan secara lokal.";
    }

    void anEnrolmentWithoutASecretShowsNoDialog()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, notice);
        SecureShell s;
        s.f.set([reachable](WorkspaceData& data) { data.serverReachable = reachable; });
        s.server.script("GET", kStatus, FakeAnswer::json(200, kNotConfigured));
        // The enrol reply carries recovery codes but no secret, so no enrolment dialog may open.
        s.server.script("POST", kEnroll, FakeAnswer::json(200, R"({"recoveryCodes":["A-1"]})"));
        auto settingUp = s.shell().showTotpSecurity();
        s.press(QStringLiteral("totpStartOffer"), QStringLiteral("totpStartOfferConfirm"));
        awaitTask(std::move(settingUp));
        QVERIFY(!shownDialog(&s.shell(), QStringLiteral("totpEnrolmentDialog")));
        QCOMPARE(noticesOf(&s.shell()), QStringList{notice});
    }

    void anActiveAuthenticatorIsShown()
    {
        SecureShell s;
        s.server.script("GET", kStatus, FakeAnswer::json(200, kConfigured));
        for (const QString& language : {QStringLiteral("id"), QStringLiteral("en")}) {
            AppLocale::instance().setLanguageCode(language);
            auto settingUp = s.shell().showTotpSecurity();
            QDialog* dialog = s.waitForDialog(QStringLiteral("totpActive"));
            saveDialogScreenshot(&s.shell(), dialog, QStringLiteral("totp_status_") + language);
            // An active authenticator is shown with a confirm button only, and neither language
            // pass sends an enrol request.
            QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("totpActiveCancel")));
            child<QPushButton>(dialog, QStringLiteral("totpActiveConfirm"))->click();
            awaitTask(std::move(settingUp));
        }
        QVERIFY(s.server.requestsTo(kEnroll).isEmpty());
    }

    void enrolmentKeepsNothingOfTheSecrets()
    {
        // Created before the shell, so every message from start-up onward is captured.
        LogCapture log;
        SecureShell s;
        const QString secret = QStringLiteral("JBFHX9CSUMMI2IFV");
        const QString link = QStringLiteral("otpauth://totp/Tessaly:rina?secret=JBFHX9CSUMMI2IFV");
        // Status answers are taken in order. After the two not-configured answers, the configured
        // one lets the final authorization reach the code dialog.
        s.server.script("GET", kStatus,
                        {FakeAnswer::json(200, kNotConfigured), FakeAnswer::json(200, kNotConfigured),
                         FakeAnswer::json(200, kConfigured)});
        s.server.script("POST", kEnroll,
                        FakeAnswer::json(200, toJsonBytes(Json{{"secret", toStdString(secret)},
                                                               {"otpAuthUri", toStdString(link)},
                                                               {"recoveryCodes", {"RCV7-1111", "RCV7-2222"}}})));
        s.server.script("POST", kConfirm, FakeAnswer::json(200, "{}"));
        s.server.script("POST", kAuthorize, FakeAnswer::json(200, R"({"token":"tok-secret-77"})"));

        for (const QString& language : {QStringLiteral("en"), QStringLiteral("id")}) {
            AppLocale::instance().setLanguageCode(language);
            auto settingUp = s.shell().showTotpSecurity();
            QDialog* offer = s.waitForDialog(QStringLiteral("totpStartOffer"));
            saveDialogScreenshot(&s.shell(), offer, QStringLiteral("totp_start_offer_") + language);
            child<QPushButton>(offer, QStringLiteral("totpStartOfferConfirm"))->click();
            QDialog* dialog = s.waitForDialog(QStringLiteral("totpEnrolmentDialog"));
            auto* field = child<QLineEdit>(dialog, QStringLiteral("totpCodeField"));
            QCOMPARE(dialog->focusWidget(), field);
            QCOMPARE(dialog->findChild<QWidget*>(QStringLiteral("dialogCard"))->width(), 620);
            saveDialogScreenshot(&s.shell(), dialog, QStringLiteral("totp_enrolment_dialog_") + language);
            if (language == QLatin1String("en")) {
                // A press outside is no answer; "Later" is.
                QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
                QVERIFY(dialog->isVisible());
                child<QPushButton>(dialog, QStringLiteral("totpLater"))->click();
                awaitTask(std::move(settingUp));
                continue;
            }
            // The three copy buttons put the secret, the link and the recovery codes on the fake
            // platform clipboard, with the codes joined by a newline.
            child<QToolButton>(dialog, QStringLiteral("totpCopySecret"))->click();
            child<QPushButton>(dialog, QStringLiteral("totpCopyLink"))->click();
            child<QPushButton>(dialog, QStringLiteral("totpCopyRecoveryCodes"))->click();
            QCOMPARE(s.f.folder.platform().services.copiedTexts,
                     (QStringList{secret, link, QStringLiteral("RCV7-1111\nRCV7-2222")}));

            auto* confirm = child<QPushButton>(dialog, QStringLiteral("totpConfirm"));
            // Five digits, a letter and an inner space are each refused while the dialog stays
            // open. The first confirm request carries 123456, so none of these codes was posted.
            for (const QString& wrong : {QStringLiteral("12345"), QStringLiteral("12a456"), QStringLiteral("123 45")}) {
                field->clear();
                QTest::keyClicks(field, wrong);
                confirm->click();
                QVERIFY(dialog->isVisible());
            }
            field->clear();
            // Seven typed digits leave six, so the field stops input at six characters.
            QTest::keyClicks(field, QStringLiteral("1234567"));
            QCOMPARE(field->text(), QStringLiteral("123456"));
            QTest::keyClick(field, Qt::Key_Return);
            awaitTask(std::move(settingUp));
        }
        QVERIFY(s.server.requestsTo(kConfirm).at(0).bodyJson() == Json({{"code", "123456"}}));
        QVERIFY(noticesOf(&s.shell()).contains(QStringLiteral("TOTP Authenticator berhasil diaktifkan.")));

        // A recovery code typed into the sensitive code dialog is accepted and yields the token
        // scripted for authorize.
        auto authorizing = s.shell().authorizeSensitiveAction(QStringLiteral("BOOK_CLOSING"), QStringLiteral("Tutup"));
        QDialog* codeDialog = s.waitForDialog(QStringLiteral("sensitiveCodeDialog"));
        QTest::keyClicks(child<QLineEdit>(codeDialog, QStringLiteral("sensitiveCodeField")),
                         QStringLiteral("RCV7-2222"));
        QTest::keyClick(child<QLineEdit>(codeDialog, QStringLiteral("sensitiveCodeField")), Qt::Key_Return);
        QCOMPARE(awaitTask(std::move(authorizing)), Token(QStringLiteral("tok-secret-77")));

        // After settling, neither the files under the installation folder nor any logged message
        // may contain the secret, either recovery code or the authorization token. The link itself
        // is not in this list, but it contains the secret, so a stored or logged link would still
        // fail the check.
        s.f.settle();
        const QByteArray stored = s.storedBytes();
        for (const QString& kept :
             {secret, QStringLiteral("RCV7-1111"), QStringLiteral("RCV7-2222"), QStringLiteral("tok-secret-77")}) {
            QVERIFY2(!stored.contains(kept.toUtf8()), qPrintable(kept));
            QVERIFY2(!LogCapture::all().contains(kept), qPrintable(kept));
        }
    }
};

// The moc include is needed because SensitiveActionTest, a Q_OBJECT class, is declared in this
// .cpp file.
TESSALY_TEST(SensitiveActionTest)
#include "sensitive_action_test.moc"
