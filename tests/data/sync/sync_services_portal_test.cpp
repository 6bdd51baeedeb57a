/*
 * Exercises the sync service's customer-portal calls against a scripted fake server, and checks
 * the requests it sends and how it maps answers and failures. Each test builds a fresh
 * SyncFixture, scripts the answers for the endpoints it needs, then either awaits the returned
 * task or reads its failure text through failureOf. Requests are checked afterwards through the
 * server's request log, so a test can assert on headers and bodies as sent. Failure messages are
 * compared as exact user-facing strings, so any wording change in the service must be mirrored
 * here.
 */
#include "support/failure_of.h"
#include "support/file_bytes.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Path constants are matched exactly by the fake server, so each must equal the path the service
// builds, with no query string.
const QString kTickets = QStringLiteral("/api/v1/portal/support-tickets");
const QString kOverview = QStringLiteral("/api/v1/portal/overview");
const QString kDeletion = QStringLiteral("/api/v1/portal/account-deletion-requests");

}  // namespace

class SyncServicesPortalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both rows use HTTP 500; only the body changes, so the difference in expected text comes from
    // the body alone.
    void aListRefusalQuotesTheTrimmedBodyOnlyWhenThereIsOne_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Whitespace-only body trims to empty, so the message ends at the status with no colon.
        QTest::newRow("blank") << QByteArray("  \n") << QStringLiteral("Layanan pelanggan gagal (HTTP 500)");
        // " down " trims to "down", and the colon plus text is appended.
        QTest::newRow("text") << QByteArray(" down ") << QStringLiteral("Layanan pelanggan gagal (HTTP 500): down");
    }

    void aListRefusalQuotesTheTrimmedBodyOnlyWhenThereIsOne()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        SyncFixture f;
        f.server.script("GET", kTickets, FakeAnswer::reply(500, body));
        QCOMPARE(failureOf(f.sync->supportTickets()), expected);
    }

    // Contrast with the list case: for the overview an empty body still yields the trailing ": "
    // separator.
    void aMapRefusalAlwaysQuotesTheBody()
    {
        SyncFixture f;
        f.server.script("GET", kOverview, FakeAnswer::reply(500));
        QCOMPARE(failureOf(f.sync->portalOverview()), QStringLiteral("Layanan pelanggan gagal (HTTP 500): "));
    }

    // One overview read and two identical deletion requests, so the key comparison below has two
    // sends of the same payload.
    void aReadCarriesNoKeyAndEverySendANewOne()
    {
        SyncFixture f;
        f.server.script("GET", kOverview, FakeAnswer::json(200, R"({"openTickets":2})"));
        f.server.script("POST", kDeletion, FakeAnswer::json(201, R"({"id":"DEL-1"})"));

        QVERIFY(awaitTask(f.sync->portalOverview()) == Json({{"openTickets", 2}}));
        awaitTask(f.sync->requestAccountDeletion(QStringLiteral("a@b.co"), QString()));
        awaitTask(f.sync->requestAccountDeletion(QStringLiteral("a@b.co"), QString()));

        const FakeRequest read = f.server.requestsTo(kOverview).at(0);
        // A GET must carry neither idempotency header name nor a content type; only the session
        // header is expected.
        QVERIFY(!read.hasHeader("idempotency-key"));
        QVERIFY(!read.hasHeader("x-idempotency-key"));
        QVERIFY(!read.hasHeader("content-type"));
        // "access-1" is the access token the fixture gives its session.
        QCOMPARE(read.header("x-user-session"), QByteArray("access-1"));
        const QList<FakeRequest> sends = f.server.requestsTo(kDeletion);
        // Both header spellings carry one value per send, and two identical sends get different
        // values, so keys are not derived from the payload.
        QCOMPARE(sends.at(0).header("x-idempotency-key"), sends.at(0).header("idempotency-key"));
        QVERIFY(!sends.at(0).header("idempotency-key").isEmpty());
        QVERIFY(sends.at(0).header("idempotency-key") != sends.at(1).header("idempotency-key"));
        QCOMPARE(sends.at(0).header("content-type"), QByteArray("application/json"));
        // An empty reason is sent as an empty string, not omitted or null.
        QCOMPARE(sends.at(0).bodyJson().dump(), std::string(R"({"contactEmail":"a@b.co","reason":""})"));
    }

    void answersOfTheWrongShapeAreRefused()
    {
        SyncFixture f;
        // An array where an object is expected, and an object where an array is expected, both
        // give the same format message.
        f.server.script("GET", kOverview, FakeAnswer::json(200, "[1]"));
        f.server.script("GET", kTickets, FakeAnswer::json(200, R"({"items":[]})"));
        QCOMPARE(failureOf(f.sync->portalOverview()), QStringLiteral("Format layanan pelanggan tidak valid"));
        QCOMPARE(failureOf(f.sync->supportTickets()), QStringLiteral("Format layanan pelanggan tidak valid"));

        // Non-object items are dropped from a list rather than failing it: four items, "x" and
        // null removed, leaving 2 with {"id":2} second.
        f.server.script("GET", kTickets, FakeAnswer::json(200, R"([{"id":1},"x",null,{"id":2}])"));
        const QList<Json> tickets = awaitTask(f.sync->supportTickets());
        QCOMPARE(tickets.size(), 2);
        QVERIFY(tickets.at(1) == Json({{"id", 2}}));
    }

    void withoutASessionNothingIsSent()
    {
        SyncFixture f;
        // Closing the session must stop all three calls before any network traffic, which the
        // empty request log confirms.
        f.session->close();
        QCOMPARE(failureOf(f.sync->portalOverview()),
                 QStringLiteral("Masuk saat online untuk membuka layanan pelanggan"));
        QCOMPARE(failureOf(f.sync->supportTickets()),
                 QStringLiteral("Masuk saat online untuk membuka layanan pelanggan"));
        QCOMPARE(failureOf(f.sync->uploadSupportTicketImage(QStringLiteral("T-1"), QStringLiteral("/nope.png"))),
                 QStringLiteral("Masuk saat online untuk mengirim gambar tiket"));
        QVERIFY(f.server.requests().isEmpty());
    }

    void theTicketCarriesTheReportAsCompactText()
    {
        SyncFixture f;
        f.server.script("POST", kTickets, FakeAnswer::json(201, R"({"id":"T-9"})"));
        // Holds a nested object and a null to show the report is sent as one compact JSON string,
        // not as a nested object.
        const Json report{{"application", "Tessaly POS"}, {"sync", {{"pending", 0}, {"lastError", nullptr}}}};
        const Json answer =
            awaitTask(f.sync->createSupportTicket(QStringLiteral("TEKNIS"), QStringLiteral("Printer"),
                                                  QStringLiteral("Tidak mencetak"), report, QStringLiteral("HIGH")));
        QVERIFY(answer == Json({{"id", "T-9"}}));
        const Json expected{{"category", "TEKNIS"},
                            {"subject", "Printer"},
                            {"description", "Tidak mencetak"},
                            {"diagnosticJson", report.dump()},
                            {"priority", "HIGH"}};
        // nlohmann objects keep keys sorted, so comparing dumps does not depend on the order
        // fields were written.
        QCOMPARE(f.server.requestsTo(kTickets).at(0).bodyJson().dump(), expected.dump());
    }

    void anImageIsStreamedAsThePartFile()
    {
        SyncFixture f;
        // The space in the file name must reach the part header unescaped.
        const QString path = f.folder.path() + QStringLiteral("/nota kasir.png");
        // 3,145,728 bytes is 3 × 1024 × 1024, large enough that the whole file must arrive in the
        // file part byte for byte.
        const QByteArray bytes(3'145'728, 'x');
        writeFileBytes(path, bytes);
        // Ticket id "T 1/2" is percent-encoded as one path segment: the space becomes %20 and the
        // slash %2F.
        const QString target = QStringLiteral("/api/v1/portal/support-tickets/T%201%2F2/images");
        f.server.script("POST", target, FakeAnswer::json(201, "{}"));

        awaitTask(f.sync->uploadSupportTicketImage(QStringLiteral("T 1/2"), path));
        const FakeRequest sent = f.server.requestsTo(target).at(0);
        QVERIFY(sent.header("content-type").startsWith("multipart/form-data; boundary="));
        QVERIFY(sent.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"nota kasir.png\""));
        const QByteArray filePart = "Content-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
        QVERIFY(sent.body.contains(filePart));
        // Uploads carry no idempotency key, but they do carry the device header.
        QVERIFY(!sent.hasHeader("idempotency-key"));
        QCOMPARE(sent.header("x-tessaly-device"), QByteArray("DEV-1"));
    }

    void onlyACreatedImageCountsAndA401IsNotRepaired_data()
    {
        QTest::addColumn<int>("status");
        // 200 is listed to show success needs exactly 201, not any 2xx.
        QTest::newRow("ok") << 200;
        QTest::newRow("unauthorised") << 401;
        QTest::newRow("too large") << 413;
    }

    void onlyACreatedImageCountsAndA401IsNotRepaired()
    {
        QFETCH(int, status);
        SyncFixture f;
        const QString path = f.folder.path() + QStringLiteral("/a.png");
        writeFileBytes(path, "png");
        const QString target = QStringLiteral("/api/v1/portal/support-tickets/T-1/images");
        f.server.script("POST", target, FakeAnswer::reply(status));
        QCOMPARE(failureOf(f.sync->uploadSupportTicketImage(QStringLiteral("T-1"), path)),
                 QStringLiteral("Gambar tiket gagal dikirim (HTTP %1)").arg(status));
        // Exactly one request and no refresh call: a 401 on upload is reported, not retried after
        // renewing the session.
        QCOMPARE(f.server.requestsTo(target).size(), 1);
        QVERIFY(f.server.requestsTo(kRefresh).isEmpty());
    }

    void anImageAnswerMustBeginWithin45Seconds()
    {
        SyncFixture f;
        const QString path = f.folder.path() + QStringLiteral("/a.png");
        writeFileBytes(path, "png");
        const QString target = QStringLiteral("/api/v1/portal/support-tickets/T-1/images");
        f.server.script("POST", target, FakeAnswer::stall());
        auto upload = f.sync->uploadSupportTicketImage(QStringLiteral("T-1"), path);
        // Waits until the stalled request has reached the server so the timeout is running before
        // the fake clock moves.
        QTRY_COMPARE(f.server.requestsTo(target).size(), 1);
        // At 44,999 ms the task is still pending; the next 1 ms reaches 45,000 ms and fails it
        // with a timeout message.
        f.clock.advance(44'999ms);
        QVERIFY(!upload.isReady());
        f.clock.advance(1ms);
        QVERIFY(failureOf(std::move(upload)).contains(QLatin1String("timeout")));
    }

    void sessionsAreListedAndADeviceSignedOutByItsEncodedId()
    {
        SyncFixture f;
        f.server.script("GET", QStringLiteral("/api/v1/auth/sessions"),
                        FakeAnswer::json(200, R"([{"device_id":"D 2","user_id":"USR-2","role":"kasir"}])"));
        // Device id "D 2" is percent-encoded to D%202 in the DELETE path.
        f.server.script("DELETE", QStringLiteral("/api/v1/auth/sessions/D%202"), FakeAnswer::reply(204));
        QCOMPARE(awaitTask(f.sync->activeDeviceSessions()).size(), 1);
        awaitTask(f.sync->revokeDeviceSession(QStringLiteral("D 2")));
        // Unlike reads, the sign-out DELETE carries an idempotency key.
        QVERIFY(f.server.requestsTo(QStringLiteral("/api/v1/auth/sessions/D%202")).at(0).hasHeader("idempotency-key"));
        // The release lookup always asks for the Windows stable channel, so the query string is
        // part of the scripted path.
        f.server.script("GET", QStringLiteral("/api/v1/portal/releases/latest?platform=WINDOWS&channel=STABLE"),
                        FakeAnswer::json(200, R"({"release":{}})"));
        QVERIFY(awaitTask(f.sync->latestRelease()) == Json({{"release", Json::object()}}));
    }
};

TESSALY_TEST(SyncServicesPortalTest)

#include "sync_services_portal_test.moc"
