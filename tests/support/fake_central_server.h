#pragma once

// A stand-in for the central server over real HTTPS on 127.0.0.1, for sync tests.
//
//   FakeCentralServer server;               // listens on a random port with a certificate from its own authority
//   server.trustInThisProcess();            // every QNetworkAccessManager in this process now trusts it
//   server.script("POST", "/v1/sales", FakeAnswer::json(201, R"({"id":7})"));
//   server.script("GET", "/v1/items?page=2", {FakeAnswer::stall(), FakeAnswer::json(200, "[]")});
//   server.script("GET", "/v1/ping", FakeAnswer::reply(503).withDelay(1500).withHeader("Retry-After", "1"));
//   server.script("GET", "/v1/events", FakeAnswer::eventStream());
//   server.script("GET", "/v1/slow", FakeAnswer::json(200, body).withTrickle(20));          // a byte every 20 ms
//   server.script("GET", "/v1/cut", FakeAnswer::json(200, body).withBodyStalledAfter(10));  // then nothing
//   ... point the code under test at server.baseUrl() and run it ...
//   QTRY_COMPARE(server.openEventStreams(), 1);
//   server.sendEvent("changed", R"({"table":"items"})");
//   server.closeEventStreams();
//   QCOMPARE(server.requestsTo("/v1/sales").at(0).header("idempotency-key"), expectedKey);
//
// A route is a method and a path. A path with a query matches only that exact target; a path without one matches
// the path of any target. Each request to a route takes the next scripted answer; the last one repeats.
// Unscripted routes answer 404. Connections are kept alive between requests, as QNetworkAccessManager expects.

#include "core/json.h"
#include "support/test_certificate_authority.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <utility>

class QSslServer;
class QSslSocket;

namespace tessaly::testing {

using Header = std::pair<QByteArray, QByteArray>;
using HeaderList = QList<Header>;

struct FakeRequest {
    QByteArray method;
    QString target;      // the path with its query, as sent
    HeaderList headers;  // as sent, in order
    QByteArray body;

    // The target without its query.
    QString path() const;
    // The value of the first header of that name, any case; empty when there is none.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The body parsed as JSON (a FormatError when it is not JSON).
    Json bodyJson() const;
};

struct FakeAnswer {
    enum class Kind {
        Reply,        // status, headers and body; Content-Length is added
        EventStream,  // 200 text/event-stream, held open for sendEvent() until closeEventStreams()
        Stall,        // never answered; the connection stays open until the client gives up
    };

    Kind kind = Kind::Reply;
    int status = 200;
    HeaderList headers;
    QByteArray body;
    int delayMs = 0;
    // The body goes out one byte per interval (0: at once with the headers).
    int trickleIntervalMs = 0;
    // The body stops after this many bytes and the connection is held open (-1: the whole body is sent).
    qsizetype bodyStallAt = -1;

    static FakeAnswer reply(int status, const QByteArray& body = {}, const QByteArray& contentType = "text/plain");
    static FakeAnswer json(int status, const QByteArray& jsonText);
    static FakeAnswer eventStream();
    static FakeAnswer stall();

    FakeAnswer withHeader(const QByteArray& name, const QByteArray& value) const;
    FakeAnswer withDelay(int milliseconds) const;
    FakeAnswer withTrickle(int intervalMs) const;
    FakeAnswer withBodyStalledAfter(qsizetype bytes) const;
};

class FakeCentralServer : public QObject {
    Q_OBJECT

public:
    explicit FakeCentralServer(QObject* parent = nullptr);
    ~FakeCentralServer() override;

    // "https://127.0.0.1:<port>"
    QUrl baseUrl() const;
    const TestCertificateAuthority& authority() const { return m_authority; }

    // Adds this server's authority to the default TLS configuration of the process, until the server is destroyed.
    void trustInThisProcess();

    // Replaces the answers of a route.
    void script(const QByteArray& method, const QString& path, const FakeAnswer& answer);
    void script(const QByteArray& method, const QString& path, const QList<FakeAnswer>& answers);

    const QList<FakeRequest>& requests() const { return m_requests; }
    // The requests besides the health checks (the operational alerts ask for one after every full load).
    QList<FakeRequest> requestsBesidesHealthChecks() const;
    // Requests whose target matches the path as a route would.
    QList<FakeRequest> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }
    // Bytes of answer bodies written so far, over all connections.
    qint64 bodyBytesWritten() const { return m_bodyBytesWritten; }

    int openEventStreams() const { return int(m_eventStreams.size()); }
    // Writes "event: <event>\ndata: <data>\n\n" to every open event stream (one data line per line of data).
    void sendEvent(const QByteArray& event, const QByteArray& data);
    // Writes the text as it is to every open event stream.
    void sendStreamText(const QByteArray& text);
    // Ends every open event stream; their connections stay usable.
    void closeEventStreams();

Q_SIGNALS:
    // A request was recorded; it is answered right after.
    void requestReceived();

private:
    struct Connection;

    TestCertificateAuthority m_authority;
    QSslServer* m_server = nullptr;
    bool m_trusted = false;
    std::map<std::pair<QByteArray, QString>, QList<FakeAnswer>> m_routes;
    QList<FakeRequest> m_requests;
    std::map<QSslSocket*, std::unique_ptr<Connection>> m_connections;
    QList<QSslSocket*> m_eventStreams;
    qint64 m_bodyBytesWritten = 0;

    void accept();
    void serve(QSslSocket* socket);
    void handle(QSslSocket* socket, const FakeRequest& request);
    void deliver(QSslSocket* socket, const FakeAnswer& answer);
    // Writes the body of a trickled or stalled answer; finishes the answer once all of it is out.
    void writeBodyInPieces(QSslSocket* socket, const FakeAnswer& answer);
    void finishAnswer(QSslSocket* socket);
    void drop(QSslSocket* socket);
    FakeAnswer nextAnswer(const FakeRequest& request);
    Connection* connectionOf(QSslSocket* socket) const;
};

}  // namespace tessaly::testing

Q_DECLARE_METATYPE(tessaly::testing::FakeAnswer)
