/*
 * Tests the sync service's HTTP transport against the fake central server: which headers each call
 * sends, how statuses and bodies become results or failure texts, time-outs and cancellation,
 * session renewal after a 401, rate limiting and the health check. Most tests build a fresh
 * SyncFixture, script answers on the fake server, drive the service through awaitTask, then
 * inspect the requests the server recorded. Time-outs and rate-limit windows are driven by
 * advancing the fixture's fake clock, so no test waits in real time for them. Failure texts are
 * compared exactly, so any change to the service's wording must be matched here.
 */
#include "core/app_error.h"
#include "data/database/settings_store.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Expected text when a 401 still comes back after a successful renewal and the resend; compared
// exactly.
const QString kLost =
    QStringLiteral("Sesi cloud tidak dapat dipulihkan. Logout lalu masuk kembali saat online. Data lokal tetap aman.");

// True only for lowercase canonical UUID text whose version digit is 4 and whose variant digit is
// 8, 9, a or b; used to check idempotency keys.
bool isUuidV4(const QByteArray& text)
{
    // Static, so the pattern is compiled once per process; the anchors make any extra character or
    // uppercase hex digit fail the match.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // Latin-1 maps each byte to one character, so a non-ASCII byte can never match one of the hex
    // classes.
    return uuid.match(QString::fromLatin1(text)).hasMatch();
}

}  // namespace

// Every slot that talks to a server builds its own SyncFixture, so no server, database or clock
// state carries from one test to the next.
class SyncTransportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The key is deterministic, so a fixed expected value catches any change in how the text is
    // hashed or encoded.
    void stableSyncKeyHashesTheText()
    {
        QCOMPARE(SyncService::stableSyncKey(QStringLiteral("abc")),
                 QStringLiteral("sync-ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0"));
        // Non-ASCII input must give the same 48-character length as plain text, so the key's
        // length does not depend on the input.
        QCOMPARE(SyncService::stableSyncKey(QStringLiteral("Penjualan ✓")).size(), 48);
    }

    // Writes send content-type, device, session, the idempotency key under two names and, when one
    // is given, the sensitive-action token, in exactly that order.
    void writesCarryAFreshKeyAndTheHeadersInOrder()
    {
        SyncFixture f;
        f.server.script("POST", QStringLiteral("/api/v1/things"), FakeAnswer::json(200, R"({"id":"T1"})"));

        const Json answer = awaitTask(f.sync->authenticatedMap("POST", QStringLiteral("/api/v1/things"),
                                                               Json{{"name", "x"}}, {}, QStringLiteral("otp-1")));
        // The 200 answer's JSON object comes back to the caller unchanged.
        QVERIFY(answer == Json({{"id", "T1"}}));
        awaitTask(f.sync->authenticatedMap("POST", QStringLiteral("/api/v1/things"), Json{{"name", "y"}}));

        const auto sent = f.server.requestsTo(QStringLiteral("/api/v1/things"));
        // Index 0 is the call made with the token "otp-1"; index 1 is the call made without one.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(clientHeaderNames(sent.at(0)),
                 (QList<QByteArray>{"content-type", "x-tessaly-device", "x-user-session", "idempotency-key",
                                    "x-idempotency-key", "x-sensitive-action-token"}));
        QCOMPARE(sent.at(0).header("content-type"), QByteArray("application/json"));
        QCOMPARE(sent.at(0).header("x-tessaly-device"), QByteArray("DEV-1"));
        QCOMPARE(sent.at(0).header("x-user-session"), QByteArray("access-1"));
        QCOMPARE(sent.at(0).header("x-sensitive-action-token"), QByteArray("otp-1"));
        QVERIFY(sent.at(0).bodyJson() == Json({{"name", "x"}}));
        // The key is a version-4 UUID and the x-prefixed header must carry exactly the same value.
        QVERIFY(isUuidV4(sent.at(0).header("idempotency-key")));
        QCOMPARE(sent.at(0).header("x-idempotency-key"), sent.at(0).header("idempotency-key"));
        // A second call gets a key of its own; an empty sensitive-action token is not sent.
        QVERIFY(isUuidV4(sent.at(1).header("idempotency-key")));
        // Two identical writes get different keys, so they are separate operations; only a resend
        // of the same call reuses its key, as the renewal test shows.
        QVERIFY(sent.at(1).header("idempotency-key") != sent.at(0).header("idempotency-key"));
        QVERIFY(!sent.at(1).hasHeader("x-sensitive-action-token"));
    }

    // GET calls have no body, so they send neither content-type nor an idempotency key: only the
    // device and session headers.
    void readsCarryNoKeyAndNoContentType()
    {
        SyncFixture f;
        f.server.script("GET", QStringLiteral("/api/v1/one"), FakeAnswer::json(200, "{}"));
        f.server.script("GET", QStringLiteral("/api/v1/list"), FakeAnswer::json(200, R"([{"a":1},2,{"b":2}])"));

        QVERIFY(awaitTask(f.sync->authenticatedMap("GET", QStringLiteral("/api/v1/one"))) == Json::object());
        const QList<Json> listed = awaitTask(f.sync->authenticatedList(QStringLiteral("/api/v1/list")));
        // authenticatedList keeps only the object members of the array: from {"a":1}, 2 and
        // {"b":2} the bare 2 is dropped, so three elements give two.
        QVERIFY(listed == (QList<Json>{Json{{"a", 1}}, Json{{"b", 2}}}));
        // Checked across every recorded request, covering both the map call and the list call.
        for (const FakeRequest& request : f.server.requests())
            QCOMPARE(clientHeaderNames(request), (QList<QByteArray>{"x-tessaly-device", "x-user-session"}));
    }

    // Each row names the method (LIST meaning authenticatedList over GET), the scripted status and
    // body, the expected failure text, empty when the call must succeed with an empty object, and
    // whether isRetryableOfflineError must accept the failure.
    void answersBecomeResultsOrTheirTexts_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("offline");
        // An empty 200 body on a map call yields an empty object rather than an error.
        QTest::newRow("empty 200 map") << QByteArray("POST") << 200 << QByteArray() << QString() << false;
        // An array where an object is expected fails with the map-format text.
        QTest::newRow("array map") << QByteArray("POST") << 200 << QByteArray("[1]")
                                   << QStringLiteral("Format respons server tidak valid") << false;
        // 503, 429 and 500 are reported as retryable, while 404 and 428 are not.
        QTest::newRow("503 map") << QByteArray("POST") << 503 << QByteArray("down")
                                 << QStringLiteral("Server menolak permintaan (HTTP 503): down") << true;
        QTest::newRow("404 map") << QByteArray("POST") << 404 << QByteArray("nope")
                                 << QStringLiteral("Server menolak permintaan (HTTP 404): nope") << false;
        QTest::newRow("429 map") << QByteArray("POST") << 429 << QByteArray("slow")
                                 << QStringLiteral("Server menolak permintaan (HTTP 429): slow") << true;
        // 428 gets a text of its own instead of the generic refusal text.
        QTest::newRow("428 map") << QByteArray("POST") << 428 << QByteArray("otp")
                                 << QStringLiteral("Verifikasi keamanan diperlukan (HTTP 428): otp") << false;
        // The quoted body is cut to 2,000 characters: 3,000 é characters (6,000 UTF-8 bytes) leave
        // 2,000. In the next row each 😀 is two UTF-16 units, so "a" plus 999 emoji is 1,999 units,
        // and a 1,000th emoji would cross 2,000 and is dropped whole.
        QTest::newRow("long 500 map") << QByteArray("POST") << 500 << QString(3000, QChar(0xE9)).toUtf8()
                                      << QStringLiteral("Server menolak permintaan (HTTP 500): ") +
                                             QString(2000, QChar(0xE9))
                                      << true;
        // The text is never cut inside a character.
        QTest::newRow("long 500 map in pairs")
            << QByteArray("POST") << 500 << (QStringLiteral("a") + QStringLiteral("😀").repeated(1500)).toUtf8()
            << QStringLiteral("Server menolak permintaan (HTTP 500): a") + QStringLiteral("😀").repeated(999) << true;
        // A list call treats 204 as a refusal with no body quoted, not as an empty list.
        QTest::newRow("204 list") << QByteArray("LIST") << 204 << QByteArray()
                                  << QStringLiteral("Server menolak permintaan (HTTP 204)") << false;
        // An object where an array is expected gets the list-format text, which differs from the
        // map-format text.
        QTest::newRow("object list") << QByteArray("LIST") << 200 << QByteArray("{}")
                                     << QStringLiteral("Format daftar server tidak valid") << false;
        // A non-JSON 200 body, such as an HTML page, fails as an invalid format instead of being
        // passed on.
        QTest::newRow("captive portal map") << QByteArray("POST") << 200 << QByteArray("<html>Wi-Fi</html>")
                                            << QStringLiteral("Format respons server tidak valid") << false;
        // JSON cut off mid-value fails the same way as any other unparsable body.
        QTest::newRow("cut map") << QByteArray("GET") << 200 << QByteArray(R"({"status":)")
                                 << QStringLiteral("Format respons server tidak valid") << false;
        // A void's answer whose status nests 100,000 levels deep, and a list member nesting as deep.
        QTest::newRow("deep map") << QByteArray("POST") << 200
                                  << QByteArray(R"({"status":)") + QByteArray(100'000, '[') +
                                         QByteArray(100'000, ']') + "}"
                                  << QStringLiteral("Format respons server tidak valid") << false;
        // The deep nesting sits inside one list element, yet the whole list fails rather than that
        // one member being dropped.
        QTest::newRow("deep list member")
            << QByteArray("LIST") << 200
            << QByteArray(R"([{"id":"A"},{"id":)") + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}]"
            << QStringLiteral("Format daftar server tidak valid") << false;
    }

    // LIST scripts a GET and calls authenticatedList; any other method calls authenticatedMap with
    // that method and an empty object body.
    void answersBecomeResultsOrTheirTexts()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        QFETCH(bool, offline);
        SyncFixture f;
        const QString path = QStringLiteral("/api/v1/target");
        const bool list = method == "LIST";
        f.server.script(list ? "GET" : method, path, FakeAnswer::reply(status, body, "application/json"));

        // caught stays empty and retryable false when the call succeeds, which is what rows with
        // an empty failure expect.
        QString caught;
        bool retryable = false;
        try {
            if (list)
                awaitTask(f.sync->authenticatedList(path));
            else
                QVERIFY(awaitTask(f.sync->authenticatedMap(method, path, Json::object())) == Json::object());
        } catch (const AppError& error) {
            caught = error.message();
            retryable = SyncService::isRetryableOfflineError(error);
        }
        QCOMPARE(caught, failure);
        QCOMPARE(retryable, offline);
    }

    // A stalled answer times out at exactly 15 s of fake-clock time and a refused connection
    // fails. Both raise a NetworkError whose text contains a word the offline rule recognises, so
    // both are retryable.
    void networkFailuresCarryTextsTheOfflineRuleKnows()
    {
        SyncFixture f;
        f.server.script("POST", QStringLiteral("/api/v1/slow"), FakeAnswer::stall());
        auto call = f.sync->authenticatedMap("POST", QStringLiteral("/api/v1/slow"), Json::object());
        // The clock is advanced only once the server holds the request, so the time-out is
        // measured from a call that is already under way.
        QTRY_COMPARE(f.server.requestsTo(QStringLiteral("/api/v1/slow")).size(), 1);
        // The two steps reach 15,000 ms together; the call is awaited only after both.
        f.clock.advance(14'999ms);
        f.clock.advance(1ms);
        try {
            awaitTask(std::move(call));
            QFAIL("no time-out");
        } catch (const NetworkError& error) {
            QVERIFY2(error.message().contains(QLatin1String("timeout")), qPrintable(error.message()));
            QVERIFY(SyncService::isRetryableOfflineError(error));
        }

        // The new server URL applies from the next call, because the service reads the address on
        // every call.
        SettingsStore settings(f.database);
        awaitTask(settings.saveServerUrl(QStringLiteral("https://127.0.0.1:%1").arg(closedPort())));
        try {
            awaitTask(f.sync->authenticatedMap("GET", QStringLiteral("/api/v1/anything")));
            QFAIL("no failure");
        } catch (const NetworkError& error) {
            QVERIFY2(error.message().contains(QLatin1String("connection")), qPrintable(error.message()));
            QVERIFY(SyncService::isRetryableOfflineError(error));
        }
        // checkConnection reports false instead of throwing when the server cannot be reached.
        QVERIFY(!awaitTask(f.sync->checkConnection()));
    }

    // In one row the body stops part way and in the other a 100,002-byte body arrives slowly, so
    // the time-out must cover the body as well as the wait for headers.
    void aTimeOutCoversTheWholeAnswer_data()
    {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::newRow("a body that stops")
            << FakeAnswer::json(200, "{\"ok\": true}").withTrickle(5).withBodyStalledAfter(5);
        QTest::newRow("a trickled body") << FakeAnswer::json(200, QByteArray(100'000, ' ') + "{}").withTrickle(5);
    }

    void aTimeOutCoversTheWholeAnswer()
    {
        QFETCH(FakeAnswer, answer);
        SyncFixture f;
        f.server.script("POST", QStringLiteral("/api/v1/slow"), answer);
        auto call = f.sync->authenticatedMap("POST", QStringLiteral("/api/v1/slow"), Json::object());
        // The answer's headers are in and its body is under way.
        QTRY_VERIFY(f.server.bodyBytesWritten() >= 5);
        // At 14,999 ms the call must still be pending; the last 1 ms must end it, so the 15 s
        // limit spans the headers and the body together.
        f.clock.advance(14'999ms);
        QVERIFY(!call.isReady());
        f.clock.advance(1ms);
        // QTRY is needed because the time-out reaches the task through the event loop after the
        // clock moves.
        QTRY_VERIFY(call.isReady());
        try {
            awaitTask(std::move(call));
            QFAIL("no time-out");
        } catch (const NetworkError& error) {
            QVERIFY2(error.message().contains(QLatin1String("timeout")), qPrintable(error.message()));
        }
    }

    // Destroying the service mid-request makes the pending call fail with a "cancelled"
    // NetworkError that is not retryable.
    void destroyingTheServiceCancelsItsRequests()
    {
        SyncFixture f;
        f.server.script("GET", QStringLiteral("/api/v1/slow"), FakeAnswer::stall());
        auto call = f.sync->authenticatedMap("GET", QStringLiteral("/api/v1/slow"));
        QTRY_COMPARE(f.server.requestsTo(QStringLiteral("/api/v1/slow")).size(), 1);
        // Reset only after the server has the request, so a request in flight is cancelled rather
        // than one not yet sent.
        f.sync.reset();
        try {
            awaitTask(std::move(call));
            QFAIL("no failure");
        } catch (const NetworkError& error) {
            QVERIFY2(error.message().contains(QLatin1String("cancelled")), qPrintable(error.message()));
            // The caller is gone: nothing may be queued for later on its behalf.
            QVERIFY(!SyncService::isRetryableOfflineError(error));
        }
    }

    // A 401 triggers one renewal with the refresh token, and the write is resent with the new
    // access token and the same idempotency key, so both sends are one operation.
    void aRenewedSessionResendsWithTheSameKey()
    {
        SyncFixture f;
        f.server.script("POST", QStringLiteral("/api/v1/things"),
                        {FakeAnswer::reply(401), FakeAnswer::json(201, R"({"ok":true})")});
        f.scriptRenewal(QStringLiteral("access-2"));

        QVERIFY(awaitTask(f.sync->authenticatedMap("POST", QStringLiteral("/api/v1/things"), Json::object())) ==
                Json({{"ok", true}}));
        const auto sent = f.server.requestsTo(QStringLiteral("/api/v1/things"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).header("idempotency-key"), sent.at(0).header("idempotency-key"));
        QCOMPARE(sent.at(1).header("x-user-session"), QByteArray("access-2"));
        const auto renewals = f.server.requestsTo(QStringLiteral("/api/v1/auth/refresh"));
        QCOMPARE(renewals.size(), 1);
        // The renewal sends only content-type and device: no session header and no idempotency
        // key.
        QCOMPARE(clientHeaderNames(renewals.at(0)), (QList<QByteArray>{"content-type", "x-tessaly-device"}));
        QVERIFY(renewals.at(0).bodyJson() == Json({{"refreshToken", "refresh-1"}}));
    }

    // Both calls get a 401 while one renewal is pending, and both wait on that renewal instead of
    // each starting its own.
    void callsMeetingA401TogetherShareOneRenewal()
    {
        SyncFixture f;
        f.server.script("GET", QStringLiteral("/api/v1/a"), {FakeAnswer::reply(401), FakeAnswer::json(200, "{}")});
        f.server.script("GET", QStringLiteral("/api/v1/b"), {FakeAnswer::reply(401), FakeAnswer::json(200, "[]")});
        // The 300 ms delay keeps the renewal open long enough for the second call's 401 to join
        // it.
        f.scriptRenewal(QStringLiteral("access-2"), 300);

        auto first = f.sync->authenticatedMap("GET", QStringLiteral("/api/v1/a"));
        auto second = f.sync->authenticatedList(QStringLiteral("/api/v1/b"));
        QVERIFY(awaitTask(std::move(first)) == Json::object());
        // The "[]" answer gives an empty list.
        QCOMPARE(awaitTask(std::move(second)).size(), 0);
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/auth/refresh")).size(), 1);
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/b")).last().header("x-user-session"),
                 QByteArray("access-2"));
    }

    // Four ways a session cannot be repaired, each with its own text.
    void aSessionThatCannotBeRepairedFails()
    {
        {
            // The path answers 401 every time: after one renewal and one resend the call gives up
            // with kLost, so it makes two requests rather than looping.
            SyncFixture f;
            f.server.script("GET", QStringLiteral("/api/v1/a"), FakeAnswer::reply(401));
            f.scriptRenewal(QStringLiteral("access-2"));
            QCOMPARE(failureOf(f.sync->authenticatedMap("GET", QStringLiteral("/api/v1/a"))), kLost);
            QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/a")).size(), 2);
        }
        {
            // With an empty refresh token no renewal is tried, so the single 401 request is the
            // only request.
            SyncFixture f{QString()};
            f.server.script("GET", QStringLiteral("/api/v1/a"), FakeAnswer::reply(401));
            QCOMPARE(failureOf(f.sync->authenticatedMap("GET", QStringLiteral("/api/v1/a"))),
                     QStringLiteral("Sesi cloud berakhir. Logout lalu masuk kembali untuk melanjutkan sinkronisasi"));
            QCOMPARE(f.server.requests().size(), 1);
        }
        {
            SyncFixture f;
            f.server.script("GET", QStringLiteral("/api/v1/a"), FakeAnswer::reply(401));
            // A 403 from the refresh endpoint ends the session, and the refusal status is appended
            // to the text.
            f.server.script("POST", QStringLiteral("/api/v1/auth/refresh"), FakeAnswer::reply(403));
            QCOMPARE(failureOf(f.sync->authenticatedMap("GET", QStringLiteral("/api/v1/a"))),
                     QStringLiteral("Sesi cloud berakhir. Logout lalu masuk kembali saat online. Data lokal tetap "
                                    "aman. (Pembaruan sesi ditolak (403))"));
        }
        {
            SyncFixture f;
            // A closed session fails before any request is sent.
            f.session->close();
            QCOMPARE(failureOf(f.sync->authenticatedList(QStringLiteral("/api/v1/a"))),
                     QStringLiteral("Masuk saat online untuk membuka data pusat"));
            QCOMPARE(f.server.requests().size(), 0);
        }
    }

    // A 401 from the MFA authorize path is read as a wrong code, not an expired session: the
    // service probes the MFA status once, then neither renews nor resends.
    void anAuthenticatorCodeRefusedAfterOneStatusProbe()
    {
        SyncFixture f;
        f.server.script("POST", QStringLiteral("/api/v1/security/mfa/authorize"), FakeAnswer::reply(401));
        f.server.script("GET", QStringLiteral("/api/v1/security/mfa/status"), FakeAnswer::json(200, "{}"));
        QVERIFY(failureOf(f.sync->authenticatedMap("POST", QStringLiteral("/api/v1/security/mfa/authorize"),
                                                   Json{{"code", "123456"}})) ==
                QStringLiteral("Kode Authenticator tidak valid. Periksa waktu perangkat dan masukkan kode terbaru."));
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/security/mfa/status")).size(), 1);
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/security/mfa/authorize")).size(), 1);
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/auth/refresh")).size(), 0);
    }

    // Retry-After in seconds is clamped to 1..120 (500 becomes 120, 0 becomes 1); a missing value
    // or an HTTP date falls back to 60.
    void aRateLimitBlocksSyncForItsTime_data()
    {
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("seconds");
        QTest::newRow("500 is capped") << QByteArray("500") << 120;
        QTest::newRow("0 is raised") << QByteArray("0") << 1;
        QTest::newRow("missing") << QByteArray() << 60;
        QTest::newRow("HTTP date") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << 60;
    }

    void aRateLimitBlocksSyncForItsTime()
    {
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, seconds);
        SyncFixture f;
        HttpAnswer answer{429, {}, {}};
        // The header is added in mixed case, so the lookup must ignore case.
        if (!retryAfter.isEmpty())
            answer.headers.append({"rEtRy-AfTeR", retryAfter});
        f.sync->respectRateLimit(answer);
        // One millisecond before the window ends the check must still throw; the next millisecond
        // lets it pass, so the window is exactly the expected length.
        f.clock.advance(std::chrono::milliseconds(seconds * 1000 - 1));
        QVERIFY_THROWS_EXCEPTION(StateError, f.sync->checkRateLimit());
        f.clock.advance(1ms);
        f.sync->checkRateLimit();
    }

    // The 500 with Retry-After 1 leaves the 120 s block from the 429 in place: after 89.5 s, 30.5
    // s remain and the text rounds up to 31. syncPending sends nothing while the block lasts.
    void theRateLimitTextCountsTheSecondsLeft()
    {
        SyncFixture f;
        f.sync->respectRateLimit(HttpAnswer{429, {{"Retry-After", "500"}}, {}});
        f.sync->respectRateLimit(HttpAnswer{500, {{"Retry-After", "1"}}, {}});
        f.clock.advance(89'500ms);
        QCOMPARE(failureOf(f.sync->syncPending()),
                 QStringLiteral("Server sedang membatasi sinkronisasi. Coba lagi setelah 31 detik."));
        QCOMPARE(f.server.requests().size(), 0);
    }

    // Only a 200 with the JSON status "UP" counts as up; a plain-text UP and a 503 carrying UP
    // both count as down.
    void theHealthCheckWantsStatusUp_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("up");
        QTest::newRow("up") << 200 << QByteArray(R"({"status":"UP"})") << true;
        QTest::newRow("down") << 200 << QByteArray(R"({"status":"DOWN"})") << false;
        QTest::newRow("not json") << 200 << QByteArray("UP") << false;
        QTest::newRow("503") << 503 << QByteArray(R"({"status":"UP"})") << false;
    }

    void theHealthCheckWantsStatusUp()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, up);
        SyncFixture f;
        f.server.script("GET", QStringLiteral("/actuator/health"), FakeAnswer::reply(status, body));
        QCOMPARE(awaitTask(f.sync->checkConnection()), up);
        // The health check sends none of the headers the client sets on authenticated calls.
        QCOMPARE(clientHeaderNames(f.server.requests().at(0)), QList<QByteArray>());
    }

    // The server URL is read from settings on every call, so changing it redirects the next
    // request without rebuilding the service.
    void theAddressIsReadForEveryCall()
    {
        SyncFixture f;
        FakeCentralServer other;
        // The second fake server also speaks TLS, so it is trusted in this process before the
        // service calls it.
        other.trustInThisProcess();
        other.script("GET", QStringLiteral("/api/v1/one"), FakeAnswer::json(200, "{}"));
        SettingsStore settings(f.database);
        awaitTask(settings.saveServerUrl(other.baseUrl().toString()));
        awaitTask(f.sync->authenticatedMap("GET", QStringLiteral("/api/v1/one")));
        QCOMPARE(other.requests().size(), 1);
        QCOMPARE(f.server.requests().size(), 0);
    }
};

TESSALY_TEST(SyncTransportTest)
#include "sync_transport_test.moc"
