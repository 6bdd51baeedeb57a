/*
 * Drives signIn against a scripted fake login server and checks how each server answer, combined
 * with the local PIN check, decides the outcome. Each test builds a SignInFixture, which saves the
 * server address, links the device unless told not to, and stores two accounts with PINs. It then
 * scripts answers for the login and bootstrap paths and runs one attempt to completion. It checks
 * the returned message, user and session, the requests the server received, and what the account
 * store kept afterwards. The time-limit test instead starts signIn unawaited through settleInto
 * and steps the fixture clock to find when the attempt gives up.
 */
#include "startup/sign_in.h"
#include "startup/cloud_login.h"
#include "startup_fixture.h"

#include "data/database/account_store.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Paths the fake server is scripted on and whose recorded requests are counted and inspected.
const QString kLogin = QStringLiteral("/api/v1/auth/login");
const QString kBootstrap = QStringLiteral("/api/v1/auth/bootstrap");
// Expected texts are compared verbatim with result.message, so any wording change in the sign-in
// code must be mirrored here.
const QString kOffline = QStringLiteral("Login server belum tersedia untuk akun lokal ini. Masuk dalam mode offline.");
const QString kDisturbed =
    QStringLiteral("Layanan sedang terganggu. Anda tetap dapat bekerja dengan data di perangkat ini.");
const QString kUnverified = QStringLiteral("Akun belum dapat diverifikasi. Silakan coba lagi saat layanan tersedia.");
const QString kUnavailable = QStringLiteral("Server tidak tersedia dan PIN belum tersimpan di perangkat ini");

// The owner's role is stored with spaces and in lower case; in these tests a 401 leads to a
// bootstrap request only for this account, never for kKasir.
const Cashier kKasir{QStringLiteral("KSR-01"), QStringLiteral("Kasir Satu"), {}, QStringLiteral("Kasir"), true};
const Cashier kOwner{QStringLiteral("USR-001"), QStringLiteral("Bu Rina"), {}, QStringLiteral(" admin "), true};
const QString kKasirPin = QStringLiteral("135790");
const QString kOwnerPin = QStringLiteral("246810");

// done is set only after result is assigned, so a test that waits on done can then read result.
struct Pending {
    std::optional<SignInResult> result;
    bool done = false;
};

// Called without being awaited, it runs beside the test's event-loop waits; the Pending it writes
// into must outlive the task.
QCoro::Task<> settleInto(QCoro::Task<SignInResult> task, Pending& pending)
{
    pending.result = co_await std::move(task);
    pending.done = true;
}

// Accounts KSR-01 (Kasir) and USR-001 (owner, role " admin ") with their PINs.
struct SignInFixture : StartupFixture {
    // Shares the fixture clock, so advancing that clock is what expires the client's request time
    // limit.
    CloudLoginClient client{clock};

    // With linked false only the server address is saved, which the tests treat as an unlinked
    // installation.
    explicit SignInFixture(bool linked = true)
    {
        linkDevice(linked);
        addAccount(kKasir.id, kKasir.name, kKasir.role, kKasirPin);
        addAccount(kOwner.id, kOwner.name, kOwner.role, kOwnerPin);
    }

    // The account id defaults to the selected cashier's id; passing another id models a typed id
    // that differs from the selected account.
    SignInAttempt attempt(const Cashier& selected, const QString& pin, const QString& accountId = {})
    {
        return {accountId.isEmpty() ? selected.id : accountId, selected, pin, device()};
    }

    // Blocks until signIn finishes, so each test reads a settled result.
    SignInResult run(SignInAttempt attempt) { return awaitTask(signIn(std::move(attempt), database, client, clock)); }
};

}  // namespace

class SignInTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Columns: the HTTP status, whether the typed PIN equals the stored one, whether a user comes
    // back, whether the session came from the server, and the expected message. For example, 401
    // with a matching PIN still signs in offline with kOffline, while 503 without a match fails
    // with kUnverified.
    void theServerAnswerDecides_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("pinMatches");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("message");

        QTest::newRow("200, PIN matches") << 200 << true << true << true << QString();
        QTest::newRow("200, PIN only known to the server") << 200 << false << true << true << QString();
        QTest::newRow("401, PIN matches") << 401 << true << true << false << kOffline;
        QTest::newRow("401, no match") << 401 << false << false << false
                                       << QStringLiteral("Akun cloud atau PIN tidak sesuai");
        // Statuses in this loop are treated as a passing disturbance: a matching PIN signs in
        // offline with kDisturbed, unlike 501 and 403 below.
        for (const int status : {408, 425, 429, 500, 502, 503, 504, 526})
            QTest::addRow("%d, PIN matches", status) << status << true << true << false << kDisturbed;
        QTest::newRow("501, PIN matches") << 501 << true << false << false << kUnverified;
        QTest::newRow("403, PIN matches") << 403 << true << false << false << kUnverified;
        QTest::newRow("503, no match") << 503 << false << false << false << kUnverified;
    }

    void theServerAnswerDecides()
    {
        QFETCH(int, status);
        QFETCH(bool, pinMatches);
        QFETCH(bool, signedIn);
        QFETCH(bool, onServer);
        QFETCH(QString, message);

        SignInFixture f;
        // The wrong PIN differs from both stored PINs, so only the server could accept it.
        const QString pin = pinMatches ? kKasirPin : QStringLiteral("999999");
        // A 200 carries a well-formed answer for the same account; every other status gets a bare
        // error body.
        f.server.script("POST", kLogin,
                        status == 200 ? FakeAnswer::json(200, f.loginAnswer(kKasir.id, kKasir.name, kKasir.role))
                                      : FakeAnswer::json(status, R"({"error":"x"})"));
        const SignInResult result = f.run(f.attempt(kKasir, pin));

        QCOMPARE(result.message, message);
        QCOMPARE(result.user.has_value(), signedIn);
        QVERIFY(f.server.requestsTo(kBootstrap).isEmpty());  // a cashier never creates the owner's account
        // The request shape is checked in every row, including rows that fail to sign in.
        const FakeRequest request = f.server.requestsTo(kLogin).at(0);
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("x-tessaly-device"), f.device().deviceId.toUtf8());
        QCOMPARE(toJsonText(request.bodyJson()), QStringLiteral(R"({"userId":"KSR-01","pin":"%1"})").arg(pin));
        if (!signedIn)
            return;
        QCOMPARE(result.user->cashier.id, kKasir.id);
        // An offline session has no access token; a server session carries the token built by
        // loginAnswer.
        QCOMPARE(result.user->session->accessToken(), onServer ? QStringLiteral("access-KSR-01") : QString());
        if (onServer) {
            // loginAnswer sets expiry one hour after the fixture clock, and the store must then
            // accept the PIN that was typed.
            QCOMPARE(result.user->session->accessExpiresAt(), f.clock.now() + 1h);
            // The server's account is kept with the PIN typed, so it also works offline next time.
            QVERIFY(awaitTask(AccountStore(f.database).authenticateCashier(kKasir.id, pin)));
        } else {
            // An offline session has no refresh token and both expiries equal now, so it is
            // already expired.
            QCOMPARE(result.user->session->refreshToken(), QString());
            QCOMPARE(result.user->session->accessExpiresAt(), f.clock.now());
            QCOMPARE(result.user->session->refreshExpiresAt(), f.clock.now());
        }
    }

    // Flow traced: login gets 401, bootstrap returns 201, a second login returns 200, giving two
    // login requests and one bootstrap that carries the id, name and typed PIN.
    void anOwnerUnknownToTheServerIsCreatedThere()
    {
        SignInFixture f;
        f.server.script("POST", kLogin,
                        {FakeAnswer::json(401, "{}"),
                         FakeAnswer::json(200, f.loginAnswer(kOwner.id, kOwner.name, QStringLiteral("OWNER")))});
        f.server.script("POST", kBootstrap, FakeAnswer::json(201, "{}"));
        const SignInResult result = f.run(f.attempt(kOwner, kOwnerPin));

        QCOMPARE(result.message, QString());
        QCOMPARE(result.user->session->accessToken(), QStringLiteral("access-USR-001"));
        QCOMPARE(f.server.requestsTo(kBootstrap).size(), 1);
        QCOMPARE(toJsonText(f.server.requestsTo(kBootstrap).at(0).bodyJson()),
                 QStringLiteral(R"({"userId":"USR-001","name":"Bu Rina","pin":"246810"})"));
        QCOMPARE(f.server.requestsTo(kLogin).size(), 2);
    }

    void anAnswerForAnotherAccountIsRefused_data()
    {
        QTest::addColumn<bool>("pinMatches");
        QTest::newRow("PIN matches") << true;
        QTest::newRow("PIN only known to the server") << false;
    }

    // The server answers for kOwner while kKasir is signing in, so the attempt is refused whether
    // or not the PIN matched locally.
    void anAnswerForAnotherAccountIsRefused()
    {
        QFETCH(bool, pinMatches);
        SignInFixture f;
        const QList<Cashier> before = awaitTask(AccountStore(f.database).cashiers());
        f.server.script("POST", kLogin,
                        FakeAnswer::json(200, f.loginAnswer(kOwner.id, kOwner.name, QStringLiteral("Admin"))));
        const QString pin = pinMatches ? kKasirPin : QStringLiteral("999999");
        const SignInResult result = f.run(f.attempt(kKasir, pin));

        QVERIFY(!result.user);
        QCOMPARE(result.message, QStringLiteral("Server menjawab untuk akun lain. Masuk dibatalkan; akun di "
                                                "perangkat ini tidak diubah."));
        // The stored account list must equal the snapshot taken before the attempt, so nothing
        // from the foreign answer was saved.
        QCOMPARE(awaitTask(AccountStore(f.database).cashiers()), before);
        // The owner's PIN must not have been replaced by the one typed for the cashier.
        QVERIFY(!awaitTask(AccountStore(f.database).authenticateCashier(kOwner.id, pin)));
        QVERIFY(awaitTask(AccountStore(f.database).authenticateCashier(kOwner.id, kOwnerPin)));
    }

    void anAccountWithoutAPinHereCannotSignInOnThisDevice_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("message");
        const QString noPin = QStringLiteral(
            "PIN akun ini belum tersimpan di perangkat ini, sehingga akun ini tidak dapat masuk tanpa server.");
        QTest::newRow("unlinked, no PIN typed") << false << QString() << noPin;
        QTest::newRow("unlinked, a PIN typed") << false << kKasirPin << noPin;
        QTest::newRow("linked, server disturbed") << true << kKasirPin << kUnverified;
    }

    // An account with no PIN on this device can sign in only through the server: unlinked it gets
    // the no-PIN message whatever PIN is typed, and linked with a 503 it gets kUnverified.
    void anAccountWithoutAPinHereCannotSignInOnThisDevice()
    {
        QFETCH(bool, linked);
        QFETCH(QString, pin);
        QFETCH(QString, message);
        SignInFixture f(linked);
        // As a pull stores an account the server holds and this device has no PIN for.
        const Cashier pulled{QStringLiteral("KSR-09"), QStringLiteral("Kasir Baru"), {}, QStringLiteral("Kasir"), true};
        // Inserted with raw SQL instead of saveCashier so that the row has no PIN.
        awaitTask(f.database.run([](Connection& connection) {
            connection.execute(
                QStringLiteral("INSERT INTO cashiers (id, name, pin, role, active) VALUES ('KSR-09', "
                               "'Kasir Baru', '', 'Kasir', 1)"));
        }));
        f.server.script("POST", kLogin, FakeAnswer::json(503, "{}"));

        const SignInResult result = f.run(f.attempt(pulled, pin));
        QVERIFY(!result.user);
        QCOMPARE(result.message, message);
    }

    // A 409 from bootstrap leaves the first answer in force: the owner signs in offline with
    // kOffline, and no second login is sent.
    void aRefusedBootstrapKeepsTheFirstAnswer()
    {
        SignInFixture f;
        f.server.script("POST", kLogin, FakeAnswer::json(401, "{}"));
        f.server.script("POST", kBootstrap, FakeAnswer::json(409, "{}"));
        const SignInResult result = f.run(f.attempt(kOwner, kOwnerPin));
        QCOMPARE(result.message, kOffline);
        QVERIFY(result.user.has_value());
        QCOMPARE(f.server.requestsTo(kLogin).size(), 1);

        // Without a matching PIN no bootstrap is tried.
        f.server.clearRequests();
        QCOMPARE(f.run(f.attempt(kOwner, QStringLiteral("999999"))).message,
                 QStringLiteral("Akun cloud atau PIN tidak sesuai"));
        QVERIFY(f.server.requestsTo(kBootstrap).isEmpty());
    }

    // A 200 body lacking the expected fields is treated as no answer: a matching PIN signs in
    // without a token or message, and a wrong PIN gets kUnavailable.
    void anUnreadableAnswerCountsAsNone()
    {
        SignInFixture f;
        f.server.script("POST", kLogin, FakeAnswer::json(200, R"({"token":"t"})"));
        const SignInResult matched = f.run(f.attempt(kKasir, kKasirPin));
        QCOMPARE(matched.message, QString());
        QCOMPARE(matched.user->session->accessToken(), QString());
        QCOMPARE(f.run(f.attempt(kKasir, QStringLiteral("999999"))).message, kUnavailable);
    }

    void theTimeLimitDependsOnTheLocalMatch_data()
    {
        QTest::addColumn<bool>("pinMatches");
        QTest::addColumn<int>("limitMs");
        QTest::newRow("PIN matches: 8 s") << true << 8000;
        QTest::newRow("no match: 12 s") << false << 12000;
    }

    // The stalled answer never replies, so only the clock ends the attempt. With a matching PIN,
    // at 7999 ms the attempt is still pending and at 8000 ms it settles; without a match the same
    // holds at 12000 ms.
    void theTimeLimitDependsOnTheLocalMatch()
    {
        QFETCH(bool, pinMatches);
        QFETCH(int, limitMs);
        SignInFixture f;
        f.server.script("POST", kLogin, FakeAnswer::stall());
        Pending pending;
        settleInto(
            signIn(f.attempt(kKasir, pinMatches ? kKasirPin : QStringLiteral("999999")), f.database, f.client, f.clock),
            pending);
        // The clock is advanced only once the request has actually been sent, so the limit is
        // measured from there.
        EVENTUALLY_COMPARE(f.server.requestsTo(kLogin).size(), 1);

        f.clock.advance(std::chrono::milliseconds(limitMs - 1));
        // A short real-time wait lets queued events run, so a premature settle would show up
        // before the check.
        QTest::qWait(50);
        QVERIFY(!pending.done);
        f.clock.advance(1ms);
        EVENTUALLY_VERIFY(pending.done);
        if (pinMatches) {
            QCOMPARE(pending.result->message, QString());
            QCOMPARE(pending.result->user->session->accessToken(), QString());
        } else {
            QCOMPARE(pending.result->message, kUnavailable);
            QVERIFY(!pending.result->user);
        }
    }

    // Unlinked, every outcome is decided locally, and the server must record no request at all.
    void anUnlinkedInstallationNeverAsksTheServer()
    {
        SignInFixture f(false);
        QCOMPARE(f.run(f.attempt(kKasir, QStringLiteral("999999"))).message, QStringLiteral("PIN tidak sesuai"));
        const SignInResult local = f.run(f.attempt(kKasir, kKasirPin));
        QCOMPARE(local.user->cashier.id, kKasir.id);
        QCOMPARE(local.message, QString());

        // With no selected cashier and an id that has no local account, the message begins with
        // the no-local-user text; an empty id yields the prompt to enter one.
        const SignInResult noAccount = f.run({QStringLiteral("CLOUD-7"), std::nullopt, kKasirPin, f.device()});
        QVERIFY(noAccount.message.startsWith(QStringLiteral("Belum ada pengguna lokal.")));
        QCOMPARE(f.run({QString(), std::nullopt, kKasirPin, f.device()}).message,
                 QStringLiteral("Masukkan ID pengguna untuk masuk"));
        QVERIFY(f.server.requests().isEmpty());
    }

    // The typed id KSR-02 differs from the selected account, so kKasir's matching PIN is not used
    // and a 503 yields kUnverified; the request carries the typed id.
    void aTypedAccountIdGetsNoLocalCheck()
    {
        SignInFixture f;
        f.server.script("POST", kLogin, FakeAnswer::json(503, "{}"));
        // The selected account's PIN matches, but the id typed is another one: only the server could admit it.
        const SignInResult result = f.run(f.attempt(kKasir, kKasirPin, QStringLiteral("KSR-02")));
        QCOMPARE(result.message, kUnverified);
        QVERIFY(
            toJsonText(f.server.requestsTo(kLogin).at(0).bodyJson()).contains(QStringLiteral(R"("userId":"KSR-02")")));
    }
};

TESSALY_TEST(SignInTest)
#include "sign_in_test.moc"
