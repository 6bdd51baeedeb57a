/*
 * Tests CloudSession's token renewal against the fixture's scripted fake server and controllable
 * clock. It covers what a renewal stores, which answers are rejected without changing the session,
 * how close() and destruction end a renewal in flight, and how automatic renewals are scheduled
 * and retried. Time only moves through f.clock.advance, so the scheduling cases can count requests
 * before and after each step. QTRY_COMPARE waits for the coroutine's network work to finish.
 */
#include "core/app_error.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// An already-finished task, for callbacks that must return a task but have nothing to await.
QCoro::Task<> done()
{
    co_return;
}

}  // namespace

class CloudSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRenewalStoresTheNewCredentialsAndRole()
    {
        SyncFixture f;
        QStringList changed;
        // Records the access token seen each time onChanged runs, to check it fires once and after
        // the new token is stored.
        f.session->onChanged = [&changed](CloudSession& session) {
            changed.append(session.accessToken());
            return done();
        };
        f.server.script(
            "POST", kRefresh,
            FakeAnswer::json(200, f.renewalAnswer(QStringLiteral(" access-2 "), QStringLiteral(" kasir "))));
        awaitTask(f.session->refresh(f.baseUrl(), f.deviceId));
        // Surrounding blanks are trimmed while inner ones are kept, and the role is upper-cased: "
        // kasir " becomes "KASIR".
        QCOMPARE(f.session->accessToken(), QStringLiteral("access-2"));
        QCOMPARE(f.session->refreshToken(), QStringLiteral("refresh-of- access-2"));
        QCOMPARE(f.session->role(), std::optional<QString>(QStringLiteral("KASIR")));
        QCOMPARE(changed, QStringList{QStringLiteral("access-2")});
    }

    void anInvalidRenewalChangesNothing()
    {
        SyncFixture f;
        f.server.script("POST", kRefresh,
                        FakeAnswer::json(200, f.renewalAnswer(QStringLiteral("access-2"), QStringLiteral("BOSS"))));
        QCOMPARE(failureOf(f.session->refresh(f.baseUrl(), f.deviceId)),
                 QStringLiteral("Peran pada pembaruan sesi tidak valid"));
        f.server.script("POST", kRefresh,
                        FakeAnswer::json(200, R"({"token":"a","refreshToken":"r","expiresAt":"2000-01-01T00:00:00Z",)"
                                              R"("refreshExpiresAt":"2999-01-01T00:00:00Z"})"));
        QCOMPARE(failureOf(f.session->refresh(f.baseUrl(), f.deviceId)),
                 QStringLiteral("Masa berlaku sesi hasil pembaruan tidak valid"));
        f.server.script("POST", kRefresh, FakeAnswer::json(200, R"({"token":" ","refreshToken":"r"})"));
        QCOMPARE(failureOf(f.session->refresh(f.baseUrl(), f.deviceId)),
                 QStringLiteral("Respons pembaruan sesi tidak valid"));
        // After the three refusals the session still holds the fixture's first token and no role.
        QCOMPARE(f.session->accessToken(), QStringLiteral("access-1"));
        QCOMPARE(f.session->role(), std::nullopt);

        // A session with no refresh token cannot renew, and asking it to gives the expired
        // message.
        CloudSession empty(f.clock, QStringLiteral("a"), QString(), f.clock.now() + 1h, f.clock.now() + 2h);
        QVERIFY(!empty.canRefresh());
        QCOMPARE(failureOf(empty.refresh(f.baseUrl(), f.deviceId)), QStringLiteral("Sesi sudah kedaluwarsa"));
    }

    void aStaleFailingTokenSendsNothing()
    {
        SyncFixture f;
        // "older" is not the session's current token, so no renewal is sent for it.
        awaitTask(f.session->recoverUnauthorized(f.baseUrl(), f.deviceId, QStringLiteral("older")));
        QCOMPARE(f.server.requests().size(), 0);
    }

    void closingDuringARenewalRefusesItsAnswer()
    {
        SyncFixture f;
        f.scriptRenewal(QStringLiteral("access-2"), 200);
        auto renewing = f.session->refresh(f.baseUrl(), f.deviceId);
        QTRY_COMPARE(f.server.requestsTo(kRefresh).size(), 1);
        // Closing clears the token and role, and the renewal already on the wire is refused when
        // its answer arrives.
        f.session->close();
        QCOMPARE(failureOf(std::move(renewing)), QStringLiteral("Sesi pengguna sudah ditutup"));
        QCOMPARE(f.session->accessToken(), QString());
        QCOMPARE(f.session->role(), std::nullopt);
    }

    void destroyingTheSessionCancelsItsRenewal()
    {
        SyncFixture f;
        // The stalled answer keeps the request open, so the renewal is still pending when the
        // objects are reset.
        f.server.script("POST", kRefresh, FakeAnswer::stall());
        auto renewing = f.session->refresh(f.baseUrl(), f.deviceId);
        QTRY_COMPARE(f.server.requestsTo(kRefresh).size(), 1);
        f.sync.reset();
        f.session.reset();
        QVERIFY(failureOf(std::move(renewing)).contains(QLatin1String("cancelled")));
    }

    void theAutomaticRenewalRunsBeforeExpiryAndRetriesAMinuteLater()
    {
        SyncFixture f;
        // Only 200 s of access are left, so the renewal is due at once. The refresh token lasts
        // 600 s.
        CloudSession session(f.clock, QStringLiteral("a"), QStringLiteral("r"), f.clock.now() + 200s,
                             f.clock.now() + 600s);
        f.server.script("POST", kRefresh, FakeAnswer::reply(503));
        session.startAutoRefresh(f.addressSource(), f.deviceId);
        f.clock.advance(0ms);
        QTRY_COMPARE(f.server.requestsTo(kRefresh).size(), 1);
        // Wait for the failure's retry timer, not the request's own time-out timer.
        QTRY_COMPARE(f.clock.nextTimerIn(), std::optional(std::chrono::milliseconds(60s)));
        // After a 503 the retry waits 60 s: nothing is sent at 59 s, and the second request goes
        // out at 60 s.
        f.clock.advance(59s);
        QCOMPARE(f.server.requestsTo(kRefresh).size(), 1);
        f.clock.advance(1s);
        f.clock.advance(0ms);
        QTRY_COMPARE(f.server.requestsTo(kRefresh).size(), 2);

        // Once the refresh token has expired, the retries stop.
        QTRY_COMPARE(f.clock.nextTimerIn(), std::optional(std::chrono::milliseconds(60s)));
        // Jumping past the refresh token's expiry leaves no timer, so no further retries happen.
        f.clock.advance(600s);
        QTest::qWait(50);
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void aSuccessfulRenewalIsScheduledAgainForTheNewExpiry()
    {
        SyncFixture f;
        f.scriptRenewal(QStringLiteral("access-2"));
        f.session->startAutoRefresh(f.addressSource(), f.deviceId);
        // With the fixture's session the renewal fires at 3300 s, not a second earlier.
        f.clock.advance(3299s);
        QCOMPARE(f.server.requests().size(), 0);
        f.clock.advance(1s);
        QTRY_COMPARE(f.session->accessToken(), QStringLiteral("access-2"));
        // After success exactly one timer is pending for the new expiry, and close() removes it.
        QTRY_COMPARE(f.clock.pendingTimers(), 1);
        f.session->close();
        QCOMPARE(f.clock.pendingTimers(), 0);
    }
};

TESSALY_TEST(CloudSessionTest)
#include "cloud_session_test.moc"
