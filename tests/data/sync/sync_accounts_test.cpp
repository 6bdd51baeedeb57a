/*
 * Checks how the sync service sends cashier-account, branch, customer and supplier calls to a fake
 * central server. Each slot builds a fresh SyncFixture and scripts ordered answers for a method
 * and path on f.server. It then calls one f.sync method and checks the outcome or failure text,
 * and the recorded requests: headers, bodies, idempotency keys and how many were sent.
 * scriptRenewal lets a 401 be followed by a token renewal, so a test can check whether a call is
 * retried with the new "access-2" session or fails at once.
 */
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// One base path for cashier saves (POST), deactivations (DELETE with the encoded id appended) and
// eligibility reads (GET on the id plus "/eligibility").
const QString kCashiers = QStringLiteral("/api/v1/admin/cashiers");

// Returns the same cashier each time, so a request body can be compared with one fixed JSON
// string.
Cashier cashier()
{
    return Cashier{QStringLiteral("USR-002"), QStringLiteral("Sari"), QString(), QStringLiteral("Kasir"), false};
}

}  // namespace

class SyncAccountsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A save refused with 401 is renewed and resent once, and the resend must be byte-for-byte the
    // same request apart from the session.
    void aSavedAccountIsResentOnceWithItsKeyAfter401()
    {
        SyncFixture f;
        // Without a scripted renewal the 401 could not be recovered, and the second scripted
        // answer (201) would never be reached.
        f.scriptRenewal(QStringLiteral("access-2"));
        f.server.script("POST", kCashiers, {FakeAnswer::reply(401), FakeAnswer::reply(201)});

        // The third argument is expected back as the x-tessaly-mfa header of the first request.
        awaitTask(f.sync->saveCashierAccount(cashier(), QString(), QStringLiteral("otp-1")));
        const auto sent = f.server.requestsTo(kCashiers);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).bodyJson().dump(),
                 std::string(R"({"id":"USR-002","name":"Sari","pin":"","role":"Kasir","active":false})"));
        QCOMPARE(sent.at(0).header("content-type"), QByteArray("application/json"));
        QCOMPARE(sent.at(0).header("x-tessaly-mfa"), QByteArray("otp-1"));
        QVERIFY(!sent.at(0).hasHeader("x-sensitive-action-token"));
        // The first try must already carry a key, so the server can match the resend to it.
        QVERIFY(!sent.at(0).header("idempotency-key").isEmpty());
        // The retry reuses the first key and also repeats it under x-idempotency-key; a fresh key
        // would let a save the server already applied be applied again.
        QCOMPARE(sent.at(1).header("idempotency-key"), sent.at(0).header("idempotency-key"));
        QCOMPARE(sent.at(1).header("x-idempotency-key"), sent.at(0).header("idempotency-key"));
        QCOMPARE(sent.at(1).header("x-user-session"), QByteArray("access-2"));
        QCOMPARE(sent.at(1).body, sent.at(0).body);
    }

    // Rows pair the scripted answers with the exact failure text; the server's body is appended
    // after a colon only when it has non-blank text.
    void aRefusedAccountCarriesTheServersAnswer_data()
    {
        QTest::addColumn<QList<FakeAnswer>>("answers");
        QTest::addColumn<QString>("failure");
        // Only one 401 is scripted, yet the row is named for two refusals: the call still fails
        // after its single allowed retry, and the answer's body text appears in the message.
        QTest::newRow("401 twice") << QList<FakeAnswer>{FakeAnswer::reply(401, "token lama")}
                                   << QStringLiteral("Server menolak perubahan akun (HTTP 401): token lama");
        // A body of only spaces and a newline counts as empty, so the message ends at the status.
        QTest::newRow("blank body") << QList<FakeAnswer>{FakeAnswer::reply(409, "  \n")}
                                    << QStringLiteral("Server menolak perubahan akun (HTTP 409)");
    }

    void aRefusedAccountCarriesTheServersAnswer()
    {
        QFETCH(QList<FakeAnswer>, answers);
        QFETCH(QString, failure);
        SyncFixture f;
        f.scriptRenewal(QStringLiteral("access-2"));
        f.server.script("POST", kCashiers, answers);

        QCOMPARE(failureText(f.sync->saveCashierAccount(cashier(), QStringLiteral("1234"))), failure);
        // At most one first try and one retry, however the answers go.
        QVERIFY(f.server.requestsTo(kCashiers).size() <= 2);
    }

    // The operation numbers pick the call in the switch below; each call has its own sign-in
    // message.
    void accountOperationsNeedASession_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("failure");
        QTest::newRow("save") << 0 << QStringLiteral("Masuk saat online untuk mengelola akun cloud");
        QTest::newRow("deactivate") << 1 << QStringLiteral("Masuk saat online untuk menonaktifkan akun cloud");
        QTest::newRow("eligibility") << 2 << QStringLiteral("Masuk saat online untuk memeriksa riwayat akun di server");
        QTest::newRow("archive") << 3 << QStringLiteral("Masuk saat online untuk membuka data pusat");
    }

    void accountOperationsNeedASession()
    {
        QFETCH(int, operation);
        QFETCH(QString, failure);
        SyncFixture f;
        // With the session closed each call must fail before any network traffic, which the check
        // after the switch confirms.
        f.session->close();

        switch (operation) {
            case 0:
                QCOMPARE(failureText(f.sync->saveCashierAccount(cashier(), QString())), failure);
                break;
            case 1:
                QCOMPARE(failureText(f.sync->deactivateCashierAccount(QStringLiteral("USR-002"))), failure);
                break;
            case 2:
                QCOMPARE(failureText(f.sync->cashierDeletionEligibility(QStringLiteral("USR-002"))), failure);
                break;
            // Value 3 lands here; every other value would too.
            default:
                QCOMPARE(failureText(f.sync->archiveCustomer(QStringLiteral("C1"))), failure);
        }
        QVERIFY(f.server.requests().isEmpty());
    }

    // A deactivation refused with 401 is not renewed or resent; it fails at once, and a later call
    // is a separate request with its own key.
    void aDeactivationIsNeverRepaired()
    {
        SyncFixture f;
        f.scriptRenewal(QStringLiteral("access-2"));
        // The id "USR/2" must travel as one path segment, so its slash is expected percent-encoded
        // as %2F.
        f.server.script("DELETE", kCashiers + QStringLiteral("/USR%2F2"),
                        {FakeAnswer::reply(401), FakeAnswer::reply(204)});

        QCOMPARE(failureText(f.sync->deactivateCashierAccount(QStringLiteral("USR/2"))),
                 QStringLiteral("Server menolak penonaktifan akun (HTTP 401)"));
        // No renewal request may be made, even though one was scripted.
        QVERIFY(f.server.requestsTo(kRefresh).isEmpty());
        // The second call gets the remaining scripted answer, 204, and succeeds.
        awaitTask(f.sync->deactivateCashierAccount(QStringLiteral("USR/2")));
        const auto sent = f.server.requestsTo(kCashiers + QStringLiteral("/USR%2F2"));
        QVERIFY(!sent.at(0).header("idempotency-key").isEmpty());
        // Each deactivation call gets a new key, unlike a save's retry, which reuses its key.
        QVERIFY(sent.at(0).header("idempotency-key") != sent.at(1).header("idempotency-key"));
        QVERIFY(sent.at(0).body.isEmpty());
    }

    // Each row gives the scripted answers, the expected JSON dump on success and the expected
    // failure text (empty for success).
    void deletionEligibilityFollowsTheStatus_data()
    {
        QTest::addColumn<QList<FakeAnswer>>("answers");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("failure");
        QTest::newRow("history") << QList<FakeAnswer>{FakeAnswer::json(200, R"({"hasHistory":true,"sales":3})")}
                                 << QByteArray(R"({"hasHistory":true,"sales":3})") << QString();
        // A 404 is not a failure: the cashier is reported as already deleted, with no history.
        QTest::newRow("gone") << QList<FakeAnswer>{FakeAnswer::reply(404)}
                              << QByteArray(R"({"hasHistory":false,"alreadyDeleted":true})") << QString();
        // A first 401 is renewed and the second answer is used.
        QTest::newRow("401 repaired") << QList<FakeAnswer>{FakeAnswer::reply(401),
                                                           FakeAnswer::json(200, R"({"hasHistory":false})")}
                                      << QByteArray(R"({"hasHistory":false})") << QString();
        // A 204 has no body to read, so history cannot be verified.
        QTest::newRow("204") << QList<FakeAnswer>{FakeAnswer::reply(204)} << QByteArray()
                             << QStringLiteral("Riwayat akun di server tidak dapat diverifikasi (HTTP 204)");
        QTest::newRow("401 twice") << QList<FakeAnswer>{FakeAnswer::reply(401)} << QByteArray()
                                   << QStringLiteral("Riwayat akun di server tidak dapat diverifikasi (HTTP 401)");
        // A JSON array or a body that is not valid UTF-8 both count as an invalid answer.
        QTest::newRow("array") << QList<FakeAnswer>{FakeAnswer::json(200, "[]")} << QByteArray()
                               << QStringLiteral("Respons verifikasi akun tidak valid");
        QTest::newRow("not UTF-8") << QList<FakeAnswer>{FakeAnswer::json(200, "{\"a\":\"\xff\"}")} << QByteArray()
                                   << QStringLiteral("Respons verifikasi akun tidak valid");
    }

    void deletionEligibilityFollowsTheStatus()
    {
        QFETCH(QList<FakeAnswer>, answers);
        QFETCH(QByteArray, result);
        QFETCH(QString, failure);
        SyncFixture f;
        f.scriptRenewal(QStringLiteral("access-2"));
        f.server.script("GET", kCashiers + QStringLiteral("/USR-002/eligibility"), answers);

        auto asking = f.sync->cashierDeletionEligibility(QStringLiteral("USR-002"));
        // An empty failure text means the row expects success.
        if (failure.isEmpty())
            QCOMPARE(awaitTask(std::move(asking)).dump(), result.toStdString());
        else
            QCOMPARE(failureText(std::move(asking)), failure);
        // Eligibility is a read, so none of its requests, including a retry, may carry an
        // idempotency key.
        for (const FakeRequest& request : f.server.requestsTo(kCashiers + QStringLiteral("/USR-002/eligibility")))
            QVERIFY(!request.hasHeader("idempotency-key"));
    }

    // Archive calls and the time-zone confirmation go straight to the server and leave no local
    // outbox rows.
    void archivesAndTimeZonesGoThroughTheMapCall()
    {
        SyncFixture f;
        // The branch id "B/2" is expected percent-encoded in the path.
        f.server.script("DELETE", QStringLiteral("/api/v1/admin/branches/B%2F2"), FakeAnswer::reply(200));
        f.server.script("DELETE", QStringLiteral("/api/v1/admin/customers/C1"), FakeAnswer::json(200, "{}"));
        // A 500 on an archive gives the general refusal text with the body "x" appended.
        f.server.script("DELETE", QStringLiteral("/api/v1/purchasing/suppliers/S1"), FakeAnswer::reply(500, "x"));
        f.server.script("POST", QStringLiteral("/api/v1/admin/branches"), FakeAnswer::json(200, "{}"));

        awaitTask(f.sync->archiveBranch(QStringLiteral("B/2")));
        awaitTask(f.sync->archiveCustomer(QStringLiteral("C1")));
        QCOMPARE(failureText(f.sync->archiveSupplier(QStringLiteral("S1"))),
                 QStringLiteral("Server menolak permintaan (HTTP 500): x"));
        Branch branch{QStringLiteral("B2"),
                      QStringLiteral("Cabang Dua"),
                      QStringLiteral("Jl. Merdeka"),
                      QStringLiteral("0812"),
                      QStringLiteral("/img.jpg"),
                      QStringLiteral("Asia/Makassar"),
                      true};
        awaitTask(f.sync->confirmBranchTimeZoneChange(branch));

        const auto requests = f.server.requests();
        // Exactly the four scripted calls, in the order they were made.
        QCOMPARE(requests.size(), 4);
        QVERIFY(!requests.at(0).header("idempotency-key").isEmpty());
        // The body holds only these six keys in this order; the "/img.jpg" value of the branch is
        // not sent.
        QCOMPARE(requests.at(3).bodyJson().dump(),
                 std::string(R"({"id":"B2","name":"Cabang Dua","address":"Jl. Merdeka","phone":"0812","active":true,)"
                             R"("timeZone":"Asia/Makassar"})"));
        // Nothing is left queued for a later sync.
        QVERIFY(f.outboxRows().isEmpty());
    }
};

// The moc include after this line supplies the meta-object code for the Q_OBJECT class defined in
// this .cpp, which QTest needs in order to find the private slots.
TESSALY_TEST(SyncAccountsTest)
#include "sync_accounts_test.moc"
