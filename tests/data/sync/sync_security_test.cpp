/*
 * Exercises the sync client's multi-factor and sensitive-action authorisation calls against a
 * scripted fake server. Each test builds a fresh SyncFixture and scripts answers by method and
 * path on f.server. It then awaits the task that f.sync returns and inspects what the fake server
 * recorded: decoded bodies, headers and request counts. The cases cover trimming and upper-casing
 * of inputs and replies that carry no usable token. They also cover a 401 answer: one successful
 * session renewal leads to exactly one retry, while a failed renewal ends the session.
 */
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kAuthorize = QStringLiteral("/api/v1/security/mfa/authorize");
const QString kStatus = QStringLiteral("/api/v1/security/mfa/status");

}  // namespace

class SyncSecurityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Enrolment posts an empty JSON object, while confirmation trims the code from " 123456 " to
    // "123456" and carries an idempotency-key header.
    void statusEnrolmentAndConfirmationGoToTheirPaths()
    {
        SyncFixture f;
        f.server.script("GET", kStatus, FakeAnswer::json(200, R"({"configured":true})"));
        f.server.script("POST", QStringLiteral("/api/v1/security/mfa/enroll"),
                        FakeAnswer::json(200, R"({"secret":"S"})"));
        f.server.script("POST", QStringLiteral("/api/v1/security/mfa/confirm"), FakeAnswer::reply(200));

        QVERIFY(awaitTask(f.sync->mfaStatus()) == Json({{"configured", true}}));
        QVERIFY(awaitTask(f.sync->enrollMfa()) == Json({{"secret", "S"}}));
        // The confirm path answers 200 with no JSON at all, and the task still resolves to an
        // empty object.
        QVERIFY(awaitTask(f.sync->confirmMfa(QStringLiteral(" 123456 "))) == Json::object());

        QVERIFY(f.server.requestsTo(QStringLiteral("/api/v1/security/mfa/enroll")).at(0).bodyJson() == Json::object());
        const FakeRequest confirm = f.server.requestsTo(QStringLiteral("/api/v1/security/mfa/confirm")).at(0);
        QVERIFY(confirm.bodyJson() == Json({{"code", "123456"}}));
        QVERIFY(confirm.hasHeader("idempotency-key"));
    }

    // Both inputs are trimmed and the action is upper-cased, so "  refund " goes out as "REFUND"
    // and " AB-12 " as "AB-12".
    void theActionGoesUpperCasedAndTrimmed()
    {
        SyncFixture f;
        f.server.script("POST", kAuthorize, FakeAnswer::json(200, R"({"token":"tok-9"})"));

        QCOMPARE(awaitTask(f.sync->authorizeSensitiveAction(QStringLiteral("  refund "), QStringLiteral(" AB-12 "))),
                 QStringLiteral("tok-9"));
        QVERIFY(f.server.requestsTo(kAuthorize).at(0).bodyJson() == Json({{"action", "REFUND"}, {"code", "AB-12"}}));
    }

    // A missing token key, an empty token and an empty body must all end in the same failure text.
    void aReplyWithoutATokenFails_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("missing") << QByteArray(R"({"status":"ok"})");
        QTest::newRow("empty") << QByteArray(R"({"token":""})");
        QTest::newRow("empty body") << QByteArray();
    }

    void aReplyWithoutATokenFails()
    {
        QFETCH(QByteArray, answer);
        SyncFixture f;
        f.server.script("POST", kAuthorize, FakeAnswer::json(200, answer));
        QCOMPARE(failureText(f.sync->authorizeSensitiveAction(QStringLiteral("REFUND"), QStringLiteral("123456"))),
                 QStringLiteral("Server tidak menerbitkan token otorisasi"));
    }

    void aRenewedSessionSendsTheAuthorisationExactlyTwice()
    {
        SyncFixture f;
        // A scripted list is answered in turn, so the first authorisation gets 401 and the retry
        // gets the token.
        f.server.script("POST", kAuthorize, {FakeAnswer::reply(401), FakeAnswer::json(200, R"({"token":"tok-2"})")});
        f.server.script("GET", kStatus, {FakeAnswer::reply(401), FakeAnswer::json(200, R"({"configured":true})")});
        f.scriptRenewal(QStringLiteral("access-2"));

        QCOMPARE(awaitTask(f.sync->authorizeSensitiveAction(QStringLiteral("REFUND"), QStringLiteral("123456"))),
                 QStringLiteral("tok-2"));
        const QList<FakeRequest> sent = f.server.requestsTo(kAuthorize);
        // Exactly two sends are expected: the one refused with 401 and a retry carrying the
        // renewed session value; the refresh path is hit only once.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).header("x-user-session"), QByteArray("access-2"));
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/auth/refresh")).size(), 1);
    }

    // The renewal can fail in two ways: the refresh call is refused with 403, or the fixture holds
    // no refresh token, so no refresh answer is scripted.
    void aSessionTheProbeCannotRenewHasEnded_data()
    {
        QTest::addColumn<int>("renewalStatus");
        QTest::addColumn<bool>("refreshable");
        QTest::newRow("renewal refused") << 403 << true;
        QTest::newRow("no refresh token") << 0 << false;
    }

    void aSessionTheProbeCannotRenewHasEnded()
    {
        QFETCH(int, renewalStatus);
        QFETCH(bool, refreshable);
        // An empty QString gives the fixture no refresh token.
        SyncFixture f{refreshable ? QStringLiteral("refresh-1") : QString()};
        f.server.script("POST", kAuthorize, FakeAnswer::reply(401));
        f.server.script("GET", kStatus, FakeAnswer::reply(401));
        if (renewalStatus)
            f.server.script("POST", QStringLiteral("/api/v1/auth/refresh"), FakeAnswer::reply(renewalStatus));

        QCOMPARE(failureText(f.sync->authorizeSensitiveAction(QStringLiteral("REFUND"), QStringLiteral("123456"))),
                 QStringLiteral("Sesi cloud berakhir. Masuk kembali saat online."));
        // Only the first, refused authorisation was sent, so no retry follows a failed renewal.
        QCOMPARE(f.server.requestsTo(kAuthorize).size(), 1);
    }
};

TESSALY_TEST(SyncSecurityTest)
#include "sync_security_test.moc"
