/*
 * Checks the sync service's device heartbeat against a scripted server: the body and headers it
 * sends, the empty JSON object it returns for any answer other than a 200 JSON object, that
 * nothing is sent without a device id or an open session, and that an unanswered request is
 * abandoned after eight seconds on the fixture's clock. Each test builds its own SyncFixture,
 * scripts answers by method and path, and awaits the task. The timeout test instead starts a
 * coroutine it does not await, which writes into a shared HeartbeatRun so the test can move the
 * clock while the request is pending.
 */
#include "support/eventually.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

using namespace std::chrono_literals;
using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Used both to script the answer and to pick the heartbeat's requests out of the server's log.
const QString kHeartbeat = QStringLiteral("/api/v1/devices/heartbeat");

// Shared by the test and the coroutine it does not await; done stays false until the awaited call
// has returned and answer has been set.
struct HeartbeatRun {
    bool done = false;
    Json answer;
};

// The shared_ptr keeps the result alive whichever side finishes last, so the test can poll done
// between clock steps.
QCoro::Task<> runHeartbeat(SyncService* sync, std::shared_ptr<HeartbeatRun> run)
{
    auto reporting = sync->reportDeviceHeartbeat(QStringLiteral("1.4.2+57"), 57, QStringLiteral("KASIR-01"));
    run->answer = co_await std::move(reporting);
    run->done = true;
}

}  // namespace

class SyncDeviceHeartbeatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theHeartbeatTellsTheServerWhichProgramRuns()
    {
        SyncFixture f;
        // Only a 200 whose body is a JSON object is handed back as it arrived.
        f.server.script("POST", kHeartbeat, FakeAnswer::json(200, R"({"update":{"available":false}})"));

        const Json answer =
            awaitTask(f.sync->reportDeviceHeartbeat(QStringLiteral("1.4.2+57"), 57, QStringLiteral("KASIR-01")));

        QVERIFY(answer == Json({{"update", {{"available", false}}}}));
        const FakeRequest sent = f.server.requestsTo(kHeartbeat).at(0);
        // Comparing serialized text also fixes the key order. The "+57" suffix is dropped from
        // appVersion, while the build number travels in its own field.
        QCOMPARE(toJsonText(sent.bodyJson()),
                 QStringLiteral(R"({"platform":"WINDOWS","appVersion":"1.4.2","buildNumber":57,)"
                                R"("releaseChannel":"STABLE","deviceName":"KASIR-01"})"));
        QCOMPARE(sent.header("x-user-session"), QByteArray("access-1"));
        QCOMPARE(sent.header("x-tessaly-device"), QByteArray("DEV-1"));
        QVERIFY(sent.header("content-type").startsWith("application/json"));
        // A heartbeat carries no idempotency key under either header name.
        QVERIFY(!sent.hasHeader("idempotency-key"));
        QVERIFY(!sent.hasHeader("x-idempotency-key"));
    }

    // Each row is an answer other than a 200 JSON object: a non-200 status with an object body, a
    // list, text, no body, or a refused session.
    void anyOtherAnswerIsAnEmptyMap_data()
    {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::newRow("server error") << FakeAnswer::json(500, R"({"update":{}})");
        QTest::newRow("created") << FakeAnswer::json(201, R"({"update":{}})");
        QTest::newRow("a list") << FakeAnswer::json(200, "[1]");
        QTest::newRow("not JSON") << FakeAnswer::reply(200, "ok");
        QTest::newRow("empty") << FakeAnswer::reply(200);
        QTest::newRow("refused session") << FakeAnswer::reply(401);
    }

    void anyOtherAnswerIsAnEmptyMap()
    {
        QFETCH(FakeAnswer, answer);
        SyncFixture f;
        f.server.script("POST", kHeartbeat, answer);
        // With the refresh refused, the 401 row cannot recover through renewal and must still end
        // in the empty object.
        f.server.script("POST", kRefresh, FakeAnswer::reply(401));
        QVERIFY(awaitTask(f.sync->reportDeviceHeartbeat(QStringLiteral("1.4.2+57"), 57, QStringLiteral("K"))) ==
                Json::object());
        // Shows the request really went out, so the empty object comes from the answer and not
        // from a skipped call.
        QCOMPARE(f.server.requestsTo(kHeartbeat).size() > 0, true);
    }

    void anUnlinkedOrSignedOutDeviceSendsNothing()
    {
        SyncFixture f;
        // Without a device id, no request is made. The id is then restored so that the second half
        // tests only the closed session.
        f.deviceId.clear();
        QVERIFY(awaitTask(f.sync->reportDeviceHeartbeat(QStringLiteral("1.0.0"), 0, QStringLiteral("K"))) ==
                Json::object());
        f.deviceId = QStringLiteral("DEV-1");
        f.session->close();
        QVERIFY(awaitTask(f.sync->reportDeviceHeartbeat(QStringLiteral("1.0.0"), 0, QStringLiteral("K"))) ==
                Json::object());
        // Neither case reached the server.
        QVERIFY(f.server.requests().isEmpty());
    }

    void aSilentServerIsGivenUpAfterEightSeconds()
    {
        SyncFixture f;
        f.server.script("POST", kHeartbeat, FakeAnswer::stall());
        auto run = std::make_shared<HeartbeatRun>();
        runHeartbeat(f.sync.get(), run);
        // Waits until the request is in flight before the clock moves, so the deadline is counted
        // from a request that has really started.
        EVENTUALLY_COMPARE(f.server.requestsTo(kHeartbeat).size(), 1);
        // 7900 ms is 100 ms short of eight seconds. processEvents lets any due timer fire, so
        // !done shows that the limit has not yet passed.
        f.clock.advance(7900ms);
        QCoreApplication::processEvents();
        QVERIFY(!run->done);
        f.clock.advance(100ms);
        EVENTUALLY_VERIFY(run->done);
        // A timeout yields the empty object rather than a failure.
        QVERIFY(run->answer == Json::object());
    }
};

TESSALY_TEST(SyncDeviceHeartbeatTest)

#include "sync_device_heartbeat_test.moc"
