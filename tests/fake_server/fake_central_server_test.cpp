#include "support/eventually.h"
#include "support/fake_central_server.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

class FakeCentralServerTest : public QObject {
    Q_OBJECT

private:
    // Recreated in init and destroyed in cleanup, so scripts and recorded requests never carry
    // over between tests.
    std::unique_ptr<FakeCentralServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;

    QNetworkRequest requestFor(const QString& target) const
    {
        // The target is appended as text to the base URL, so it must start with '/' and may carry
        // a query.
        return QNetworkRequest(QUrl(m_server->baseUrl().toString() + target));
    }

    // Sends and waits until the reply finishes.
    std::unique_ptr<QNetworkReply> send(const QByteArray& method, const QNetworkRequest& request,
                                        const QByteArray& body = {})
    {
        // sendCustomRequest takes the method as raw bytes, so one helper serves every verb. The
        // unique_ptr owns the reply and deletes it.
        std::unique_ptr<QNetworkReply> reply(m_network->sendCustomRequest(request, method, body));
        // A reply may already be finished before a spy is attached. Checking first avoids waiting
        // five seconds for a signal that has already fired.
        if (!reply->isFinished()) {
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            // QVERIFY returns from the enclosing function on failure, so it sits in an immediately
            // called lambda. A failed wait is recorded and the unfinished reply is still returned.
            [&] { QVERIFY(finished.wait(5000)); }();
        }
        return reply;
    }

    std::unique_ptr<QNetworkReply> get(const QString& target) { return send("GET", requestFor(target)); }

    static int statusOf(const QNetworkReply& reply)
    {
        // With no HTTP status attribute, the conversion gives 0.
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<FakeCentralServer>();
        // Trust is added to the process-wide default SSL configuration, which the manager created
        // next picks up.
        m_server->trustInThisProcess();
        m_network = std::make_unique<QNetworkAccessManager>();
    }

    void cleanup()
    {
        // This reverses init's order, so the manager is gone before the server it talks to.
        m_network.reset();
        m_server.reset();
    }

    void answersWithScriptedStatusHeadersAndBody()
    {
        QVERIFY(m_server->baseUrl().toString().startsWith(QStringLiteral("https://127.0.0.1:")));
        m_server->script("GET", QStringLiteral("/v1/status"),
                         FakeAnswer::json(201, R"({"ok":true})").withHeader("X-Request-Id", "r-1"));

        const auto reply = get(QStringLiteral("/v1/status"));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(statusOf(*reply), 201);
        // Header names match regardless of case, so 'x-request-id' finds the header scripted as
        // 'X-Request-Id'.
        QCOMPARE(reply->rawHeader("x-request-id"), QByteArray("r-1"));
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));
        QCOMPARE(reply->readAll(), QByteArray(R"({"ok":true})"));
    }

    void takesAnswersInOrderAndRepeatsTheLast()
    {
        m_server->script(
            "GET", QStringLiteral("/v1/queue"),
            {FakeAnswer::reply(200, "first"), FakeAnswer::reply(503, "second"), FakeAnswer::reply(200, "last")});
        // There are three answers and four requests. The fourth shows that the last answer repeats
        // once the list is used up, and all four requests are recorded.
        const QList<std::pair<int, QByteArray>> expected{{200, "first"}, {503, "second"}, {200, "last"}, {200, "last"}};
        for (const auto& [status, body] : expected) {
            const auto reply = get(QStringLiteral("/v1/queue"));
            QCOMPARE(statusOf(*reply), status);
            QCOMPARE(reply->readAll(), body);
        }
        QCOMPARE(m_server->requests().size(), 4);
    }

    void matchesRoutesByMethodAndPath_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("path alone") << QByteArray("GET") << "/v1/items" << 200 << QByteArray("any page");
        // An unscripted query falls back to the path-only route, while an exactly matching query
        // wins. An unmatched method or path answers 404.
        QTest::newRow("other query falls back to the path")
            << QByteArray("GET") << "/v1/items?page=1" << 200 << QByteArray("any page");
        QTest::newRow("exact query wins") << QByteArray("GET") << "/v1/items?page=2" << 200 << QByteArray("page 2");
        QTest::newRow("other method is unscripted") << QByteArray("DELETE") << "/v1/items" << 404 << QByteArray();
        QTest::newRow("other path is unscripted") << QByteArray("GET") << "/v1/item" << 404 << QByteArray();
    }

    void matchesRoutesByMethodAndPath()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->script("GET", QStringLiteral("/v1/items"), FakeAnswer::reply(200, "any page"));
        m_server->script("GET", QStringLiteral("/v1/items?page=2"), FakeAnswer::reply(200, "page 2"));

        const auto reply = send(method, requestFor(target));
        QCOMPARE(statusOf(*reply), status);
        // Only the 200 rows carry a body to compare.
        if (status == 200)
            QCOMPARE(reply->readAll(), body);
    }

    void recordsEveryRequest()
    {
        m_server->script("POST", QStringLiteral("/v1/sales"), FakeAnswer::json(201, "{}"));
        m_server->script("PUT", QStringLiteral("/v1/files/photo"), FakeAnswer::reply(204));
        // Counts requestReceived signals, one per request the server takes in.
        QSignalSpy received(m_server.get(), &FakeCentralServer::requestReceived);

        QNetworkRequest sale = requestFor(QStringLiteral("/v1/sales?shop=7"));
        sale.setRawHeader("Idempotency-Key", "sale-0001");
        sale.setRawHeader("Authorization", "Bearer token-1");
        sale.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QCOMPARE(statusOf(*send("POST", sale, R"({"total":15000,"items":[1,2]})")), 201);

        // Larger than one TLS record, so the body arrives in pieces.
        QByteArray photo(300'000, '\0');
        // The i % 251 pattern gives neighbouring pieces different bytes, so a dropped, repeated or
        // reordered piece changes the body compared below.
        for (qsizetype i = 0; i < photo.size(); ++i)
            photo[i] = char(i % 251);
        QCOMPARE(statusOf(*send("PUT", requestFor(QStringLiteral("/v1/files/photo")), photo)), 204);

        QCOMPARE(received.size(), 2);
        // A bare path matches the recorded request whatever its query, while a path with a query
        // must match that query exactly.
        const QList<FakeRequest> sales = m_server->requestsTo(QStringLiteral("/v1/sales"));
        QCOMPARE(sales.size(), 1);
        QCOMPARE(m_server->requestsTo(QStringLiteral("/v1/sales?shop=7")).size(), 1);
        QCOMPARE(m_server->requestsTo(QStringLiteral("/v1/sales?shop=8")).size(), 0);
        const FakeRequest& recorded = sales.first();
        QCOMPARE(recorded.method, QByteArray("POST"));
        QCOMPARE(recorded.target, QStringLiteral("/v1/sales?shop=7"));
        QCOMPARE(recorded.path(), QStringLiteral("/v1/sales"));
        // Recorded header lookups ignore case, and a missing header reads as an empty array.
        QCOMPARE(recorded.header("idempotency-key"), QByteArray("sale-0001"));
        QCOMPARE(recorded.header("AUTHORIZATION"), QByteArray("Bearer token-1"));
        QVERIFY(!recorded.hasHeader("X-Missing"));
        QCOMPARE(recorded.header("X-Missing"), QByteArray());
        QCOMPARE(recorded.bodyJson()["total"].get<int>(), 15000);

        const FakeRequest& upload = m_server->requests().at(1);
        QCOMPARE(upload.method, QByteArray("PUT"));
        QCOMPARE(upload.body, photo);

        m_server->clearRequests();
        QVERIFY(m_server->requests().isEmpty());
    }

    void delaysTheAnswer()
    {
        m_server->script("GET", QStringLiteral("/v1/slow"), FakeAnswer::reply(200, "late").withDelay(300));
        QElapsedTimer elapsed;
        elapsed.start();
        const auto reply = get(QStringLiteral("/v1/slow"));
        // The delay is measured around the whole blocking send, so it is at least 300 ms.
        QVERIFY(elapsed.elapsed() >= 300);
        QCOMPARE(reply->readAll(), QByteArray("late"));
    }

    void stalledRequestOutlastsTheClientTimeOut()
    {
        // The stalled first answer never arrives; the second answer serves the retry.
        m_server->script("GET", QStringLiteral("/v1/pull"), {FakeAnswer::stall(), FakeAnswer::json(200, "[]")});

        QNetworkRequest stalled = requestFor(QStringLiteral("/v1/pull"));
        // After 200 ms with no data moving, Qt aborts the reply, which it reports as
        // OperationCanceledError.
        stalled.setTransferTimeout(200);
        const auto timedOut = send("GET", stalled);
        QCOMPARE(timedOut->error(), QNetworkReply::OperationCanceledError);
        // The stalled request is still recorded, so retries can be counted.
        QCOMPARE(m_server->requestsTo(QStringLiteral("/v1/pull")).size(), 1);

        const auto retried = get(QStringLiteral("/v1/pull"));
        QCOMPARE(retried->error(), QNetworkReply::NoError);
        QCOMPARE(retried->readAll(), QByteArray("[]"));
    }

    void tricklesABodyAndCanStopItHalfWay()
    {
        // The first answer still delivers all ten bytes; the second sends four bytes and then
        // holds the connection open.
        m_server->script("GET", QStringLiteral("/v1/slow"),
                         {FakeAnswer::reply(200, "0123456789").withTrickle(5),
                          FakeAnswer::reply(200, "0123456789").withBodyStalledAfter(4)});
        const auto trickled = get(QStringLiteral("/v1/slow"));
        QCOMPARE(trickled->readAll(), QByteArray("0123456789"));
        // bodyBytesWritten adds up across requests: 10 after the first reply, then 14 once four
        // more bytes of the stalled one are out.
        QCOMPARE(m_server->bodyBytesWritten(), 10);

        // get is called directly because this reply never finishes, and send would wait for it.
        const std::unique_ptr<QNetworkReply> stalled(m_network->get(requestFor(QStringLiteral("/v1/slow"))));
        // QTRY_COMPARE keeps the event loop running until the four bytes arrive or it times out.
        QTRY_COMPARE(stalled->bytesAvailable(), 4);
        QCOMPARE(stalled->readAll(), QByteArray("0123"));
        QVERIFY(!stalled->isFinished());
        QCOMPARE(m_server->bodyBytesWritten(), 14);
    }

    void streamsServerSentEventsAsTheyAreSent()
    {
        m_server->script("GET", QStringLiteral("/v1/events"), FakeAnswer::eventStream());
        m_server->script("GET", QStringLiteral("/v1/ping"), FakeAnswer::reply(200, "pong"));
        QNetworkRequest request = requestFor(QStringLiteral("/v1/events"));
        request.setRawHeader("Accept", "text/event-stream");
        const std::unique_ptr<QNetworkReply> stream(m_network->get(request));
        QSignalSpy arrived(stream.get(), &QNetworkReply::readyRead);
        QSignalSpy finished(stream.get(), &QNetworkReply::finished);

        // An event sent before the server counts the stream as open would reach no client, so the
        // test waits for the stream first.
        EVENTUALLY_COMPARE(m_server->openEventStreams(), 1);
        m_server->sendEvent("changed", R"({"table":"items"})");
        QVERIFY(arrived.wait(5000));
        QCOMPARE(stream->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/event-stream"));
        QCOMPARE(statusOf(*stream), 200);
        // sendEvent writes an event line and a data line, then ends the event with a blank line.
        QCOMPARE(stream->readAll(), QByteArray("event: changed\ndata: {\"table\":\"items\"}\n\n"));

        // sendStreamText writes raw text without framing; the trailing carriage return arrives
        // unchanged.
        m_server->sendStreamText("as it is\r");
        QTRY_VERIFY(stream->bytesAvailable() > 0);
        QCOMPARE(stream->readAll(), QByteArray("as it is\r"));

        m_server->sendEvent("note", "two\nlines");
        EVENTUALLY_VERIFY(stream->bytesAvailable() > 0);
        // A multi-line value becomes one data line per line.
        QCOMPARE(stream->readAll(), QByteArray("event: note\ndata: two\ndata: lines\n\n"));
        QVERIFY(!stream->isFinished());

        // Closing the streams ends the reply without error, and other routes still answer
        // afterwards.
        m_server->closeEventStreams();
        QVERIFY(finished.wait(5000));
        QCOMPARE(stream->error(), QNetworkReply::NoError);
        QCOMPARE(m_server->openEventStreams(), 0);
        QCOMPARE(get(QStringLiteral("/v1/ping"))->readAll(), QByteArray("pong"));
    }

    void clientDisconnectEndsTheEventStream()
    {
        m_server->script("GET", QStringLiteral("/v1/events"), FakeAnswer::eventStream());
        std::unique_ptr<QNetworkReply> stream(m_network->get(requestFor(QStringLiteral("/v1/events"))));
        EVENTUALLY_COMPARE(m_server->openEventStreams(), 1);
        // Aborting on the client side must bring the open count back to zero. A later sendEvent
        // then finds no stream to write to.
        stream->abort();
        EVENTUALLY_COMPARE(m_server->openEventStreams(), 0);
        m_server->sendEvent("changed", "{}");
    }

    void clientWithoutTheTestAuthorityIsRefused()
    {
        m_server->script("GET", QStringLiteral("/v1/status"), FakeAnswer::reply(200, "ok"));
        QSslConfiguration untrusting = QSslConfiguration::defaultConfiguration();
        // The default configuration already holds the test authority from trustInThisProcess.
        // Swapping in the system list drops it for this request only.
        QVERIFY(untrusting.caCertificates().contains(m_server->authority().authorityCertificate()));
        untrusting.setCaCertificates(QSslConfiguration::systemCaCertificates());
        QNetworkRequest request = requestFor(QStringLiteral("/v1/status"));
        request.setSslConfiguration(untrusting);

        // A separate manager means no connection cached in m_network can be reused for this
        // handshake.
        QNetworkAccessManager stranger;
        std::unique_ptr<QNetworkReply> refused(stranger.get(request));
        QSignalSpy finished(refused.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(refused->error(), QNetworkReply::SslHandshakeFailedError);
        // The handshake fails before any HTTP request is sent, so nothing is recorded, and the
        // trusted client still works afterwards.
        QVERIFY(m_server->requests().isEmpty());

        QCOMPARE(get(QStringLiteral("/v1/status"))->readAll(), QByteArray("ok"));
    }

    void trustEndsWithTheServer()
    {
        const QSslCertificate authority = m_server->authority().authorityCertificate();
        QVERIFY(QSslConfiguration::defaultConfiguration().caCertificates().contains(authority));
        // Once both are reset here, the resets in cleanup act on empty pointers.
        m_network.reset();
        m_server.reset();
        QVERIFY(!QSslConfiguration::defaultConfiguration().caCertificates().contains(authority));
    }
};

TESSALY_TEST(FakeCentralServerTest)

#include "fake_central_server_test.moc"
