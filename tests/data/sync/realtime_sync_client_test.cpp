/*
 * Tests RealtimeSyncClient, which keeps an event stream open and calls back on change events and
 * on changes in connection state. FeedFixture builds one client on SyncFixture's session, with an
 * address provider and callbacks that count attempts, changes and states. The FakeClock drives the
 * reconnect pauses, so each delay can be checked to the millisecond. The cases cover line parsing,
 * the oversize-line cap, the growing pauses, renewing the session after a 401, and how the loop
 * ends on a closed session, on stop and on destruction.
 */
#include "data/sync/realtime_sync_client.h"
#include "data/sync/stream_lines.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

const QString kEvents = QStringLiteral("/api/v1/realtime/events");

// Wraps a fixed address in a coroutine, since the client takes an address provider that returns a
// task.
QCoro::Task<QString> givenAddress(QString address)
{
    co_return address;
}

// A client on the fixture's session that counts changes, connection states and connection attempts.
struct FeedFixture : SyncFixture {
    int changes = 0;
    QList<bool> states;
    int attempts = 0;
    // This value is read each time the provider runs, so a test can change it before start.
    QString address = baseUrl();
    // Members initialise in declaration order, so the counters and the address already exist when
    // the client is built with lambdas that use them.
    RealtimeSyncClient client{[this] {
                                  ++attempts;
                                  return givenAddress(address);
                              },
                              deviceId,
                              *session,
                              [this] { ++changes; },
                              [this](bool connected) { states.append(connected); },
                              clock};
};

}  // namespace

class RealtimeSyncClientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changeEventLinesCallOnChange()
    {
        FeedFixture f;
        // Of the four event lines, only "event: change" and "event:change" count; "changes" and
        // the upper-case EVENT do not. Once the body ends, the states read connected and then
        // disconnected.
        f.server.script(
            "GET", kEvents,
            FakeAnswer::reply(200, "event: change\ndata: {}\r\n\r\nevent:change\nevent: changes\nEVENT: change\n",
                              "text/event-stream"));
        f.client.start();
        QTRY_COMPARE(f.states, (QList<bool>{true, false}));
        QCOMPARE(f.changes, 2);
        const FakeRequest sent = f.server.requestsTo(kEvents).at(0);
        // The stream request carries exactly these two client headers.
        QCOMPARE(clientHeaderNames(sent), (QList<QByteArray>{"x-tessaly-device", "x-user-session"}));

        // A stream the server closed is reopened 1 s later.
        f.clock.advance(999ms);
        // A real wait gives any reconnect that was already due the chance to run before the
        // requests are counted.
        QTest::qWait(50);
        QCOMPARE(f.server.requestsTo(kEvents).size(), 1);
        f.clock.advance(1ms);
        QTRY_COMPARE(f.server.requestsTo(kEvents).size(), 2);
        f.client.stop();
    }

    void eventsOnAnOpenStreamArriveAsTheyCome()
    {
        FeedFixture f;
        f.server.script("GET", kEvents, FakeAnswer::eventStream());
        f.client.start();
        // The test waits until the server holds the stream open, so the events it sends have a
        // reader.
        QTRY_COMPARE(f.server.openEventStreams(), 1);
        QTRY_COMPARE(f.states, QList<bool>{true});
        f.server.sendEvent("change", "{}");
        QTRY_COMPARE(f.changes, 1);
        // The changes event is ignored, so the count reaches 2 only with the following change
        // event.
        f.server.sendEvent("changes", "{}");
        f.server.sendEvent("change", "{}");
        QTRY_COMPARE(f.changes, 2);
        f.client.stop();
        QCOMPARE(f.states.last(), false);
    }

    void aLineOverTheCapIsDroppedAndTheStreamGoesOn()
    {
        FeedFixture f;
        f.server.script("GET", kEvents, FakeAnswer::eventStream());
        f.client.start();
        QTRY_COMPARE(f.server.openEventStreams(), 1);
        // The data line is 1024 * 1024 bytes including its six-byte prefix. The change line after
        // it must still count.
        f.server.sendStreamText("data: " + QByteArray(1024 * 1024 - 6, 'x') + "\nevent: change\n");
        QTRY_COMPARE(f.changes, 1);

        // Eight times the cap, that would read as a change event were they kept, then one real event.
        f.server.sendStreamText("event: change" + QByteArray(8 * kMaxStreamLineBytes, ' ') + "\nevent: change\n");
        // A long timeout, because eight times the cap has to travel through the stream.
        QTRY_COMPARE_WITH_TIMEOUT(f.changes, 2, 30000);
        // The oversize line ends neither the stream nor the connection: there is still one state,
        // one open stream and one attempt.
        QCOMPARE(f.states, QList<bool>{true});
        QCOMPARE(f.server.openEventStreams(), 1);
        QCOMPARE(f.attempts, 1);
        f.client.stop();
    }

    // The delay doubles with each step from 1 s and stops at 30 s: step 4 gives 2^4 = 16 s, and
    // step 5 would give 32 s, which is cut to 30 s.
    void reconnectDelaysGrowToThirtySeconds()
    {
        QCOMPARE(RealtimeSyncClient::reconnectDelay(0), 1s);
        QCOMPARE(RealtimeSyncClient::reconnectDelay(1), 2s);
        QCOMPARE(RealtimeSyncClient::reconnectDelay(4), 16s);
        QCOMPARE(RealtimeSyncClient::reconnectDelay(5), 30s);
        QCOMPARE(RealtimeSyncClient::reconnectDelay(9), 30s);
    }

    // Connecting to closedPort fails. The pauses between attempts are 2, 4, 8, 16, 30 and 30 s,
    // each checked one millisecond short and then at the exact time.
    void aServerThatIsDownIsTriedWithGrowingPauses()
    {
        FeedFixture f;
        f.address = QStringLiteral("https://127.0.0.1:%1").arg(closedPort());
        f.client.start();
        QTRY_COMPARE(f.states.size(), 1);
        for (const int seconds : {2, 4, 8, 16, 30, 30}) {
            const int before = f.attempts;
            f.clock.advance(std::chrono::seconds(seconds) - 1ms);
            QTest::qWait(20);
            QCOMPARE(f.attempts, before);
            f.clock.advance(1ms);
            QTRY_COMPARE(f.attempts, before + 1);
            // Each failed attempt reports one disconnected state, and no connected state ever
            // appears.
            QTRY_COMPARE(f.states.size(), before + 1);
        }
        QVERIFY(!f.states.contains(true));
        f.client.stop();
    }

    // The first request is refused with 401. The client renews the session, reports one state, and
    // after a 1 s pause reconnects with the renewed token access-2.
    void aRefusedConnectionRenewsTheSessionAndReconnects()
    {
        FeedFixture f;
        f.server.script("GET", kEvents, {FakeAnswer::reply(401), FakeAnswer::eventStream()});
        f.scriptRenewal(QStringLiteral("access-2"));
        f.client.start();
        QTRY_COMPARE(f.server.requestsTo(QStringLiteral("/api/v1/auth/refresh")).size(), 1);
        QTRY_COMPARE(f.states.size(), 1);
        f.clock.advance(1s);
        QTRY_COMPARE(f.server.openEventStreams(), 1);
        QCOMPARE(f.server.requestsTo(kEvents).at(1).header("x-user-session"), QByteArray("access-2"));
        f.client.stop();
    }

    void theLoopEndsWhenTheTokenIsGone()
    {
        FeedFixture f;
        f.server.script("GET", kEvents, FakeAnswer::reply(503));
        f.client.start();
        QTRY_COMPARE(f.states.size(), 1);
        // With the session closed, the loop ends instead of retrying: there is no second attempt
        // after the pause and no timer is left on the clock.
        f.session->close();
        f.clock.advance(2s);
        QTest::qWait(100);
        QCOMPARE(f.attempts, 1);
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void stopDuringThePauseEndsTheLoopWithoutConnecting()
    {
        FeedFixture f;
        f.server.script("GET", kEvents, FakeAnswer::reply(503));
        f.client.start();
        QTRY_COMPARE(f.states.size(), 1);
        f.client.stop();
        // stop cancels the pending pause at once, so no timer remains.
        QCOMPARE(f.clock.pendingTimers(), 0);
        f.clock.advance(2s);
        QTest::qWait(100);
        QCOMPARE(f.attempts, 1);

        // The loop has ended, so starting again connects at once.
        f.client.start();
        QTRY_COMPARE(f.attempts, 2);
        f.client.stop();
    }

    // Leaves its loop to the destructor: a loop left suspended would show as a leak at exit.
    void aClientDestroyedDuringThePauseEndsItsLoop()
    {
        FeedFixture f;
        f.server.script("GET", kEvents, FakeAnswer::reply(503));
        f.client.start();
        QTRY_COMPARE(f.states.size(), 1);
        // One pause timer is pending when f goes out of scope, and destroying the client must end
        // the loop that waits on it.
        QCOMPARE(f.clock.pendingTimers(), 1);
    }
};

TESSALY_TEST(RealtimeSyncClientTest)
#include "realtime_sync_client_test.moc"
